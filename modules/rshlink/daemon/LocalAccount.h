#pragma once
// The workstation account a client's request names, as its command runs:
// the shell command is started as that user, and a remote copy reads and
// writes files with that user's rights (the client thread's file-system
// identity switched while it runs, the rest of the process untouched).

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct LocalAccount
{
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;
    std::string home;
    std::string shell;

    // The account of that name, or none.
    static std::optional<LocalAccount> find(const std::string& name);
    // The process runs as this user already: nothing is switched.
    bool isProcessUser() const;
    // The process may act as this user: it is that user, or the superuser.
    bool mayActAs() const;
    // The account is one to log in to: its shell is one of the system's
    // login shells (/etc/shells), and not one that refuses logins.
    bool hasLoginShell() const;
    // The system's account check would turn it away as expired: the expiry
    // date of its shadow entry has come, or its password expired longer ago
    // than the shadow entry lets it stay usable. A locked password is no
    // expiry. Without a shadow entry it has none; an entry that cannot be
    // read counts as expired unless the account is the process's own.
    bool hasExpired() const;
};

// Switches the calling thread's file-system identity (user, group and
// groups) to the account for the scope; nothing when the process is that
// user already. Other threads keep theirs.
class FileAccessAs
{
public:
    explicit FileAccessAs(const LocalAccount& account);
    ~FileAccessAs();
    FileAccessAs(const FileAccessAs&) = delete;
    FileAccessAs& operator=(const FileAccessAs&) = delete;

    // False when the identity could not be switched.
    bool isValid() const { return m_Valid; }

private:
    bool m_Switched = false;
    bool m_Valid = true;
    std::vector<gid_t> m_Groups;
};
