// Local and application-server shortcuts started from the monitor window:
// a local program (the fake runtime through /bin/sh, which connects back),
// its output in the console, its boxes; the server URL an HTTP shortcut
// builds, its box, and an application run to its end on the scripted
// application server; and every way in (the list's button, double click
// and Return, the tray's menus, a start named on the command line and one
// handed over by a later start), for terminal shortcuts too. Against real programs: the scripted server
// behind nginx with TLS, behind a location of its own ("/cgi/") with and
// without Basic authentication; a password given in
// a shortcut's URL serves the login and is shown or written nowhere.

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <csignal>

#include "core/net/HttpCredentialStore.h"
#include "core/settings/AppSettings.h"
#include "shell/monitor/MonitorView.h"
#include "shell/monitor/TrayIcon.h"
#include "shell/shortcuts/DirectSh.h"
#include "shell/shortcuts/HttpSh.h"
#include "shell/shortcuts/LocalSh.h"
#include "shell/shortcuts/ShortcutRegistry.h"
#include "tests/core/net/LoginTestSupport.h"
#include "tests/support/DebugOutput.h"
#include "tests/support/FakeZre.h"
#include "tests/support/FileContents.h"
#include "tests/support/FreePorts.h"
#include "tests/support/OutsidePrograms.h"
#include "tests/support/PyxServer.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TemporaryEtc.h"
#include "tests/support/TerminalPort.h"
#include "tests/support/TerminalStandIn.h"

namespace {
// Milliseconds the QTRY waits give local programs and the scripted server.
constexpr int patience = 20000;
// Through nginx and TLS.
constexpr int peerPatience = 30000;
// Task of the scripted server's application in tests not using PeerPrograms; its dots become path
// segments, as in "/ja/sua/10/20/2".
const QString task = QStringLiteral("10.20");
const QString caption = QStringLiteral("Start an application");
// %1 is the shortcut's name.
const QString missingText = QStringLiteral("Some information needed are missing. Please check %1's settings.");

// Columns of lvShortcuts and lvConnections read by the tests; column 1 is never read here.
enum Column { NameColumn = 0, KindColumn = 2 };

bool processRuns(qint64 pid)
{
    // Signal 0 only checks that the process exists; pids of 0 or below are refused because kill
    // treats them as process groups.
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// The numbers the console shows on lines of their own after the heading.
QList<qint64> printedNumbers(const QString& console)
{
    QList<qint64> numbers;
    const QString heading = QStringLiteral("Local Shortcut Message :\n");
    // Searches again from one past each heading, so every occurrence counts; "…Message :\n4242\n"
    // yields 4242, and a non-number line yields 0.
    for (qsizetype at = console.indexOf(heading); at >= 0; at = console.indexOf(heading, at + 1))
        numbers.append(console.mid(at + heading.size()).section(u'\n', 0, 0).toLongLong());
    return numbers;
}

// Every text of a tree's rows.
QString rowTexts(const QTreeWidget* tree)
{
    // Every cell of every row, one per line, so a search covers all columns.
    QString text;
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
        for (int column = 0; column < tree->columnCount(); ++column)
            text += tree->topLevelItem(row)->text(column) + QLatin1Char('\n');
    return text;
}

// Two different passwords: anna's is typed at the login, bert's is only ever given inside a
// shortcut URL, so a test can tell which one travelled.
const QString serverPassword = QStringLiteral("Pyx-S3cret");
const QString urlPassword = QStringLiteral("Url-S3cret");

// The real programs between the client and the scripted application
// server: nginx with a TLS server, a plain one with the location "/cgi/"
// and one that asks for Basic credentials there.
struct PeerPrograms
{
    TestCertificates certificates;
    QTemporaryDir files;
    PyxServer pyx;
    NginxServer nginx;
    quint16 tlsPort = 0;
    quint16 cgiPort = 0;
    quint16 loginPort = 0;
    // Counts nextTask calls; the peers and their server are shared by every test that uses them.
    int tasks = 0;

    // The whole URL of the application "myapp" behind the location.
    QString cgiUrl(quint16 port, const QString& credentials = QString()) const
    {
        return QStringLiteral("http://") + credentials + QStringLiteral("127.0.0.1:%1/cgi/ja/r/myapp").arg(port);
    }
    // The task the next application gets, with the runtime's opening waiting.
    QString nextTask()
    {
        // The first call gives "21.31", the second "22.32", so each test sharing the server gets a
        // task of its own.
        ++tasks;
        const QString task = QStringLiteral("%1.%2").arg(20 + tasks).arg(30 + tasks);
        pyx.setNextTask(task);
        // The runtime's opening is queued on the task before any client asks for it.
        pyx.send(task, FakeZre::metaCommand(FakeZre::Meta()).toLatin1());
        return task;
    }
};
} // namespace

class TestLaunchers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void localRuntimeConnectsBack_data();
    void localRuntimeConnectsBack();
    void outputUnderHeadingsAsPlainText();
    void expandedValues();
    void quotedArgumentsWithoutShell();
    void secondStartLeavesFirstRunning();
    void missingWorkingDirectory();
    void programCannotStart_data();
    void programCannotStart();

    void httpTarget_data();
    void httpTarget();
    void httpApplicationRunsToItsEnd();
    void missingInformationStartsNothing_data();
    void missingInformationStartsNothing();

    void waysIn_data();
    void waysIn();

    void secureThroughTls();
    void webServerLocation_data();
    void webServerLocation();
    void rememberedLogin();
    void passwordInUrlNeverShown();

private:
    // Creates, names and registers a shortcut, then refills the shortcut list and tray menus.
    Shortcut* addShortcut(const QString& type, const QString& name, const Shortcut::Parameters& extra);
    Shortcut* addLocal(const QString& name, const QString& param);
    QTreeWidget* list(const QString& name) const { return m_View->findChild<QTreeWidget*>(name); }
    // Null when no row carries that exact name.
    QTreeWidgetItem* shortcutRow(const QString& name) const;
    // Selects the row and clicks Start; fails the test when the row is missing.
    void startFromList(const QString& name);
    QString console() const { return m_View->console().text(); }
    // Builds a fresh monitor window on the port, with the console shown.
    void makeView(int port);
    // Starts the peer programs on first use; skips the test without them.
    void startPeers();
    // The server's application of the task is listed; it closes and leaves the list.
    void closeServedApplication(PyxServer& pyx, const QString& task);

    // Holds the configuration directory set through XDG_CONFIG_HOME.
    QTemporaryDir m_Home;
    // The directory KESTREL_LAUNCH_DIR names, so "%KESTREL_LAUNCH_DIR%" in a parameter expands to
    // it.
    QTemporaryDir m_Files;
    std::unique_ptr<ScriptedPrompter> m_Prompter;
    std::unique_ptr<TemporaryEtc> m_Etc;
    std::unique_ptr<MonitorView> m_View;
    // Programs the tests started that may outlive them.
    QList<qint64> m_Started;
    // Started once by startPeers and kept for the rest of the run; cleanup leaves it.
    std::unique_ptr<PeerPrograms> m_Peers;
};

void TestLaunchers::initTestCase()
{
    // Set before any test so settings land in the temporary home.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Home.filePath(QStringLiteral("config"))));
    qputenv("KESTREL_LAUNCH_DIR", QFile::encodeName(m_Files.path()));
    // Captures debug output from here on; passwordInUrlNeverShown clears and reads it.
    recordDebugOutput();
}

void TestLaunchers::init()
{
    m_Prompter = std::make_unique<ScriptedPrompter>();
    m_Etc = std::make_unique<TemporaryEtc>();
    // Every test starts from empty settings.
    AppSettings::instance()->clear();
    makeView(freePorts(1));
}

void TestLaunchers::makeView(int port)
{
    MonitorArgs args;
    args.port = port;
    args.admin = true;
    // A runtime must present this client's identifier.
    args.authentication = AuthenticationMode::CheckKeyRefuse;
    m_View = std::make_unique<MonitorView>(nullptr, QString(), args);
    // The console must be shown; the tests read its text for the programs' output.
    m_View->console().show();
}

void TestLaunchers::cleanup()
{
    // std::exchange empties the list; only processes still running get SIGTERM.
    for (const qint64 pid : std::exchange(m_Started, {}))
        if (processRuns(pid))
            ::kill(pid_t(pid), SIGTERM);
    m_View.reset();
    // Deletes objects the view scheduled for deletion before TemporaryEtc and the prompter are
    // destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_Etc.reset();
    m_Prompter.reset();
}

Shortcut* TestLaunchers::addShortcut(const QString& type, const QString& name, const Shortcut::Parameters& extra)
{
    Shortcut* shortcut = Shortcut::create(type);
    Shortcut::Parameters parameters = extra;
    // Name and type are written over anything in extra.
    parameters.insert(Shortcut::nameParameter(), name);
    parameters.insert(Shortcut::typeParameter(), type);
    shortcut->setParameters(parameters);
    m_View->registry()->addShortcut(shortcut);
    // Refilling puts the new shortcut in lvShortcuts and in the tray's menus, where waysIn looks
    // for it.
    m_View->registry()->fillShortcutList(list(QStringLiteral("lvShortcuts")), m_View->trayIcon());
    return shortcut;
}

Shortcut* TestLaunchers::addLocal(const QString& name, const QString& param)
{
    return addShortcut(LocalSh::typeName(), name,
                       {{LocalSh::execParameter(), QStringLiteral("/bin/sh")}, {LocalSh::paramParameter(), param}});
}

QTreeWidgetItem* TestLaunchers::shortcutRow(const QString& name) const
{
    // value(0) gives null on no match.
    return list(QStringLiteral("lvShortcuts"))->findItems(name, Qt::MatchExactly, NameColumn).value(0);
}

void TestLaunchers::startFromList(const QString& name)
{
    QTreeWidgetItem* row = shortcutRow(name);
    QVERIFY(row);
    // Both the current item and the selection are set before Start is pressed.
    list(QStringLiteral("lvShortcuts"))->setCurrentItem(row);
    row->setSelected(true);
    m_View->findChild<QPushButton*>(QStringLiteral("btnStart"))->click();
}

// Local shortcuts

void TestLaunchers::localRuntimeConnectsBack_data()
{
    QTest::addColumn<bool>("portTaken");
    QTest::newRow("listening port") << false;
    QTest::newRow("moved off a taken port") << true;
}

// The fake runtime, started through a shell that the shortcut names, finds
// this client through @ZEL and passes the key check.
void TestLaunchers::localRuntimeConnectsBack()
{
    QFETCH(bool, portTaken);
    QTcpServer taken;
    if (portTaken) {
        // freePorts(2) leaves the following port free too; holding the first makes the monitor
        // move to port + 1.
        const int port = freePorts(2);
        QVERIFY(taken.listen(QHostAddress::Any, quint16(port)));
        m_View.reset();
        makeView(port);
        QCOMPARE(m_View->getMonitor().port(), port + 1);
    }
    // The shell runs what @ZEL expands to and then execs the fake runtime, which must connect to
    // this monitor and pass the key check.
    addLocal(QStringLiteral("local runtime"),
             QStringLiteral("-c \"@ZEL; exec %1 localapp\"").arg(QStringLiteral(KESTREL_FAKEZRE)));
    startFromList(QStringLiteral("local runtime"));

    QTreeWidget* connections = list(QStringLiteral("lvConnections"));
    QTRY_COMPARE_WITH_TIMEOUT(connections->topLevelItemCount(), 1, patience);
    QTRY_COMPARE_WITH_TIMEOUT(connections->topLevelItem(0)->text(NameColumn), QStringLiteral("localapp"), patience);
    QCOMPARE(connections->topLevelItem(0)->text(KindColumn), QStringLiteral("VM"));
    const int display = m_View->getMonitor().port() - 6400;
    QTRY_VERIFY_WITH_TIMEOUT(console().contains(QStringLiteral("Local Shortcut Message :\nfakezre connected to "
                                                               "127.0.0.1:%1\n")
                                                    .arg(display)),
                             patience);
    // A run that connected back raised no box.
    QVERIFY(m_Prompter->asked().isEmpty());
}

// Output and errors of the program reach the console under their headings,
// as the program wrote them, and never the protocol log.
void TestLaunchers::outputUnderHeadingsAsPlainText()
{
    // Markup and entities must reach the console literally, standard error under its own heading.
    addLocal(QStringLiteral("talker"),
             QStringLiteral("-c \"echo '<b>bold?</b> &amp;'; echo 'went <i>wrong</i>' >&2\""));
    startFromList(QStringLiteral("talker"));
    QTRY_VERIFY_WITH_TIMEOUT(console().contains(QStringLiteral("Local Shortcut Message :\n<b>bold?</b> &amp;\n")),
                             patience);
    QTRY_VERIFY_WITH_TIMEOUT(console().contains(QStringLiteral("Local Shortcut Error :\nwent <i>wrong</i>\n")),
                             patience);
}

// The placeholders name this client as seen from this machine, with no user;
// the working directory's variables are expanded.
void TestLaunchers::expandedValues()
{
    const Monitor& monitor = m_View->getMonitor();
    QVERIFY(QDir(m_Files.path()).mkpath(QStringLiteral("work dir")));
    Shortcut* shortcut =
        addLocal(QStringLiteral("values"),
                 QStringLiteral("-c \"echo @PORT/@SRVNUM/@IP/@COMPUTER/[@USER]/@FEID/@FEID2/$(pwd)\""));
    // Leading and trailing spaces are trimmed and %KESTREL_LAUNCH_DIR% expanded before the program
    // starts there.
    shortcut->setParameter(LocalSh::workingDirParameter(), QStringLiteral(" %KESTREL_LAUNCH_DIR%/work dir "));
    startFromList(QStringLiteral("values"));
    const QString expected = QStringLiteral("Local Shortcut Message :\n%1/%2/127.0.0.1/localhost/[]/%3/%4/%5\n")
                                 .arg(monitor.port())
                                 .arg(monitor.port() - 6400)
                                 .arg(monitor.frontEndID(), monitor.frontEndID2(),
                                      QDir(m_Files.filePath(QStringLiteral("work dir"))).canonicalPath());
    QTRY_VERIFY_WITH_TIMEOUT(console().contains(expected), patience);
}

// The one command line is split into words as a shell splits them (quotes
// kept together), and no shell reads the words.
void TestLaunchers::quotedArgumentsWithoutShell()
{
    // printf receives three words: the format, "two words" and "$HOME;x", with no variable
    // expanded and ";" not ending a command.
    addShortcut(LocalSh::typeName(), QStringLiteral("words"),
                {{LocalSh::execParameter(), QStringLiteral("/usr/bin/printf")},
                 {LocalSh::paramParameter(), QStringLiteral("\"[%s]\\n\" \"two words\" $HOME;x")}});
    startFromList(QStringLiteral("words"));
    QTRY_VERIFY_WITH_TIMEOUT(console().contains(QStringLiteral("Local Shortcut Message :\n[two words]\n[$HOME;x]\n")),
                             patience);
}

// Each start runs a program of its own; neither a second start nor removing
// the shortcut stops the first.
void TestLaunchers::secondStartLeavesFirstRunning()
{
    // $$ prints the shell's pid and exec keeps that pid for sleep, so the printed number is the
    // sleeping process.
    Shortcut* shortcut = addLocal(QStringLiteral("sleeper"), QStringLiteral("-c \"echo $$; exec sleep 600\""));
    startFromList(QStringLiteral("sleeper"));
    QTRY_COMPARE_WITH_TIMEOUT(printedNumbers(console()).size(), 1, patience);
    // Recorded at once so cleanup kills it even if the second start fails.
    m_Started += printedNumbers(console());
    startFromList(QStringLiteral("sleeper"));
    QTRY_COMPARE_WITH_TIMEOUT(printedNumbers(console()).size(), 2, patience);
    // Both pids now, read in the order printed.
    m_Started = printedNumbers(console());
    QVERIFY(m_Started.at(0) != m_Started.at(1));
    QVERIFY(processRuns(m_Started.at(0)));
    QVERIFY(processRuns(m_Started.at(1)));

    m_View->registry()->removeShortcut(shortcut);
    // Deferred deletions are flushed so the removed shortcut is really gone before the processes
    // are checked again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(100);
    QVERIFY(processRuns(m_Started.at(0)));
    QVERIFY(processRuns(m_Started.at(1)));
}

void TestLaunchers::missingWorkingDirectory()
{
    const QString marker = m_Files.filePath(QStringLiteral("ran"));
    Shortcut* shortcut = addLocal(QStringLiteral("nowhere"), QStringLiteral("-c \"touch '%1'\"").arg(marker));
    shortcut->setParameter(LocalSh::workingDirParameter(), QStringLiteral("%KESTREL_LAUNCH_DIR%/missing"));
    startFromList(QStringLiteral("nowhere"));
    QTRY_COMPARE_WITH_TIMEOUT(m_Prompter->asked().size(), 1, patience);
    const AskedBox box = m_Prompter->asked().first();
    QCOMPARE(box.icon, Prompter::Warning);
    QCOMPARE(box.caption, caption);
    QCOMPARE(box.text, QStringLiteral("Working directory \"%1\" does not exists.\nPlease check nowhere's settings.")
                           .arg(m_Files.filePath(QStringLiteral("missing"))));
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
    // The marker exists only if the program ran, so a missing directory stopped the start.
    QVERIFY(!QFile::exists(marker));
}

void TestLaunchers::programCannotStart_data()
{
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QString>("shown");
    // The box shows exec after expansion; a directory is found but cannot run, and an empty exec
    // shows an empty name.
    QTest::newRow("no such file") << QStringLiteral("%KESTREL_LAUNCH_DIR%/no-such-program")
                                  << m_Files.filePath(QStringLiteral("no-such-program"));
    QTest::newRow("not a program") << QStringLiteral("%KESTREL_LAUNCH_DIR%") << m_Files.path();
    QTest::newRow("empty") << QString() << QString();
}

void TestLaunchers::programCannotStart()
{
    QFETCH(QString, exec);
    QFETCH(QString, shown);
    addShortcut(LocalSh::typeName(), QStringLiteral("broken"), {{LocalSh::execParameter(), exec}});
    startFromList(QStringLiteral("broken"));
    QTRY_COMPARE_WITH_TIMEOUT(m_Prompter->asked().size(), 1, patience);
    const AskedBox box = m_Prompter->asked().first();
    QCOMPARE(box.icon, Prompter::Warning);
    QCOMPARE(box.caption, caption);
    QCOMPARE(box.text,
             QStringLiteral("The application \"%1\" could not start. Please check broken's settings.").arg(shown));
}

// HTTP shortcuts

void TestLaunchers::httpTarget_data()
{
    QTest::addColumn<Shortcut::Parameters>("parameters");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("application");
    // Builds host/port/application parameters, adding "secure" only when one is given.
    const auto direct = [](const QString& host, const QString& port, const QString& application,
                           const QString& secure = QString()) {
        Shortcut::Parameters parameters{{QStringLiteral("host"), host},
                                        {QStringLiteral("port"), port},
                                        {QStringLiteral("application"), application}};
        if (!secure.isNull())
            parameters.insert(QStringLiteral("secure"), secure);
        return parameters;
    };
    // Builds a whole-URL shortcut whose application may be left empty.
    const auto cgi = [](const QString& url, const QString& application = QString()) {
        return Shortcut::Parameters{{QStringLiteral("isCGI"), QStringLiteral("1")},
                                    {QStringLiteral("url"), url},
                                    {QStringLiteral("application"), application}};
    };
    const QString none;
    QTest::newRow("query") << direct(" pyx.example ", " 8080 ", " myapp?lang=en&x=1 ")
                           << "http://pyx.example:8080?lang=en&x=1"
                           << "myapp";
    // "1" and "2" select https; "0" and any other text select http.
    QTest::newRow("secure 1") << direct("pyx", "8443", "orders", "1") << "https://pyx:8443"
                              << "orders";
    QTest::newRow("secure 2") << direct("pyx", "8443", "orders", "2") << "https://pyx:8443"
                              << "orders";
    QTest::newRow("secure 0") << direct("pyx", "80", "orders", "0") << "http://pyx:80"
                              << "orders";
    QTest::newRow("secure x") << direct("pyx", "80", "orders", "x") << "http://pyx:80"
                              << "orders";
    QTest::newRow("no host") << direct("  ", "80", "orders") << none << none;
    QTest::newRow("no application") << direct("pyx", "80", " ") << none << none;
    QTest::newRow("no port") << direct("pyx", "", "orders") << none << none;
    // The port must be a whole number from 1 to 65535; the rows on both sides of that range check
    // its ends.
    QTest::newRow("port 0") << direct("pyx", "0", "orders") << none << none;
    QTest::newRow("port text") << direct("pyx", "http", "orders") << none << none;
    QTest::newRow("port with text") << direct("pyx", "80x", "orders") << none << none;
    QTest::newRow("port negative") << direct("pyx", "-1", "orders") << none << none;
    QTest::newRow("port too high") << direct("pyx", "65536", "orders") << none << none;
    QTest::newRow("port highest") << direct("pyx", "65535", "orders") << "http://pyx:65535"
                                  << "orders";
    QTest::newRow("bad host") << direct("p y x", "80", "orders") << none << none;

    // The URL is cut at its last "ja/r/": the part before becomes the server URL, with the
    // scheme's default port made explicit, and the part after the application.
    QTest::newRow("cgi") << cgi(" http://127.0.0.1/cgi/ja/r/myapp ") << "http://127.0.0.1:80/cgi/"
                         << "myapp";
    // The scheme is read without regard to case and HTTPS gets 443.
    QTest::newRow("cgi https") << cgi("HTTPS://web/x/ja/r/app") << "https://web:443/x/"
                               << "app";
    QTest::newRow("cgi port") << cgi("http://web:8081/ja/r/app?lang=en") << "http://web:8081/?lang=en"
                              << "app";
    // A named application wins over the one in the URL, trimmed.
    QTest::newRow("cgi named") << cgi("http://web:81/cgi/ja/r/myapp", " orders ") << "http://web:81/cgi/"
                               << "orders";
    QTest::newRow("cgi last a/r/") << cgi("http://web:81/ja/r/x/ja/r/app") << "http://web:81/ja/r/x/"
                                   << "app";
    QTest::newRow("cgi variable") << cgi("%KESTREL_LAUNCH_URL%") << "http://web:82/cgi/"
                                  << "app";
    // Without "ja/r/" the URL is kept whole, but only when an application is named; otherwise no
    // target.
    QTest::newRow("cgi without a/r/ kept whole")
        << cgi("http://web:81/cgi/myapp/", "orders") << "http://web:81/cgi/myapp/"
        << "orders";
    QTest::newRow("cgi without a/r/ nor application") << cgi("http://web:81/cgi/myapp") << none << none;
    QTest::newRow("cgi empty") << cgi("   ") << none << none;
    QTest::newRow("cgi not http") << cgi("ftp://web/ja/r/app") << none << none;
    QTest::newRow("cgi no host") << cgi("http:///ja/r/app") << none << none;
    QTest::newRow("cgi port too high") << cgi("http://web:70000/ja/r/app") << none << none;
}

void TestLaunchers::httpTarget()
{
    QFETCH(Shortcut::Parameters, parameters);
    QFETCH(QString, url);
    QFETCH(QString, application);
    // The variable the "cgi variable" row expands, set for every row.
    qputenv("KESTREL_LAUNCH_URL", "http://web:82/cgi/ja/r/app");
    HttpSh shortcut;
    shortcut.setParameters(parameters);
    const std::optional<HttpSh::Target> target = shortcut.target();
    // A target exists exactly when the row expects a URL.
    QCOMPARE(target.has_value(), !url.isNull());
    if (!target)
        return;
    QCOMPARE(target->serverUrl.toString(), url);
    QCOMPARE(target->application, application);
}

// The application is listed as "AS" on the server's first answer, names
// itself, and leaves the list when the server closes it.
void TestLaunchers::httpApplicationRunsToItsEnd()
{
    PyxServer pyx;
    FakeZre::Meta meta;
    // The runtime's opening is queued before the shortcut starts, so the first answer carries it.
    pyx.send(task, FakeZre::metaCommand(meta).toLatin1());
    addShortcut(HttpSh::typeName(), QStringLiteral("server app"),
                {{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                 {QStringLiteral("port"), QString::number(pyx.port())},
                 {QStringLiteral("application"), QStringLiteral("myapp?lang=en")},
                 {QStringLiteral("secure"), QStringLiteral("x")}});
    startFromList(QStringLiteral("server app"));
    QTreeWidget* connections = list(QStringLiteral("lvConnections"));
    QTRY_COMPARE_WITH_TIMEOUT(connections->topLevelItemCount(), 1, patience);
    QCOMPARE(connections->topLevelItem(0)->text(KindColumn), QStringLiteral("AS"));
    // The application and query from "myapp?lang=en" reach the server as path and query.
    QCOMPARE(pyx.requests().first().path, QStringLiteral("/ja/r/myapp"));
    QCOMPARE(pyx.requests().first().query, QStringLiteral("lang=en"));

    QVERIFY(pyx.waitForPosts(task, 1, patience));
    // Sent only after the first post, so the client is already polling; the object named "served"
    // renames the row.
    pyx.send(task, "om 0 {{an 0 UserInterface 0 {{name \"served\"} {runtimeStatus \"interactive\"}} {}}}\n");
    QTRY_COMPARE_WITH_TIMEOUT(connections->topLevelItem(0)->text(NameColumn), QStringLiteral("served"), patience);
    QVERIFY(pyx.paths().contains(QStringLiteral("/ja/sua/10/20/2")));

    closeServedApplication(pyx, task);
    QVERIFY(m_Prompter->asked().isEmpty());
}

void TestLaunchers::missingInformationStartsNothing_data()
{
    QTest::addColumn<QString>("missing");
    QTest::addColumn<QString>("value");
    QTest::newRow("host") << "host"
                          << " ";
    QTest::newRow("port") << "port"
                          << "";
    QTest::newRow("port not a number") << "port"
                                       << "8o";
    QTest::newRow("port out of range") << "port"
                                       << "99999";
    QTest::newRow("application") << "application"
                                 << "";
}

// The box has OK and Cancel; no request is made.
void TestLaunchers::missingInformationStartsNothing()
{
    QFETCH(QString, missing);
    QFETCH(QString, value);
    PyxServer pyx;
    pyx.send(task, FakeZre::metaCommand(FakeZre::Meta()).toLatin1());
    const Shortcut::Parameters complete{{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                                        {QStringLiteral("port"), QString::number(pyx.port())},
                                        {QStringLiteral("application"), QStringLiteral("complete")}};
    // The two shortcuts differ in application name, so the first path the server sees tells which
    // one reached it.
    Shortcut::Parameters incomplete = complete;
    incomplete.insert(QStringLiteral("application"), QStringLiteral("incomplete"));
    // Exactly one parameter is broken per row; the rest stay complete.
    incomplete.insert(missing, value);
    addShortcut(HttpSh::typeName(), QStringLiteral("incomplete"), incomplete);
    addShortcut(HttpSh::typeName(), QStringLiteral("complete"), complete);
    // Cancel is queued before the start, so the box raised for the incomplete shortcut gets it.
    m_Prompter->answer(QStringLiteral("Cancel"));
    startFromList(QStringLiteral("incomplete"));
    QTRY_COMPARE_WITH_TIMEOUT(m_Prompter->asked().size(), 1, patience);
    const AskedBox box = m_Prompter->asked().first();
    QCOMPARE(box.icon, Prompter::Warning);
    QCOMPARE(box.caption, caption);
    QCOMPARE(box.text, missingText.arg(QStringLiteral("incomplete")));
    QCOMPARE(box.buttons, (QStringList{QStringLiteral("OK"), QStringLiteral("Cancel")}));

    // The next start is the first the server hears of.
    startFromList(QStringLiteral("complete"));
    // The first request the server ever saw is the complete shortcut's, so the incomplete one sent
    // none.
    QVERIFY(pyx.waitForRequests(1, patience));
    QCOMPARE(pyx.requests().first().path, QStringLiteral("/ja/r/complete"));
    closeServedApplication(pyx, task);
}

// Ways in

void TestLaunchers::waysIn_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("way");
    // Three kinds times six ways gives eighteen rows.
    for (const QString& type : {LocalSh::typeName(), HttpSh::typeName(), DirectSh::typeName()})
        for (const char* way : {"button", "double click", "Return", "tray menu", "command line", "hand-over"})
            QTest::addRow("%s by %s", qPrintable(type), way) << type << QString::fromLatin1(way);
}

void TestLaunchers::waysIn()
{
    QFETCH(QString, type);
    QFETCH(QString, way);
    PyxServer pyx;
    pyx.send(task, FakeZre::metaCommand(FakeZre::Meta()).toLatin1());
    const QString marker = m_Files.filePath(QStringLiteral("started"));
    // Removed so a file left by an earlier row does not pass this one.
    QFile::remove(marker);
    const QString name = QStringLiteral("way in");
    // A terminal shortcut logs in on the stand-in terminal program, after
    // probing the server's terminal port, which this test stands for.
    TerminalStandIn standIn;
    // Listens in place of the server's terminal port, which the terminal shortcut probes before
    // its login.
    const TerminalPort terminalPort;
    QVERIFY(terminalPort.isListening());
    if (type == LocalSh::typeName())
        addLocal(name, QStringLiteral("-c \"echo started > '%1'\"").arg(marker));
    else if (type == DirectSh::typeName())
        addShortcut(type, name,
                    {{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                     {QStringLiteral("port"), QString::number(terminalPort.serverPort())},
                     {QStringLiteral("user"), QStringLiteral("alice")},
                     {QStringLiteral("type"), QStringLiteral("SSH")},
                     {QStringLiteral("passNeeded"), QStringLiteral("0")}});
    else
        addShortcut(type, name,
                    {{QStringLiteral("host"), QStringLiteral("127.0.0.1")},
                     {QStringLiteral("port"), QString::number(pyx.port())},
                     {QStringLiteral("application"), QStringLiteral("wayin")}});
    // Another shortcut of each kind, so that the right entry is taken.
    addLocal(QStringLiteral("other"), QStringLiteral("-c \"echo other > '%1'\"").arg(marker));
    QTreeWidget* shortcuts = list(QStringLiteral("lvShortcuts"));
    QTreeWidgetItem* row = shortcutRow(name);
    QVERIFY(row);
    if (way == QLatin1String("button")) {
        startFromList(name);
    } else if (way == QLatin1String("double click")) {
        // A click at the row's centre on the viewport first, then the double click there.
        const QRect rect = shortcuts->visualItemRect(row);
        QTest::mouseClick(shortcuts->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(shortcuts->viewport(), Qt::LeftButton, {}, rect.center());
    } else if (way == QLatin1String("Return")) {
        shortcuts->setCurrentItem(row);
        shortcuts->setFocus();
        QTest::keyClick(shortcuts, Qt::Key_Return);
    } else if (way == QLatin1String("tray menu")) {
        // Each kind of shortcut sits in a tray submenu of its own.
        const QString menuName = type == LocalSh::typeName()  ? QStringLiteral("localMenu")
                                 : type == HttpSh::typeName() ? QStringLiteral("httpMenu")
                                                              : QStringLiteral("directMenu");
        const auto* menu = m_View->trayIcon()->menu()->findChild<QMenu*>(menuName);
        QVERIFY(menu && menu->isEnabled());
        QAction* entry = nullptr;
        // The entry is found by its text; the last match wins, and names here are unique.
        for (QAction* item : menu->actions())
            if (item->text() == name)
                entry = item;
        QVERIFY(entry);
        entry->trigger();
    } else if (way == QLatin1String("command line")) {
        // The same call a start named on the command line makes, with only the shortcut name
        // given.
        m_View->invokeShortcut(name, QString(), QString(), QString(), QString());
    } else {
        // A later start hands over "shortcut", the name and four empty lines: "shortcut\nway
        // in\n\n\n\n".
        m_View->instanceMessage(QStringLiteral("shortcut\n%1\n\n\n\n").arg(name));
    }
    if (type == LocalSh::typeName()) {
        // The program makes the file before it writes into it.
        QTRY_COMPARE_WITH_TIMEOUT(readAll(marker), QByteArray("started\n"), patience);
    } else if (type == DirectSh::typeName()) {
        // The shortcut's own host, port and user: a start that names none keeps them.
        QTRY_VERIFY_WITH_TIMEOUT(!standIn.arguments(1).isEmpty(), patience);
        QCOMPARE(standIn.arguments(1), QStringList({"-P", "SSH", "-H", "127.0.0.1", "-u", "alice", "-p",
                                                    QString::number(terminalPort.serverPort()), "-m"}));
        QTRY_COMPARE_WITH_TIMEOUT(m_View->terminalCount(), 1, patience);
        // Ended while its stand-in's files are still there.
        m_View->removeTerminal(m_View->terminals().constFirst());
    } else {
        QVERIFY(pyx.waitForRequests(1, patience));
        QCOMPARE(pyx.requests().first().path, QStringLiteral("/ja/r/wayin"));
        closeServedApplication(pyx, task);
    }
    // No way in raised a box.
    QVERIFY(m_Prompter->asked().isEmpty());
}

void TestLaunchers::closeServedApplication(PyxServer& pyx, const QString& task)
{
    QTreeWidget* connections = list(QStringLiteral("lvConnections"));
    // Waits first so the count compared below already includes the application.
    QTRY_VERIFY_WITH_TIMEOUT(connections->topLevelItemCount() > 0, peerPatience);
    const int listed = connections->topLevelItemCount();
    // The server closing the task must remove exactly one row.
    pyx.answer(task, "##CLOSED\n");
    QTRY_COMPARE_WITH_TIMEOUT(connections->topLevelItemCount(), listed - 1, peerPatience);
}

// Real peers

void TestLaunchers::startPeers()
{
    // Runs once; later tests reuse the programs.
    if (m_Peers)
        return;
    for (const auto& [program, package] : {std::pair{QStringLiteral("nginx"), QStringLiteral("nginx-light")},
                                           std::pair{QStringLiteral("openssl"), QStringLiteral("openssl")}}) {
        // QSKIP ends only this helper; m_Peers stays null and each caller returns on seeing that.
        if (const QString missing = missingProgram(program, package); !missing.isEmpty())
            QSKIP(qPrintable(missing));
    }
    auto peers = std::make_unique<PeerPrograms>();
    QVERIFY2(peers->certificates.make(), qPrintable(peers->certificates.error()));
    // Trusts the test authority so TLS to the nginx server can be verified.
    peers->certificates.trustAuthority();
    QFile htpasswd(peers->files.filePath(QStringLiteral("htpasswd")));
    QVERIFY(htpasswd.open(QIODevice::WriteOnly));
    // anna's line holds the login password, bert's the one given only in a URL.
    htpasswd.write(htpasswdLine(QStringLiteral("anna"), serverPassword).toLatin1() + '\n');
    htpasswd.write(htpasswdLine(QStringLiteral("bert"), urlPassword).toLatin1() + '\n');
    htpasswd.close();
    // The other two ports follow the first that freePorts(3) gives: from 40000 come 40001 and
    // 40002.
    peers->tlsPort = freePorts(3);
    peers->cgiPort = quint16(peers->tlsPort + 1);
    peers->loginPort = quint16(peers->tlsPort + 2);
    // Behind "/cgi/" the paths reach the server as the client asked for them.
    const QString pass = QStringLiteral("proxy_pass http://127.0.0.1:%1; proxy_buffering off; proxy_read_timeout 300s;")
                             .arg(peers->pyx.port());
    // Three servers share one proxy_pass: TLS at "/", plain at "/cgi/", and "/cgi/" behind Basic
    // authentication with the htpasswd file.
    const QString servers =
        QStringLiteral("server {\n  listen 127.0.0.1:%1 ssl;\n  ssl_certificate %2;\n  ssl_certificate_key %3;\n"
                       "  location / { %4 }\n}\n"
                       "server {\n  listen 127.0.0.1:%5;\n  location /cgi/ { %4 }\n}\n"
                       "server {\n  listen 127.0.0.1:%6;\n"
                       "  location /cgi/ { auth_basic \"Orders Server\"; auth_basic_user_file %7; %4 }\n}\n")
            .arg(peers->tlsPort)
            .arg(peers->certificates.serverCertificate(), peers->certificates.serverKey(), pass)
            .arg(peers->cgiPort)
            .arg(peers->loginPort)
            .arg(htpasswd.fileName());
    QVERIFY(peers->nginx.start(servers, peers->tlsPort));
    // Kept only after everything started; a failed QVERIFY above returns first and leaves m_Peers
    // null.
    m_Peers = std::move(peers);
}

// "secure" 1 speaks TLS to the server the shortcut names; the application
// runs and leaves the list when the server closes it.
void TestLaunchers::secureThroughTls()
{
    startPeers();
    if (!m_Peers)
        return;
    // The server is shared, so only requests past this index belong to this test.
    const qsizetype before = m_Peers->pyx.requests().size();
    const QString task = m_Peers->nextTask();
    addShortcut(HttpSh::typeName(), QStringLiteral("secure"),
                {{QStringLiteral("host"), QStringLiteral("localhost")},
                 {QStringLiteral("port"), QString::number(m_Peers->tlsPort)},
                 {QStringLiteral("application"), QStringLiteral("myapp?lang=en")},
                 {QStringLiteral("secure"), QStringLiteral("1")}});
    startFromList(QStringLiteral("secure"));
    QTreeWidget* connections = list(QStringLiteral("lvConnections"));
    QTRY_COMPARE_WITH_TIMEOUT(connections->topLevelItemCount(), 1, peerPatience);
    QCOMPARE(connections->topLevelItem(0)->text(KindColumn), QStringLiteral("AS"));
    QVERIFY(m_Peers->pyx.waitForPosts(task, 1, peerPatience));
    const PyxServer::Request first = m_Peers->pyx.requests().mid(before).first();
    QCOMPARE(first.path, QStringLiteral("/ja/r/myapp"));
    QCOMPARE(first.query, QStringLiteral("lang=en"));
    // The access log shows the request passed through nginx's TLS server.
    QVERIFY(m_Peers->nginx.accessLog().join(QLatin1Char('\n')).contains(QLatin1String("GET /ja/r/myapp?lang=en")));

    closeServedApplication(m_Peers->pyx, task);
    QVERIFY(m_Prompter->asked().isEmpty());
}

// A whole URL through a web server's location: the server's part of the
// path stays in front of every request, the application is named by it.
// Through tinyproxy (proxy type 2) the connection ends after each answer,
// so the polls that follow go out on new connections.
void TestLaunchers::webServerLocation_data()
{
    QTest::addColumn<bool>("proxied");
    QTest::newRow("direct") << false;
    QTest::newRow("through tinyproxy") << true;
}

void TestLaunchers::webServerLocation()
{
    QFETCH(bool, proxied);
    startPeers();
    if (!m_Peers)
        return;
    Shortcut::Parameters parameters{{QStringLiteral("isCGI"), QStringLiteral("1")},
                                    {QStringLiteral("url"), m_Peers->cgiUrl(m_Peers->cgiPort)},
                                    {QStringLiteral("application"), QString()}};
    // Built in both rows, started only when proxied.
    TinyProxy proxy;
    if (proxied) {
        if (const QString missing = missingProgram(QStringLiteral("tinyproxy"), QStringLiteral("tinyproxy"));
            !missing.isEmpty())
            QSKIP(qPrintable(missing));
        const quint16 proxyPort = freePorts(1);
        QVERIFY(proxy.start(proxyPort));
        // Proxy type 2 sends every request through the proxy at proxyUrl.
        parameters.insert(QStringLiteral("proxyType"), QStringLiteral("2"));
        parameters.insert(QStringLiteral("proxyUrl"), QStringLiteral("http://127.0.0.1:%1").arg(proxyPort));
    }
    const qsizetype before = m_Peers->pyx.requests().size();
    const QString task = m_Peers->nextTask();
    // The data tag makes each row's shortcut name distinct.
    const QString name = QStringLiteral("cgi ") + QString::fromLatin1(QTest::currentDataTag());
    addShortcut(HttpSh::typeName(), name, parameters);
    startFromList(name);
    QTRY_COMPARE_WITH_TIMEOUT(list(QStringLiteral("lvConnections"))->topLevelItemCount(), 1, peerPatience);
    QVERIFY(m_Peers->pyx.waitForPosts(task, 1, peerPatience));
    const QList<PyxServer::Request> requests = m_Peers->pyx.requests().mid(before);
    QCOMPARE(requests.first().path, QStringLiteral("/cgi/ja/r/myapp"));
    // Task "22.32" gives "/cgi/ja/sua/22/32"; every later request must keep the location in front
    // of it.
    const QString tasks = QStringLiteral("/cgi/ja/sua/") + QString(task).replace(QLatin1Char('.'), QLatin1Char('/'));
    for (const PyxServer::Request& request : requests.mid(1))
        QVERIFY2(request.path.startsWith(tasks), qPrintable(request.path));

    closeServedApplication(m_Peers->pyx, task);
    QVERIFY(m_Prompter->asked().isEmpty());
    if (proxied)
        QVERIFY2(proxy.log().contains(QStringLiteral("GET %1").arg(m_Peers->cgiUrl(m_Peers->cgiPort))),
                 qPrintable(proxy.log()));
}

// With "keepPassword" 1 the login given once is offered again at the next
// start; events and child tasks use it without asking.
void TestLaunchers::rememberedLogin()
{
    startPeers();
    if (!m_Peers)
        return;
    const Shortcut::Parameters parameters{{QStringLiteral("isCGI"), QStringLiteral("1")},
                                          {QStringLiteral("url"), m_Peers->cgiUrl(m_Peers->loginPort)},
                                          {QStringLiteral("keepPassword"), QStringLiteral("1")}};
    addShortcut(HttpSh::typeName(), QStringLiteral("login"), parameters);
    QTreeWidget* connections = list(QStringLiteral("lvConnections"));

    QString task = m_Peers->nextTask();
    // Queues answers for the first login dialog only.
    answerLogin(*m_Prompter, QStringLiteral("anna"), serverPassword);
    startFromList(QStringLiteral("login"));
    QTRY_COMPARE_WITH_TIMEOUT(connections->topLevelItemCount(), 1, peerPatience);
    QVERIFY(m_Peers->pyx.waitForPosts(task, 1, peerPatience));
    closeServedApplication(m_Peers->pyx, task);
    // One login dialog so far.
    QCOMPARE(m_Prompter->dialogs().size(), 1);

    task = m_Peers->nextTask();
    QString offeredUser;
    QString offeredPassword;
    // At the second start the handler reads what the form offers and accepts it as it stands.
    m_Prompter->onDialog([&offeredUser, &offeredPassword](QDialog* dialog) {
        offeredUser = loginForm(dialog)->userField()->text();
        offeredPassword = loginForm(dialog)->passwordField()->text();
        return int(QDialog::Accepted);
    });
    const qsizetype before = m_Peers->pyx.requests().size();
    startFromList(QStringLiteral("login"));
    QTRY_COMPARE_WITH_TIMEOUT(connections->topLevelItemCount(), 1, peerPatience);
    QCOMPARE(m_Prompter->dialogs().size(), 2);
    QCOMPARE(offeredUser, QStringLiteral("anna"));
    QCOMPARE(offeredPassword, serverPassword);

    // Events and a child task never ask.
    QVERIFY(m_Peers->pyx.waitForPosts(task, 1, peerPatience));
    const QString child = QStringLiteral("41.51");
    // The child task's opening is queued before the parent announces it, so the child answers at
    // once.
    m_Peers->pyx.answer(child, QByteArray(), FakeZre::metaCommand(FakeZre::Meta()).toLatin1());
    m_Peers->pyx.answer(task, "##NEWTASK=41.51.5\n");
    // The child appears as a second row without any new login.
    QTRY_COMPARE_WITH_TIMEOUT(connections->topLevelItemCount(), 2, peerPatience);
    QVERIFY(m_Peers->pyx.waitForPosts(child, 1, peerPatience));
    QCOMPARE(m_Prompter->dialogs().size(), 2);
    const QString credentials =
        QStringLiteral("Basic ") + HttpCredentialStore::base64(QStringLiteral("anna:") + serverPassword);
    for (const PyxServer::Request& request : m_Peers->pyx.requests().mid(before))
        QCOMPARE(request.headers.value(QStringLiteral("authorization")), credentials);

    // The child is closed first, then the parent.
    closeServedApplication(m_Peers->pyx, child);
    closeServedApplication(m_Peers->pyx, task);
    QVERIFY(m_Prompter->asked().isEmpty());
}

// The password of a URL fills the login; the console, the protocol log, the
// lists, the window titles and the debug output never carry it.
void TestLaunchers::passwordInUrlNeverShown()
{
    startPeers();
    if (!m_Peers)
        return;
    const QString logFile = m_Peers->files.filePath(QStringLiteral("protocol.log"));
    m_View->findChild<QLineEdit*>(QStringLiteral("txtLogFile"))->setText(logFile);
    // Turns on the protocol log to that file, which is searched later.
    m_View->findChild<QPushButton*>(QStringLiteral("btnLogRecord"))->click();
    QVERIFY(m_View->isLogging());
    // Only output from here on is searched.
    recordedDebugOutput().clear();

    const qsizetype before = m_Peers->pyx.requests().size();
    const QString task = m_Peers->nextTask();
    addShortcut(
        HttpSh::typeName(), QStringLiteral("with password"),
        {{QStringLiteral("isCGI"), QStringLiteral("1")},
         {QStringLiteral("url"), m_Peers->cgiUrl(m_Peers->loginPort, QStringLiteral("bert:%1@").arg(urlPassword))}});
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    QString offeredPassword;
    QStringList titles;
    m_Prompter->onDialog([&](QDialog* dialog) {
        // Read while the login dialog is open, with the titles of every window at that moment.
        echo = loginForm(dialog)->passwordField()->echoMode();
        offeredPassword = loginForm(dialog)->passwordField()->text();
        for (const QWidget* window : QApplication::topLevelWidgets())
            titles.append(window->windowTitle());
        return int(QDialog::Accepted);
    });
    startFromList(QStringLiteral("with password"));
    QTreeWidget* connections = list(QStringLiteral("lvConnections"));
    QTRY_COMPARE_WITH_TIMEOUT(connections->topLevelItemCount(), 1, peerPatience);
    QVERIFY(m_Peers->pyx.waitForPosts(task, 1, peerPatience));
    QCOMPARE(offeredPassword, urlPassword);
    QCOMPARE(echo, QLineEdit::Password);
    // The first request carries bert's credentials, taken from the URL.
    QCOMPARE(m_Peers->pyx.requests().mid(before).first().headers.value(QStringLiteral("authorization")),
             QStringLiteral("Basic ") + HttpCredentialStore::base64(QStringLiteral("bert:") + urlPassword));

    for (const QWidget* window : QApplication::topLevelWidgets())
        titles.append(window->windowTitle());
    QFile log(logFile);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    // The log and the joined text must not be empty, or the check for the password would pass on
    // nothing.
    QVERIFY(!logged.isEmpty());
    const QString shown = m_View->console().text() + logged + titles.join(QLatin1Char('\n'))
                          + rowTexts(list(QStringLiteral("lvShortcuts"))) + rowTexts(connections)
                          + recordedDebugOutput();
    QVERIFY(!shown.isEmpty());
    // The password appears nowhere: console, protocol log, window titles, both lists or debug
    // output.
    QVERIFY2(!shown.contains(urlPassword), qPrintable(shown));

    closeServedApplication(m_Peers->pyx, task);
}

QTEST_MAIN(TestLaunchers)
#include "tst_launchers.moc"
