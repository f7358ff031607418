// A terminal shortcut tried as a new user would: an SSH login to an sshd
// started on 127.0.0.1 for the test, through the shipped terminal program
// and Debian's ssh, whose connection strings answer the host-key question
// and run the fake runtime, which connects back. The terminal's window is
// shown and hidden from the monitor window, on a real X server; its size
// reaches the server; a hidden login ends when its client is killed; and
// a host-key question that no rule answers shows the terminal, where the
// user answers it; one terminal's box does not hold the others back; a
// login that fails says why, without the password the server quoted back;
// a session the user ended in the shown window ends without a box, and
// every other end of a session he typed into gets one; and a client
// program that is missing is named.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QInputDialog>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <csignal>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "core/settings/AppSettings.h"
#include "platform/TerminalLink.h"
#include "platform/rezivi/TerminalWindow.h"
#include "shell/monitor/MonitorView.h"
#include "shell/shortcuts/DirectSh.h"
#include "shell/shortcuts/ShortcutRegistry.h"
#include "shell/shortcuts/Term.h"
#include "shell/shortcuts/UnansweredPrompt.h"
#include "tests/support/FileContents.h"
#include "tests/support/FreePorts.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/ProcessProbe.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TemporaryEtc.h"
#include "tests/support/XInput.h"

namespace {
constexpr int patience = 60000;
const QString loopback = QStringLiteral("127.0.0.1");
// Set for a copy of this program that plays a client logged in to the
// test's sshd (hiddenSessionEndsWithClient): the sshd's port, and the file
// where the login's shell on the server writes its process id.
const char loginPortVariable[] = "KESTREL_TEST_LOGIN_PORT";
const char loginPidFileVariable[] = "KESTREL_TEST_LOGIN_PIDFILE";
// The passphrase of the test's key "keyed", which ssh asks the user for.
const char passphrase[] = "Kestrel key phrase 7";

// A shortcut of an SSH login as root to the test's sshd, hidden, without a
// password, whose rules answer the host-key question, log in and run the command.
DirectSh* addSshShortcut(MonitorView& view, quint16 port, const QString& command,
                         const QString& name = QStringLiteral("server"))
{
    auto* shortcut = new DirectSh;
    shortcut->setParameters({
        {QStringLiteral("name"), name},
        {QStringLiteral("connecType"), QStringLiteral("direct")},
        {QStringLiteral("host"), loopback},
        {QStringLiteral("port"), QString::number(port)},
        {QStringLiteral("user"), QStringLiteral("root")},
        {QStringLiteral("type"), QStringLiteral("SSH")},
        {QStringLiteral("passNeeded"), QStringLiteral("0")},
        {QStringLiteral("isVisible"), QStringLiteral("0")},
        {QStringLiteral("command"), command},
    });
    ConnectionStrings rules;
    addDefaultConnectionStrings(rules);
    rules.prepend({QStringLiteral("(yes/no"), ConnectionString::ReturnString, {QStringLiteral("yes")}, true});
    shortcut->setConnectionStrings(rules);
    view.registry()->addShortcut(shortcut);
    return shortcut;
}

// The process exists and has not ended (a zombie has).
bool processRuns(qint64 pid)
{
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(')');
    return pid > 0 && end > 0 && stat.size() > end + 2 && stat.at(end + 2) != 'Z' && stat.at(end + 2) != 'X';
}

// The parent of the process; 0 when it has none or is gone.
qint64 parentOf(qint64 pid)
{
    const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(')');
    // After the name: state, then the parent's id.
    return end > 0 ? stat.mid(end + 2).split(' ').value(1).toLongLong() : 0;
}

// The process reads its terminal without echo: it asks for a password.
bool readsWithoutEcho(qint64 pid)
{
    const QByteArray terminal = QFile::encodeName(QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/0").arg(pid)));
    if (!terminal.startsWith("/dev/pts/"))
        return false;
    const int fd = ::open(terminal.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct termios settings
    {};
    const bool off = ::tcgetattr(fd, &settings) == 0 && (settings.c_lflag & ECHO) == 0;
    ::close(fd);
    return off;
}

// The process of that name that the parent started; 0 when there is none.
qint64 childOf(qint64 parent, const QByteArray& name)
{
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& process : processes) {
        const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(process));
        const qsizetype open = stat.indexOf('(');
        const qsizetype close = stat.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // After the name: state, then the parent's id.
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (stat.mid(open + 1, close - open - 1) == name && fields.size() > 1 && fields.at(1).toLongLong() == parent)
            return process.toLongLong();
    }
    return 0;
}

// The client of hiddenSessionEndsWithClient: logs in through a hidden
// terminal and waits to be killed.
int runLoginClient()
{
    const QTemporaryDir directory;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(directory.filePath(QStringLiteral("config"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(directory.path()));
    const ScriptedPrompter prompter;
    const TemporaryEtc etc;
    AppSettings::instance()->clear();
    DirectSh::setProgramDirectory(QStringLiteral(KESTREL_BIN_DIR));
    MonitorArgs args;
    args.port = freePorts(1);
    args.admin = true;
    MonitorView view(nullptr, QString(), args);
    // The login's shell writes its id whole, then becomes the session's long wait.
    const QString pidFile = qEnvironmentVariable(loginPidFileVariable);
    DirectSh* shortcut =
        addSshShortcut(view, quint16(qEnvironmentVariableIntValue(loginPortVariable)),
                       QStringLiteral("echo $$ >%1.part && mv %1.part %1 && exec sleep 600").arg(pidFile));
    shortcut->start(&view, QString(), QString(), QString(), QString(), QString());
    // Killed by the test long before.
    QTimer::singleShot(4 * patience, qApp, [] { QCoreApplication::exit(1); });
    return QCoreApplication::exec();
}

bool writeFile(const QString& path, const QByteArray& contents, QFile::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size()
           && file.setPermissions(permissions);
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(20000);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

struct Geometry
{
    QRect rect;
    bool found = false;
};

// The X window id of the process's visible window; empty when it has none.
QString visibleWindowId(qint64 pid)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--pid"), QString::number(pid)})
        .section(u'\n', 0, 0);
}

// The visible window of the process, as the X server has it.
Geometry visibleWindow(qint64 pid)
{
    const QString id = visibleWindowId(pid);
    if (id.isEmpty())
        return {};
    int x = 0, y = 0, width = 0, height = 0;
    const QStringList lines =
        run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id})
            .split(u'\n');
    for (const QString& line : lines) {
        const int value = line.section(u'=', 1).toInt();
        if (line.startsWith(QLatin1String("X=")))
            x = value;
        else if (line.startsWith(QLatin1String("Y=")))
            y = value;
        else if (line.startsWith(QLatin1String("WIDTH=")))
            width = value;
        else if (line.startsWith(QLatin1String("HEIGHT=")))
            height = value;
    }
    return {QRect(x, y, width, height), width > 0 && height > 0};
}

QImage screenshot(const QRect& rect)
{
    XInput::settle();
    return QGuiApplication::primaryScreen()->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height()).toImage();
}

// How many distinct colours a picture has: a window with text has many, a bare screen few.
int colours(const QImage& image)
{
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            seen.insert(image.pixel(x, y));
    return int(seen.size());
}
} // namespace

class TestTerminalX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void sshLogin_data();
    void sshLogin();
    void windowSizeReachesServer();
    void hiddenSessionEndsWithClient();
    void hostKeyQuestionShown();
    void otherTerminalReadWhileBoxOpen();
    void failedLoginSaysWhy_data();
    void failedLoginSaysWhy();
    void passwordQuotedBackNotShown_data();
    void passwordQuotedBackNotShown();
    void sessionEndedByUser_data();
    void sessionEndedByUser();
    void missingClientProgramNamed_data();
    void missingClientProgramNamed();

private:
    // The box of the terminal of that name; none when there was none.
    std::optional<AskedBox> endBox(const QString& name) const;
    // The user's ssh settings of this test: the key it logs in with and its known-hosts file.
    bool writeSshConfig(const QString& identity, const QString& knownHosts);
    // Drops the connection of the session whose shell on the server has that id.
    void dropSession(qint64 shell);

    QString m_Skip;
    QTemporaryDir m_Directory;
    QTemporaryDir m_Runtime;
    QProcess m_Sshd;
    quint16 m_SshPort = 0;
    std::unique_ptr<ScriptedPrompter> m_Prompter;
    std::unique_ptr<TemporaryEtc> m_Etc;
    std::unique_ptr<MonitorView> m_View;
};

void TestTerminalX11::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Directory.filePath(QStringLiteral("config"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_Runtime.path()));
    const QString sshd = QStringLiteral("/usr/sbin/sshd");
    const QString keygen = QStandardPaths::findExecutable(QStringLiteral("ssh-keygen"));
    const QString ssh = QStandardPaths::findExecutable(QStringLiteral("ssh"));
    if (!OrdinaryUser::isSuperuser())
        QSKIP("sshd runs only as root (it switches to the user who logs in), and sudo cannot make this test root");
    if (!QFile::exists(sshd) || keygen.isEmpty() || ssh.isEmpty())
        QSKIP("sshd, ssh or ssh-keygen is missing (openssh-server and openssh-client, scripts/packages)");
    // sshd refuses to start without its privilege-separation directory.
    QDir().mkpath(QStringLiteral("/run/sshd"));
    const QString dir = m_Directory.path();
    for (const QString& key : {QStringLiteral("host_key"), QStringLiteral("id")})
        QCOMPARE(QProcess::execute(keygen, {"-q", "-t", "ed25519", "-N", "", "-f", dir + "/" + key}), 0);
    // A key the user unlocks with its passphrase, typed when ssh asks.
    QCOMPARE(QProcess::execute(keygen, {"-q", "-t", "ed25519", "-N", passphrase, "-f", dir + "/keyed"}), 0);
    QVERIFY(writeFile(dir + "/authorized_keys", readAll(dir + "/id.pub") + readAll(dir + "/keyed.pub"),
                      QFile::ReadOwner | QFile::WriteOwner));
    // No agent of the desktop lends its keys.
    qunsetenv("SSH_AUTH_SOCK");
    m_SshPort = freePorts(1);
    QVERIFY(writeFile(dir + "/sshd_config",
                      QStringLiteral("ListenAddress 127.0.0.1\nPort %1\nHostKey %2/host_key\n"
                                     "AuthorizedKeysFile %2/authorized_keys\nStrictModes no\nUsePAM no\n"
                                     "PasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                                     "PermitRootLogin prohibit-password\nPidFile none\nAllowTcpForwarding yes\n")
                          .arg(m_SshPort)
                          .arg(dir)
                          .toUtf8(),
                      QFile::ReadOwner | QFile::WriteOwner));
    // The user's own ssh settings of this test: its key, and a known-hosts
    // file of its own, so the host-key question comes and nothing of the
    // real home is read or written.
    QVERIFY(writeSshConfig(dir + "/id", dir + "/known_hosts"));
    QVERIFY(QDir(dir).mkpath(QStringLiteral("bin")));
    QVERIFY(writeFile(dir + "/bin/ssh",
                      QStringLiteral("#!/bin/sh\nexec %1 -F %2/ssh_config \"$@\"\n").arg(ssh, dir).toUtf8(),
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("PATH", QFile::encodeName(dir + "/bin:") + qgetenv("PATH"));

    m_Sshd.setProcessChannelMode(QProcess::MergedChannels);
    m_Sshd.start(sshd, {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), dir + "/sshd_config"});
    const bool listening = QTest::qWaitFor(
        [this] {
            QTcpSocket probe;
            probe.connectToHost(loopback, m_SshPort);
            return probe.waitForConnected(200) || m_Sshd.state() == QProcess::NotRunning;
        },
        20000);
    if (!listening || m_Sshd.state() == QProcess::NotRunning)
        QSKIP(qPrintable(QStringLiteral("sshd did not start: ") + QString::fromLocal8Bit(m_Sshd.readAll())));
    // The shipped terminal program.
    DirectSh::setProgramDirectory(QStringLiteral(KESTREL_BIN_DIR));
}

void TestTerminalX11::cleanupTestCase()
{
    DirectSh::setProgramDirectory(QString());
    m_Sshd.terminate();
    m_Sshd.waitForFinished(5000);
}

void TestTerminalX11::init()
{
    m_Prompter = std::make_unique<ScriptedPrompter>();
    m_Etc = std::make_unique<TemporaryEtc>();
    AppSettings::instance()->clear();
    MonitorArgs args;
    args.port = freePorts(1);
    args.admin = true;
    // The runtime must present this client's identifier: it went through the login.
    args.authentication = AuthenticationMode::CheckKeyRefuse;
    m_View = std::make_unique<MonitorView>(nullptr, QString(), args);
}

bool TestTerminalX11::writeSshConfig(const QString& identity, const QString& knownHosts)
{
    return writeFile(m_Directory.filePath(QStringLiteral("ssh_config")),
                     QStringLiteral("Host *\n  IdentityFile %1\n  IdentitiesOnly yes\n"
                                    "  UserKnownHostsFile %2\n  GlobalKnownHostsFile /dev/null\n"
                                    "  StrictHostKeyChecking ask\n")
                         .arg(identity, knownHosts)
                         .toUtf8(),
                     QFile::ReadOwner | QFile::WriteOwner);
}

void TestTerminalX11::cleanup()
{
    // A test may have logged in with other ssh settings.
    QVERIFY(writeSshConfig(m_Directory.filePath(QStringLiteral("id")),
                           m_Directory.filePath(QStringLiteral("known_hosts"))));
    m_View.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_Etc.reset();
    m_Prompter.reset();
}

void TestTerminalX11::sshLogin_data()
{
    QTest::addColumn<bool>("forwarded");
    QTest::newRow("direct") << false;
    QTest::newRow("portfwd") << true;
}

void TestTerminalX11::sshLogin()
{
    QFETCH(bool, forwarded);
    const QString name = forwarded ? QStringLiteral("through-forward") : QStringLiteral("direct-back");
    DirectSh* shortcut = addSshShortcut(*m_View, m_SshPort,
                                        QStringLiteral("@ZEL; exec %1 %2").arg(QStringLiteral(KESTREL_FAKEZRE), name));
    if (forwarded)
        shortcut->setParameter(QStringLiteral("portfwd"), QString::number(freePorts(1)));
    m_View->registry()->fillShortcutList(m_View->findChild<QTreeWidget*>(QStringLiteral("lvShortcuts")), nullptr);

    auto* shortcuts = m_View->findChild<QTreeWidget*>(QStringLiteral("lvShortcuts"));
    QTreeWidgetItem* row = shortcuts->findItems(QStringLiteral("server"), Qt::MatchExactly, 0).value(0);
    QVERIFY(row);
    shortcuts->setCurrentItem(row);
    row->setSelected(true);
    m_View->findChild<QPushButton*>(QStringLiteral("btnStart"))->click();

    // The runtime logged in through the terminal connects back and appears in Connections.
    auto* connections = m_View->findChild<QTreeWidget*>(QStringLiteral("lvConnections"));
    QTRY_COMPARE_WITH_TIMEOUT(connections->topLevelItemCount(), 1, patience);
    QTRY_COMPARE_WITH_TIMEOUT(connections->topLevelItem(0)->text(0), name, patience);
    QVERIFY(m_Prompter->asked().isEmpty());

    // Show and hide from the Terminals list: the terminal's window comes and goes.
    QCOMPARE(m_View->terminalCount(), 1);
    const qint64 pid = m_View->terminals().constFirst()->processId();
    QVERIFY(!visibleWindow(pid).found);
    auto* terminals = m_View->findChild<QTreeWidget*>(QStringLiteral("lvTerminals"));
    terminals->setCurrentItem(terminals->topLevelItem(0));
    terminals->topLevelItem(0)->setSelected(true);
    auto* showHide = m_View->findChild<QPushButton*>(QStringLiteral("btnShowHide"));
    showHide->click();
    Geometry shown;
    QTRY_VERIFY_WITH_TIMEOUT((shown = visibleWindow(pid)).found, patience);
    // Time for it to draw the terminal's text.
    QTRY_VERIFY_WITH_TIMEOUT(colours(screenshot(shown.rect)) > 8, patience);
    const QImage withWindow = screenshot(shown.rect);
    showHide->click();
    QTRY_VERIFY_WITH_TIMEOUT(!visibleWindow(pid).found, patience);
    QTRY_VERIFY_WITH_TIMEOUT(screenshot(shown.rect) != withWindow, patience);
    QVERIFY(colours(screenshot(shown.rect)) < colours(withWindow));
}

void TestTerminalX11::windowSizeReachesServer()
{
    // The server's terminal has the rows and columns of the window, and
    // follows when the window is resized; its type is the plain one the
    // window shows, whatever type is asked for.
    QProcess rezivi;
    QByteArray output;
    connect(&rezivi, &QProcess::readyReadStandardOutput, this, [&] { output += rezivi.readAllStandardOutput(); });
    rezivi.start(QStringLiteral(KESTREL_BIN_DIR "/rezivi"),
                 {"-P", "SSH", "-H", loopback, "-p", QString::number(m_SshPort), "-u", "root", "-t", "2", "-c",
                  "echo \"TERM=$TERM.\"; while echo \"size=$(stty size).\"; do read line || exit; done"});
    QTRY_VERIFY_WITH_TIMEOUT(output.contains('\n'), patience);
    platform::TerminalLink link;
    link.setHandle(output.left(output.indexOf('\n')).toUInt());
    const auto type = [&link, this](const QByteArray& text) {
        link.send(platform::TerminalLink::Text, text, this, {});
    };
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("TERM=") || output.contains("(yes/no"), patience);
    // The host-key question of a first login.
    if (!output.contains("TERM="))
        type("yes\r");
    QTRY_VERIFY_WITH_TIMEOUT(output.contains("TERM=dumb."), patience);
    Geometry shown;
    QTRY_VERIFY_WITH_TIMEOUT((shown = visibleWindow(rezivi.processId())).found, patience);
    const QString window = visibleWindowId(rezivi.processId());
    for (const QSize size : {QSize(900, 700), QSize(420, 260)}) {
        QVERIFY(XInput::run(
            {QStringLiteral("windowsize"), window, QString::number(size.width()), QString::number(size.height())}));
        // The same window here has the grid the server must be told.
        rezivi::TerminalWindow same(QStringLiteral("same"));
        same.resize(size);
        same.show();
        QVERIFY(QTest::qWaitForWindowExposed(&same));
        QTRY_VERIFY(same.rows() != rezivi::TerminalWindow::initialRows);
        const QByteArray expected = QStringLiteral("size=%1 %2.").arg(same.rows()).arg(same.columns()).toUtf8();
        // Asked again until the resize has reached the server.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         output.clear();
                         type("\r");
                         return QTest::qWaitFor([&] { return output.contains(expected); }, 500);
                     },
                     patience),
                 expected.constData());
    }
    rezivi.terminate();
    QVERIFY(rezivi.waitForFinished(patience));
}

void TestTerminalX11::hiddenSessionEndsWithClient()
{
    // A client logged in through a hidden terminal is killed: its terminal
    // program, ssh and the session's shell on the server end with it.
    const QString pidFile = m_Directory.filePath(QStringLiteral("login.pid"));
    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(loginPortVariable), QString::number(m_SshPort));
    environment.insert(QString::fromLatin1(loginPidFileVariable), pidFile);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    client.setProcessEnvironment(environment);
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.start(QCoreApplication::applicationFilePath(), {});
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidFile), patience);
    const qint64 shell = readAll(pidFile).trimmed().toLongLong();
    const qint64 terminal = childOf(client.processId(), "rezivi");
    const qint64 ssh = childOf(terminal, "ssh");
    QVERIFY(processRuns(shell));
    QVERIFY(processRuns(terminal));
    QVERIFY(processRuns(ssh));
    QCOMPARE(::kill(pid_t(client.processId()), SIGKILL), 0);
    QVERIFY(client.waitForFinished(patience));
    QTRY_VERIFY_WITH_TIMEOUT(!processRuns(terminal), patience);
    QTRY_VERIFY_WITH_TIMEOUT(!processRuns(ssh), patience);
    QTRY_VERIFY_WITH_TIMEOUT(!processRuns(shell), patience);
}

void TestTerminalX11::hostKeyQuestionShown()
{
    // A first login to a host whose key is not known yet, with only the
    // default rules: none answers ssh's question. The hidden terminal is
    // shown within seconds with the question, the user answers it there,
    // and the login goes on; the key is then known.
    const QString knownHosts = m_Directory.filePath(QStringLiteral("known_hosts"));
    QFile::remove(knownHosts);
    DirectSh* shortcut =
        addSshShortcut(*m_View, m_SshPort, QStringLiteral("@ZEL; exec %1 first-login").arg(KESTREL_FAKEZRE));
    ConnectionStrings rules;
    addDefaultConnectionStrings(rules);
    shortcut->setConnectionStrings(rules);
    shortcut->start(m_View.get(), QString(), QString(), QString(), QString(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(m_View->terminalCount(), 1, patience);
    const QPointer<Term> term = m_View->terminals().constFirst();
    QElapsedTimer started;
    started.start();
    // Seconds: ssh's start on loopback, then the wait for an answer.
    const int shownWithin = UnansweredPrompt::patience + 15000;
    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(!(window = visibleWindowId(term->processId())).isEmpty(), shownWithin);
    QVERIFY2(started.elapsed() < shownWithin, QByteArray::number(started.elapsed()).constData());
    QVERIFY(term->isVisible());
    QVERIFY(!QFile::exists(knownHosts) || !readAll(knownHosts).contains("ssh-ed25519"));
    // The user answers in the terminal's window.
    QVERIFY(XInput::run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));
    QVERIFY(XInput::type(QStringLiteral("yes")));
    QVERIFY(XInput::keys({QStringLiteral("Return")}));
    auto* connections = m_View->findChild<QTreeWidget*>(QStringLiteral("lvConnections"));
    QTRY_COMPARE_WITH_TIMEOUT(connections->topLevelItemCount(), 1, patience);
    QTRY_COMPARE_WITH_TIMEOUT(connections->topLevelItem(0)->text(0), QStringLiteral("first-login"), patience);
    QVERIFY(readAll(knownHosts).contains("ssh-ed25519"));
    QVERIFY(m_Prompter->asked().isEmpty());
}

void TestTerminalX11::otherTerminalReadWhileBoxOpen()
{
    // Two hidden terminals: B's server prints 76-byte lines as fast as it
    // can, A's asks for a password, whose box stays open a while. B's
    // output goes on being read under the box, so its server goes on.
    const QString pidFile = m_Directory.filePath(QStringLiteral("flood.pid"));
    QFile::remove(pidFile);
    const QString line(75, QLatin1Char('x'));
    DirectSh* flood = addSshShortcut(
        *m_View, m_SshPort, QStringLiteral("echo $$ >%1.part && mv %1.part %1 && exec yes %2").arg(pidFile, line),
        QStringLiteral("flood"));
    DirectSh* asking = addSshShortcut(
        *m_View, m_SshPort, QStringLiteral("printf 'password: '; read answer; echo \"got $answer\"; exec sleep 600"));
    ConnectionStrings rules = asking->connectionStrings();
    rules.prepend({QStringLiteral("password:"),
                   ConnectionString::AskPassword,
                   {QStringLiteral("Password:"), QStringLiteral("Login")},
                   true});
    asking->setConnectionStrings(rules);
    flood->start(m_View.get(), QString(), QString(), QString(), QString(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pidFile), patience);
    const qint64 server = readAll(pidFile).trimmed().toLongLong();
    // Lines per second the server writes over the time.
    const auto linesPerSecond = [server](int milliseconds) {
        const qint64 before = bytesWrittenBy(server);
        QTest::qWait(milliseconds);
        return (bytesWrittenBy(server) - before) * 1000 / milliseconds / 76;
    };
    const qint64 before = linesPerSecond(2000);
    qint64 during = -1;
    m_Prompter->onDialog([&](QDialog* dialog) {
        // The pipes on the way would be full by now were B held back.
        QTest::qWait(2000);
        during = linesPerSecond(2000);
        auto* input = qobject_cast<QInputDialog*>(dialog);
        if (!input)
            return int(QDialog::Rejected);
        input->setTextValue(QStringLiteral("secret"));
        return int(QDialog::Accepted);
    });
    asking->start(m_View.get(), QString(), QString(), QString(), QString(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(during >= 0, 2 * patience);
    const qint64 after = linesPerSecond(2000);
    qInfo("lines per second of the other terminal's server: %lld before the box, %lld during, %lld after", before,
          during, after);
    // Held back, it writes nothing once the pipes are full; read, it goes
    // on at a good part of its pace (on a busy machine too).
    QVERIFY2(during * 76 >= 128 * 1024, QByteArray::number(during).constData());
    QCOMPARE(m_View->terminalCount(), 2);
}

void TestTerminalX11::failedLoginSaysWhy_data()
{
    QTest::addColumn<bool>("changedHostKey");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("changed host key") << true
                                      << QStringList{"REMOTE HOST IDENTIFICATION HAS CHANGED",
                                                     "Host key verification failed."};
    QTest::newRow("refused key") << false << QStringList{"Permission denied"};
}

void TestTerminalX11::failedLoginSaysWhy()
{
    // A hidden SSH login that ssh ends with an error: a box and a console
    // line say how it ended and what ssh said last.
    QFETCH(bool, changedHostKey);
    QFETCH(QStringList, said);
    const QString dir = m_Directory.path();
    const QString other = dir + QStringLiteral("/other");
    QFile::remove(other);
    QFile::remove(other + QStringLiteral(".pub"));
    QCOMPARE(QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("ssh-keygen")),
                               {"-q", "-t", "ed25519", "-N", "", "-f", other}),
             0);
    if (changedHostKey) {
        // The server's key known is another one.
        const QString knownHosts = dir + QStringLiteral("/changed_known_hosts");
        QVERIFY(writeFile(knownHosts,
                          QStringLiteral("[127.0.0.1]:%1 ").arg(m_SshPort).toUtf8()
                              + readAll(other + QStringLiteral(".pub")),
                          QFile::ReadOwner | QFile::WriteOwner));
        QVERIFY(writeSshConfig(dir + QStringLiteral("/id"), knownHosts));
    } else {
        // A key the server does not know.
        QVERIFY(writeSshConfig(other, dir + QStringLiteral("/known_hosts")));
    }
    DirectSh* shortcut = addSshShortcut(*m_View, m_SshPort, QStringLiteral("@ZEL; exec %1 never").arg(KESTREL_FAKEZRE));
    m_View->console().show();
    shortcut->start(m_View.get(), QString(), QString(), QString(), QString(), QString());
    const QString caption = QStringLiteral("Terminal of server");
    const auto box = [this, &caption]() -> const AskedBox* {
        for (const AskedBox& asked : m_Prompter->asked())
            if (asked.caption == caption)
                return &asked;
        return nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(box(), patience);
    const QString text = box()->text;
    for (const QString& part :
         QStringList{QStringLiteral("ended with exit code 255 before its application connected")} + said) {
        QVERIFY2(text.contains(part), qPrintable(text));
        QVERIFY2(m_View->console().text().contains(part), qPrintable(part));
    }
    QCOMPARE(m_View->terminalCount(), 0);
    QCOMPARE(m_Prompter->asked().size(), 1);
}

std::optional<AskedBox> TestTerminalX11::endBox(const QString& name) const
{
    for (const AskedBox& asked : m_Prompter->asked())
        if (asked.caption == QStringLiteral("Terminal of ") + name)
            return asked;
    return std::nullopt;
}

void TestTerminalX11::passwordQuotedBackNotShown_data()
{
    QTest::addColumn<QString>("password");
    // What the server runs; it prints "Password: ", and whatever reads the
    // password there echoes it as it was typed.
    QTest::addColumn<QString>("command");
    const QString readIt = QStringLiteral("printf 'Password: '; read -r p; ");
    QTest::newRow("words quoted back") << "correct horse battery staple" << readIt + R"(bash -c "$p")";
    QTest::newRow("changed by the shell") << "N6pa$$word-x" << readIt + R"(eval "echo $p"; exit 3)";
    // The echo 8,000 characters (8 kB) into the output and as much before its end, which
    // comes after a pause, 20 lines in all: a tail of the output cut at a length begins inside it.
    QTest::newRow("cut inside the echo")
        << "Q7-zebra-LONGSECRET-tail9"
        << readIt
               + "a=$(printf '%078d' 0); for i in $(seq 100); do echo $a; done; echo \"$p\"; "
                 "b=$(printf '%0418d' 0); for i in $(seq 16); do echo $b; done; printf '%0262d\\n' 0; "
                 "sleep 1; printf '%0998d\\n' 0; exit 3";
    // The password reaches an interactive shell, whose line editor shows a
    // line wider than the terminal as "<" and its last part, and which then
    // quotes it as a command it does not know; the shell ends after it.
    QTest::newRow("redrawn by the line editor")
        << "Rw7Tq2Lz9Xk4Pm1Vb8Nc3Hd6Jf0Gs5Ya2Ue7Io4Op9Ql1Wk3Em8Rn6Tb0Yc5Ux2Iz7Ov4Pa9Sd1Fg3Hj6Kl8Zx0Cv5Bn"
        << R"(printf 'Password: '; PROMPT_COMMAND='[ -n "$seen" ] && exit 3; seen=1' exec bash --norc -i)";
}

void TestTerminalX11::passwordQuotedBackNotShown()
{
    // A hidden login whose server asks for a password, echoes it and
    // quotes it back, then fails: the end box and the console line say
    // how it ended and nothing of the password.
    QFETCH(QString, password);
    QFETCH(QString, command);
    DirectSh* shortcut = addSshShortcut(*m_View, m_SshPort, command, QStringLiteral("quoting"));
    shortcut->setParameter(QStringLiteral("passNeeded"), QStringLiteral("1"));
    m_Prompter->onDialog([&password](QDialog* dialog) {
        auto* input = qobject_cast<QInputDialog*>(dialog);
        if (!input)
            return int(QDialog::Rejected);
        input->setTextValue(password);
        return int(QDialog::Accepted);
    });
    m_View->console().show();
    shortcut->start(m_View.get(), QString(), QString(), QString(), QString(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(endBox(QStringLiteral("quoting")), patience);
    const QString text = endBox(QStringLiteral("quoting"))->text;
    QVERIFY2(text.contains(QStringLiteral("before its application connected.\nIts last lines:\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("********")), qPrintable(text));
    // Neither whole nor any word of it: not even the tail of one.
    QStringList pieces = password.split(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), Qt::SkipEmptyParts);
    for (qsizetype at = 0; at + 6 <= password.size(); ++at)
        pieces.append(password.mid(at, 6));
    for (const QString& piece : std::as_const(pieces)) {
        if (piece.size() < 4)
            continue;
        QVERIFY2(!text.contains(piece, Qt::CaseInsensitive), qPrintable(piece + QStringLiteral(" in ") + text));
        QVERIFY2(!m_View->console().text().contains(piece, Qt::CaseInsensitive), qPrintable(piece));
    }
}

void TestTerminalX11::sessionEndedByUser_data()
{
    // What the user types into the shown window once the session's shell
    // runs ("READY" stands for the file the shell makes then); empty: he types nothing.
    QTest::addColumn<QStringList>("typed");
    // How the session goes: "shell" (the user's shell, or none when he
    // types nothing: the server's command fails); "passphrase" (the user
    // types his key's passphrase when ssh asks for it, and the server's
    // command does not exist); "dropped" (the connection drops after the typing).
    QTest::addColumn<QString>("course");
    // The window is hidden after the typing.
    QTest::addColumn<bool>("hiddenThen");
    QTest::addColumn<QString>("ended");
    // The end gets a box: the user did not end the session himself in the window he watched.
    QTest::addColumn<bool>("boxed");
    const QString shell = QStringLiteral("shell");
    QTest::newRow("exit") << QStringList{"exit"} << shell << false << "ended before its application connected" << false;
    QTest::newRow("false and exit") << QStringList{"false", "exit"} << shell << false << "ended with exit code 1"
                                    << false;
    QTest::newRow("nobody typed") << QStringList() << shell << false << "ended with exit code 1" << true;
    QTest::newRow("typed, then hidden") << QStringList{"sleep 2; exit 1"} << shell << true << "ended with exit code 1"
                                        << true;
    QTest::newRow("passphrase typed, command missing")
        << QStringList() << "passphrase" << false << "ended with exit code 127 before its application connected"
        << true;
    QTest::newRow("typed, then dropped") << QStringList{"touch READY.typed"} << "dropped" << false
                                         << "ended with exit code 255 before its application connected" << true;
}

void TestTerminalX11::sessionEndedByUser()
{
    // A shown session: the user who ends it himself in its window watches
    // it end and gets no box. Every other end gets its box, since the
    // window goes with its program: a session nobody typed into, one that
    // ends out of sight, one whose command fails after the user typed his
    // passphrase, one whose connection drops under him.
    QFETCH(QStringList, typed);
    QFETCH(QString, course);
    QFETCH(bool, hiddenThen);
    QFETCH(QString, ended);
    QFETCH(bool, boxed);
    const QString ready = m_Directory.filePath(QStringLiteral("shell.ready"));
    QFile::remove(ready);
    QFile::remove(ready + QStringLiteral(".typed"));
    // The shell is the session's own: the user types into it once it runs.
    QString then = QStringLiteral("exec bash --norc -i");
    if (course == QLatin1String("passphrase")) {
        then = QStringLiteral("kestrel-no-such-command");
        QVERIFY(writeSshConfig(m_Directory.filePath(QStringLiteral("keyed")),
                               m_Directory.filePath(QStringLiteral("known_hosts"))));
    } else if (typed.isEmpty()) {
        then = QStringLiteral("sleep 2; exit 1");
    }
    DirectSh* shortcut =
        addSshShortcut(*m_View, m_SshPort, QStringLiteral("echo $$ >%1.part && mv %1.part %1; %2").arg(ready, then),
                       QStringLiteral("shell"));
    shortcut->setParameter(QStringLiteral("isVisible"), QStringLiteral("1"));
    m_View->console().show();
    shortcut->start(m_View.get(), QString(), QString(), QString(), QString(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(m_View->terminalCount(), 1, patience);
    const QPointer<Term> term = m_View->terminals().constFirst();
    QString window;
    QTRY_VERIFY_WITH_TIMEOUT(!(window = visibleWindowId(term->processId())).isEmpty(), patience);
    if (course == QLatin1String("passphrase")) {
        // ssh asks for the key's passphrase: it reads its terminal without echo.
        qint64 ssh = 0;
        QTRY_VERIFY_WITH_TIMEOUT(term && (ssh = childOf(term->processId(), "ssh")) > 0, patience);
        QTRY_VERIFY_WITH_TIMEOUT(readsWithoutEcho(ssh), patience);
        QVERIFY(XInput::run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));
        QVERIFY(XInput::type(QString::fromLatin1(passphrase)));
        QVERIFY(XInput::keys({QStringLiteral("Return")}));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready), patience);
    }
    if (!typed.isEmpty())
        QVERIFY(XInput::run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}));
    for (QString line : std::as_const(typed)) {
        QVERIFY(XInput::type(line.replace(QStringLiteral("READY"), ready)));
        QVERIFY(XInput::keys({QStringLiteral("Return")}));
    }
    if (course == QLatin1String("dropped")) {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(ready + QStringLiteral(".typed")), patience);
        dropSession(readAll(ready).trimmed().toLongLong());
    }
    if (hiddenThen)
        term->hide();
    QTRY_COMPARE_WITH_TIMEOUT(m_View->terminalCount(), 0, patience);
    // The console has the end in any case.
    QTRY_VERIFY_WITH_TIMEOUT(m_View->console().text().contains(QStringLiteral("The terminal of shell ") + ended),
                             patience);
    if (!boxed) {
        // A box would have come by now.
        QTest::qWait(4 * Term::retryInterval);
        QVERIFY(!endBox(QStringLiteral("shell")));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(endBox(QStringLiteral("shell")), patience);
        QVERIFY2(endBox(QStringLiteral("shell"))->text.contains(ended),
                 qPrintable(endBox(QStringLiteral("shell"))->text));
    }
}

void TestTerminalX11::dropSession(qint64 shell)
{
    // The server's processes of the session (its own and the one that
    // watches it), below the one that listens: killed, they leave the
    // connection dropped without a word.
    const qint64 listener = m_Sshd.processId();
    QList<qint64> session;
    for (qint64 process = parentOf(shell); process > 1; process = parentOf(process)) {
        if (process == listener) {
            for (const qint64 server : std::as_const(session))
                ::kill(pid_t(server), SIGKILL);
            return;
        }
        session.append(process);
    }
    QFAIL("the session's shell runs under no process of the test's sshd");
}

void TestTerminalX11::missingClientProgramNamed_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("telnet") << "TELNET" << QStringList{"rezivi: telnet was not found on the search path"};
    // Its complaint about the port given comes too.
    QTest::newRow("rlogin") << "RLOGIN"
                            << QStringList{"rezivi: rlogin always uses port 513: port ",
                                           "rezivi: rlogin was not found on the search path"};
}

void TestTerminalX11::missingClientProgramNamed()
{
    // A desktop without the client program: the end box says that it is
    // missing, in the terminal program's own words.
    QFETCH(QString, type);
    QFETCH(QStringList, said);
    const QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(empty.path()));
    const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });
    DirectSh* shortcut = addSshShortcut(*m_View, m_SshPort, QStringLiteral("true"), QStringLiteral("missing"));
    shortcut->setParameter(QStringLiteral("type"), type);
    m_View->console().show();
    shortcut->start(m_View.get(), QString(), QString(), QString(), QString(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(endBox(QStringLiteral("missing")), patience);
    const QString text = endBox(QStringLiteral("missing"))->text;
    QVERIFY2(text.startsWith(QStringLiteral("The terminal of missing ended with exit code 1 before its application "
                                            "connected.\nThe terminal program said:\n")),
             qPrintable(text));
    for (const QString& part : std::as_const(said)) {
        QVERIFY2(text.contains(part), qPrintable(text));
        QVERIFY2(m_View->console().text().contains(part), qPrintable(part));
    }
}

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (qEnvironmentVariableIsSet(loginPortVariable))
        return runLoginClient();
    // sshd runs only as root: it switches to the user who logs in.
    if (const std::optional<int> rootRun = OrdinaryUser::runProgramAsRoot())
        return *rootRun;
    TestTerminalX11 test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_terminal_x11.moc"
