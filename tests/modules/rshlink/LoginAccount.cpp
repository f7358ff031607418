#include "tests/modules/rshlink/LoginAccount.h"

#include <QProcess>
#include <QThread>
#include <pwd.h>

namespace loginAccount {

namespace {
const passwd* entry(const char* account)
{
    return getpwnam(account);
}
} // namespace

bool ensure(const char* account, const char* shell)
{
    // Test programs that run side by side may make it at once: the one that
    // finds the account database locked tries again.
    for (int attempt = 0; attempt < 20 && !entry(account); ++attempt) {
        QProcess::execute(QStringLiteral("useradd"), {QStringLiteral("--system"), QStringLiteral("--user-group"),
                                                      QStringLiteral("--no-create-home"), QStringLiteral("--home-dir"),
                                                      QStringLiteral("/nonexistent"), QStringLiteral("--shell"),
                                                      QString::fromLatin1(shell), QString::fromLatin1(account)});
        if (!entry(account))
            QThread::msleep(100);
    }
    return entry(account) != nullptr;
}

uid_t uid(const char* account)
{
    const passwd* found = entry(account);
    return found ? found->pw_uid : uid_t(-1);
}

gid_t gid(const char* account)
{
    const passwd* found = entry(account);
    return found ? found->pw_gid : gid_t(-1);
}

} // namespace loginAccount
