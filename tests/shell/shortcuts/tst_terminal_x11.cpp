// A terminal shortcut tried as a new user would: an SSH login to an sshd
// started on 127.0.0.1 for the test, through the shipped terminal program
// and Debian's ssh, whose connection strings answer the host-key question
// and run the fake runtime, which connects back. The terminal's window is
// shown and hidden from the monitor window, on a real X server.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <unistd.h>

#include "core/settings/AppSettings.h"
#include "shell/monitor/MonitorView.h"
#include "shell/shortcuts/DirectSh.h"
#include "shell/shortcuts/ShortcutRegistry.h"
#include "shell/shortcuts/Term.h"
#include "tests/support/FreePorts.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TemporaryEtc.h"
#include "tests/support/XInput.h"

namespace {
constexpr int patience = 60000;
const QString loopback = QStringLiteral("127.0.0.1");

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

// The visible window of the process, as the X server has it.
Geometry visibleWindow(qint64 pid)
{
    const QString id = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                       QStringLiteral("--pid"), QString::number(pid)})
                           .section(u'\n', 0, 0);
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

private:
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
    if (::geteuid() != 0)
        QSKIP("sshd runs here only as root (it switches to the logged-in user); this test runs as another user");
    if (!QFile::exists(sshd) || keygen.isEmpty() || ssh.isEmpty())
        QSKIP("sshd, ssh or ssh-keygen is missing (openssh-server and openssh-client, scripts/packages)");
    // sshd refuses to start without its privilege-separation directory.
    QDir().mkpath(QStringLiteral("/run/sshd"));
    const QString dir = m_Directory.path();
    for (const QString& key : {QStringLiteral("host_key"), QStringLiteral("id")})
        QCOMPARE(QProcess::execute(keygen, {"-q", "-t", "ed25519", "-N", "", "-f", dir + "/" + key}), 0);
    QVERIFY(QFile::copy(dir + "/id.pub", dir + "/authorized_keys"));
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
    QVERIFY(writeFile(dir + "/ssh_config",
                      QStringLiteral("Host *\n  IdentityFile %1/id\n  IdentitiesOnly yes\n"
                                     "  UserKnownHostsFile %1/known_hosts\n  GlobalKnownHostsFile /dev/null\n"
                                     "  StrictHostKeyChecking ask\n")
                          .arg(dir)
                          .toUtf8(),
                      QFile::ReadOwner | QFile::WriteOwner));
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

void TestTerminalX11::cleanup()
{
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
    auto* shortcut = new DirectSh;
    shortcut->setParameters({
        {QStringLiteral("name"), QStringLiteral("server")},
        {QStringLiteral("connecType"), QStringLiteral("direct")},
        {QStringLiteral("host"), loopback},
        {QStringLiteral("port"), QString::number(m_SshPort)},
        {QStringLiteral("user"), QStringLiteral("root")},
        {QStringLiteral("type"), QStringLiteral("SSH")},
        {QStringLiteral("passNeeded"), QStringLiteral("0")},
        {QStringLiteral("isVisible"), QStringLiteral("0")},
        {QStringLiteral("command"), QStringLiteral("@ZEL; exec %1 %2").arg(QStringLiteral(KESTREL_FAKEZRE), name)},
    });
    if (forwarded)
        shortcut->setParameter(QStringLiteral("portfwd"), QString::number(freePorts(1)));
    ConnectionStrings rules;
    addDefaultConnectionStrings(rules);
    rules.prepend({QStringLiteral("(yes/no"), ConnectionString::ReturnString, {QStringLiteral("yes")}, true});
    shortcut->setConnectionStrings(rules);
    m_View->registry()->addShortcut(shortcut);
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

QTEST_MAIN(TestTerminalX11)
#include "tst_terminal_x11.moc"
