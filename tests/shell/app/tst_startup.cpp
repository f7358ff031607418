/*
 * Tests the program's start from outside: each test starts a copy of the built program as a child
 * process with chosen switches, environment and etc files, then checks the port it listens on, its
 * handshake answer, its exit code, its error output and its /proc entries. The Kestrel wrapper
 * owns each child and kills it if a test leaves it running. withoutDisplay, softDescriptorLimitOf
 * and leaveStaleSocket set up or read the conditions some tests need. initTestCase points the
 * children's directories into one temporary tree before any start, and init clears what the
 * previous test left there. The last three tests run the program's start inside this process, with
 * a ScriptedPrompter answering its dialogs.
 */
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QLocalServer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sysexits.h>
#include <unistd.h>

#include "core/look/ColorSpec.h"
#include "core/look/StyledFont.h"
#include "core/monitor/Monitor.h"
#include "core/settings/EtcFiles.h"
#include "platform/SingleInstance.h"
#include "shell/app/CommandLine.h"
#include "shell/app/Startup.h"
#include "shell/monitor/MonitorView.h"
#include "tests/support/FakeZre.h"
#include "tests/support/FileContents.h"
#include "tests/support/FreePorts.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/ScriptedPrompter.h"

namespace {
// Twenty seconds, the bound on the waits for a child to start listening, to reach a state or to
// end, and on each hand-over send from the in-process tests; when it passes, the wait gives false
// and the check fails.
constexpr int startTimeout = 20000;

// One started program; killed when it is still running at the end.
class Kestrel
{
public:
    // The environment and the optional output file are set before the start. The standard error
    // stays a pipe, so errors() can always read it. The constructor returns once the child has
    // started or failed to start, and a failed start shows later as a process that is not running.
    Kestrel(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
            const QString& outputFile = QString())
    {
        m_Process.setProcessEnvironment(environment);
        // Only clientStartedMeanwhileTakesTheStart gives a file, its full fifo, so that the child
        // blocks while writing its version.
        if (!outputFile.isEmpty())
            m_Process.setStandardOutputFile(outputFile);
        m_Process.start(program, arguments);
        m_Process.waitForStarted();
    }
    // Killing and then waiting keeps a child from outliving its test, where it would still hold
    // its port or the single-instance socket when the next test starts.
    ~Kestrel()
    {
        if (m_Process.state() != QProcess::NotRunning) {
            m_Process.kill();
            m_Process.waitForFinished();
        }
    }
    // Runs the event loop meanwhile, so that an instance in the test can answer.
    bool waitForEnd()
    {
        // qWaitFor polls, handling events between polls, and gives false if the child still runs
        // after startTimeout.
        return QTest::qWaitFor([this] { return !isRunning(); }, startTimeout);
    }
    bool isRunning() const { return m_Process.state() != QProcess::NotRunning; }
    QProcess& process() { return m_Process; }
    // readAllStandardError empties QProcess's buffer, so each call appends what came since the
    // last one and returns the whole text so far; the repeated calls in one check, as in
    // strictPortEnds, therefore all see the full text.
    QByteArray errors() { return m_Errors += m_Process.readAllStandardError(); }
    // QProcess can only terminate or kill; the tests need other signals such as SIGSEGV, so they
    // are sent with kill(2) to the child's process id.
    void signal(int number) { ::kill(pid_t(m_Process.processId()), number); }

private:
    QProcess m_Process;
    QByteArray m_Errors;
};

// The environment of a start where no display can be opened: no platform
// chosen, no display named (or the one given, which does not exist).
QProcessEnvironment withoutDisplay(const QString& display = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    // A display such as ":97" is named so that the program's message names the display it failed
    // to open.
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    return environment;
}

bool waitForListening(quint16 port)
{
    // Listening on its port is the sign that a child has finished starting; the poll gives false
    // after startTimeout.
    return QTest::qWaitFor([port] { return isListening(port); }, startTimeout);
}

// The soft limit of descriptors of a running process, as the system shows it.
QByteArray softDescriptorLimitOf(qint64 pid)
{
    // /proc is specific to Linux; an unreadable file gives an empty result, which no expected
    // number matches, so the caller's comparison fails.
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly))
        return QByteArray();
    for (const QByteArray& line : limits.readAll().split('\n')) {
        // The line reads like "Max open files  1024  4096  files": simplified collapses the
        // spaces, the split gives Max, open, files, 1024, 4096, files, and index 3 is the soft
        // limit, here 1024. value gives an empty array if there are fewer fields.
        if (line.startsWith("Max open files"))
            return line.simplified().split(' ').value(3);
    }
    return QByteArray();
}

// A socket file left by an instance that was killed.
void leaveStaleSocket(const QString& path)
{
    // Binding a Unix socket creates its file at the path; closing the descriptor without listening
    // and without unlinking leaves a file that nothing answers on.
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // qstrncpy copies at most sizeof sun_path bytes and always ends them with a terminator, so a
    // longer path is cut.
    qstrncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path);
    QCOMPARE(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(descriptor);
}
} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows of the slot
// of the same name, initTestCase runs once before all of them, and init runs before each.
class TestStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void listensAndHandshakes();
    void descriptorLimitRaisedForWaitingConnections();
    void closeOnLastCountsOnlyApplicationsLetIn_data();
    void closeOnLastCountsOnlyApplicationsLetIn();
    void nextPortWhenTaken();
    void strictPortEnds();
    void passwordNotInCommandLine_data();
    void passwordNotInCommandLine();
    void handOver_data();
    void handOver();
    void newInstanceStartsAnyway();
    void clientStartedMeanwhileTakesTheStart();
    void unansweredHandOverStartsNormally();
    void staleSocketDoesNotBlock();
    void fatalSignalReport_data();
    void fatalSignalReport();
    void activeXSwitches_data();
    void activeXSwitches();
    void lookTablesFilledAtStart();
    void usageMode_data();
    void usageMode();
    void withoutDisplay_data();
    void withoutDisplay();
    void handOverWithoutDisplay();
    void handOversWhileAboutBoxOpen();
    void modeInForceWhileAboutBoxOpen();

private:
    // The path of the single-instance socket for the program's id, as platform::SingleInstance
    // computes it, so that a test can clear it, occupy it or leave a stale file there.
    QString socketPath() const { return platform::SingleInstance(singleInstanceId()).socketPath(); }

    // Holds the copied program and its runtime, config and home directories; QTemporaryDir removes
    // it when the test object is destroyed.
    QTemporaryDir m_Root;
    QString m_Program;
};

void TestStartup::initTestCase()
{
    // A copy of the program of its own, so that its etc directory, its
    // sockets and its user files all stay inside the temporary tree.
    const QDir root(m_Root.path());
    for (const char* directory : {"bin", "etc", "run", "config"})
        QVERIFY(root.mkpath(QString::fromLatin1(directory)));
    // The runtime directory is given to the owner alone, the mode the XDG base directory rules ask
    // of XDG_RUNTIME_DIR; Qt warns about a runtime directory with other permissions.
    QFile::setPermissions(root.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_Program = root.filePath(QStringLiteral("bin/kestrel"));
    // KESTREL_BINARY is the path of the built program, given by the build; the copy would fail if
    // the target existed, which a fresh temporary directory rules out.
    QVERIFY(QFile::copy(QStringLiteral(KESTREL_BINARY), m_Program));
    // Set in this process before any child starts: each Kestrel takes
    // QProcessEnvironment::systemEnvironment() when it is made, so every child inherits these
    // three, and the in-process tests see them as well.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(root.filePath(QStringLiteral("run"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
    qputenv("HOME", QFile::encodeName(m_Root.path()));
}

void TestStartup::init()
{
    // A socket file left by an earlier test, by its own SingleInstance or by leaveStaleSocket,
    // would turn the next plain start into a hand-over; removing it gives each test a start with
    // no instance present.
    QLocalServer::removeServer(socketPath());
    // The files a test gave the program's etc directory are its own.
    for (const char* name : {"etc/config.xml", "etc/hosts.xml"})
        QFile::remove(QDir(m_Root.path()).filePath(QString::fromLatin1(name)));
}

// The first FakeZre is destroyed at the end of its pass, yet the count in the second answer is
// expected to be 2.
void TestStartup::listensAndHandshakes()
{
    const quint16 port = freePorts(1);
    // -n keeps the child from handing over to an instance it finds, and -p names the port it must
    // listen on.
    Kestrel kestrel(m_Program, {"-n", "-p", QString::number(port)});
    QVERIFY(waitForListening(port));
    for (int number = 1; number <= 2; ++number) {
        FakeZre zre;
        QVERIFY(zre.connectTo(port));
        const QByteArray line = zre.handshake({});
        QVERIFY2(line.startsWith("client KESTREL "), line);
        QVERIFY2(line.contains(" connections: " + QByteArray::number(number) + " frontEndID2: "), line);
    }
}

// Started with a desktop session's usual descriptor limit, a client that serves raises it as far as its
// room of connections waiting for their handshakes may use (a quarter of it), at most to the hard limit.
void TestStartup::descriptorLimitRaisedForWaitingConnections()
{
    // The test process's own limits are saved, so lowering them affects only this test.
    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The guard puts them back on every way out, including a failed QCOMPARE, which returns early.
    const auto restore = qScopeGuard([saved] { setrlimit(RLIMIT_NOFILE, &saved); });
    // A soft limit of 1024 unless the hard limit is lower, since setrlimit refuses a soft limit
    // above the hard one.
    const rlimit usual{qMin<rlim_t>(1024, saved.rlim_max), saved.rlim_max};
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &usual), 0);
    const quint16 port = freePorts(1);
    // The child inherits the lowered soft limit, so any higher value it shows is its own raise.
    Kestrel kestrel(m_Program, {"-n", "-p", QString::number(port)});
    QVERIFY(waitForListening(port));
    // The expected limit is the product of the two constants, cut to the hard limit, the most an
    // unprivileged process may raise its soft limit to: with a hard limit of 4096 and a product
    // above it, the child must show 4096.
    const rlim_t wanted = rlim_t(Monitor::pendingDescriptorShare) * PendingConnections::mostWaiting;
    QCOMPARE(softDescriptorLimitOf(kestrel.process().processId()), QByteArray::number(qMin(wanted, saved.rlim_max)));
}

void TestStartup::closeOnLastCountsOnlyApplicationsLetIn_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("wrongKey");
    QTest::newRow("-A 0") << 0 << false << false;
    QTest::newRow("-A 1, a host of hosts.xml") << 1 << true << false;
    QTest::newRow("-A 2") << 2 << false << true;
    QTest::newRow("-A 3") << 3 << false << true;
}

// With -X, peers that connect and go (a port scan, a health check), or present a wrong key and go,
// end nothing: the client ends when the last application it let in ends. A local shortcut started
// with the client hands the key to the runtime that is let in.
void TestStartup::closeOnLastCountsOnlyApplicationsLetIn()
{
    QFETCH(int, mode);
    QFETCH(bool, trusted);
    QFETCH(bool, wrongKey);
    const QDir root(m_Root.path());
    const QString keyFile = root.filePath(QStringLiteral("key"));
    // The key file is removed first, so the wait below sees only what this row's child writes.
    QFile::remove(keyFile);
    // The application "key" runs /bin/sh with a command that echoes $_ZELFEID into the key file
    // (&quot; and &gt; are XML escapes for a quote and >); -S key starts it with the client, so
    // the test learns the key the client hands to what it starts.
    writeAll(root.filePath(QStringLiteral("etc/config.xml")),
             QStringLiteral("<tvl><Applications><Application name=\"key\" connecType=\"local\" exec=\"/bin/sh\" "
                            "param=\"-c &quot;@ZEL; echo $_ZELFEID &gt;%1&quot;\"/></Applications></tvl>")
                 .arg(keyFile)
                 .toUtf8());
    if (trusted)
        writeAll(root.filePath(QStringLiteral("etc/hosts.xml")), "<tvl><hosts><host IP=\"127.0.0.1\"/></hosts></tvl>");
    const quint16 port = freePorts(1);
    // -X ends the client after the last application it let in; -A sets the row's authentication
    // mode.
    Kestrel kestrel(m_Program, {"-n", "-p", QString::number(port), "-X", "-A", QString::number(mode), "-S", "key"});
    QVERIFY(waitForListening(port));
    // echo writes the key before its newline, so waiting for the newline keeps a partly written
    // key from being read.
    QVERIFY(QTest::qWaitFor([&] { return readAll(keyFile).endsWith('\n'); }, startTimeout));
    const QString key = QString::fromLatin1(readAll(keyFile).trimmed());
    // Ending takes the client a tenth of a second once it decided to.
    constexpr int endTime = 1000;
    // The pause after the wrong key gives the client time to act on it before the checks.
    if (wrongKey) {
        FakeZre foreign;
        QVERIFY(foreign.connectTo(port));
        FakeZre::Meta meta;
        meta.frontEndID = QStringLiteral("wrong");
        foreign.sendCommand(FakeZre::metaCommand(meta));
        QTest::qWait(300);
    }
    // A second of waiting, ten times the client's ending time, so an end caused by the peer would
    // have happened by the check.
    QTest::qWait(endTime);
    QVERIFY2(kestrel.isRunning(), "ended after a wrong key");
    {
        // A connection that sends nothing and closes when the block ends.
        FakeZre scan;
        QVERIFY(scan.connectTo(port));
    }
    QTest::qWait(endTime);
    QVERIFY2(kestrel.isRunning(), "ended after a connection without a byte");
    {
        // A runtime with the right key that announces a UserInterface named "app" with an
        // interactive status; when the block ends it disconnects, and the client must then end on
        // its own.
        FakeZre runtime;
        QVERIFY(runtime.connectTo(port));
        FakeZre::Meta meta;
        meta.frontEndID = key;
        QVERIFY(runtime.handshake(meta).startsWith("client KESTREL "));
        runtime.sendCommand(
            QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {runtimeStatus \"interactive\"}} {}}}\n"));
        QTest::qWait(300);
    }
    // The end must be normal with code 0, not a crash or an error exit.
    QVERIFY(kestrel.waitForEnd());
    QCOMPARE(kestrel.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(kestrel.process().exitCode(), 0);
}

void TestStartup::nextPortWhenTaken()
{
    // Two ports are asked for: port is taken below, and port + 1 is where the program is expected
    // to move.
    const quint16 port = freePorts(2);
    QTcpServer taken;
    // The test's own listener on every address holds the port, so the program cannot listen on it.
    QVERIFY(taken.listen(QHostAddress::Any, port));
    Kestrel kestrel(m_Program, {"-n", "--port", QString::number(port)});
    QVERIFY(waitForListening(port + 1));
    FakeZre zre;
    QVERIFY(zre.connectTo(port + 1));
    // A count of 1 on the moved port shows the answer comes from this child's first connection.
    QVERIFY(zre.handshake({}).contains(" connections: 1 "));
}

void TestStartup::passwordNotInCommandLine_data()
{
    QTest::addColumn<QStringList>("password");
    // What stays of the argument that held it.
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("-P value") << QStringList{"-P", "s3cr3t"} << QByteArray("-P");
    QTest::newRow("--Password=value") << QStringList{"--Password=s3cr3t"} << QByteArray("--Password=");
    // Switches joined in one argument: -q stays, and the value after P is cut, leaving -qP.
    QTest::newRow("joined to other switches") << QStringList{"-qPs3cr3t"} << QByteArray("-qP");
    // An abbreviated long name with the value in the next argument: the name stays and the
    // password does not.
    QTest::newRow("long name cut short") << QStringList{"--Pass", "s3cr3t"} << QByteArray("--Pass");
}

void TestStartup::passwordNotInCommandLine()
{
    QFETCH(QStringList, password);
    QFETCH(QByteArray, kept);
    // Any user may read a process's command line: once the client runs, the
    // password given in any of its forms is gone from it, the rest stays.
    const quint16 port = freePorts(1);
    // -U bob comes after the password, so the check below also shows the arguments that follow it
    // are left in place.
    Kestrel kestrel(m_Program, QStringList{"-n", "-p", QString::number(port)} + password + QStringList{"-U", "bob"});
    QVERIFY(waitForListening(port));
    // /proc/<pid>/cmdline holds the arguments as the running process now shows them, each ended by
    // a zero byte.
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(kestrel.process().processId()));
    QVERIFY(commandLine.open(QIODevice::ReadOnly));
    const QByteArray arguments = commandLine.readAll();
    QVERIFY2(!arguments.contains("s3cr3t"), arguments.constData());
    // Seven bytes, "-U", a zero, "bob" and a zero: the user switch and its value still stand as
    // two separate arguments.
    QVERIFY(arguments.contains(QByteArray("-U\0bob\0", 7)));
    QVERIFY(arguments.contains(kept));
}

void TestStartup::strictPortEnds()
{
    const quint16 port = freePorts(2);
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::Any, port));
    // -q makes the program end when its port is taken, instead of moving to the next one as in
    // nextPortWhenTaken.
    Kestrel kestrel(m_Program, {"-n", "-q", "-p", QString::number(port)});
    QVERIFY(kestrel.waitForEnd());
    QCOMPARE(kestrel.process().exitStatus(), QProcess::NormalExit);
    // A client that no runtime can reach has failed, and says why and what to do.
    QCOMPARE(kestrel.process().exitCode(), EX_TEMPFAIL);
    QVERIFY2(kestrel.errors().contains("Cannot listen on port " + QByteArray::number(port)), kestrel.errors());
    QVERIFY2(kestrel.errors().contains("kestrel: port " + QByteArray::number(port)
                                       + " is taken: another client may be listening there; -p picks another "
                                         "port.\n"),
             kestrel.errors());
    // Nothing on port + 1 shows the program did not move on before ending.
    QVERIFY(!isListening(port + 1));
}

void TestStartup::handOver_data()
{
    // message is the text the test's instance must receive, one field per line; a null message
    // means nothing may be sent.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("notice");
    const QByteArray handed = "kestrel: handed over to the client already running; start with -n (--new) for a "
                              "separate client.\n";
    QTest::newRow("plain") << QStringList{} << "show" << handed;
    // The running client keeps its port and modes: the new ones are not
    // handed over, and the line names them.
    QTest::newRow("port and mode") << QStringList{"-p", "7123", "--Authentication", "3"} << "show"
                                   << QByteArray("kestrel: handed over to the client already running (-p, "
                                                 "--Authentication dropped: only what to start is handed over); "
                                                 "start with -n (--new) for a separate client.\n");
    // -V hands over "help", not "show", with the plain notice.
    QTest::newRow("version") << QStringList{"-V"} << "help" << handed;
    // -M sends nothing, so the null message expects no text received.
    QTest::newRow("minimised") << QStringList{"-M"} << QString()
                               << QByteArray("kestrel: a client is already running and -M hands it nothing; start "
                                             "with -n (--new) for a separate client.\n");
    QTest::newRow("minimised with a mode")
        << QStringList{"-M", "-A", "3"} << QString()
        << QByteArray("kestrel: a client is already running and -M hands it nothing (-A dropped); start with -n "
                      "(--new) for a separate client.\n");
    // A shortcut start is handed over as six lines: "shortcut", then name, user, host, password
    // and command in that order.
    QTest::newRow("shortcut") << QStringList{"--Start", "Main", "-U", "anna", "--Host", "srv", "-P", "pw", "-C", "go"}
                              << "shortcut\nMain\nanna\nsrv\npw\ngo" << handed;
    // A direct start uses six lines as well, empty where nothing was given, with its type in
    // capitals: telnet becomes TELNET.
    QTest::newRow("direct") << QStringList{"-s", "-H", "srv", "--Type", "telnet"} << "direct\n\nsrv\n\n\nTELNET"
                            << handed;
}

// The test plays the running client by taking the single-instance socket; the child, started
// without -n, must find it, send its text and end.
void TestStartup::handOver()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(QByteArray, notice);
    platform::SingleInstance running(singleInstanceId());
    QVERIFY(running.initialize());
    QStringList received;
    connect(&running, &platform::SingleInstance::messageReceived, this,
            [&received](const QString& text) { received.append(text); });
    Kestrel kestrel(m_Program, arguments);
    // Waiting runs the event loop, so messageReceived can be delivered while the child waits for
    // its answer.
    QVERIFY(kestrel.waitForEnd());
    QCOMPARE(kestrel.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(kestrel.process().exitCode(), 0);
    QCOMPARE(received, message.isNull() ? QStringList() : QStringList{message});
    // The "already running" line is expected exactly for the starts that send "show" or nothing.
    QCOMPARE(kestrel.errors().contains("kestrel already running"), message.isNull() || message == "show");
    // The person who started it learns where the start went, what it did
    // not take, and how to have a client of its own.
    QVERIFY2(kestrel.errors().contains(notice), kestrel.errors());
}

void TestStartup::newInstanceStartsAnyway()
{
    // With an instance present, --new must still listen on its own port and send that instance
    // nothing.
    platform::SingleInstance running(singleInstanceId());
    QVERIFY(running.initialize());
    int received = 0;
    connect(&running, &platform::SingleInstance::messageReceived, this, [&received] { ++received; });
    const quint16 port = freePorts(1);
    Kestrel kestrel(m_Program, {"--new", "-p", QString::number(port)});
    QVERIFY(waitForListening(port));
    QVERIFY(kestrel.isRunning());
    QCOMPARE(received, 0);
}

void TestStartup::clientStartedMeanwhileTakesTheStart()
{
    // A start that found no client is held up on its way (here: its version
    // goes to a full pipe) while another start becomes the client: when it
    // comes to take the single-instance socket it meets that one, and hands
    // over to it instead of becoming a second client.
    const QByteArray fifo = QFile::encodeName(QDir(m_Root.path()).filePath(QStringLiteral("full-pipe")));
    // A fifo in the temporary tree serves as the child's standard output.
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    // The read end is opened first and without blocking: opening the write end with O_NONBLOCK
    // fails while no reader has it open.
    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
    QVERIFY(reader >= 0 && writer >= 0);
    const QByteArray block(4096, 'x');
    // Blocks are written until the pipe is full and write returns -1, so any further write by the
    // child blocks.
    while (::write(writer, block.constData(), size_t(block.size())) > 0) {
    }
    // -V writes the version to the standard output, here the full fifo, so the child stops in that
    // write before it reaches the single-instance socket.
    Kestrel kestrel(m_Program, {"-V"}, QProcessEnvironment::systemEnvironment(), QString::fromLocal8Bit(fifo));
    const QString wchan = QStringLiteral("/proc/%1/wchan").arg(kestrel.process().processId());
    // /proc/<pid>/wchan names the kernel function the process sleeps in; pipe_write shows the
    // child is stuck on the full pipe, and only then does the test become the running client.
    QVERIFY(QTest::qWaitFor([&wchan] { return readAll(wchan).contains("pipe_write"); }, startTimeout));
    platform::SingleInstance running(singleInstanceId());
    QVERIFY(running.initialize());
    QStringList received;
    connect(&running, &platform::SingleInstance::messageReceived, this,
            [&received](const QString& text) { received.append(text); });
    char drain[4096];
    // Draining the pipe lets the child's write finish; it then goes on to take the socket, meets
    // the test's instance and hands "help" to it.
    while (::read(reader, drain, sizeof drain) > 0) {
    }
    // The fifo's ends are closed only after the wait, since closing the read end earlier could
    // make the child's remaining writes fail on a broken pipe.
    const bool ended = kestrel.waitForEnd();
    ::close(writer);
    ::close(reader);
    QVERIFY2(ended, kestrel.errors());
    QCOMPARE(kestrel.process().exitCode(), 0);
    QCOMPARE(received, QStringList{QStringLiteral("help")});
}

void TestStartup::unansweredHandOverStartsNormally()
{
    // An instance that hangs: its socket takes the text and never answers.
    QLocalServer hanging;
    // The socket path is taken by a QLocalServer whose pending connections are never taken up, so
    // nothing reads the text or replies.
    QVERIFY(hanging.listen(socketPath()));
    const quint16 port = freePorts(1);
    // Without -n the child tries the hand-over first, gets no answer, and must start normally and
    // listen on its port.
    Kestrel kestrel(m_Program, {"-p", QString::number(port)});
    QVERIFY(waitForListening(port));
}

void TestStartup::staleSocketDoesNotBlock()
{
    // A bound but unused socket file waits at the single-instance path.
    leaveStaleSocket(socketPath());
    const quint16 port = freePorts(2);
    Kestrel first(m_Program, {"-p", QString::number(port)});
    QVERIFY(waitForListening(port));
    // The first start took the socket over: the next one hands over and ends.
    Kestrel second(m_Program, {"-p", QString::number(port + 1)});
    QVERIFY(second.waitForEnd());
    QCOMPARE(second.process().exitCode(), 0);
    // The second never listened on its own port: it handed over to the first.
    QVERIFY(!isListening(port + 1));
    QVERIFY(first.isRunning());
}

void TestStartup::fatalSignalReport_data()
{
    // report says whether --preventWin32ErrorBox is given; line is the last line then expected in
    // the error output.
    QTest::addColumn<bool>("report");
    QTest::addColumn<int>("signal");
    QTest::addColumn<QByteArray>("line");
    // SIGSEGV is reported as an access violation; any other fatal signal, here SIGFPE, as an
    // unknown error.
    QTest::newRow("access violation") << true << SIGSEGV << QByteArray("ERROR:EXCEPTION_ACCESS_VIOLATION\n");
    QTest::newRow("other code") << true << SIGFPE << QByteArray("ERROR:Unknown Error\n");
    QTest::newRow("without -E") << false << SIGSEGV << QByteArray();
}

void TestStartup::fatalSignalReport()
{
    QFETCH(bool, report);
    QFETCH(int, signal);
    QFETCH(QByteArray, line);
    // Only the row without the switch is skipped under sanitizers, since it expects a crash exit.
    if (!report)
        KESTREL_SKIP_UNDER_SANITIZERS("the address sanitizer's own handler reports the fault, and the program ends "
                                      "normally");
    const quint16 port = freePorts(1);
    QStringList arguments{"-n", "-p", QString::number(port)};
    if (report)
        arguments.append(QStringLiteral("--preventWin32ErrorBox"));
    Kestrel kestrel(m_Program, arguments);
    QVERIFY(waitForListening(port));
    // The signal is sent once the child listens, that is, once its start is done.
    kestrel.signal(signal);
    QVERIFY(kestrel.waitForEnd());
    if (report) {
        QCOMPARE(kestrel.process().exitStatus(), QProcess::NormalExit);
        // A reported fault ends the program normally with 128 plus the signal number: 139 for
        // SIGSEGV and 136 for SIGFPE on Linux.
        QCOMPARE(kestrel.process().exitCode(), 128 + signal);
        QVERIFY2(kestrel.errors().endsWith(line), kestrel.errors());
    } else {
        // Without the switch the signal kills the child, and no ERROR: line may be written.
        QCOMPARE(kestrel.process().exitStatus(), QProcess::CrashExit);
        QVERIFY(!kestrel.errors().contains("ERROR:"));
    }
}

void TestStartup::activeXSwitches_data()
{
    QTest::addColumn<QString>("argument");
    // ActiveX server switches, with - or / as prefix; each must end the program with code 0 before
    // it listens.
    QTest::newRow("-regserver") << "-regserver";
    QTest::newRow("/unregserver") << "/unregserver";
    QTest::newRow("-dumpidl") << "-dumpidl";
    QTest::newRow("-ActiveX") << "-ActiveX";
}

void TestStartup::activeXSwitches()
{
    QFETCH(QString, argument);
    const quint16 port = freePorts(1);
    Kestrel kestrel(m_Program, {"-n", "-p", QString::number(port), argument});
    QVERIFY(kestrel.waitForEnd());
    QCOMPARE(kestrel.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(kestrel.process().exitCode(), 0);
    QVERIFY(!isListening(port));
}

// Runs the program's start in this process, so that the tables of color names and fonts can be
// looked at from inside once the start has filled them.
void TestStartup::lookTablesFilledAtStart()
{
    ScriptedPrompter prompter;
    // The families are read before the start; the check afterwards uses the first of them.
    const QStringList families = QFontDatabase::families();
    // Nothing in this process filled them before the program's start.
    QVERIFY(!ColorSpec(QStringLiteral("lightRed")).isValid());
    bool named = false;
    bool fonts = false;
    // Queued before runKestrel runs its event loop, this call runs at the loop's first turn, after
    // the start's setup: it records what the tables hold then and quits the loop, so runKestrel
    // returns.
    QTimer::singleShot(0, qApp, [&] {
        named = ColorSpec(QStringLiteral("lightRed")).isValid();
        // With no font family installed there is nothing to check, and the check counts as passed.
        fonts = families.isEmpty() || isFontFamilyInstalled(families.first());
        QCoreApplication::quit();
    });
    // argv points into the buffers of texts, so it stays valid as long as texts lives.
    QByteArrayList texts{"kestrel", "-n", "-p", QByteArray::number(freePorts(1))};
    std::vector<char*> argv;
    for (QByteArray& text : texts)
        argv.push_back(text.data());
    QCOMPARE(runKestrel(*qApp, int(argv.size()), argv.data()), 0);
    QVERIFY(named);
    QVERIFY(fonts);
}

void TestStartup::usageMode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("exitCode");
    // firstLine is the usage text's first line; error is the line expected before the usage after
    // a bad switch, empty when help was asked for.
    QTest::addColumn<QString>("firstLine");
    QTest::addColumn<QString>("error");
    const QString usage = QStringLiteral("Usage: KESTREL [options]");
    QTest::newRow("-h") << QStringList{"-h"} << "C" << 0 << usage << QString();
    // -p 0 fails though the other switches are fine: the port range is 1 to 65535.
    QTest::newRow("port 0 with other options") << QStringList{"-n", "-p", "0", "-q"} << "C" << EX_USAGE << usage
                                               << "-p 0: the port must be a number from 1 to 65535.";
    QTest::newRow("authentication 7") << QStringList{"--Authentication", "7"} << "C" << EX_USAGE << usage
                                      << "--Authentication 7: the authentication mode must be 0, 1, 2 or 3.";
    QTest::newRow("negative replay delay") << QStringList{"-t", "-20"} << "C" << EX_USAGE << usage
                                           << "-t -20: the replay delay must be a number of milliseconds "
                                              "from 0 to 2147483647.";
    QTest::newRow("replay delay no number")
        << QStringList{"-t", "abc"} << "C" << EX_USAGE << usage
        << "-t abc: the replay delay must be a number of milliseconds from 0 to 2147483647.";
    // Numbers count only when whole and plain: text after the digits, a sign or a leading zero
    // each make the value wrong.
    QTest::newRow("port with text") << QStringList{"-p", "23000abc"} << "C" << EX_USAGE << usage
                                    << "-p 23000abc: the port must be a number from 1 to 65535.";
    QTest::newRow("unknown switch") << QStringList{"--bogus"} << "C" << EX_USAGE << usage
                                    << "--bogus is not a switch of KESTREL.";
    QTest::newRow("port with a sign") << QStringList{"-p", "+6400"} << "C" << EX_USAGE << usage
                                      << "-p +6400: the port must be a number from 1 to 65535.";
    QTest::newRow("authentication 03") << QStringList{"-A", "03"} << "C" << EX_USAGE << usage
                                       << "-A 03: the authentication mode must be 0, 1, 2 or 3.";
    // A switch given twice is named in its long form, with the short form it was first given as.
    QTest::newRow("switch given twice") << QStringList{"-A", "3", "--Authentication", "0"} << "C" << EX_USAGE << usage
                                        << "--Authentication was given twice (first as -A).";
    // With LANG set to German and the test catalogue in etc, the usage text comes translated.
    QTest::newRow("translated") << QStringList{"--help"} << "de_DE.UTF-8" << 0 << "Aufruf: KESTREL [Optionen]"
                                << QString();
}

void TestStartup::usageMode()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, locale);
    QFETCH(int, exitCode);
    QFETCH(QString, firstLine);
    QFETCH(QString, error);
    // The catalogue is copied into the program's etc directory once; init removes only config.xml
    // and hosts.xml, so it stays for the later rows.
    const QString catalogue = QDir(m_Root.path()).filePath(QStringLiteral("etc/kestrel_de_DE.qm"));
    if (!QFile::exists(catalogue))
        QVERIFY(QFile::copy(QStringLiteral(KESTREL_TEST_CATALOGUE), catalogue));
    // LANG is changed only around the constructor: the child's environment is taken at
    // construction, and putting it back right after leaves the rest of this process as it was.
    const QByteArray previousLocale = qgetenv("LANG");
    qputenv("LANG", locale.toLatin1());
    // Offscreen there is no box to wait on: the program answers on the terminal and ends.
    Kestrel kestrel(m_Program, arguments);
    qputenv("LANG", previousLocale);
    QVERIFY(kestrel.waitForEnd());
    QCOMPARE(kestrel.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(kestrel.process().exitCode(), exitCode);
    const QByteArray output = kestrel.process().readAllStandardOutput();
    const QByteArray errors = kestrel.errors();
    // Asked for, the text goes to the standard output; after an error, to the
    // error output, after a line that names the switch and why.
    QString text = QString::fromUtf8(exitCode == 0 ? output : errors);
    if (!error.isEmpty()) {
        QVERIFY2(text.startsWith(error + QStringLiteral("\n\n")), qPrintable(text));
        // For "-A 03" the error output starts with that row's error line and two newlines; they
        // are cut off, so the usage can be checked from its start.
        text = text.mid(error.size() + 2);
    }
    QVERIFY2(text.startsWith(firstLine + QLatin1Char('\n')), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Please refer to the documentation for more command line information.\n")));
    // The other stream must hold none of the usage text.
    QVERIFY(!(exitCode == 0 ? errors : output).contains("KESTREL"));
}

void TestStartup::withoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("display");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QByteArray>("errors");
    const QByteArray usage("Usage: KESTREL [options]\n");
    // The line -V writes, built from Monitor's version and build texts, so the check follows them.
    const QByteArray version("Corvane Desktop Client Version " + Monitor::versionText().toLatin1()
                             + " (Interface:107), Build " + Monitor::buildText().toLatin1());
    const QByteArray unset("kestrel: no display could be opened: DISPLAY is not set.\n");
    QTest::newRow("--help") << QStringList{"--help"} << QString() << 0 << usage << QByteArray();
    QTest::newRow("plain start") << QStringList{"-n"} << QString() << EX_UNAVAILABLE << QByteArray() << unset;
    // -V still writes its version to the standard output before the display fails, and ends with
    // EX_UNAVAILABLE.
    QTest::newRow("-V") << QStringList{"-n", "-V"} << QString() << EX_UNAVAILABLE << version << unset;
    QTest::newRow("display named") << QStringList{"-n"} << ":97" << EX_UNAVAILABLE << QByteArray()
                                   << QByteArray("kestrel: the display \":97\" could not be opened.\n");
    // A display named with -display gives the same message as one named in DISPLAY.
    QTest::newRow("-display") << QStringList{"-display", ":98", "-n"} << QString() << EX_UNAVAILABLE << QByteArray()
                              << QByteArray("kestrel: the display \":98\" could not be opened.\n");
    QTest::newRow("bad switch") << QStringList{"-A", "7"} << QString() << EX_USAGE << QByteArray()
                                << QByteArray("-A 7: the authentication mode must be 0, 1, 2 or 3.\n\n" + usage);
    // A script checks its switches so, without a box and without starting a client.
    QTest::newRow("switches checked before -h")
        << QStringList{"-p", "7000", "-A", "2", "-S", "Main", "-h"} << QString() << 0 << usage << QByteArray();
    // A bad switch before -h is still reported, and the program ends with EX_USAGE.
    QTest::newRow("bad switch before -h")
        << QStringList{"-p", "7000", "-A", "5", "-h"} << QString() << EX_USAGE << QByteArray()
        << QByteArray("-A 5: the authentication mode must be 0, 1, 2 or 3.\n\n" + usage);
}

void TestStartup::withoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, display);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(QByteArray, errors);
    // ::withoutDisplay names the free function; inside the class, the slot of the same name hides
    // it.
    Kestrel kestrel(m_Program, arguments, ::withoutDisplay(display));
    QVERIFY(kestrel.waitForEnd());
    QCOMPARE(kestrel.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(kestrel.process().exitCode(), exitCode);
    const QByteArray written = kestrel.process().readAllStandardOutput();
    const QByteArray said = kestrel.errors();
    QVERIFY2(written.startsWith(output), written.constData());
    // A nonempty output must end with a newline.
    QVERIFY2(output.isEmpty() || written.endsWith('\n'), written.constData());
    // One line of its own, not the platform plug-in's complaints.
    QVERIFY2(said.startsWith(errors), said.constData());
    QVERIFY2(!said.contains("qt.qpa") && !said.contains("Reinstalling"), said.constData());
    // When no display opens, that one line is the whole error output.
    if (exitCode == EX_UNAVAILABLE)
        QCOMPARE(said.count('\n'), 1);
}

void TestStartup::handOverWithoutDisplay()
{
    // A start from a terminal without a display hands over to the running client.
    platform::SingleInstance running(singleInstanceId());
    QVERIFY(running.initialize());
    QStringList received;
    connect(&running, &platform::SingleInstance::messageReceived, this,
            [&received](const QString& text) { received.append(text); });
    // -S Main without a display: the hand-over needs no display, so the child ends with code 0.
    Kestrel kestrel(m_Program, {"-S", "Main"}, ::withoutDisplay());
    QVERIFY(kestrel.waitForEnd());
    QCOMPARE(kestrel.process().exitCode(), 0);
    // The shortcut's name, then four empty lines for user, host, password and command.
    QCOMPARE(received, QStringList{QStringLiteral("shortcut\nMain\n\n\n\n")});
}

// Runs the program's start with -V in this process, with the prompter answering its dialogs, and
// sends two hand-overs while the about box is up.
void TestStartup::handOversWhileAboutBoxOpen()
{
    QTemporaryDir etc;
    // An empty etc directory, so that no shortcut exists and each handed-over start ends in a
    // not-found message.
    EtcFiles::setDirectory(etc.path());
    ScriptedPrompter prompter;
    // This instance is the program's own: startMonitorView receives the hand-overs through it.
    platform::SingleInstance receiver(singleInstanceId());
    QVERIFY(receiver.initialize());
    QList<bool> accepted;
    prompter.onDialog([&accepted](QDialog*) {
        // Two later starts hand over while the -V about box is open.
        QThread* starts = QThread::create([&accepted] {
            platform::SingleInstance sender(singleInstanceId());
            for (const char* name : {"first", "second"})
                accepted.append(
                    sender.sendMessage(QStringLiteral("shortcut\n%1\n\n\n\n").arg(QLatin1String(name)), startTimeout));
        });
        starts->start();
        // The event loop runs meanwhile, so that the texts are received.
        if (!QTest::qWaitFor([starts] { return starts->isFinished(); }, startTimeout))
            starts->wait();
        delete starts;
        // Accepting closes the about box, after which the start goes on and acts on what it
        // received.
        return int(QDialog::Accepted);
    });
    MonitorArgs args;
    args.version = true;
    args.port = freePorts(1);
    // The checks right after the call expect the about box, and the two sends within it, to have
    // happened during it.
    const std::unique_ptr<MonitorView> view(startMonitorView(receiver, args));
    QCOMPARE(prompter.dialogs(), QStringList{QStringLiteral("AboutBox")});
    QCOMPARE(accepted, QList<bool>({true, true}));
    // Each acknowledged text is acted on, in the order it came.
    QVERIFY(QTest::qWaitFor([&prompter] { return prompter.asked().size() == 2; }));
    QCOMPARE(prompter.asked().at(0).text, QStringLiteral("shortcut \"first\" not found"));
    QCOMPARE(prompter.asked().at(1).text, QStringLiteral("shortcut \"second\" not found"));
    EtcFiles::setDirectory(QString());
}

// Checks that the authentication mode is already enforced while the -V about box is open.
void TestStartup::modeInForceWhileAboutBoxOpen()
{
    QTemporaryDir etc;
    EtcFiles::setDirectory(etc.path());
    ScriptedPrompter prompter;
    platform::SingleInstance receiver(singleInstanceId());
    QVERIFY(receiver.initialize());
    MonitorArgs args;
    args.version = true;
    // With CheckKeyRefuse a runtime whose key does not match must be disconnected.
    args.authentication = AuthenticationMode::CheckKeyRefuse;
    args.port = freePorts(1);
    bool connected = false;
    bool refused = false;
    QByteArray received;
    prompter.onDialog([&](QDialog*) {
        // A runtime system with a foreign key connects while the -V about box is open.
        FakeZre zre;
        // The client must already listen on args.port while the box is open, so the connection is
        // expected to succeed.
        connected = zre.connectTo(args.port);
        // A meta command built from a default Meta, which carries none of the client's keys.
        zre.sendCommand(FakeZre::metaCommand({}));
        refused = zre.waitForDisconnected();
        // What the client sent before closing; it must not hold the "client" greeting that a
        // handshake would give.
        received = zre.readAvailable(0);
        return int(QDialog::Accepted);
    });
    const std::unique_ptr<MonitorView> view(startMonitorView(receiver, args));
    QCOMPARE(prompter.dialogs(), QStringList{QStringLiteral("AboutBox")});
    QVERIFY(connected);
    QVERIFY(refused);
    QVERIFY2(!received.contains("client"), received.constData());
    // No question may be asked: the refusal stays silent.
    QVERIFY(prompter.asked().isEmpty());
    EtcFiles::setDirectory(QString());
}

// QTEST_MAIN creates the QApplication that the in-process tests reach as qApp, and runs the slots
// in the order they are declared.
QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
