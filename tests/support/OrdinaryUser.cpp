#include "tests/support/OrdinaryUser.h"

#include <QCoreApplication>
#include <QProcess>
#include <unistd.h>

namespace {
constexpr int runTimeout = 120000;
} // namespace

namespace OrdinaryUser {

bool isSuperuser()
{
    return ::geteuid() == 0;
}

bool runTestFunction(const QString& function, QString& output)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Its own home and temporary files, which that user can write.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
    environment.insert(QStringLiteral("TMPDIR"), QStringLiteral("/tmp"));
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=%1").arg(nobody), QStringLiteral("--regid=%1").arg(nobody),
                 QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(), function});
    const bool finished = child.waitForFinished(runTimeout);
    output = QString::fromLocal8Bit(child.readAll());
    return finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

} // namespace OrdinaryUser
