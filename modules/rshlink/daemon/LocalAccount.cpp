#include "modules/rshlink/daemon/LocalAccount.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <shadow.h>
#include <unistd.h>

namespace {
constexpr int mostGroups = 65536;
constexpr long secondsPerDay = 24 * 60 * 60;
// A shadow field left empty.
constexpr long unset = -1;
} // namespace

std::optional<LocalAccount> LocalAccount::find(const std::string& name)
{
    passwd entry;
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    LocalAccount account;
    account.name = name;
    account.uid = found->pw_uid;
    account.gid = found->pw_gid;
    account.home = found->pw_dir ? found->pw_dir : "";
    // An empty shell field stands for the Bourne shell.
    account.shell = found->pw_shell && *found->pw_shell ? found->pw_shell : "/bin/sh";
    int count = 64;
    account.groups.resize(std::size_t(count));
    while (getgrouplist(found->pw_name, found->pw_gid, account.groups.data(), &count) < 0) {
        if (count <= int(account.groups.size()) || count > mostGroups)
            return std::nullopt;
        account.groups.resize(std::size_t(count));
    }
    account.groups.resize(std::size_t(count));
    return account;
}

bool LocalAccount::isProcessUser() const
{
    return uid == geteuid();
}

bool LocalAccount::mayActAs() const
{
    return isProcessUser() || geteuid() == 0;
}

bool LocalAccount::hasLoginShell() const
{
    // Listed or not, these only turn a login away.
    const std::string program = shell.substr(shell.rfind('/') + 1);
    if (program == "nologin" || program == "false")
        return false;
    // The list is read through state of the C library's own.
    static std::mutex listLock;
    const std::lock_guard lock(listLock);
    setusershell();
    bool listed = false;
    while (const char* entry = getusershell()) {
        if (shell == entry) {
            listed = true;
            break;
        }
    }
    endusershell();
    return listed;
}

bool LocalAccount::hasExpired() const
{
    spwd entry;
    spwd* found = nullptr;
    std::vector<char> buffer(16384);
    const int failure = getspnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
    if (!found)
        return failure != 0 && failure != ENOENT && !isProcessUser();
    // Days since 1970, as the shadow file counts them.
    const long today = long(std::time(nullptr) / secondsPerDay);
    if (entry.sp_expire != unset && today >= entry.sp_expire)
        return true;
    // A password changed on day 0 is one to change at the next login, not an old one.
    return entry.sp_lstchg > 0 && entry.sp_max != unset && entry.sp_inact != unset
           && today - entry.sp_lstchg > entry.sp_max + entry.sp_inact;
}
