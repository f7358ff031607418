#include "tests/support/OrdinaryUser.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>
#include <pwd.h>
#include <unistd.h>

#include "tests/support/OwnProcess.h"

namespace {
constexpr int runTimeout = 120000;
// A whole program run again as root takes as long as ctest gives it, less the start.
constexpr int rootRunTimeout = 280000;
constexpr int probeTimeout = 10000;
// What names the user's own files: a run as root gets none of it, so that it
// leaves nothing of root's in the user's home.
const QStringList usersOwn = {
    QStringLiteral("HOME"),           QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("XDG_CONFIG_HOME"),
    QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("XDG_DATA_HOME"),   QStringLiteral("XDG_STATE_HOME")};

// The folders of the superuser's programs (useradd, chage), which an
// ordinary user's search path often lacks and sudo's own would hold.
const QStringList superusersPrograms = {QStringLiteral("/usr/local/sbin"), QStringLiteral("/usr/sbin"),
                                        QStringLiteral("/sbin")};

// The user's search path, with the superuser's folders it lacks after it.
QString rootSearchPath(const QString& path)
{
    QStringList folders = path.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& folder : superusersPrograms) {
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders.join(QLatin1Char(':'));
}

// sudo's arguments that run the command as root with this process's
// environment: sudo itself passes no variables on, env sets them again.
QStringList asRoot(const QStringList& command)
{
    QStringList arguments{QStringLiteral("-n"), QStringLiteral("/usr/bin/env"), QStringLiteral("-i")};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), rootSearchPath(environment.value(QStringLiteral("PATH"))));
    for (const QString& name : environment.keys()) {
        if (!usersOwn.contains(name))
            arguments.append(name + QLatin1Char('=') + environment.value(name));
    }
    const passwd* root = ::getpwuid(0);
    arguments.append(QStringLiteral("HOME=") + QString::fromLocal8Bit(root ? root->pw_dir : "/"));
    return arguments + command;
}

// Why sudo cannot run a command as root here without asking; empty when it can.
QString whySudoCannot()
{
    const QString sudo = QStandardPaths::findExecutable(QStringLiteral("sudo"));
    if (sudo.isEmpty())
        return QStringLiteral("it runs as an ordinary user, and sudo is not installed");
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(sudo, asRoot({QStringLiteral("true")}));
    if (probe.waitForFinished(probeTimeout) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
        return QString();
    probe.kill();
    probe.waitForFinished();
    return QStringLiteral("it runs as an ordinary user, and sudo asks for a password here (sudo -n: %1)")
        .arg(QString::fromLocal8Bit(probe.readAll()).trimmed());
}

// Runs this test program again as root through sudo with the arguments.
OrdinaryUser::RootRun runAsRoot(const QStringList& arguments)
{
    static const QString whyNot = whySudoCannot();
    OrdinaryUser::RootRun run;
    if (!whyNot.isEmpty()) {
        run.output = whyNot;
        return run;
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStandardPaths::findExecutable(QStringLiteral("sudo")),
                asRoot(QStringList{QCoreApplication::applicationFilePath()} + arguments));
    const bool finished = child.waitForFinished(rootRunTimeout);
    if (!finished) {
        // sudo passes a termination on to the program; a kill would end sudo alone.
        child.terminate();
        child.waitForFinished(probeTimeout);
    }
    run.ran = true;
    run.passed = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    run.output = QString::fromLocal8Bit(child.readAll());
    if (!finished)
        run.output += QStringLiteral("\n(did not end within %1 s)").arg(rootRunTimeout / 1000);
    return run;
}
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

RootRun runAgainAsRoot()
{
    const RootRun run = runAsRoot({OwnProcess::currentTest()});
    if (run.ran)
        qInfo("As root through sudo:\n%s", qPrintable(run.output));
    return run;
}

std::optional<int> runProgramAsRoot()
{
    if (isSuperuser())
        return std::nullopt;
    const RootRun run = runAsRoot(QCoreApplication::arguments().mid(1));
    const QByteArray report = run.ran ? "As root through sudo:\n" + run.output.toLocal8Bit()
                                      : "Not run again as root: " + run.output.toLocal8Bit() + '\n';
    std::fwrite(report.constData(), 1, std::size_t(report.size()), stdout);
    std::fflush(stdout);
    if (!run.ran)
        return std::nullopt;
    return run.passed ? 0 : 1;
}

} // namespace OrdinaryUser
