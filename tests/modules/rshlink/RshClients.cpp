/*
 * Finds the rsh and rcp programs, says why they cannot be used, and runs one to its end with its
 * output collected.
 */
#include "tests/modules/rshlink/RshClients.h"

#include <QProcess>
#include <QStandardPaths>

#include "tests/modules/rshlink/RshPeer.h"

namespace rshClients {

QString program(const QString& name)
{
    const QString netkit = QStandardPaths::findExecutable(QStringLiteral("netkit-") + name);
    // A netkit- program is preferred when one is installed; otherwise the plain name is searched,
    // and empty means neither was found.
    return netkit.isEmpty() ? QStandardPaths::findExecutable(name) : netkit;
}

QByteArray unavailable()
{
    if (program(QStringLiteral("rsh")).isEmpty() || program(QStringLiteral("rcp")).isEmpty())
        return "rsh and rcp are not installed (Debian's rsh-client, listed in scripts/packages)";
    return RshPeer::rshPortUnavailable();
}

ClientRun run(const QString& name, const QStringList& arguments)
{
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program(name), arguments);
    ClientRun result;
    // A program that does not start, or that outlasts RshPeer::timeoutMs, leaves exit code -1 and
    // empty output; a crash also gives -1 but keeps what it wrote.
    if (!process.waitForStarted() || !process.waitForFinished(RshPeer::timeoutMs))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    return result;
}

} // namespace rshClients
