#pragma once
// Everything the processes that serve one request start with, made before
// the fork: after it, the child of a process with threads may only make
// system calls. The child becomes the request's keeper (see RequestKeeper),
// with the client's rights, in a session of its own; it starts the serving
// process below itself and then runs the program as the keeper, with the
// client's sockets, which the serving process never gets but as a copy's
// input. A serving
// process of another account than the client's drops to it completely
// before its exec (supplementary groups, group and user, which leaves it no
// capability) and gets that account's environment (HOME, USER, LOGNAME,
// SHELL, PATH) and a new login's defaults: umask 022 and the resource limits
// of the system's first process (as far as the client may raise its own),
// never the client's. Every request starts in the account's home when it may
// enter it, else in "/", without the client's terminal or any other
// descriptor of the client.
//
// The program is opened before the fork, with the client's rights, and both
// processes run it from that open file: the account need not be able to
// reach the folder it is installed in.

#include <array>
#include <string>

#include "modules/rshlink/serve/ServeProtocol.h"
#include <sys/resource.h>
#include <vector>

struct LocalAccount;

class AccountStart
{
public:
    // The children's descriptors 0 to 4, in this order: input, output, error
    // output, and the daemon's report and life descriptors.
    static constexpr int descriptorCount = 5;
    using Descriptors = std::array<int, descriptorCount>;
    // The keeper's own, in the order of serveProtocol (from its connection
    // descriptor on); -1 for one the request has none of.
    using KeeperDescriptors = std::array<int, serveProtocol::keeperDescriptorCount>;

    // The program's name is the serving process's first argument; the
    // serving process gets the grace to end by itself once the daemon lets
    // go of the request, and the keeper waits for the client to take what it
    // sends for the idle limit.
    AccountStart(const std::vector<std::string>& arguments, const LocalAccount& account, int graceMs, int idleMs);
    // The argument and environment lists point into the object's own texts.
    AccountStart(const AccountStart&) = delete;
    AccountStart& operator=(const AccountStart&) = delete;

    // In the child: never returns. A failure goes to the start pipe as errno;
    // the serving process gets that pipe as its start descriptor.
    [[noreturn]] void run(const Descriptors& descriptors, const KeeperDescriptors& keeper, int program,
                          int start) const;

private:
    struct Limit
    {
        int resource;
        rlimit value;
        // The value within the client's hard limit, for a client that may not raise it.
        rlimit reachable;
    };

    // Puts the descriptors at 0 to 4, open across the exec, the keeper's
    // above them, closed at the exec, and the program and the start pipe
    // above those; false when that failed.
    static bool place(const Descriptors& descriptors, const KeeperDescriptors& keeper, int& program, int& start);
    [[noreturn]] void startServing(int program, int start) const;
    bool dropToAccount() const;
    [[noreturn]] static void fail(int start);

    const LocalAccount& m_Account;
    bool m_Switched;
    std::vector<std::string> m_ArgumentTexts;
    std::vector<char*> m_Arguments;
    std::vector<std::string> m_Variables;
    std::vector<char*> m_Environment;
    std::vector<Limit> m_Limits;
    std::string m_GraceText;
    std::string m_IdleText;
};
