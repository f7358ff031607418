/*
 * Creates and removes system accounts and groups by running the shadow tools, and judges each try
 * by the account database, not by the commands' exit codes.
 */
#include "tests/modules/rshlink/LoginAccount.h"

#include <QProcess>
#include <QThread>
#include <cstring>
#include <grp.h>
#include <pwd.h>

namespace loginAccount {

namespace {
// getpwnam returns static storage that the next lookup may overwrite, so callers read fields at
// once.
const passwd* entry(const char* account)
{
    return getpwnam(account);
}

bool isMember(const char* group, const char* account)
{
    const struct group* found = getgrnam(group);
    if (!found)
        return false;
    // gr_mem ends with a null pointer and lists only supplementary members; an account whose
    // primary group this is is not found here.
    for (char** member = found->gr_mem; *member; ++member) {
        if (std::strcmp(*member, account) == 0)
            return true;
    }
    return false;
}

// Test programs that run side by side may change the account database at
// once: the one that finds it locked tries again.
template <typename Done>
void retry(const QString& program, const QStringList& arguments, Done done)
{
    // done() is checked before each run, so an existing account is left alone. There are at most
    // 20 runs, 100 ms apart.
    for (int attempt = 0; attempt < 20 && !done(); ++attempt) {
        QProcess::execute(program, arguments);
        if (!done())
            QThread::msleep(100);
    }
}
} // namespace

bool ensure(const char* account, const char* shell)
{
    retry(QStringLiteral("useradd"),
          {QStringLiteral("--system"), QStringLiteral("--user-group"), QStringLiteral("--no-create-home"),
           QStringLiteral("--home-dir"), QStringLiteral("/nonexistent"), QStringLiteral("--shell"),
           QString::fromLatin1(shell), QString::fromLatin1(account)},
          [account] { return entry(account) != nullptr; });
    // The exit codes of the commands were ignored, so the result comes from the database.
    return entry(account) != nullptr;
}

void remove(const char* account)
{
    retry(QStringLiteral("userdel"), {QString::fromLatin1(account)}, [account] { return entry(account) == nullptr; });
}

bool joinGroup(const char* group, const char* account)
{
    retry(QStringLiteral("groupadd"), {QStringLiteral("--system"), QString::fromLatin1(group)},
          [group] { return getgrnam(group) != nullptr; });
    retry(QStringLiteral("gpasswd"),
          {QStringLiteral("--add"), QString::fromLatin1(account), QString::fromLatin1(group)},
          [group, account] { return isMember(group, account); });
    return isMember(group, account);
}

void removeGroup(const char* group)
{
    retry(QStringLiteral("groupdel"), {QString::fromLatin1(group)}, [group] { return getgrnam(group) == nullptr; });
}

uid_t uid(const char* account)
{
    const passwd* found = entry(account);
    // uid_t(-1) stands for an account that was not found.
    return found ? found->pw_uid : uid_t(-1);
}

gid_t gid(const char* account)
{
    const passwd* found = entry(account);
    return found ? found->pw_gid : gid_t(-1);
}

} // namespace loginAccount
