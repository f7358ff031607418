#include "tests/shell/monkey/ClientProcess.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>
#include <csignal>
#include <cstring>
#include <unistd.h>

#include "tests/support/FreePorts.h"
#include "tests/support/OrdinaryUser.h"

namespace {
// What is kept of the client's output: the end of it, where a crash report stands.
constexpr qsizetype outputKept = 256 * 1024;
// Generous for a loaded machine: the client listens within a second when it is well.
constexpr int startTimeout = 30000;
constexpr int startAttempts = 3;
// What of the output a report shows.
constexpr qsizetype outputShown = 24 * 1024;
// A debugger that writes the stacks of every thread takes its time on a loaded machine.
constexpr int debuggerTimeout = 60000;
// What a debugger tells of a program that stopped: the innermost frames of the thread that stopped, its
// outermost ones (where a runaway recursion began), and the innermost frames of every thread.
const QStringList stackCommands = {QStringLiteral("bt 60"), QStringLiteral("bt -30"),
                                   QStringLiteral("thread apply all bt 40")};

// Runs its arguments in a mount namespace of its own, where every folder that anyone may write to is a new
// empty one, but for the scratch folder (the first argument) and the X server's sockets: "nobody" there
// can change nothing outside the scratch folder, wherever a file dialog goes, not even the files that other
// programs run as "nobody" keep in /tmp.
const QString confinement = QStringLiteral(R"sh(set -e
scratch=$1
shift
exec 3<"$scratch"
if [ -d /tmp/.X11-unix ]; then exec 4</tmp/.X11-unix; fi
for shared in /tmp /var/tmp /dev/shm /run/lock; do
    if [ -d "$shared" ]; then mount -t tmpfs -o mode=1777 scratch "$shared"; fi
done
mkdir -p "$scratch"
mount --no-canonicalize --bind /proc/self/fd/3 "$scratch"
if [ -e /proc/self/fd/4 ]; then
    mkdir -p /tmp/.X11-unix
    mount --no-canonicalize --bind /proc/self/fd/4 /tmp/.X11-unix
fi
exec 3<&- 4<&-
exec "$@")sh");

// The command that runs a program confined so.
QStringList confined(const QString& scratch)
{
    return {QStringLiteral("unshare"),
            QStringLiteral("--mount"),
            QStringLiteral("--propagation"),
            QStringLiteral("private"),
            QStringLiteral("--"),
            QStringLiteral("sh"),
            QStringLiteral("-c"),
            confinement,
            QStringLiteral("sh"),
            scratch};
}

QString folderOf(const QTemporaryDir& root, const char* name)
{
    return QDir(root.path()).filePath(QString::fromLatin1(name));
}

// The folder and everything below it belong to "nobody".
bool giveToNobody(const QString& path)
{
    if (::chown(QFile::encodeName(path).constData(), OrdinaryUser::nobody, OrdinaryUser::nobody) != 0)
        return false;
    const QDir folder(path);
    if (!QFileInfo(path).isDir())
        return true;
    for (const QString& entry : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        if (!giveToNobody(folder.filePath(entry)))
            return false;
    return true;
}
} // namespace

ClientProcess::ClientProcess(const QString& program)
    : m_Program(program)
{
    m_Process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&m_Process, &QProcess::readyRead, [this] { takeOutput(); });
    m_Ready = prepareScratch();
}

ClientProcess::~ClientProcess()
{
    if (isRunning()) {
        m_Process.kill();
        m_Process.waitForFinished();
    }
}

QString ClientProcess::monitorTitle()
{
    return QStringLiteral("Corvane Desktop Client");
}

QString ClientProcess::filesFolder() const
{
    return folderOf(m_Root, "home/files");
}

bool ClientProcess::prepareScratch()
{
    const QDir root(m_Root.path());
    for (const char* folder :
         {"bin", "home/.config", "home/.cache", "home/.local/share", "home/runtime", "home/files/inner"})
        if (!root.mkpath(QString::fromLatin1(folder)))
            return false;
    const QString program = folderOf(m_Root, "bin/kestrel");
    if (!QFile::copy(m_Program, program))
        return false;
    // A few files for the file dialogs to show.
    for (const char* name : {"home/files/orders.txt", "home/files/stock.csv", "home/files/inner/notes.txt"}) {
        QFile file(folderOf(m_Root, name));
        if (!file.open(QIODevice::WriteOnly) || file.write("monkey\n") < 0)
            return false;
    }
    // The X server's cookie, where the client's user may read it.
    QFile cookie(qEnvironmentVariable("XAUTHORITY"));
    QFile copy(folderOf(m_Root, "xauthority"));
    if (cookie.exists()
        && (!cookie.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly) || copy.write(cookie.readAll()) < 0))
        return false;
    copy.close();
    QFile::setPermissions(folderOf(m_Root, "home/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (OrdinaryUser::isSuperuser() && !giveToNobody(m_Root.path()))
        return false;
    m_Confined = canConfine();
    return true;
}

bool ClientProcess::canConfine() const
{
    if (!OrdinaryUser::isSuperuser())
        return false;
    QProcess probe;
    QStringList command = confined(m_Root.path()) + QStringList{QStringLiteral("true")};
    probe.start(command.takeFirst(), command);
    if (probe.waitForFinished(startTimeout) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
        return true;
    // A container may refuse a mount namespace: the client still runs as "nobody".
    qInfo("no mount namespace for the client here, it runs as \"nobody\" among the shared folders: %s",
          probe.readAllStandardError().constData());
    return false;
}

bool ClientProcess::start(quint16 port)
{
    if (!m_Ready)
        return false;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = folderOf(m_Root, "home");
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("TMPDIR"), home);
    if (environment.contains(QStringLiteral("XAUTHORITY")))
        environment.insert(QStringLiteral("XAUTHORITY"), folderOf(m_Root, "xauthority"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_Process.setProcessEnvironment(environment);
    m_Process.setWorkingDirectory(filesFolder());
    // Its own client (-n), on the port, started into the tray: its window stays out of the monkey's way.
    QStringList command{
        folderOf(m_Root, "bin/kestrel"), QStringLiteral("-n"), QStringLiteral("-q"), QStringLiteral("-p"),
        QString::number(port),           QStringLiteral("-M")};
    // Under a debugger, a crash leaves the stacks of every thread in the output.
    m_UnderDebugger = qEnvironmentVariable("KESTREL_MONKEY_DEBUGGER") == QLatin1String("gdb");
    if (m_UnderDebugger) {
        QStringList debugger{QStringLiteral("gdb"), QStringLiteral("-q"),
                             QStringLiteral("-nx"), QStringLiteral("-batch"),
                             QStringLiteral("-ex"), QStringLiteral("handle SIGPIPE nostop noprint pass"),
                             QStringLiteral("-ex"), QStringLiteral("run")};
        for (const QString& report : stackCommands)
            debugger << QStringLiteral("-ex") << report;
        command = debugger + QStringList{QStringLiteral("--args")} + command;
    }
    if (OrdinaryUser::isSuperuser())
        command = QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(OrdinaryUser::nobody),
                              QStringLiteral("--regid=%1").arg(OrdinaryUser::nobody), QStringLiteral("--clear-groups")}
                  + command;
    if (m_Confined)
        command = confined(m_Root.path()) + command;
    m_Process.start(command.takeFirst(), command);
    return m_Process.waitForStarted(startTimeout);
}

quint16 ClientProcess::startListening()
{
    // Another program may take the free port before the client does (it then ends at once): another port.
    for (int attempt = 0; attempt < startAttempts; ++attempt) {
        const quint16 port = freePorts(1);
        if (!start(port))
            return 0;
        if (QTest::qWaitFor([this, port] { return isListening(port) || !isRunning(); }, startTimeout)
            && isListening(port))
            return port;
        if (isRunning())
            return 0;
    }
    return 0;
}

void ClientProcess::takeOutput()
{
    m_Output += m_Process.readAll();
    if (m_Output.size() > outputKept)
        m_Output.remove(0, m_Output.size() - outputKept);
}

QString ClientProcess::stacks()
{
    const qint64 pid = m_Process.processId();
    if (m_UnderDebugger) {
        // Interrupted, the program stops in its debugger, which then writes the stacks and ends.
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
        const qint64 program =
            children.open(QIODevice::ReadOnly) ? children.readAll().trimmed().split(' ').value(0).toLongLong() : 0;
        if (program > 0)
            ::kill(pid_t(program), SIGINT);
        m_Process.waitForFinished(debuggerTimeout);
        return QString();
    }
    return stacksOf(pid);
}

QString ClientProcess::stacksOf(qint64 processId)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gdb")).isEmpty())
        return QStringLiteral("(no gdb to show the stacks of the client's threads)\n");
    QProcess gdb;
    gdb.setProcessChannelMode(QProcess::MergedChannels);
    gdb.start(QStringLiteral("gdb"),
              {QStringLiteral("-q"), QStringLiteral("-nx"), QStringLiteral("-batch"), QStringLiteral("-p"),
               QString::number(processId), QStringLiteral("-ex"), stackCommands.last()});
    gdb.waitForFinished(debuggerTimeout);
    return QString::fromLocal8Bit(gdb.readAll());
}

QString ClientProcess::endReport()
{
    const bool wasRunning = isRunning();
    const QString stacksOfRunning = wasRunning ? stacks() : QString();
    takeOutput();
    // Under its debugger, a fault of the program is the debugger's report, after which the debugger ends well.
    const qsizetype fault = m_UnderDebugger ? m_Output.indexOf("received signal") : -1;
    const qsizetype reportStart = fault >= 0 ? m_Output.lastIndexOf('\n', fault) + 1 : 0;
    QString how;
    if (wasRunning)
        how = QStringLiteral("the client did not end");
    else if (fault >= 0)
        how = QStringLiteral("the client ")
              + QString::fromLocal8Bit(m_Output.mid(fault, m_Output.indexOf('\n', fault) - fault));
    else if (m_Process.exitStatus() == QProcess::CrashExit)
        how = QStringLiteral("the client ended with signal %1 (%2)")
                  .arg(m_Process.exitCode())
                  .arg(QString::fromLocal8Bit(strsignal(m_Process.exitCode())));
    else
        how = QStringLiteral("the client ended with exit code %1").arg(m_Process.exitCode());
    const QByteArray shown = fault >= 0 ? m_Output.mid(reportStart, outputShown) : m_Output.right(outputShown);
    return how
           + (fault >= 0 ? QStringLiteral("; its debugger's report:\n") : QStringLiteral("; the end of its output:\n"))
           + QString::fromLocal8Bit(shown) + stacksOfRunning;
}
