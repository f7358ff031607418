#pragma once
// The workstation account a client's request names: its command and its
// remote copy run as that user (see AccountStart).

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
