#pragma once
// Everything the process that serves a request as the local account starts
// with, made before the fork: after it, the child of a process with threads
// may only make system calls. A process of another account than the
// client's drops to it completely before the exec (supplementary groups,
// group and user, which leaves it no capability) and gets that account's
// environment (HOME, USER, LOGNAME, SHELL, PATH) and a new login's
// defaults: umask 022 and the resource limits of the system's first process
// (as far as the client may raise its own), never the client's. Every
// request starts in the account's home when it may enter it, else in "/",
// in a session of its own without the client's terminal or any other
// descriptor of the client.

#include <array>
#include <string>
#include <sys/resource.h>
#include <vector>

struct LocalAccount;

class AccountStart
{
public:
    // The child's descriptors 0 to 4, in this order: input, output, error
    // output, and the daemon's report and life pipes.
    static constexpr int descriptorCount = 5;
    using Descriptors = std::array<int, descriptorCount>;

    // The program's name is its first argument.
    AccountStart(const std::string& program, const std::vector<std::string>& arguments, const LocalAccount& account);
    // The argument and environment lists point into the object's own texts.
    AccountStart(const AccountStart&) = delete;
    AccountStart& operator=(const AccountStart&) = delete;

    // In the child: never returns. A failure goes to the failure pipe as errno.
    [[noreturn]] void run(const Descriptors& descriptors, int failure) const;

private:
    struct Limit
    {
        int resource;
        rlimit value;
        // The value within the client's hard limit, for a client that may not raise it.
        rlimit reachable;
    };

    // Puts the descriptors at 0 to 4, open across the exec, and the failure
    // pipe above them; false when that failed.
    static bool place(const Descriptors& descriptors, int& failure);
    bool dropToAccount() const;
    [[noreturn]] static void fail(int failure);

    const LocalAccount& m_Account;
    bool m_Switched;
    std::string m_Program;
    std::vector<std::string> m_ArgumentTexts;
    std::vector<char*> m_Arguments;
    std::vector<std::string> m_Variables;
    std::vector<char*> m_Environment;
    std::vector<Limit> m_Limits;
};
