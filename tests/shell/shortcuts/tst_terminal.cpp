// Terminal shortcuts started from the monitor window's Shortcuts list against
// the stand-in terminal program: its command line, the texts it is sent, the
// rules applied to its output, the boxes of a start that cannot go on, and
// the expansion of the command sent to the server.

#include <QDialog>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QInputDialog>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <csignal>
#include <optional>

#include "core/settings/AppSettings.h"
#include "platform/UserName.h"
#include "shell/monitor/MonitorView.h"
#include "shell/shortcuts/CommandExpansion.h"
#include "shell/shortcuts/DirectSh.h"
#include "shell/shortcuts/ShortcutRegistry.h"
#include "shell/shortcuts/Term.h"
#include "shell/shortcuts/TermTail.h"
#include "shell/shortcuts/UnansweredPrompt.h"
#include "tests/support/FakeZre.h"
#include "tests/support/FileContents.h"
#include "tests/support/FreePorts.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/ProcessProbe.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/SilentHost.h"
#include "tests/support/TemporaryEtc.h"
#include "tests/support/TerminalPort.h"
#include "tests/support/TerminalStandIn.h"

namespace {
// Milliseconds that each QTRY wait and qWaitFor in these tests allows by default;
// resentTextTypedOnce allows three times as much, because its scripted program stalls before it
// answers.
constexpr int patience = 15000;
// Every shortcut from addShortcut starts with this host, so it is also what the expected command
// lines carry after -H unless a test sets another host.
const QString loopback = QStringLiteral("127.0.0.1");

// The braces fill a ConnectionString in the order expected text, action, fields, once. Without
// arguments the fields are empty and the rule is not marked once.
ConnectionString rule(const QString& expected, int action, const QStringList& fields = {}, bool once = false)
{
    return {expected, action, fields, once};
}

// A rule that answers "ok" to "done": once its answer arrived, everything
// printed before it was handled.
const ConnectionString sentinel = rule(QStringLiteral("done"), ConnectionString::ReturnString, {QStringLiteral("ok")});

// Types the text into the next prompt and accepts it; the label is kept.
std::function<int(QDialog*)> typeInto(const QString& text, QStringList* labels = nullptr)
{
    // Records the label before setTextValue runs, so the third part shows the value the dialog
    // offered. userPrompt relies on this to see "bob" offered on the second start.
    return [text, labels](QDialog* dialog) {
        auto* input = qobject_cast<QInputDialog*>(dialog);
        // Only an input dialog is answered. Any other dialog that reaches this handler is
        // rejected, so the handler never accepts a message box by mistake.
        if (!input)
            return int(QDialog::Rejected);
        // The record is "title|label|value" joined by vertical bars, for example "Start an
        // application|Please enter your user name:|".
        if (labels)
            labels->append(input->windowTitle() + QLatin1Char('|') + input->labelText() + QLatin1Char('|')
                           + input->textValue());
        input->setTextValue(text);
        return int(QDialog::Accepted);
    };
}

// Signal 0 sends nothing: kill only checks that the process exists and may be signalled. A pid of
// zero or less is excluded because kill would then address a process group.
bool processRuns(qint64 pid)
{
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

// Puts an ssh of its own first on the search path, for the shipped terminal
// program to run: a script that starts in its directory; the search path is
// restored when it goes.
class ClientScript
{
public:
    // The script begins with a shebang line and then changes into its own temporary directory,
    // exiting with 1 if it cannot. The body's relative file names, such as pid.part and pid,
    // therefore end up where filePath finds them.
    explicit ClientScript(const QByteArray& body)
        : m_Path(qgetenv("PATH"))
    {
        QFile client(m_Bin.filePath(QStringLiteral("ssh")));
        // The shebang, the cd line and the body are written only if the file could be opened. The
        // permissions and the search path below are set in either case.
        if (client.open(QIODevice::WriteOnly))
            client.write("#!/bin/sh\ncd '" + QFile::encodeName(m_Bin.path()) + "' || exit 1\n" + body);
        client.close();
        // Only the owner may read, write and run the file. The shipped terminal program finds it
        // under the name ssh through the search path.
        client.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The script's directory goes before the saved path, so this ssh is found before any other
        // ssh on the machine.
        qputenv("PATH", QFile::encodeName(m_Bin.path()) + ':' + m_Path);
        // Points the shortcuts at the directory of the shipped terminal program instead of the
        // scripted one, so the shipped program runs the script above.
        DirectSh::setProgramDirectory(QStringLiteral(KESTREL_BIN_DIR));
    }
    // Restores the search path before the members go. m_Bin is destroyed last, removing the script
    // and the files it wrote.
    ~ClientScript() { qputenv("PATH", m_Path); }
    // A copy would restore the search path a second time. It would also share the script with a
    // temporary directory it does not own.
    ClientScript(const ClientScript&) = delete;
    ClientScript& operator=(const ClientScript&) = delete;

    QString filePath(const QString& name) const { return m_Bin.filePath(name); }

private:
    // Holds the ssh script and every file the script writes, such as the pid file.
    QTemporaryDir m_Bin;
    // The search path as it was found at construction, both restored later and appended after the
    // script's directory.
    QByteArray m_Path;
};

// The box asked with that caption; none when there was none.
std::optional<AskedBox> boxCaptioned(const ScriptedPrompter& prompter, const QString& caption)
{
    // Boxes are searched in the order they were asked, so a later box with the same caption is
    // never returned.
    for (const AskedBox& box : prompter.asked())
        if (box.caption == caption)
            return box;
    return std::nullopt;
}

} // namespace

// QtTest runs the private slots in declaration order. init and cleanup wrap each test and each
// data row, so each run gets a fresh prompter, temporary etc directory, scripted terminal, probe
// port and monitor view.
class TestTerminal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before any init: settings written by any test go under m_Home, which
    // passwordNeverShown scans.
    void initTestCase();
    void init();
    void cleanup();

    void expandEnvironment_data();
    void expandEnvironment();
    void expandCommand_data();
    void expandCommand();
    void placeholderValuesNotScannedAgain_data();
    void placeholderValuesNotScannedAgain();

    void forwardedPortArguments();
    void plainArguments();
    void portDiscovery_data();
    void portDiscovery();
    void discoveredPortOutOfRange_data();
    void discoveredPortOutOfRange();
    void passwordAnsweredOnce();
    void firstOfTwoEntriesFires();
    void rloginPasswordTwice_data();
    void rloginPasswordTwice();
    void terminateRestarts();
    void textsBeforeLinkInOrder();
    void firstLineNoHandle();
    void resentTextTypedOnce();
    void longTextSentWhole();
    void overlongTextNotSent_data();
    void overlongTextNotSent();
    void exitRemovesRow();
    void showHide();
    void otherTerminalsGoOnWhileBoxOpen();
    void boxHoldsTheServerBack();
    void lastOutputRulesAfterBox_data();
    void lastOutputRulesAfterBox();
    void failedEndSaysWhy_data();
    void failedEndSaysWhy();
    void unansweredQuestionShown_data();
    void unansweredQuestionShown();
    void exitWhileBoxOpen();
    void exitWhileRuleWaitsForTurn();
    void endBoxWaitsForOpenBox();
    void queuedTextsTypedWhenTaken();
    void tailMasksSecrets_data();
    void tailMasksSecrets();
    void passwordNeverShown();
    void missingProgram();
    void refusedProbe_data();
    void refusedProbe();
    void silentHost();
    void silentListener_data();
    void silentListener();
    void unansweredLookup_data();
    void unansweredLookup();
    void unknownHost_data();
    void unknownHost();
    void missingHost();
    void userPrompt();
    void emptyPasswordAskedAgain();
    void passwordCancelled();
    void directConnection();

private:
    // Adds a direct shortcut with defaults, overridden by extra, carrying the given rules. The
    // shortcut is returned for tests that change it further.
    DirectSh* addShortcut(const QString& name, const Shortcut::Parameters& extra, const ConnectionStrings& rules);
    // Refills the Shortcuts list, selects the row of that exact name and clicks Start, as a user
    // would.
    void startFromList(const QString& name);
    // Starts "asking", whose box opens at once, and the shortcut of that
    // name, whose program prints and ends with exit code 1 while the box
    // is open; whileOpen runs in the box once it has ended. The terminal
    // that ends; none when the start failed.
    QPointer<Term> endUnderBox(const QString& name, const ConnectionStrings& rules, const QString& printed,
                               const std::function<void()>& whileOpen);
    // The monitor's listening port, which forwarded starts expect after -L.
    QString monitorPort() const { return QString::number(m_View->getMonitor().port()); }
    // The port of m_Probe. It is the default port of every added shortcut and is expected after
    // -p.
    QString probePort() const { return QString::number(m_Probe->serverPort()); }
    // The sh script that @ZEL gives for the address and display.
    QString zelScript(const QString& address, int display) const;

    // Home of the configuration files. initTestCase points XDG_CONFIG_HOME into it, and
    // passwordNeverShown searches it for the password.
    QTemporaryDir m_Home;
    // Answers the dialogs and records the boxes asked. Its onDialog handlers are used in the order
    // they were added.
    std::unique_ptr<ScriptedPrompter> m_Prompter;
    std::unique_ptr<TemporaryEtc> m_Etc;
    // The scripted terminal program. Its runs are numbered from 1, and runs, arguments, texts,
    // messages and pid are read per run.
    std::unique_ptr<TerminalStandIn> m_StandIn;
    // Built after m_Probe in init and destroyed first in cleanup, so no terminal of the view
    // outlives the programs and ports it uses.
    std::unique_ptr<MonitorView> m_View;
    // Stands for the server's terminal port that a start probes.
    std::unique_ptr<TerminalPort> m_Probe;
};

void TestTerminal::initTestCase()
{
    // Set before any AppSettings use in the tests, so stored settings never land in the real
    // user's configuration.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Home.filePath(QStringLiteral("config"))));
}

void TestTerminal::init()
{
    m_Prompter = std::make_unique<ScriptedPrompter>();
    m_Etc = std::make_unique<TemporaryEtc>();
    m_StandIn = std::make_unique<TerminalStandIn>();
    // The settings are cleared before the view is built, so nothing stored by an earlier test,
    // such as a typed user name, is offered again.
    AppSettings::instance()->clear();
    // The probe listens before any shortcut is added, because addShortcut reads its port as the
    // default shortcut port.
    m_Probe = std::make_unique<TerminalPort>();
    QVERIFY(m_Probe->isListening());
    MonitorArgs args;
    // The monitor listens on a free port. expandCommand derives the display as this port minus
    // Monitor::defaultPort.
    args.port = freePorts(1);
    args.admin = true;
    m_View = std::make_unique<MonitorView>(nullptr, QString(), args);
}

void TestTerminal::cleanup()
{
    // The view goes first, and then the deferred deletions are delivered, so Term objects released
    // with deleteLater are gone before the probe and scripted program they use are destroyed.
    m_View.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_Probe.reset();
    m_StandIn.reset();
    m_Etc.reset();
    m_Prompter.reset();
}

DirectSh* TestTerminal::addShortcut(const QString& name, const Shortcut::Parameters& extra,
                                    const ConnectionStrings& rules)
{
    // Starts from a direct SSH shortcut for alice to loopback on the probe port, with no password
    // and hidden. Every key in extra replaces its default, even with an empty value;
    // plainArguments empties the port this way.
    auto* shortcut = new DirectSh;
    Shortcut::Parameters parameters{
        {QStringLiteral("name"), name},
        {QStringLiteral("connecType"), QStringLiteral("direct")},
        {QStringLiteral("host"), loopback},
        {QStringLiteral("port"), probePort()},
        {QStringLiteral("user"), QStringLiteral("alice")},
        {QStringLiteral("type"), QStringLiteral("SSH")},
        {QStringLiteral("passNeeded"), QStringLiteral("0")},
        {QStringLiteral("isVisible"), QStringLiteral("0")},
    };
    // QMap::insert replaces the value of a key that is already present, so each extra key wins
    // over its default.
    for (auto parameter = extra.cbegin(); parameter != extra.cend(); ++parameter)
        parameters.insert(parameter.key(), parameter.value());
    shortcut->setParameters(parameters);
    // Rules keep the given order. firstOfTwoEntriesFires shows that the earlier of two matching
    // rules is the one applied.
    shortcut->setConnectionStrings(rules);
    m_View->registry()->addShortcut(shortcut);
    return shortcut;
}

void TestTerminal::startFromList(const QString& name)
{
    // The list is refilled on each call, so shortcuts added after the view was built appear in it.
    m_View->registry()->fillShortcutList(m_View->findChild<QTreeWidget*>(QStringLiteral("lvShortcuts")), nullptr);
    auto* list = m_View->findChild<QTreeWidget*>(QStringLiteral("lvShortcuts"));
    const QList<QTreeWidgetItem*> rows = list->findItems(name, Qt::MatchExactly, 0);
    // A QVERIFY in a helper returns only from the helper. The calling test goes on and fails at
    // its next wait, because nothing started.
    QVERIFY(!rows.isEmpty());
    // The row is made both current and selected before Start is clicked, so the start acts on it
    // whichever of the two the button reads.
    list->setCurrentItem(rows.first());
    rows.first()->setSelected(true);
    m_View->findChild<QPushButton*>(QStringLiteral("btnStart"))->click();
}

QString TestTerminal::zelScript(const QString& address, int display) const
{
    const Monitor& monitor = m_View->getMonitor();
    return QStringLiteral("ZELSERVER=%1:%2; export ZELSERVER; ZELGUI=1; export ZELGUI; _ZELFEID=%3; export _ZELFEID; "
                          "_ZELFEID2=%4; export _ZELFEID2")
        .arg(address)
        .arg(display)
        .arg(monitor.frontEndID(), monitor.frontEndID2());
}

// Expansion

void TestTerminal::expandEnvironment_data()
{
    // The variables are set in the data function, before the rows run, and stay set for the test
    // function itself.
    qputenv("KESTREL_TERM_SET", "value");
    qunsetenv("KESTREL_TERM_UNSET");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("variable") << "%KESTREL_TERM_SET%"
                              << "value";
    QTest::newRow("in a text") << "a %KESTREL_TERM_SET% b"
                               << "a value b";
    QTest::newRow("unset stays") << "%KESTREL_TERM_UNSET%"
                                 << "%KESTREL_TERM_UNSET%";
    // Text without a matching pair of percent signs is kept exactly as it is.
    QTest::newRow("lone trailing percent") << "50%"
                                           << "50%";
    QTest::newRow("no closing percent") << "a %b c"
                                        << "a %b c";
    // A backslash directly before a reference is removed, and the reference stays as literal text.
    QTest::newRow("backslash before a reference") << "\\%KESTREL_TERM_SET%"
                                                  << "%KESTREL_TERM_SET%";
    // Backslashes that are not directly before a reference stay, so Windows-style paths keep their
    // separators.
    QTest::newRow("backslash inside a run") << "C:\\dir\\%KESTREL_TERM_SET%"
                                            << "C:\\dir\\value";
    // Directly after an expanded reference the backslash is dropped: "%KESTREL_TERM_SET%\\x" gives
    // "value" followed by "x".
    QTest::newRow("backslash after a reference") << "%KESTREL_TERM_SET%\\x"
                                                 << "valuex";
    // Leading and trailing white space, including tabs, is removed after expansion.
    QTest::newRow("white space stripped") << "  host \t"
                                          << "host";
    QTest::newRow("empty name stays") << "%%"
                                      << "%%";
    // The unset name is kept whole, including its closing percent, and the scan goes on after that
    // percent. The leftover "KESTREL_TERM_SET%" has only one percent and so is not expanded.
    QTest::newRow("unset then set") << "%KESTREL_TERM_UNSET%KESTREL_TERM_SET%"
                                    << "%KESTREL_TERM_UNSET%KESTREL_TERM_SET%";
}

void TestTerminal::expandEnvironment()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // The global scope operator reaches the free function, which this slot of the same name would
    // otherwise hide.
    QCOMPARE(::expandEnvironment(text), expected);
}

void TestTerminal::expandCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("forwardedPort");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("computer");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("expected");
    // %5 = the display of the client's own port, %6 its port; filled in by the test.
    const QString ids = QStringLiteral("_ZELFEID=%3; export _ZELFEID; _ZELFEID2=%4; export _ZELFEID2");
    // With an address given, @ZEL uses it in ZELSERVER. The rows with an empty address fall back
    // to 127.0.0.1.
    QTest::newRow("@ZEL") << "@ZEL; run"
                          << ""
                          << ""
                          << ""
                          << "10.0.0.5"
                          << "ZELSERVER=10.0.0.5:%5; export ZELSERVER; ZELGUI=1; export ZELGUI; " + ids + "; run";
    // The longer placeholder is recognised as a whole, giving the unquoted set form, not @ZELNT's
    // quoted form followed by "2".
    QTest::newRow("@ZELNT2 is not @ZELNT and 2")
        << "@ZELNT2"
        << ""
        << ""
        << ""
        << ""
        << "set ZELSERVER=127.0.0.1:%5 && set ZELGUI=1 && set _ZELFEID=%3 && set _ZELFEID2=%4";
    QTest::newRow("@ZELNT") << "@ZELNT"
                            << ""
                            << ""
                            << ""
                            << ""
                            << "set \"ZELSERVER=127.0.0.1:%5\" && set \"ZELGUI=1\" && set \"_ZELFEID=%3\" && set "
                               "\"_ZELFEID2=%4\"";
    // The csh form uses setenv and quotes only the server address.
    QTest::newRow("@ZELCSH") << "@ZELCSH"
                             << ""
                             << ""
                             << ""
                             << ""
                             << "setenv ZELSERVER \"127.0.0.1:%5\"; setenv ZELGUI 1; setenv _ZELFEID %3; setenv "
                                "_ZELFEID2 %4";
    // The ksh form quotes the server address but otherwise matches the @ZEL sh form.
    QTest::newRow("@ZELKSH") << "@ZELKSH"
                             << ""
                             << ""
                             << ""
                             << ""
                             << "ZELSERVER=\"127.0.0.1:%5\"; export ZELSERVER; ZELGUI=1; export ZELGUI; " + ids;
    // With a forwarded port, @SRVNUM comes from it: 7000 gives 600, as 7001 gives 601 in
    // portDiscovery. @PORT is the forwarded port, and @IP is the address.
    QTest::newRow("forwarded port") << "@SRVNUM @PORT @IP"
                                    << "7000"
                                    << ""
                                    << ""
                                    << "127.0.0.1"
                                    << "600 7000 127.0.0.1";
    // Without a forwarded port, @SRVNUM and @PORT come from the monitor's own port. Both are
    // filled in by the test as %5 and %6.
    QTest::newRow("own port") << "@SRVNUM:@PORT"
                              << ""
                              << ""
                              << ""
                              << ""
                              << "%5:%6";
    // @USR is the local account name and @USER the shortcut's user. The longer @USER is not read
    // as @USR followed by "ER".
    QTest::newRow("@USR and @USER") << "@USR/@USER"
                                    << ""
                                    << "bob"
                                    << ""
                                    << "" << platform::userName() + "/bob";
    QTest::newRow("@COMPUTER") << "@COMPUTER"
                               << ""
                               << ""
                               << "ws7"
                               << ""
                               << "ws7";
    // A null computer name expands to localhost. Only QString() is tested here, not an empty but
    // non-null string.
    QTest::newRow("@COMPUTER null") << "@COMPUTER"
                                    << ""
                                    << "" << QString() << ""
                                    << "localhost";
    QTest::newRow("@E_SRV") << "@E_SRV"
                            << ""
                            << ""
                            << ""
                            << ""
                            << "export ZELSERVER";
    QTest::newRow("@4GLSRVVER") << "@4GLSRVVER"
                                << ""
                                << ""
                                << ""
                                << "" << Monitor::version();
    QTest::newRow("@FEID2 and @FEID") << "@FEID2 @FEID"
                                      << ""
                                      << ""
                                      << ""
                                      << ""
                                      << "%4 %3";
    // A backslash before a placeholder keeps the placeholder as literal text and removes the
    // backslash.
    QTest::newRow("escaped placeholder") << "\\@ZEL"
                                         << ""
                                         << ""
                                         << ""
                                         << ""
                                         << "@ZEL";
    // White space around the command is stripped, as in expandEnvironment.
    QTest::newRow("stripped") << "  @E_SRV  "
                              << ""
                              << ""
                              << ""
                              << ""
                              << "export ZELSERVER";
}

void TestTerminal::expandCommand()
{
    QFETCH(QString, command);
    QFETCH(QString, forwardedPort);
    QFETCH(QString, user);
    QFETCH(QString, computer);
    QFETCH(QString, address);
    QFETCH(QString, expected);
    const Monitor& monitor = m_View->getMonitor();
    // The placeholders in the expected text are filled from the live monitor. For example, a
    // monitor on port P gives %5 = P − Monitor::defaultPort and %6 = P.
    expected.replace(QStringLiteral("%3"), monitor.frontEndID())
        .replace(QStringLiteral("%4"), monitor.frontEndID2())
        .replace(QStringLiteral("%5"), QString::number(monitor.port() - Monitor::defaultPort))
        .replace(QStringLiteral("%6"), QString::number(monitor.port()));
    // Called with global scope for the same reason as expandEnvironment. The forwarded port, user,
    // computer and address come straight from the row.
    QCOMPARE(::expandCommand(monitor, command, forwardedPort, user, computer, address), expected);
}

// Each row puts into the user value something that expansion would act on if it were scanned
// again: a backslash, a variable reference, a placeholder or a lone percent.
void TestTerminal::placeholderValuesNotScannedAgain_data()
{
    qputenv("KESTREL_TERM_SET", "value");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("user");
    QTest::newRow("backslash") << "login @USER now"
                               << "a\\b";
    QTest::newRow("backslash first") << "@USER"
                                     << "\\x";
    QTest::newRow("backslash before a reference") << "@USER"
                                                  << "\\%KESTREL_TERM_SET%";
    QTest::newRow("variable reference") << "login @USER now"
                                        << "x%KESTREL_TERM_SET%";
    QTest::newRow("placeholder") << "login @USER now"
                                 << "@ZEL";
    QTest::newRow("lone percent") << "@USER"
                                  << "50%";
}

void TestTerminal::placeholderValuesNotScannedAgain()
{
    QFETCH(QString, command);
    QFETCH(QString, user);
    // The expected text is the command with @USER replaced literally by the value. Any second pass
    // over the inserted value would make the two differ.
    QCOMPARE(::expandCommand(m_View->getMonitor(), command, QString(), user, QString(), QString()),
             QString(command).replace(QStringLiteral("@USER"), user));
}

// Command lines

void TestTerminal::forwardedPortArguments()
{
    // The forwarded port 7000 yields display 600 in @ZEL, -R 7000 for the forwarded port and -L
    // with the monitor's port.
    addShortcut(QStringLiteral("fwd"),
                {{QStringLiteral("portfwd"), QStringLiteral("7000")},
                 {QStringLiteral("command"), QStringLiteral("@ZEL; exec zre")}},
                {});
    startFromList(QStringLiteral("fwd"));
    // runs can count the start before its arguments are recorded, so the arguments get a separate
    // wait.
    QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->runs(), 1, patience);
    QTRY_VERIFY_WITH_TIMEOUT(!m_StandIn->arguments(1).isEmpty(), patience);
    QCOMPARE(m_StandIn->arguments(1),
             QStringList({"-P", "SSH", "-H", loopback, "-u", "alice", "-c", zelScript(loopback, 600) + "; exec zre",
                          "-L", monitorPort(), "-R", "7000", "-p", probePort(), "-m"}));
    QCOMPARE(m_View->terminalCount(), 1);
    // The single listed terminal belongs to the process of the first run.
    QCOMPARE(m_View->terminals().constFirst()->processId(), m_StandIn->pid(1));
}

void TestTerminal::plainArguments()
{
    KESTREL_NEEDS_ROOT("to take port 23, which the terminal probes for TELNET");
    // Shown, no port, a terminal type, a command with spaces and quotes as one argument.
    addShortcut(QStringLiteral("plain"),
                {{QStringLiteral("port"), QString()},
                 {QStringLiteral("type"), QStringLiteral("TELNET")},
                 {QStringLiteral("isVisible"), QStringLiteral("1")},
                 {QStringLiteral("termType"), QStringLiteral("2")},
                 {QStringLiteral("command"), QStringLiteral("echo \"a b\"; ls")}},
                {});
    // TELNET probes port 23: the stand-in server of this test listens there only when it can.
    QTcpServer telnet;
    // The shortcut's host is moved to this address below, because only here does the test hold
    // port 23 for the TELNET probe.
    if (!telnet.listen(QHostAddress(QStringLiteral("127.0.0.3")), 23))
        QSKIP("port 23 of 127.0.0.3 cannot be taken here");
    // The host is changed after the shortcut is added, through setParameter on the shortcut the
    // registry holds.
    m_View->registry()
        ->findShortcut(QStringLiteral("plain"))
        ->setParameter(QStringLiteral("host"), QStringLiteral("127.0.0.3"));
    startFromList(QStringLiteral("plain"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_StandIn->arguments(1).isEmpty(), patience);
    // An empty port gives no -p, termType gives -t 2, and with no forwarded port there is no -L or
    // -R. The shown shortcut's line has no -m, and the quoted command stays one argument.
    QCOMPARE(m_StandIn->arguments(1),
             QStringList({"-P", "TELNET", "-H", "127.0.0.3", "-u", "alice", "-t", "2", "-c", "echo \"a b\"; ls"}));
}

void TestTerminal::portDiscovery_data()
{
    QTest::addColumn<bool>("split");
    QTest::newRow("one piece") << false;
    QTest::newRow("number in two pieces") << true;
}

void TestTerminal::portDiscovery()
{
    QFETCH(bool, split);
    // The first run executes portfwdcmd and its output is read by the once rule for the port. The
    // second run carries the discovered port after -R.
    addShortcut(QStringLiteral("discover"),
                {{QStringLiteral("portfwdcmd"), QStringLiteral("findport")},
                 {QStringLiteral("command"), QStringLiteral("@ZEL; exec zre")}},
                {rule(QStringLiteral("port is "), ConnectionString::ForwardedPort, {}, true)});
    const QString rest = m_StandIn->filePath(QStringLiteral("rest"));
    // In the split row, "port is 70" arrives first and "01" only after the test creates the file
    // "rest". A parser that took the first piece alone would forward port 70.
    if (split)
        m_StandIn->setScript({QStringLiteral("handle"), m_StandIn->print(QStringLiteral("port is 70")),
                              QStringLiteral("wait-file ") + rest, m_StandIn->print(QStringLiteral("01\n"))},
                             1);
    else
        m_StandIn->setScript({QStringLiteral("handle"), m_StandIn->print(QStringLiteral("port is 7001\n"))}, 1);
    startFromList(QStringLiteral("discover"));
    if (split) {
        // The first piece is read before the rest comes.
        QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->runs(), 1, patience);
        // Two retry intervals let the client read the first piece before the rest is released.
        QTest::qWait(2 * Term::retryInterval);
        QFile(rest).open(QIODevice::WriteOnly);
    }
    // The second run starts only once the number is complete, with -R 7001 and display 601.
    QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->runs(), 2, patience);
    // The discovery run carries findport as its command and no forwarding arguments.
    QCOMPARE(m_StandIn->arguments(1),
             QStringList({"-P", "SSH", "-H", loopback, "-u", "alice", "-c", "findport", "-p", probePort(), "-m"}));
    QTRY_VERIFY_WITH_TIMEOUT(!m_StandIn->arguments(2).isEmpty(), patience);
    QCOMPARE(m_StandIn->arguments(2),
             QStringList({"-P", "SSH", "-H", loopback, "-u", "alice", "-c", zelScript(loopback, 601) + "; exec zre",
                          "-L", monitorPort(), "-R", "7001", "-p", probePort(), "-m"}));
    // Only the second run is listed; the first has ended.
    QTRY_COMPARE_WITH_TIMEOUT(m_View->terminalCount(), 1, patience);
    QTRY_COMPARE_WITH_TIMEOUT(m_View->terminals().constFirst()->processId(), m_StandIn->pid(2), patience);
    // The discovery run's process is gone once the real terminal runs.
    QTRY_VERIFY_WITH_TIMEOUT(!processRuns(m_StandIn->pid(1)), patience);
}

void TestTerminal::discoveredPortOutOfRange_data()
{
    QTest::addColumn<QString>("output");
    // Each row is something the port rule must refuse: a number above 65535, zero, no digits at
    // all, or twenty digits that overflow any integer type.
    QTest::newRow("above 65535") << "port is 70000\n";
    QTest::newRow("zero") << "port is 0\n";
    QTest::newRow("no digits") << "port is none\n";
    QTest::newRow("huge") << "port is 99999999999999999999\n";
}

void TestTerminal::discoveredPortOutOfRange()
{
    QFETCH(QString, output);
    addShortcut(QStringLiteral("discover"), {{QStringLiteral("portfwdcmd"), QStringLiteral("findport")}},
                {rule(QStringLiteral("port is "), ConnectionString::ForwardedPort, {}, true)});
    m_StandIn->setScript({QStringLiteral("handle"), m_StandIn->print(output)});
    startFromList(QStringLiteral("discover"));
    // A refused port gives one box. There is no second run and no listed terminal.
    QTRY_COMPARE_WITH_TIMEOUT(m_Prompter->asked().size(), 1, patience);
    QCOMPARE(m_Prompter->asked().constFirst().caption, QStringLiteral("Error while connecting"));
    // The discovery process must not outlive the refusal.
    QTRY_VERIFY_WITH_TIMEOUT(!processRuns(m_StandIn->pid(1)), patience);
    QCOMPARE(m_StandIn->runs(), 1);
    QCOMPARE(m_View->terminalCount(), 0);
}

// Rules

void TestTerminal::passwordAnsweredOnce()
{
    // The password rule is not marked once. The output matches it twice, the second time in a
    // different case, yet the password is sent a single time.
    addShortcut(QStringLiteral("login"), {{QStringLiteral("passNeeded"), QStringLiteral("1")}},
                {rule(QStringLiteral("password:"), ConnectionString::SendPassword), sentinel});
    // The password dialog that the start opens is answered with "secret".
    m_Prompter->onDialog(typeInto(QStringLiteral("secret")));
    m_StandIn->setScript({QStringLiteral("handle"), m_StandIn->print(QStringLiteral("passpassword:\n")),
                          m_StandIn->print(QStringLiteral("Password:")), m_StandIn->print(QStringLiteral("done"))});
    startFromList(QStringLiteral("login"));
    // Each sent text ends with a carriage return, and the sentinel's "ok" proves that the output
    // before it was handled.
    QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->texts(1), QStringList({"secret\r", "ok\r"}), patience);
}

void TestTerminal::firstOfTwoEntriesFires()
{
    // In "xabc", both "abc" and "bc" match. The earlier listed rule answers, and "second" is never
    // sent.
    addShortcut(QStringLiteral("two"), {},
                {rule(QStringLiteral("abc"), ConnectionString::ReturnString, {QStringLiteral("first")}),
                 rule(QStringLiteral("bc"), ConnectionString::ReturnString, {QStringLiteral("second")}), sentinel});
    m_StandIn->setScript({QStringLiteral("handle"), m_StandIn->print(QStringLiteral("xabc done"))});
    startFromList(QStringLiteral("two"));
    QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->texts(1), QStringList({"first\r", "ok\r"}), patience);
}

void TestTerminal::rloginPasswordTwice_data()
{
    QTest::addColumn<QStringList>("output");
    QTest::addColumn<QStringList>("texts");
    // For RLOGIN, a password rule marked once answers twice. The third prompt gets nothing, so the
    // next text is the sentinel's "ok".
    QTest::newRow("asked twice") << QStringList{"Password:", "Password:", "Password:", "done"}
                                 << QStringList{"pw\r", "pw\r", "ok\r"};
    // Another rule answering in between does not use up the second answer: the second password
    // still follows "x".
    QTest::newRow("another rule between")
        << QStringList{"Password:", "other", "Password:", "done"} << QStringList{"pw\r", "x\r", "ok\r"};
}

void TestTerminal::rloginPasswordTwice()
{
    QFETCH(QStringList, output);
    QFETCH(QStringList, texts);
    addShortcut(
        QStringLiteral("rl"),
        {{QStringLiteral("type"), QStringLiteral("RLOGIN")}, {QStringLiteral("passNeeded"), QStringLiteral("1")}},
        {rule(QStringLiteral("password:"), ConnectionString::SendPassword, {}, true),
         rule(QStringLiteral("other"), ConnectionString::ReturnString, {QStringLiteral("x")}), sentinel});
    m_Prompter->onDialog(typeInto(QStringLiteral("pw")));
    QStringList script{QStringLiteral("handle")};
    // Each output is printed as its own line.
    for (const QString& text : std::as_const(output))
        script << m_StandIn->print(text + QLatin1Char('\n'));
    m_StandIn->setScript(script);
    startFromList(QStringLiteral("rl"));
    QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->texts(1), texts, patience);
}

void TestTerminal::terminateRestarts()
{
    // The terminate rule's fields are the box text and its caption. After the box, the terminal
    // ends and the shortcut starts again.
    addShortcut(QStringLiteral("again"), {{QStringLiteral("passNeeded"), QStringLiteral("1")}},
                {rule(QStringLiteral("incorrect"), ConnectionString::TerminateTerminal,
                      {QStringLiteral("Invalid user name/password"), QStringLiteral("error")}, true)});
    QStringList prompts;
    // Two dialog handlers: "wrong" for the first start and "right" for the second. The labels show
    // that the password was asked both times.
    m_Prompter->onDialog(typeInto(QStringLiteral("wrong"), &prompts));
    m_Prompter->onDialog(typeInto(QStringLiteral("right"), &prompts));
    // Only run 1 gets this script and prints the failure, so the second run does not fail the same
    // way.
    m_StandIn->setScript({QStringLiteral("handle"), m_StandIn->print(QStringLiteral("Login incorrect\n"))}, 1);
    startFromList(QStringLiteral("again"));
    QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->runs(), 2, patience);
    QCOMPARE(m_Prompter->asked().size(), 1);
    // Exactly one box, with the rule's caption and text.
    QCOMPARE(m_Prompter->asked().constFirst().caption, QStringLiteral("error"));
    QCOMPARE(m_Prompter->asked().constFirst().text, QStringLiteral("Invalid user name/password"));
    // Asked again for the second start, and the first terminal ended.
    QCOMPARE(prompts.size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(!processRuns(m_StandIn->pid(1)), patience);
    QTRY_COMPARE_WITH_TIMEOUT(m_View->terminalCount(), 1, patience);
    QTRY_COMPARE_WITH_TIMEOUT(m_View->terminals().constFirst()->processId(), m_StandIn->pid(2), patience);
}

// Texts

void TestTerminal::textsBeforeLinkInOrder()
{
    // The three rules queue texts of three kinds: a literal "one", the shortcut's command "run
    // it", and its user "alice".
    addShortcut(QStringLiteral("late"), {{QStringLiteral("command"), QStringLiteral("run it")}},
                {rule(QStringLiteral("a:"), ConnectionString::ReturnString, {QStringLiteral("one")}),
                 rule(QStringLiteral("b:"), ConnectionString::SendCommand),
                 rule(QStringLiteral("c:"), ConnectionString::SendLogin)});
    // The handle is printed at once, the link comes up only when the test says so.
    const QString linkUp = m_StandIn->filePath(QStringLiteral("link-up"));
    // handle-late prints the window handle at once but brings the link up only when the file
    // linkUp is created.
    m_StandIn->setScript({QStringLiteral("handle-late ") + linkUp, m_StandIn->print(QStringLiteral("a: b: c:"))});
    startFromList(QStringLiteral("late"));
    QTRY_COMPARE_WITH_TIMEOUT(m_View->terminalCount(), 1, patience);
    QPointer<Term> term = m_View->terminals().constFirst();
    // All three texts wait in the queue before anything can be delivered.
    QTRY_COMPARE_WITH_TIMEOUT(term->pendingTexts(), 3, patience);
    // Tried and tried again while nobody listens.
    QTest::qWait(3 * Term::retryInterval);
    // Nothing arrives while the link is down, even after several retries.
    QVERIFY(m_StandIn->texts(1).isEmpty());
    QFile(linkUp).open(QIODevice::WriteOnly);
    // Once the link is up, the queued texts arrive in the order the rules fired.
    QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->texts(1), QStringList({"one\r", "run it\r", "alice\r"}), patience);
    QTRY_COMPARE_WITH_TIMEOUT(term->pendingTexts(), 0, patience);
}

void TestTerminal::firstLineNoHandle()
{
    // The first line is not a window handle, so the terminal stays without one.
    addShortcut(QStringLiteral("nohandle"), {}, {rule(QStringLiteral("go:"), ConnectionString::ReturnString, {"x"})});
    m_StandIn->setScript({QStringLiteral("nohandle"), m_StandIn->print(QStringLiteral("go:"))});
    startFromList(QStringLiteral("nohandle"));
    QTRY_COMPARE_WITH_TIMEOUT(m_View->terminalCount(), 1, patience);
    QPointer<Term> term = m_View->terminals().constFirst();
    // The text waits: there is no terminal to send it to.
    QTRY_COMPARE_WITH_TIMEOUT(term->pendingTexts(), 1, patience);
    // A window handle of 0 means none was read.
    QCOMPARE(term->windowHandle(), 0u);
}

void TestTerminal::resentTextTypedOnce()
{
    // The terminal program takes a text and answers only after the client
    // has given up waiting: the client sends it again, and it is typed once.
    addShortcut(
        QStringLiteral("once"), {},
        {rule(QStringLiteral("go:"), ConnectionString::ReturnString, {QStringLiteral("secret-once")}), sentinel});
    // The program stalls after taking a text for answerPatience plus four retry intervals, so the
    // client stops waiting and sends the text again before the answer comes.
    m_StandIn->setScript(
        {QStringLiteral("stall-after-text %1").arg(platform::TerminalLink::answerPatience + 4 * Term::retryInterval),
         QStringLiteral("handle"), m_StandIn->print(QStringLiteral("go: done"))});
    startFromList(QStringLiteral("once"));
    // The stall adds to the time before the texts appear, hence three times the usual wait.
    QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->texts(1), QStringList({"secret-once\r", "ok\r"}), 3 * patience);
    QTRY_COMPARE_WITH_TIMEOUT(m_View->terminals().constFirst()->pendingTexts(), 0, patience);
    // Two more retry intervals give any late duplicate time to arrive. The texts must still be
    // exactly the two.
    QTest::qWait(2 * Term::retryInterval);
    QCOMPARE(m_StandIn->texts(1), QStringList({"secret-once\r", "ok\r"}));
}

void TestTerminal::longTextSentWhole()
{
    // 3000 characters, sent as one text and expected back whole, followed by its carriage return.
    const QString text(3000, QLatin1Char('x'));
    addShortcut(QStringLiteral("long"), {}, {rule(QStringLiteral("go:"), ConnectionString::ReturnString, {text})});
    m_StandIn->setScript({QStringLiteral("handle"), m_StandIn->print(QStringLiteral("go:"))});
    startFromList(QStringLiteral("long"));
    QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->texts(1), QStringList{text + QLatin1Char('\r')}, patience);
}

void TestTerminal::overlongTextNotSent_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("sent");
    // With its carriage return, the text is as long as a message of the link may be.
    QTest::newRow("at the bound") << int(platform::TerminalLink::maxPayload) - 1 << true;
    QTest::newRow("one more") << int(platform::TerminalLink::maxPayload) << false;
}

void TestTerminal::overlongTextNotSent()
{
    // A text longer than the link takes is dropped with a note in the
    // console; the texts after it still go.
    QFETCH(int, length);
    QFETCH(bool, sent);
    const QString text(length, QLatin1Char('x'));
    addShortcut(QStringLiteral("huge"), {},
                {rule(QStringLiteral("go:"), ConnectionString::ReturnString, {text}), sentinel});
    m_StandIn->setScript({QStringLiteral("handle"), m_StandIn->print(QStringLiteral("go: done"))});
    m_View->console().show();
    startFromList(QStringLiteral("huge"));
    // When the long text is dropped, the sentinel's "ok" is still sent, so later texts are not
    // blocked by the one refused.
    const QStringList expected = sent ? QStringList{text + QLatin1Char('\r'), "ok\r"} : QStringList{"ok\r"};
    QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->texts(1), expected, patience);
    QTRY_COMPARE_WITH_TIMEOUT(m_View->terminals().constFirst()->pendingTexts(), 0, patience);
    // The console carries the note only when the text was dropped.
    QCOMPARE(m_View->console().text().contains(QStringLiteral("too long for the terminal")), !sent);
}

// The terminal list

void TestTerminal::exitRemovesRow()
{
    addShortcut(QStringLiteral("short"), {}, {});
    // The program exits with code 3 once the file "end" exists, so the test first sees it listed.
    m_StandIn->setScript({QStringLiteral("handle"), QStringLiteral("wait-file ") + m_StandIn->filePath("end"),
                          QStringLiteral("exit 3")});
    startFromList(QStringLiteral("short"));
    QTRY_COMPARE_WITH_TIMEOUT(m_View->terminalCount(), 1, patience);
    const QPointer<Term> term = m_View->terminals().constFirst();
    const auto* list = m_View->findChild<QTreeWidget*>(QStringLiteral("lvTerminals"));
    QCOMPARE(list->topLevelItemCount(), 1);
    // The terminal's row shows the shortcut's name in its first column.
    QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("short"));
    QFile(m_StandIn->filePath("end")).open(QIODevice::WriteOnly);
    // On exit the row goes, the count drops, and the Term object is deleted, which leaves the
    // QPointer null.
    QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItemCount(), 0, patience);
    QCOMPARE(m_View->terminalCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(term.isNull(), patience);
}

void TestTerminal::showHide()
{
    // The two rules send the messages "show" and "hide" to the scripted program, in the order
    // their texts appear.
    addShortcut(QStringLiteral("window"), {},
                {rule(QStringLiteral("show!"), ConnectionString::ShowTerminal),
                 rule(QStringLiteral("hide!"), ConnectionString::HideTerminal)});
    m_StandIn->setScript({QStringLiteral("handle"), m_StandIn->print(QStringLiteral("show! hide!"))});
    startFromList(QStringLiteral("window"));
    QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->messages(1), QStringList({"show", "hide"}), patience);
    auto* list = m_View->findChild<QTreeWidget*>(QStringLiteral("lvTerminals"));
    // Show/Hide acts on the current, selected row. After the rules left the terminal hidden, the
    // first click shows it and the second hides it.
    list->setCurrentItem(list->topLevelItem(0));
    list->topLevelItem(0)->setSelected(true);
    auto* button = m_View->findChild<QPushButton*>(QStringLiteral("btnShowHide"));
    button->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->messages(1), QStringList({"show", "hide", "show"}), patience);
    // The Term reports itself visible after the show message.
    QVERIFY(m_View->terminals().constFirst()->isVisible());
    button->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->messages(1), QStringList({"show", "hide", "show", "hide"}), patience);
}

// Faults

void TestTerminal::otherTerminalsGoOnWhileBoxOpen()
{
    // While the first terminal's box is open, the second's output is read:
    // its rule that types answers at once; its rule that opens a box waits
    // for its turn and opens once the first box is closed, never inside it.
    addShortcut(QStringLiteral("asking"), {},
                {rule(QStringLiteral("ask:"), ConnectionString::AskValue, {"Value:", "Question", ""})});
    // The second shortcut has a rule that types at once and a rule that opens a box. The sentinel
    // confirms that all of its output was read.
    addShortcut(QStringLiteral("going on"), {},
                {rule(QStringLiteral("x:"), ConnectionString::ReturnString, {"y"}),
                 rule(QStringLiteral("q:"), ConnectionString::AskValue, {"Other:", "Second", ""}), sentinel});
    const QString go1 = m_StandIn->filePath(QStringLiteral("go1"));
    const QString go2 = m_StandIn->filePath(QStringLiteral("go2"));
    // Scripts are per run: run 1 is "asking" and waits for go1, and run 2 waits for go2. The test
    // decides when each prints.
    m_StandIn->setScript(
        {QStringLiteral("handle"), QStringLiteral("wait-file ") + go1, m_StandIn->print(QStringLiteral("ask:"))}, 1);
    m_StandIn->setScript(
        {QStringLiteral("handle"), QStringLiteral("wait-file ") + go2, m_StandIn->print(QStringLiteral("x: q: done"))},
        2);
    startFromList(QStringLiteral("asking"));
    // Its program has taken the first run before the second starts.
    QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->runs(), 1, patience);
    startFromList(QStringLiteral("going on"));
    QTRY_COMPARE_WITH_TIMEOUT(m_View->terminalCount(), 2, patience);
    // Both terminals are linked before any box opens, so typing to the second can work under the
    // first box.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_View->terminals().at(0)->windowHandle() != 0 && m_View->terminals().at(1)->windowHandle() != 0, patience);
    // open counts the boxes currently open, deepest the most that were ever open at once, and
    // typedUnderBox whether the second terminal was typed to under the first box.
    int open = 0;
    int deepest = 0;
    bool typedUnderBox = false;
    m_Prompter->onDialog([&](QDialog* dialog) {
        deepest = qMax(deepest, ++open);
        // Inside the first box, the second program is released, and its "y" must arrive while this
        // box is still open.
        QFile(go2).open(QIODevice::WriteOnly);
        typedUnderBox = QTest::qWaitFor([&] { return m_StandIn->texts(2) == QStringList{"y\r"}; }, patience);
        // Time for a box to open inside this one, were it let.
        QTest::qWait(4 * Term::retryInterval);
        --open;
        return typeInto(QStringLiteral("answer"))(dialog);
    });
    // The second box gets its own handler. Its depth of 1 shows that it opened only after the
    // first box had closed.
    m_Prompter->onDialog([&](QDialog* dialog) {
        deepest = qMax(deepest, ++open);
        --open;
        return typeInto(QStringLiteral("second"))(dialog);
    });
    // go1 is created after both handlers are in place, so the first box finds its handler.
    QFile(go1).open(QIODevice::WriteOnly);
    QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->texts(1), QStringList{"answer\r"}, patience);
    QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->texts(2), QStringList({"y\r", "second\r", "ok\r"}), patience);
    QVERIFY(typedUnderBox);
    // No box ever opened inside another.
    QCOMPARE(deepest, 1);
}

void TestTerminal::boxHoldsTheServerBack()
{
    // A rule's box stays open while the server prints without pause,
    // through the shipped terminal program: the server is held back, so
    // that neither the client nor the terminal program keeps its output.
    const ClientScript client("echo ask:\necho $$ >pid.part && mv pid.part pid\nexec yes flood\n");
    addShortcut(QStringLiteral("flood"), {},
                {rule(QStringLiteral("ask:"), ConnectionString::AskValue, {"Value:", "Question", ""}, true)});
    const QString pidFile = client.filePath(QStringLiteral("pid"));
    qint64 held = -1;
    m_Prompter->onDialog([&](QDialog* dialog) {
        // Inside the box, the test measures how much the server writes during three seconds, after
        // waiting 1.5 seconds for the pipes to fill.
        if (QTest::qWaitFor([&] { return QFile::exists(pidFile); }, patience)) {
            const qint64 server = readAll(pidFile).trimmed().toLongLong();
            // Time for the pipes on the way to fill.
            QTest::qWait(1500);
            const qint64 before = bytesWrittenBy(server);
            QTest::qWait(3000);
            held = bytesWrittenBy(server) - before;
        }
        return typeInto(QStringLiteral("answer"))(dialog);
    });
    startFromList(QStringLiteral("flood"));
    // held becomes non-negative once the measurement inside the box has run.
    QTRY_VERIFY_WITH_TIMEOUT(held >= 0, 2 * patience);
    // The terminal's room, and what a wait's worth of output may bring.
    QVERIFY2(held < 64 * 1024, QByteArray::number(held).constData());
}

void TestTerminal::lastOutputRulesAfterBox_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("answeredAfter");
    // Each row gives lines of 71 bytes (70 digits and a newline) and the milliseconds the box
    // stays open. 200 lines are 14,200 bytes; 1,500 are 106,500.
    QTest::newRow("a little, answered soon") << 200 << 2000;
    // More than the pipe to the client holds, less than the terminal and
    // the terminal program hold with it: the program still ends under the
    // box, and the terminal program must wait for the client as long as
    // the box is open.
    QTest::newRow("more than the pipe, answered late") << 1500 << 6500;
}

void TestTerminal::lastOutputRulesAfterBox()
{
    // The program prints a question, more lines and a last word a rule
    // shows, and ends while the question's box is open: once the box is
    // answered, what it printed last is read and its rule's box comes.
    QFETCH(int, lines);
    QFETCH(int, answeredAfter);
    // seq pads each number with zeros to 70 characters. The pid is written before the question, so
    // the box can watch this process.
    const ClientScript client("echo $$ >pid.part && mv pid.part pid\necho password:\nseq -f '%070g' 1 "
                              + QByteArray::number(lines) + "\necho FINALMK\n");
    addShortcut(QStringLiteral("last words"), {},
                {rule(QStringLiteral("password:"), ConnectionString::AskValue, {"Value:", "Question", ""}, true),
                 rule(QStringLiteral("FINALMK"), ConnectionString::DisplayMessage, {"Last words", "Final"}, true)});
    const QString pidFile = client.filePath(QStringLiteral("pid"));
    bool endedUnderBox = false;
    m_Prompter->onDialog([&](QDialog* dialog) {
        QElapsedTimer open;
        open.start();
        // endedUnderBox holds only if the program's process ended before answeredAfter had passed,
        // while the box was open.
        endedUnderBox =
            QTest::qWaitFor([&] { return QFile::exists(pidFile); }, patience)
            && QTest::qWaitFor([&] { return !isRunning(readAll(pidFile).trimmed().toLongLong()); }, answeredAfter);
        // The box stays open for answeredAfter in all. For example, with 6500 and 1200 ms already
        // spent, it waits 5300 ms more.
        QTest::qWait(qMax(0, answeredAfter - int(open.elapsed())));
        return typeInto(QStringLiteral("answer"))(dialog);
    });
    startFromList(QStringLiteral("last words"));
    // The final box may come only after the first box has been answered, hence answeredAfter plus
    // the usual wait.
    QTRY_VERIFY_WITH_TIMEOUT(boxCaptioned(*m_Prompter, QStringLiteral("Final")).has_value(), answeredAfter + patience);
    QVERIFY(endedUnderBox);
    QCOMPARE(boxCaptioned(*m_Prompter, QStringLiteral("Final"))->text, QStringLiteral("Last words"));
    // After its last rule has had its turn, the ended terminal leaves the list.
    QTRY_COMPARE_WITH_TIMEOUT(m_View->terminalCount(), 0, patience);
}

void TestTerminal::failedEndSaysWhy_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<bool>("applicationConnected");
    // What the box and the console say; empty when there is no box.
    QTest::addColumn<QStringList>("said");
    const QString handle = QStringLiteral("handle");
    // The refusal comes with bold escape codes and CRLF endings. The expected text shows it plain,
    // with LF endings.
    const QString refused =
        TerminalStandIn::print(QStringLiteral("\x1b[1mWarning\x1b[0m: hello\r\nPermission denied (publickey).\r\n"));
    // Before the application connects, an error exit names the exit code and quotes the last
    // lines.
    QTest::newRow("error exit") << QStringList{handle, refused, QStringLiteral("exit 255")} << false
                                << QStringList{"ended with exit code 255 before its application connected",
                                               "Its last lines:\n", "\nWarning: hello\nPermission denied (publickey)."};
    // After the application connected, the box uses a shorter sentence and still carries the last
    // line.
    QTest::newRow("error exit after the application")
        << QStringList{handle, refused, QStringLiteral("exit 255")} << true
        << QStringList{"The terminal of login ended with exit code 255.", "Permission denied (publickey)."};
    QTest::newRow("clean exit before the application")
        << QStringList{handle, TerminalStandIn::print(QStringLiteral("bye\n")), QStringLiteral("exit 0")} << false
        << QStringList{"The terminal of login ended before its application connected.", "Its last lines:\n", "\nbye"};
    // A clean exit after the application connected gives no box; the test checks that none comes.
    QTest::newRow("clean exit after the application")
        << QStringList{handle, TerminalStandIn::print(QStringLiteral("bye\n")), QStringLiteral("exit 0")} << true
        << QStringList();
    // A character set chosen, a device control string, 8-bit controls: nothing of them is shown.
    QTest::newRow("escape sequences") << QStringList{
        handle,
        TerminalStandIn::print(QStringLiteral("\x1b(Bplain \x1bP1$r0m\x1b\\text \u009b1mbold\u009b0m\u0090q#0"
                                              "\u009c!\r\n")),
        QStringLiteral(
            "exit 1")} << false << QStringList{"Its last lines:\n********\nplain text bold!"};
}

void TestTerminal::failedEndSaysWhy()
{
    // A terminal that ends with an error, or before its application
    // connected, says why: a box and a console line with how it ended and
    // the last lines it showed. Its password, echoed, is not among them.
    QFETCH(QStringList, script);
    QFETCH(bool, applicationConnected);
    QFETCH(QStringList, said);
    const QString password = QStringLiteral("pw-0815");
    addShortcut(QStringLiteral("login"), {{QStringLiteral("passNeeded"), QStringLiteral("1")}},
                {rule(QStringLiteral("password:"), ConnectionString::SendPassword, {}, true)});
    m_Prompter->onDialog(typeInto(password));
    const QString go = m_StandIn->filePath(QStringLiteral("go"));
    // After the handle, the script prompts, waits to receive the password, echoes it back with
    // CRLF and waits for go. The echo thus lies in the last lines that the end reports.
    script.insert(1, m_StandIn->print(QStringLiteral("Password:")));
    script.insert(2, m_StandIn->await(password));
    script.insert(3, m_StandIn->print(password + QStringLiteral("\r\n")));
    script.insert(4, QStringLiteral("wait-file ") + go);
    m_StandIn->setScript(script);
    m_View->console().show();
    startFromList(QStringLiteral("login"));
    QTRY_COMPARE_WITH_TIMEOUT(m_View->terminalCount(), 1, patience);
    // The fake runtime connects to the monitor's port with the monitor's front-end ID. One monitor
    // connection counts as the application having connected.
    FakeZre runtime;
    if (applicationConnected) {
        FakeZre::Meta meta;
        meta.frontEndID = m_View->getMonitor().frontEndID();
        QVERIFY(runtime.connectTo(quint16(m_View->getMonitor().port())));
        QVERIFY(!runtime.handshake(meta).isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_View->getMonitor().connections().size(), 1, patience);
    }
    // go releases the rest of the row's script: its output and its exit.
    QFile(go).open(QIODevice::WriteOnly);
    QTRY_COMPARE_WITH_TIMEOUT(m_View->terminalCount(), 0, patience);
    const QString caption = QStringLiteral("Terminal of login");
    if (said.isEmpty()) {
        // With no box expected, two retry intervals give a wrong box time to appear before the
        // check.
        QTest::qWait(2 * Term::retryInterval);
        QVERIFY(!boxCaptioned(*m_Prompter, caption));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(boxCaptioned(*m_Prompter, caption).has_value(), patience);
    const QString text = boxCaptioned(*m_Prompter, caption)->text;
    // Each expected part must appear both in the box and in the console.
    for (const QString& part : std::as_const(said)) {
        QVERIFY2(text.contains(part), qPrintable(text));
        QVERIFY2(m_View->console().text().contains(part), qPrintable(m_View->console().text()));
    }
    // Neither the box nor the console may hold the password that was echoed back.
    QVERIFY2(!text.contains(password), qPrintable(text));
    QVERIFY(!m_View->console().text().contains(password));
}

void TestTerminal::unansweredQuestionShown_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("shown");
    // The question ends without a line end, as an SSH host-key question does.
    const QString question = QStringLiteral("Are you sure you want to continue connecting (yes/no/[fingerprint])? ");
    QTest::newRow("question nobody answers") << question << false << true;
    QTest::newRow("question a rule answers") << question << true << false;
    // The default rule of a password prompt sends nothing when the shortcut needs no password.
    QTest::newRow("password no rule gives") << "alice@127.0.0.1's password: " << false << true;
    // A finished line followed by an escape sequence is not a question.
    QTest::newRow("line finished") << "Welcome\r\n\x1b[0m" << false << false;
}

void TestTerminal::unansweredQuestionShown()
{
    // A hidden terminal whose output ends in a question that no rule
    // answers is shown within seconds: the user sees what it waits for.
    QFETCH(QString, output);
    QFETCH(bool, answered);
    QFETCH(bool, shown);
    ConnectionStrings rules;
    // Starts from the default rules. In the answered row, a once rule for "(yes/no" goes first, so
    // it answers before any default rule is consulted.
    addDefaultConnectionStrings(rules);
    if (answered)
        rules.prepend(rule(QStringLiteral("(yes/no"), ConnectionString::ReturnString, {QStringLiteral("yes")}, true));
    addShortcut(QStringLiteral("question"), {}, rules);
    m_StandIn->setScript({QStringLiteral("handle"), m_StandIn->print(output)});
    m_View->console().show();
    startFromList(QStringLiteral("question"));
    QTRY_COMPARE_WITH_TIMEOUT(m_View->terminalCount(), 1, patience);
    const QPointer<Term> term = m_View->terminals().constFirst();
    // The terminal is linked before its output can be judged.
    QTRY_VERIFY_WITH_TIMEOUT(term->windowHandle() != 0, patience);
    if (shown) {
        // The show message must come within UnansweredPrompt::patience plus the usual wait, and
        // the console says why.
        QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->messages(1), QStringList{"show"}, UnansweredPrompt::patience + patience);
        QVERIFY(term->isVisible());
        QVERIFY(m_View->console().text().contains(QStringLiteral("waits for an answer")));
    } else {
        // Waits past the prompt's patience and some retries. An answered question gives only the
        // typed "yes", never a show.
        QTest::qWait(UnansweredPrompt::patience + 4 * Term::retryInterval);
        QCOMPARE(m_StandIn->messages(1), answered ? QStringList{"text yes\r"} : QStringList{});
        QVERIFY(!term->isVisible());
    }
}

void TestTerminal::exitWhileBoxOpen()
{
    // The program ends while its terminal's box is open: the terminal stays
    // listed under the box (what the program printed last is still to be
    // read), and goes after it.
    addShortcut(QStringLiteral("gone"), {},
                {rule(QStringLiteral("ask:"), ConnectionString::AskValue, {"Value:", "Question", ""})});
    // The program waits for go, asks, and exits at once, so it ends while its box is open.
    m_StandIn->setScript({QStringLiteral("handle"), QStringLiteral("wait-file ") + m_StandIn->filePath("go"),
                          m_StandIn->print(QStringLiteral("ask:")), QStringLiteral("exit 0")});
    startFromList(QStringLiteral("gone"));
    QTRY_COMPARE_WITH_TIMEOUT(m_View->terminalCount(), 1, patience);
    const QPointer<Term> term = m_View->terminals().constFirst();
    bool aliveUnderBox = false;
    m_Prompter->onDialog([&](QDialog* dialog) {
        // Inside the box: the process must end. Then, after two retry intervals, the terminal must
        // still exist and be the only one listed.
        aliveUnderBox = QTest::qWaitFor([&] { return !processRuns(m_StandIn->pid(1)); }, patience);
        // Whatever the event loop does under the box, the terminal stays until it is closed.
        QTest::qWait(2 * Term::retryInterval);
        aliveUnderBox = aliveUnderBox && !term.isNull() && m_View->terminalCount() == 1;
        return typeInto(QStringLiteral("late"))(dialog);
    });
    QFile(m_StandIn->filePath("go")).open(QIODevice::WriteOnly);
    // After the box is answered, the terminal is deleted and the list is empty.
    QTRY_VERIFY_WITH_TIMEOUT(term.isNull(), patience);
    QCOMPARE(m_View->terminalCount(), 0);
    QVERIFY(aliveUnderBox);
}

QPointer<Term> TestTerminal::endUnderBox(const QString& name, const ConnectionStrings& rules, const QString& printed,
                                         const std::function<void()>& whileOpen)
{
    // The "asking" shortcut takes run 1 and opens a box; the named one takes run 2 and exits with
    // code 1 after printing.
    addShortcut(QStringLiteral("asking"), {},
                {rule(QStringLiteral("ask:"), ConnectionString::AskValue, {"Value:", "Question", ""})});
    addShortcut(name, {}, rules);
    const QString go1 = m_StandIn->filePath(QStringLiteral("go1"));
    const QString go2 = m_StandIn->filePath(QStringLiteral("go2"));
    m_StandIn->setScript(
        {QStringLiteral("handle"), QStringLiteral("wait-file ") + go1, m_StandIn->print(QStringLiteral("ask:"))}, 1);
    m_StandIn->setScript(
        {QStringLiteral("handle"), QStringLiteral("wait-file ") + go2, m_StandIn->print(printed), "exit 1"}, 2);
    startFromList(QStringLiteral("asking"));
    // Waiting for the first run ensures that "asking" gets script 1 and the named shortcut script
    // 2.
    if (!QTest::qWaitFor([this] { return m_StandIn->runs() == 1; }, patience))
        return {};
    startFromList(name);
    if (!QTest::qWaitFor([this] { return m_View->terminalCount() == 2; }, patience))
        return {};
    QPointer<Term> ending;
    // The terminal is found by its name. With one such terminal, the loop leaves it in ending.
    for (Term* term : m_View->terminals())
        if (term->name() == name)
            ending = term;
    // The ending terminal must be linked before the box opens. A Term deleted meanwhile makes the
    // QPointer null, which ends the wait.
    if (!ending || !QTest::qWaitFor([&ending] { return ending && ending->windowHandle() != 0; }, patience))
        return {};
    // Inside the first box: release run 2, wait until its process is gone, allow four retry
    // intervals for its end to be handled, then let the caller check.
    m_Prompter->onDialog([this, go2, whileOpen](QDialog* dialog) {
        QFile(go2).open(QIODevice::WriteOnly);
        if (QTest::qWaitFor([this] { return !processRuns(m_StandIn->pid(2)); }, patience)) {
            // Time for the end to be handled, were it let.
            QTest::qWait(4 * Term::retryInterval);
            whileOpen();
        }
        return typeInto(QStringLiteral("answer"))(dialog);
    });
    // go1 makes run 1 print "ask:", which opens the box on a later turn of the event loop. The
    // pointer is returned before that.
    QFile(go1).open(QIODevice::WriteOnly);
    return ending;
}

void TestTerminal::exitWhileRuleWaitsForTurn()
{
    // The second terminal's rule that shows a box waits for the first
    // terminal's box, and its program ends meanwhile: the terminal stays
    // listed until its rule had its turn, and its box comes then.
    bool listedUnderBox = false;
    // ending is declared before the call, so the lambda captures it by reference and sees the
    // returned value when it runs inside the box.
    QPointer<Term> ending;
    ending =
        endUnderBox(QStringLiteral("last word"),
                    {rule(QStringLiteral("FINALMK"), ConnectionString::DisplayMessage, {"Last words", "Final"}, true)},
                    QStringLiteral("FINALMK\n"), [&] {
                        // Under the box, the ending terminal is still listed with the other, and
                        // its Final box has not yet opened.
                        listedUnderBox = ending && m_View->terminalCount() == 2 && !boxCaptioned(*m_Prompter, "Final");
                    });
    QVERIFY(ending);
    QTRY_VERIFY_WITH_TIMEOUT(boxCaptioned(*m_Prompter, QStringLiteral("Final")).has_value(), patience);
    QVERIFY(listedUnderBox);
    QTRY_VERIFY_WITH_TIMEOUT(ending.isNull(), patience);
    // Only the "asking" terminal remains once the ended one had its rule's turn.
    QCOMPARE(m_View->terminalCount(), 1);
}

void TestTerminal::endBoxWaitsForOpenBox()
{
    // A terminal fails while another terminal's box is open: its end box
    // opens once that box is closed, not inside it.
    const QString caption = QStringLiteral("Terminal of failing");
    bool endedUnderBox = false;
    bool boxUnderBox = true;
    // No rules, so nothing holds the failing terminal once its program exits with code 1.
    QVERIFY(endUnderBox(QStringLiteral("failing"), {}, QStringLiteral("failed\n"), [&] {
        // Under the box, only one terminal is listed: the failing one has already left the list,
        // unlike in exitWhileRuleWaitsForTurn, while its end box waits.
        endedUnderBox = m_View->terminalCount() == 1;
        boxUnderBox = boxCaptioned(*m_Prompter, caption).has_value();
    }));
    QTRY_VERIFY_WITH_TIMEOUT(boxCaptioned(*m_Prompter, caption).has_value(), patience);
    QVERIFY(endedUnderBox);
    QVERIFY(!boxUnderBox);
    QVERIFY(boxCaptioned(*m_Prompter, caption)->text.contains(QStringLiteral("ended with exit code 1")));
}

void TestTerminal::queuedTextsTypedWhenTaken()
{
    // Many prompts at once: each answer goes as soon as the terminal took
    // the one before, not at the pace of the retries.
    constexpr int prompts = 40;
    // One rule, answering "a" to each "p:". All 40 prompts come in a single print.
    addShortcut(QStringLiteral("quick"), {}, {rule(QStringLiteral("p:"), ConnectionString::ReturnString, {"a"})});
    m_StandIn->setScript({QStringLiteral("handle"), m_StandIn->print(QStringLiteral("p: ").repeated(prompts))});
    startFromList(QStringLiteral("quick"));
    QTRY_COMPARE_WITH_TIMEOUT(m_View->terminalCount(), 1, patience);
    // The clock starts at the first answer, so the time before the link came up is not counted.
    QTRY_VERIFY_WITH_TIMEOUT(!m_StandIn->texts(1).isEmpty(), patience);
    QElapsedTimer typing;
    typing.start();
    // At the retries' pace they would take prompts / 2 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->texts(1).size(), prompts, prompts * Term::retryInterval / 2);
    qInfo("%d answers typed in %lld ms", prompts, typing.elapsed());
}

void TestTerminal::tailMasksSecrets_data()
{
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QString>("lines");
    // Both the echoed secret and the shell's error line that quotes its first word are masked;
    // "logout" is kept.
    QTest::newRow("words quoted back") << "correct horse battery staple"
                                       << QByteArrayList{"Password: ", "correct horse battery staple\r\n",
                                                         "bash: line 1: correct: command not found\r\n", "logout\r\n"}
                                       << "********\n********\nlogout";
    // The shell replaced "$$" in its echo, and that changed line is masked as well, so a line need
    // not hold the whole secret to be masked.
    QTest::newRow("changed by the shell")
        << "N6pa$$word-x" << QByteArrayList{"N6pa$$word-x\r\n", "N6pa16087word-x\r\n", "ok\r\n"}
        << "********\n********\nok";
    // The secret is split over three pieces and still masked, while the next line is kept.
    QTest::newRow("across pieces") << "hunter2-zebra" << QByteArrayList{"Pass: hun", "ter2-ze", "bra\r\n", "fine\r\n"}
                                   << "********\nfine";
    // The words "ab" and "cd" are too short to be looked for, so that line stays. "EFGH" is found
    // inside "xEFGHx", so matching ignores case.
    QTest::newRow("short words not looked for")
        << "ab-cd-efgh" << QByteArrayList{"ab cd\n", "xEFGHx\n", "ab-cd-efgh"} << "ab cd\n********\n********";
    // No secret. Character-set, device-control, CSI and OSC sequences are removed, and only the
    // plain text is kept.
    QTest::newRow("escape sequences") << QString()
                                      << QByteArrayList{"\x1b(Bplain\x1bP1$r0m\x1b\\ text\n",
                                                        "\x9b"
                                                        "1mbo",
                                                        "ld\x9b"
                                                        "0m\n",
                                                        "\x1b]0;title\x07 end"}
                                      << "plain text\nbold\nend";
    // Cut anywhere, the line is kept whole (as far as it is reported) or not at all.
    const QByteArray secret = "Q7-zebra-LONGSECRET-tail9";
    const QByteArray echo = QByteArray(8000, 'a') + secret + QByteArray(8000, 'b');
    QByteArrayList slices;
    for (qsizetype at = 0; at < echo.size(); at += 999)
        slices.append(echo.mid(at, 999));
    // Without its line end, the unfinished line is still reported, and it is masked.
    QTest::newRow("long line coming") << QString::fromLatin1(secret) << slices << "********";
    QTest::newRow("long line") << QString::fromLatin1(secret) << (slices + QByteArrayList{"\r\nend\r\n"})
                               << "********\nend";
    // There are three times maxLines lines; line N has (N mod 7) × 300 x's before "line N". Only
    // the last maxLines are kept, each cut to maxLineLength.
    QByteArrayList many;
    for (int line = 0; line < 3 * TermTail::maxLines; ++line)
        many.append(QByteArray(line % 7 * 300, 'x') + "line " + QByteArray::number(line) + "\n");
    QStringList last;
    for (int line = 2 * TermTail::maxLines; line < 3 * TermTail::maxLines; ++line)
        last.append(
            (QString(line % 7 * 300, u'x') + QStringLiteral("line %1").arg(line)).left(TermTail::maxLineLength));
    QTest::newRow("last lines") << QString() << many << last.join(u'\n');
    // A line editor redraws a line wider than the terminal as "<" and its
    // last part: no whole word of the secret is left on the line.
    const QString wide = QStringLiteral("Vq3ZtLm9Xw2Kp8Rn4Hs7Jd1Fg6Bc5Ny0Ae3Ui8Oo2Pl7Mk4Qz9Wx1Sv6Tr5Gy0");
    QTest::newRow("redrawn by the line editor")
        << wide
        << QByteArrayList{"bash-5.2$ " + wide.left(45).toLatin1(), "\r<" + wide.mid(25).toLatin1(), "\r\n", "done\r\n"}
        << "********\ndone";
    // A line with only the secret's last 7 characters after "..." is masked too.
    QTest::newRow("cut by the terminal") << wide << QByteArrayList{"...", wide.right(7).toLatin1(), "\r\nok\r\n"}
                                         << "********\nok";
    // "zebra7" and "7quokk" are masked as pieces of the secret, in either case. "quok" is too
    // short to be looked for, so its line stays.
    QTest::newRow("short pieces not looked for")
        << "Zebra7Quokka" << QByteArrayList{"zebra7 went\r\n", "quok is short\r\n", "7quokk\r\n"}
        << "********\nquok is short\n********";
    // A line of blanks, then a secret cut by the end of a scan of the line:
    // what the first scan ended with is looked at with the next.
    QTest::newRow("across two scans after blanks")
        << "Kv7mQz2pXr" << QByteArrayList{QByteArray(4093, ' ') + "Kv7mQ", "z2pXr and more\r\n", "next\r\n"}
        << "********\nnext";
}

void TestTerminal::tailMasksSecrets()
{
    QFETCH(QString, secret);
    QFETCH(QByteArrayList, pieces);
    QFETCH(QString, lines);
    TermTail tail;
    // The secret is known before any output is added, so every piece is checked against it.
    tail.addSecret(secret);
    for (const QByteArray& piece : std::as_const(pieces))
        tail.add(piece);
    // The kept lines are joined with "\n", with no newline at the end.
    QCOMPARE(tail.lines(), lines);
}

void TestTerminal::passwordNeverShown()
{
    const QString password = QStringLiteral("s3cr3t-pw");
    // keepPassword keeps the typed password in the shortcut for the next start; the final check
    // reads it back.
    addShortcut(QStringLiteral("secret"),
                {{QStringLiteral("passNeeded"), QStringLiteral("1")}, {QStringLiteral("keepPassword"), "1"}},
                {rule(QStringLiteral("password:"), ConnectionString::SendPassword, {}, true), sentinel});
    m_Prompter->onDialog(typeInto(password));
    m_StandIn->setScript({QStringLiteral("handle"), m_StandIn->print(QStringLiteral("Password: done"))});
    m_View->console().show();
    startFromList(QStringLiteral("secret"));
    QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->texts(1), QStringList({password + "\r", "ok\r"}), patience);
    // Not on the program's command line (what ps shows) ...
    QVERIFY(!m_StandIn->arguments(1).join(u' ').contains(password));
    // On Linux, /proc holds a process's command line with NUL separators. The typed password must
    // not appear in it.
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(m_StandIn->pid(1)));
    QVERIFY(commandLine.open(QIODevice::ReadOnly));
    QVERIFY(!commandLine.readAll().contains(password.toUtf8()));
    // ... nor in the environment it was given (what /proc shows too) ...
    QFile environment(QStringLiteral("/proc/%1/environ").arg(m_StandIn->pid(1)));
    QVERIFY(environment.open(QIODevice::ReadOnly));
    QVERIFY(!environment.readAll().contains(password.toUtf8()));
    // ... nor in the console, nor in a stored file, though it is kept for the next start.
    QVERIFY(!m_View->console().text().contains(password));
    // The shortcuts are saved and the settings synced, so everything that would be stored is on
    // disk before it is searched.
    m_View->registry()->saveShortcuts();
    AppSettings::instance()->sync();
    // Every file under the temporary etc directory and the configuration home is read, including
    // subdirectories.
    for (const QString& directory : {m_Etc->path(), m_Home.path()}) {
        QDirIterator files(directory, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(!file.readAll().contains(password.toUtf8()), qPrintable(file.fileName()));
        }
    }
    QCOMPARE(m_View->registry()->findShortcut(QStringLiteral("secret"))->parameter(QStringLiteral("password")),
             password);
}

// Boxes of a start that cannot go on

void TestTerminal::missingProgram()
{
    QTemporaryDir empty;
    // An empty directory holds no terminal program, so the start stops with a critical box that
    // names the path it expected.
    DirectSh::setProgramDirectory(empty.path());
    addShortcut(QStringLiteral("none"), {}, {});
    startFromList(QStringLiteral("none"));
    QTRY_COMPARE_WITH_TIMEOUT(m_Prompter->asked().size(), 1, patience);
    const AskedBox box = m_Prompter->asked().constFirst();
    QCOMPARE(box.icon, Prompter::Critical);
    QCOMPARE(box.caption, QStringLiteral("Tarvel Front End"));
    QCOMPARE(box.text, QStringLiteral("The terminal emulation software was not found,expected ") + empty.path()
                           + QStringLiteral("/rezivi"));
    // No terminal is listed after the box.
    QCOMPARE(m_View->terminalCount(), 0);
}

void TestTerminal::refusedProbe_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("error");
    // Nothing listens on the free port, so the probe is refused.
    QTest::newRow("refused") << loopback << "Connection refused";
    // A port written into the host is no port: the box shows what was tried.
    QTest::newRow("host with a port") << loopback + QStringLiteral(":2222") << "Host Not Found";
}

void TestTerminal::refusedProbe()
{
    QFETCH(QString, host);
    QFETCH(QString, error);
    // freePorts gives a port that is not in use, so no listener answers.
    const QString port = QString::number(freePorts(1));
    addShortcut(QStringLiteral("refused"), {{QStringLiteral("host"), host}, {QStringLiteral("port"), port}}, {});
    startFromList(QStringLiteral("refused"));
    QTRY_COMPARE_WITH_TIMEOUT(m_Prompter->asked().size(), 1, patience);
    QCOMPARE(m_Prompter->asked().constFirst().caption, QStringLiteral("Error while connecting"));
    // The error first, then where the start tried to go.
    QCOMPARE(m_Prompter->asked().constFirst().text, error + QStringLiteral("\nHost: %1, port %2").arg(host, port));
    // The scripted terminal never runs when the probe fails.
    QCOMPARE(m_StandIn->runs(), 0);
}

// A host whose network drops the probe: once the probe's time is over a box
// says so, naming the host and the port, and meanwhile the client goes on
// (another start reaches its terminal).
void TestTerminal::silentHost()
{
    constexpr int bound = 1500;
    // The probe is bounded at 1500 ms. The scope guard restores the default even when a check
    // returns early.
    DirectSh::setProbeTimeout(bound);
    const auto restore = qScopeGuard([] { DirectSh::setProbeTimeout(DirectSh::defaultProbeTimeout); });
    SilentHost silent;
    QVERIFY(silent.isSilent());
    const QString port = QString::number(silent.port());
    addShortcut(QStringLiteral("silent"), {{QStringLiteral("port"), port}}, {});
    addShortcut(QStringLiteral("answering"), {}, {});
    // Ticks every 20 ms. More than 20 ticks means the event loop kept running while the probe
    // waited.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(20);
    QElapsedTimer clock;
    clock.start();
    startFromList(QStringLiteral("silent"));
    // The second start, to the answering probe, is begun right after; its terminal runs while the
    // silent probe is still waiting.
    startFromList(QStringLiteral("answering"));
    QTRY_VERIFY_WITH_TIMEOUT(boxCaptioned(*m_Prompter, QStringLiteral("Error while connecting")), patience);
    const qint64 elapsed = clock.elapsed();
    // The box may not come before the bound, less 100 ms of timer slack.
    QVERIFY2(elapsed >= bound - 100, qPrintable(QString::number(elapsed)));
    // The bound is given in whole seconds, rounded up: 1500 ms reads as 2 seconds.
    QCOMPARE(boxCaptioned(*m_Prompter, QStringLiteral("Error while connecting"))->text,
             QStringLiteral("The host did not answer within 2 seconds\nHost: %1, port %2").arg(loopback, port));
    QVERIFY2(ticks > 20, qPrintable(QString::number(ticks)));
    QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->runs(), 1, patience);
    QTRY_VERIFY_WITH_TIMEOUT(!m_StandIn->arguments(1).isEmpty(), patience);
    // The second and third arguments are -H and the host, and the probe port appears further on:
    // this run belongs to the answering shortcut.
    QCOMPARE(m_StandIn->arguments(1).mid(2, 2), QStringList({"-H", loopback}));
    QVERIFY2(m_StandIn->arguments(1).contains(probePort()), qPrintable(m_StandIn->arguments(1).join(u' ')));
    // One box: the probe was given up, not failed once more.
    QTest::qWait(200);
    QCOMPARE(m_Prompter->asked().size(), 1);
}

void TestTerminal::silentListener_data()
{
    QTest::addColumn<QString>("type");
    // Milliseconds after the connection that the host speaks; never when negative.
    QTest::addColumn<int>("speaksAfter");
    QTest::addColumn<int>("bound");
    // SSH rows use a 1500 ms bound and TELNET rows 3000 ms. A speaksAfter of 300 ms lies within
    // either bound.
    QTest::newRow("SSH, silent") << "SSH" << -1 << 1500;
    QTest::newRow("SSH, greets late") << "SSH" << 300 << 1500;
    QTest::newRow("TELNET, silent") << "TELNET" << -1 << 3000;
    QTest::newRow("TELNET, speaks late") << "TELNET" << 300 << 3000;
}

// A host that takes the connection and says nothing (a wedged server, a
// port another service holds): an SSH server's greeting is awaited by the
// probe, a telnet server's first word by the terminal (Debian's telnet,
// whose own lines are not the host's); past the bound a box says that the
// host did not answer, with host and port, and no terminal is left. A host
// that speaks late, within the bound, is logged in to.
void TestTerminal::silentListener()
{
    QFETCH(QString, type);
    QFETCH(int, speaksAfter);
    QFETCH(int, bound);
    if (type == QLatin1String("TELNET") && QStandardPaths::findExecutable(QStringLiteral("telnet")).isEmpty())
        QSKIP("telnet is missing (scripts/packages)");
    DirectSh::setProbeTimeout(bound);
    const auto restore = qScopeGuard([] { DirectSh::setProbeTimeout(DirectSh::defaultProbeTimeout); });
    // Telnet needs the shipped terminal program, so the scripted program never runs in those rows.
    const bool telnet = type == QLatin1String("TELNET");
    // Telnet through the shipped terminal program.
    if (telnet)
        DirectSh::setProgramDirectory(QStringLiteral(KESTREL_BIN_DIR));
    // The host answers after speaksAfter with a telnet login prompt or the SSH greeting, or never
    // when speaksAfter is negative.
    const TerminalPort host(speaksAfter, telnet ? QByteArray("login: ") : QByteArray(TerminalPort::sshGreeting));
    QVERIFY(host.isListening());
    const QString port = QString::number(host.serverPort());
    addShortcut(QStringLiteral("quiet"), {{QStringLiteral("port"), port}, {QStringLiteral("type"), type}}, {});
    QElapsedTimer clock;
    clock.start();
    startFromList(QStringLiteral("quiet"));
    const QString caption = QStringLiteral("Error while connecting");
    if (speaksAfter < 0) {
        QTRY_VERIFY_WITH_TIMEOUT(boxCaptioned(*m_Prompter, caption), bound + patience);
        // A timer of this length may end a twentieth early.
        QVERIFY2(clock.elapsed() >= bound * 9 / 10, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(boxCaptioned(*m_Prompter, caption)->text,
                 QStringLiteral("The host did not answer within %1 seconds\nHost: %2, port %3")
                     .arg(QString::number((bound + 999) / 1000), loopback, port));
        QTRY_COMPARE_WITH_TIMEOUT(m_View->terminalCount(), 0, patience);
        // SSH: no terminal was started; telnet's was, and ended.
        QCOMPARE(m_StandIn->runs(), 0);
        // SSH uses only the probe's connection. Telnet adds its own connection, which is ended
        // with the terminal.
        QCOMPARE(host.connectionsTaken(), telnet ? 2 : 1);
        QTest::qWait(200);
        QCOMPARE(m_Prompter->asked().size(), 1);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_View->terminalCount(), 1, patience);
    const QPointer<Term> term = m_View->terminals().constFirst();
    // The probe's, and telnet's own.
    QTRY_COMPARE_WITH_TIMEOUT(host.connectionsTaken(), telnet ? 2 : 1, patience);
    // Past the bound the terminal still runs, unasked.
    QTest::qWait(int(qMax(qint64(0), bound + 300 - clock.elapsed())));
    QVERIFY(term);
    QCOMPARE(m_View->terminalCount(), 1);
    QVERIFY(term->processId() > 0);
    // value(0) gives an empty box when none was asked, so the failure message needs no index
    // check.
    QVERIFY2(m_Prompter->asked().isEmpty(), qPrintable(m_Prompter->asked().value(0).text));
}

void TestTerminal::unansweredLookup_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("answered");
    QTest::newRow("resolver that never answers") << "hangs.example" << false;
    QTest::newRow("slow resolver, in time") << "slow.example" << true;
}

// The name lookup of a terminal's host is bounded: a resolver that never
// answers gives a box that names the host once the bound is over, and one
// that answers late, within it, leads to the terminal.
void TestTerminal::unansweredLookup()
{
    QFETCH(QString, host);
    QFETCH(bool, answered);
    constexpr int bound = 1000;
    DirectSh::setLookupTimeout(bound);
    // The lookup hook never replies for any name but slow.example. That name gets a localhost
    // address after a third of the bound, about 333 ms, through a timer tied to context.
    DirectSh::setHostLookup([](const QString& name, QObject* context, std::function<void(const QHostInfo&)> reply) {
        if (name != QLatin1String("slow.example"))
            return;
        QTimer::singleShot(bound / 3, context, [reply] {
            QHostInfo info;
            info.setAddresses({QHostAddress(QHostAddress::LocalHost)});
            reply(info);
        });
    });
    // Both the lookup bound and the hook are restored, even when a check returns early.
    const auto restore = qScopeGuard([] {
        DirectSh::setLookupTimeout(DirectSh::defaultLookupTimeout);
        DirectSh::setHostLookup({});
    });
    addShortcut(QStringLiteral("named"), {{QStringLiteral("host"), host}}, {});
    QElapsedTimer clock;
    clock.start();
    startFromList(QStringLiteral("named"));
    if (answered) {
        QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->runs(), 1, patience);
        // A whole bound more passes before the check, so a late box from an expired lookup would
        // be seen.
        QTest::qWait(bound);
        QVERIFY2(m_Prompter->asked().isEmpty(), qPrintable(m_Prompter->asked().value(0).text));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_Prompter->asked().size(), 1, patience);
    QVERIFY2(clock.elapsed() >= bound * 9 / 10, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_Prompter->asked().constFirst().caption, QStringLiteral("Error while connecting"));
    // 1000 ms reads as 1 second. The port is the probe's, since the shortcut keeps its default.
    QCOMPARE(m_Prompter->asked().constFirst().text,
             QStringLiteral("The name %1 could not be looked up within 1 seconds\nHost: %1, port %2")
                 .arg(host, probePort()));
    QCOMPARE(m_StandIn->runs(), 0);
}

void TestTerminal::unknownHost_data()
{
    QTest::addColumn<QString>("type");
    // Empty for the shortcut's own port.
    QTest::addColumn<QString>("port");
    QTest::newRow("the shortcut's port") << QStringLiteral("SSH") << QString();
    QTest::newRow("the type's port") << QStringLiteral("TELNET") << QStringLiteral("23");
}

void TestTerminal::unknownHost()
{
    // The box names the host and the port the start would have tried.
    QFETCH(QString, type);
    QFETCH(QString, port);
    // Names under .invalid are reserved and never resolve, so the lookup fails with an error.
    Shortcut::Parameters parameters{{QStringLiteral("host"), QStringLiteral("no-such-host.invalid")},
                                    {QStringLiteral("type"), type}};
    // For TELNET the port is emptied, so the box names the type's port, 23, instead of the
    // probe's.
    if (!port.isEmpty())
        parameters.insert(QStringLiteral("port"), QString());
    addShortcut(QStringLiteral("nowhere"), parameters, {});
    startFromList(QStringLiteral("nowhere"));
    // A real failed lookup may take long, hence the 60-second wait.
    QTRY_COMPARE_WITH_TIMEOUT(m_Prompter->asked().size(), 1, 60000);
    QCOMPARE(m_Prompter->asked().constFirst().caption, QStringLiteral("Error while connecting"));
    QVERIFY2(m_Prompter->asked().constFirst().text.startsWith(QStringLiteral("Error #")),
             qPrintable(m_Prompter->asked().constFirst().text));
    // The box text starts with the error number and ends with the host and the port that would
    // have been tried.
    const QString destination =
        QStringLiteral("\nHost: no-such-host.invalid, port %1").arg(port.isEmpty() ? probePort() : port);
    QVERIFY2(m_Prompter->asked().constFirst().text.endsWith(destination),
             qPrintable(m_Prompter->asked().constFirst().text));
    QCOMPARE(m_StandIn->runs(), 0);
}

void TestTerminal::missingHost()
{
    // A host of blanks counts as missing, and the start asks for the settings to be checked.
    addShortcut(QStringLiteral("hostless"), {{QStringLiteral("host"), QStringLiteral("  ")}}, {});
    startFromList(QStringLiteral("hostless"));
    QTRY_COMPARE_WITH_TIMEOUT(m_Prompter->asked().size(), 1, patience);
    QCOMPARE(m_Prompter->asked().constFirst().caption, QStringLiteral("Start an application"));
    QCOMPARE(m_Prompter->asked().constFirst().text,
             QStringLiteral("Some information needed are missing. Please check hostless's settings."));
}

void TestTerminal::userPrompt()
{
    // With no user set, the start asks for one, and the typed name follows -u.
    addShortcut(QStringLiteral("who"), {{QStringLiteral("user"), QString()}}, {});
    QStringList prompts;
    m_Prompter->onDialog(typeInto(QStringLiteral("bob"), &prompts));
    startFromList(QStringLiteral("who"));
    QTRY_VERIFY_WITH_TIMEOUT(!m_StandIn->arguments(1).isEmpty(), patience);
    QCOMPARE(m_StandIn->arguments(1).mid(4, 2), QStringList({"-u", "bob"}));
    QCOMPARE(prompts, QStringList{QStringLiteral("Start an application|Please enter your user name:|")});
    // The next start offers the name typed last; a cancel starts nothing.
    m_Prompter->onDialog([&prompts](QDialog* dialog) {
        typeInto(QString(), &prompts)(dialog);
        return int(QDialog::Rejected);
    });
    startFromList(QStringLiteral("who"));
    QTRY_COMPARE_WITH_TIMEOUT(prompts.size(), 2, patience);
    QCOMPARE(prompts.at(1), QStringLiteral("Start an application|Please enter your user name:|bob"));
    // One retry interval after the cancel, there is still only the first run.
    QTest::qWait(Term::retryInterval);
    QCOMPARE(m_StandIn->runs(), 1);
}

void TestTerminal::emptyPasswordAskedAgain()
{
    addShortcut(QStringLiteral("again"), {{QStringLiteral("passNeeded"), QStringLiteral("1")}}, {});
    QStringList prompts;
    // An empty password is refused with a box, and the dialog is shown again. The second answer
    // "pw" lets the start go on.
    m_Prompter->onDialog(typeInto(QString(), &prompts));
    m_Prompter->onDialog(typeInto(QStringLiteral("pw"), &prompts));
    startFromList(QStringLiteral("again"));
    QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->runs(), 1, patience);
    QCOMPARE(prompts, QStringList({"Connection on 127.0.0.1 using SSH|Enter your password|",
                                   "Connection on 127.0.0.1 using SSH|Enter your password|"}));
    // One box only: the one that asks for a password.
    QCOMPARE(m_Prompter->asked().size(), 1);
    QCOMPARE(m_Prompter->asked().constFirst().caption, QStringLiteral("Tarvel Front End"));
    QCOMPARE(m_Prompter->asked().constFirst().text, QStringLiteral("Please enter your password to connect"));
}

void TestTerminal::passwordCancelled()
{
    addShortcut(QStringLiteral("cancel"), {{QStringLiteral("passNeeded"), QStringLiteral("1")}}, {});
    bool asked = false;
    // Rejecting the password dialog starts nothing: no run and no listed terminal.
    m_Prompter->onDialog([&asked](QDialog*) {
        asked = true;
        return int(QDialog::Rejected);
    });
    startFromList(QStringLiteral("cancel"));
    QTRY_VERIFY_WITH_TIMEOUT(asked, patience);
    QTest::qWait(Term::retryInterval);
    QCOMPARE(m_StandIn->runs(), 0);
    QCOMPARE(m_View->terminalCount(), 0);
}

void TestTerminal::directConnection()
{
    KESTREL_NEEDS_ROOT("to take port 23, which the terminal probes for TELNET");
    // kestrel -s -T telnet -H 127.0.0.2 -U bob -C "run" -P pw, as the command line hands it on.
    QTcpServer telnet;
    if (!telnet.listen(QHostAddress(QStringLiteral("127.0.0.2")), 23))
        QSKIP("port 23 of 127.0.0.2 cannot be taken here");
    QStringList prompts;
    m_Prompter->onDialog(typeInto(QStringLiteral("pw"), &prompts));
    // The program prompts for a password, prints a login line, waits for "run" and exits with code
    // 1, which brings the end box.
    m_StandIn->setScript({QStringLiteral("handle"), m_StandIn->print(QStringLiteral("Password:")),
                          m_StandIn->print(QStringLiteral("Last login: today\n")),
                          m_StandIn->await(QStringLiteral("run")), QStringLiteral("exit 1")});
    // The arguments are user, host, password, command and type. The password given here is the one
    // the dialog offers.
    m_View->startDirectConnection(QStringLiteral("bob"), QStringLiteral("127.0.0.2"), QStringLiteral("pw"),
                                  QStringLiteral("run"), QStringLiteral("TELNET"));
    // The password and then the command are typed, each with a carriage return.
    QTRY_COMPARE_WITH_TIMEOUT(m_StandIn->texts(1), QStringList({"pw\r", "run\r"}), patience);
    // No -p, since no port was given; the line ends with -m.
    QCOMPARE(m_StandIn->arguments(1), QStringList({"-P", "TELNET", "-H", "127.0.0.2", "-u", "bob", "-c", "run", "-m"}));
    QCOMPARE(prompts, QStringList{QStringLiteral("Connection on 127.0.0.2 using TELNET|Enter your password|pw")});
    // Its end names it by its login, in the list's row too.
    const QString name = QStringLiteral("bob@127.0.0.2 (TELNET)");
    // The end box's caption and text name the terminal as user@host with the type in brackets.
    QTRY_VERIFY_WITH_TIMEOUT(boxCaptioned(*m_Prompter, QStringLiteral("Terminal of ") + name).has_value(), patience);
    QVERIFY(boxCaptioned(*m_Prompter, QStringLiteral("Terminal of ") + name)
                ->text.startsWith(QStringLiteral("The terminal of %1 ended with exit code 1").arg(name)));
}

// Creates the application that the widgets need and runs every private slot of TestTerminal.
QTEST_MAIN(TestTerminal)
#include "tst_terminal.moc"
