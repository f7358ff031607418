#include "tests/modules/rshlink/LoginAccount.h"

#include <QProcess>
#include <QThread>
#include <pwd.h>

namespace loginAccount {

namespace {
const passwd* entry()
{
    return getpwnam(name);
}
} // namespace

bool ensure()
{
    // Test programs that run side by side may make it at once: the one that
    // finds the account database locked tries again.
    for (int attempt = 0; attempt < 20 && !entry(); ++attempt) {
        QProcess::execute(QStringLiteral("useradd"), {QStringLiteral("--system"), QStringLiteral("--user-group"),
                                                      QStringLiteral("--no-create-home"), QStringLiteral("--home-dir"),
                                                      QStringLiteral("/nonexistent"), QStringLiteral("--shell"),
                                                      QStringLiteral("/bin/sh"), QString::fromLatin1(name)});
        if (!entry())
            QThread::msleep(100);
    }
    return entry() != nullptr;
}

uid_t uid()
{
    const passwd* found = entry();
    return found ? found->pw_uid : uid_t(-1);
}

gid_t gid()
{
    const passwd* found = entry();
    return found ? found->pw_gid : gid_t(-1);
}

} // namespace loginAccount
