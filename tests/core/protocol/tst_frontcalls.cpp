// The built-in front-call modules end to end: FunctionCall nodes from the
// fake runtime system over loopback, answered with the exact result texts.

#include <QApplication>
#include <QAudioDevice>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QtEndian>
#include <memory>
#include <utility>
#include <vector>

#include "core/monitor/PromptQueue.h"
#include "core/net/ControllerVM.h"
#include "core/net/FileTransfer.h"
#include "core/protocol/CommandLineTexts.h"
#include "core/protocol/WidgetPath.h"
#include "core/settings/AppSettings.h"
#include "core/tree/UiHooks.h"
#include "core/tree/View.h"
#include "platform/DesktopOpener.h"
#include "tests/core/protocol/FrontCallPeer.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/FileContents.h"
#include "tests/support/ScriptedChooser.h"
#include "tests/support/ScriptedPrompter.h"

namespace {
// Module name passed by the call() helper, so every call made through it goes to the built-in
// standard module.
const QString standard = QStringLiteral("standard");
// Command that init() sends to each new application: a root UserInterface node 0 named "fcapp" in
// interactive state, whose current window is node 5, a Window named "main". The dialog and
// debugger tests take node 5's widget from it, and the name "fcapp" appears in reportFontKey.
const QString tree = QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"fcapp\"} {runtimeStatus \"interactive\"} "
                                    "{currentWindow \"5\"}} {{Window 5 {{name \"main\"}} {}}}}}\n");
// Settings key that holds the report font of the application named "fcapp" in the tree above;
// reportFontUnderOneKey reads and writes it.
const QString reportFontKey = QStringLiteral("/Application/fcapp/Report/font");

// Builds the full answer text of a successful call: result "0" and one return value described by
// its data type, isNull flag and value. The index goes straight to FrontCallPeer::returned; it
// defaults to 1, and the feinfo rows pass 0.
QString valueResult(const QString& dataType, const QString& isNull, const QString& value, int index = 1)
{
    return FrontCallPeer::valueResult(QStringLiteral("0"), {FrontCallPeer::returned(index, dataType, isNull, value)});
}

// What a file or directory dialog answers when the chooser has no path to give: result "0" with
// one INTEGER return that is flagged null and has no value.
QString cancelled()
{
    return valueResult(QStringLiteral("INTEGER"), QStringLiteral("1"), QString());
}

// The opendir call of an om command, with the node ids from first on.
QString opendirCall(int first)
{
    // For example, opendirCall(900) gives FunctionCall 900 with parameters 901 ("/start") and 902
    // (a STRING with no value). Callers choose later ids, such as 903 and 904, so that the ids do
    // not clash inside one command.
    return QStringLiteral("{an 0 FunctionCall %1 {{moduleName \"standard\"} {name \"opendir\"} {paramCount \"2\"} "
                          "{returnCount \"1\"}} {{FunctionCallParameter %2 {{dataType \"STRING\"} {value \"/start\"}} "
                          "{}} {FunctionCallParameter %3 {{dataType \"STRING\"}} {}}}}")
        .arg(first)
        .arg(first + 1)
        .arg(first + 2);
}

// A file-transfer message that asks the client to take the file of that name.
QByteArray putFileMessage(qint32 ident, const QByteArray& name)
{
    // The first byte is the message kind.
    QByteArray bytes(1, char(FileTransfer::PutFile));
    // Three big-endian 32-bit fields follow: the ident, a zero and the name's length, then the
    // name bytes. With ident 7 and a 10-byte name the message is 1 + 12 + 10 = 23 bytes.
    for (const qint32 field : {ident, qint32(0), qint32(name.size())}) {
        char raw[4];
        qToBigEndian(field, raw);
        bytes.append(raw, 4);
    }
    return bytes + name;
}

// Text parameter whose isNull field is set explicitly. fileDialogs uses it for the caption: with
// "1" the asked caption comes out empty even though a text is given.
CallParameter flagged(const QString& value, const QString& isNull)
{
    CallParameter parameter = text(value);
    parameter.isNull = isNull;
    return parameter;
}

// A program that waits for the gate file (never longer than 30 seconds, so
// that a failed test leaves nothing running) and then runs the commands.
QString gatedProgram(const QString& then)
{
    // The loop polls up to 600 times with 0.05 s sleeps, which is the 30 seconds. %KFC_GATE% is
    // left for the client to expand from the environment that initTestCase sets. The text in then
    // is appended inside the double quote that opens the sh -c argument, and the trailing quote
    // closes it.
    return QStringLiteral("sh -c \"i=0; while [ ! -e %KFC_GATE% ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done; ")
           + then + QLatin1Char('"');
}

bool waitForFile(const QString& path)
{
    // Returns false when FakeZre::defaultTimeout passes first, so callers wrap it in QVERIFY.
    return QTest::qWaitFor([&path] { return QFile::exists(path); }, FakeZre::defaultTimeout);
}

// Fixed answers that containerQuestions installs into UiHooks. Only the exact name "main" exists,
// so "Main" answers 0. It has 3 children, and 2 instances of them for the application name "app",
// with 0 otherwise.
class FixedContainers : public ContainerAnswers
{
public:
    bool exists(const QString& name) const override { return name == QStringLiteral("main"); }
    int childCount(const QString& name) const override { return exists(name) ? 3 : 0; }
    int childInstances(const QString& name, const QString& appName) const override
    {
        return exists(name) && appName == QStringLiteral("app") ? 2 : 0;
    }
};
} // namespace

// init() gives each test function a new client, a fake runtime system connected with a handshake,
// a controller and a peer; cleanup() deletes them all again.
class TestFrontCalls : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void resultText();
    void feinfo_data();
    void feinfo();
    void wrongCounts_data();
    void wrongCounts();
    void environment();
    void clipboard();
    void keypadSeparator();
    void userObjectCount();
    void moduleNotLoaded();
    void playsoundMissingFile();

    void expandVariables_data();
    void expandVariables();
    void executeStarts_data();
    void executeStarts();
    void executeWaitsForProgram();
    void executeAgainWhileWaiting();
    void executePassesNoShell();
    void programOutlivesApplication();

    void splitDocuments_data();
    void splitDocuments();
    void shellexecOpensDocuments();
    void shellexecRunsProgramWithParameters();

    void fileDialogs();
    void directoryDialog();
    void peerLeavesWhileDialogOpen();
    void othersGoOnWhileDialogOpen_data();
    void othersGoOnWhileDialogOpen();
    void secondDialogWaitsItsTurn_data();
    void secondDialogWaitsItsTurn();
    void boxesWaitOnTheirOwnersBudget_data();
    void boxesWaitOnTheirOwnersBudget();
    void packetsBehindDialogCallWait_data();
    void packetsBehindDialogCallWait();

    void reportPrinted();
    void reportCancelled();
    void reportFontUnderOneKey();

    void debuggerWindows();
    void debuggerWaitsForWindow();
    void containerQuestions();
    void replayRunsNothingOutside();

private:
    // Looks up a node in the current controller's view; it can only be used while m_Controller is
    // set, so not after endApplication().
    Node* node(int id) const { return m_Controller->view().nodeById(id); }
    // Sends one call to the standard module and blocks until its answer text arrives.
    QString call(const QString& name, const QList<CallParameter>& parameters = {})
    {
        return m_Peer->call(standard, name, parameters);
    }
    // Files made here are removed again in cleanup(), so a gate or output file never carries over
    // into the next test.
    QString path(const QString& name) const { return m_Files.filePath(name); }
    void endApplication();
    void openGate();

    // Temporary directory used as XDG_CONFIG_HOME for the whole run.
    QTemporaryDir m_Config;
    QTemporaryDir m_Files;
    // m_Controller is created by m_Client through the handshake; endApplication() removes it and
    // clears this pointer.
    ClientHarness* m_Client = nullptr;
    FakeZre* m_Zre = nullptr;
    ControllerVM* m_Controller = nullptr;
    FrontCallPeer* m_Peer = nullptr;
    ScriptedChooser* m_Chooser = nullptr;
};

void TestFrontCalls::initTestCase()
{
    // The config home is pointed at the temporary directory before AppSettings::destroy(), so the
    // settings instance used from here on is created after the change.
    qputenv("XDG_CONFIG_HOME", m_Config.path().toLocal8Bit());
    AppSettings::destroy();
    wireLayersOnce();
    // Variables for %NAME% expansion in command lines: KFC_GATE and KFC_OUT name files in m_Files,
    // KFC_WORD expands to "hello", and KFC_UNSET is removed so that it stays unexpanded.
    qputenv("KFC_GATE", path(QStringLiteral("gate")).toLocal8Bit());
    qputenv("KFC_OUT", path(QStringLiteral("out")).toLocal8Bit());
    qputenv("KFC_WORD", "hello");
    qunsetenv("KFC_UNSET");
}

void TestFrontCalls::init()
{
    m_Chooser = new ScriptedChooser;
    m_Client = new ClientHarness;
    m_Zre = new FakeZre;
    // Returns null when the handshake fails, and QVERIFY then fails init().
    m_Controller = m_Client->connectWithHandshake(*m_Zre, FakeZre::Meta());
    QVERIFY(m_Controller);
    // Waits until the controller no longer holds the token, so the tree's command has been handled
    // before any test sends a call.
    m_Zre->sendCommand(tree);
    QTRY_VERIFY(!m_Controller->hasToken());
    // The peer talks through m_Zre, so cleanup() deletes it before m_Zre.
    m_Peer = new FrontCallPeer(*m_Zre);
}

void TestFrontCalls::cleanup()
{
    // Deleted in the reverse order of their use: the peer before the fake runtime system it refers
    // to, then the client, which owns the controllers.
    delete m_Peer;
    delete m_Zre;
    delete m_Client;
    delete m_Chooser;
    // Clears the document opener that shellexecOpensDocuments sets, and the container answers
    // pointer, which points to a stack object in containerQuestions and would dangle afterwards.
    platform::setDocumentOpener({});
    UiHooks::instance().containerAnswers = nullptr;
    // Removes the gate, output and marker files, so the next test starts with the gate closed and
    // waitForFile cannot see an old file.
    for (const QString& name : QDir(m_Files.path()).entryList(QDir::Files))
        QFile::remove(path(name));
}

void TestFrontCalls::endApplication()
{
    // Removing the controller ends the application. The pointer is cleared because the controller
    // may no longer exist afterwards.
    m_Client->remove(m_Controller);
    m_Controller = nullptr;
}

void TestFrontCalls::openGate()
{
    // Creates the empty gate file, which lets any running gatedProgram go on to its commands.
    writeAll(path(QStringLiteral("gate")), QByteArray());
}

void TestFrontCalls::resultText()
{
    // Pins the exact answer text, spacing included. An unknown function gives result "-1" and no
    // return values at all.
    QCOMPARE(call(QStringLiteral("feinfo"), {text(QStringLiteral("fename"))}),
             QStringLiteral("{ FunctionCallEvent 0 { { result \"0\"} } { { FunctionCallReturn 0 { { dataType "
                            "\"STRING\" } { isNull \"0\" } { value \"KESTREL\" } } {} } }  }"));
    QCOMPARE(call(QStringLiteral("nosuchfunction")), QStringLiteral("{ FunctionCallEvent 0 { { result \"-1\"} } }"));
}

void TestFrontCalls::feinfo_data()
{
    // The name parameter is matched case by case. "FENAME" still gives result 0, but with a null
    // string, while a function name in capitals is not found at all and gives -1.
    QTest::addColumn<QString>("function");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("answer");

    const QString string = QStringLiteral("STRING");
    QTest::newRow("fename") << QStringLiteral("feinfo") << QStringLiteral("fename")
                            << valueResult(string, QStringLiteral("0"), QStringLiteral("KESTREL"), 0);
    QTest::newRow("ostype") << QStringLiteral("feinfo") << QStringLiteral("ostype")
                            << valueResult(string, QStringLiteral("0"), QStringLiteral("LINUX"), 0);
    QTest::newRow("other name") << QStringLiteral("feinfo") << QStringLiteral("FENAME")
                                << valueResult(string, QStringLiteral("1"), QString(), 0);
    QTest::newRow("function in capitals")
        << QStringLiteral("FEINFO") << QStringLiteral("fename") << FrontCallPeer::plainResult(QStringLiteral("-1"));
}

void TestFrontCalls::feinfo()
{
    QFETCH(QString, function);
    QFETCH(QString, name);
    QFETCH(QString, answer);
    QCOMPARE(call(function, {text(name)}), answer);
}

void TestFrontCalls::wrongCounts_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("count");

    // Each listed parameter count is outside what that function accepts. For example, execute
    // takes 2 or 3 parameters (executeStarts uses both), so 0, 1 and 4 must each fail.
    const QList<QPair<QString, QList<int>>> wrong = {
        {QStringLiteral("execute"), {0, 1, 4}},     {QStringLiteral("shellexec"), {0, 2}},
        {QStringLiteral("playsound"), {0, 2}},      {QStringLiteral("openfile"), {3, 5}},
        {QStringLiteral("savefile"), {0, 3}},       {QStringLiteral("opendir"), {1, 3}},
        {QStringLiteral("feinfo"), {0, 2}},         {QStringLiteral("getenv"), {0, 2}},
        {QStringLiteral("setenv"), {1, 3}},         {QStringLiteral("cbset"), {0, 2}},
        {QStringLiteral("cbadd"), {0, 2}},          {QStringLiteral("mdclose"), {0, 2}},
        {QStringLiteral("zel_report_start"), {1}},  {QStringLiteral("zel_report_printpage"), {0, 2}},
        {QStringLiteral("zel_report_finish"), {1}}, {QStringLiteral("getuserobjectcount"), {1}},
        {QStringLiteral("_kbmap"), {1, 3}},
    };
    // Row names read like "execute with 4".
    for (const auto& [function, counts] : wrong) {
        for (const int count : counts)
            QTest::addRow("%s with %d", qPrintable(function), count) << function << count;
    }
}

void TestFrontCalls::wrongCounts()
{
    QFETCH(QString, function);
    QFETCH(int, count);
    // A known separator is set first, so the test can see that a refused _kbmap call leaves it
    // unchanged.
    m_Controller->view().eventQueue().setKeypadSeparator(QStringLiteral(";"));
    // count copies of the same text parameter "x".
    const QList<CallParameter> parameters(count, text(QStringLiteral("x")));
    QCOMPARE(call(function, parameters), FrontCallPeer::plainResult(QStringLiteral("-3")));
    QCOMPARE(m_Controller->view().eventQueue().keypadSeparator(), QStringLiteral(";"));
    // A refused openfile, savefile or opendir call must fail before any dialog is asked.
    QVERIFY(m_Chooser->asked().isEmpty());
}

void TestFrontCalls::environment()
{
    // Getting an unset variable gives an empty string and not a failure. setenv answers 1 and
    // stores the value as given: "$x" is not expanded. An empty name is refused with 0.
    const QString name = QStringLiteral("KFC_SET_BY_CALL");
    QCOMPARE(call(QStringLiteral("getenv"), {text(name)}), FrontCallPeer::stringResult(0, QString()));
    QCOMPARE(call(QStringLiteral("setenv"), {text(name), text(QStringLiteral("caf\u00e9 $x"))}),
             FrontCallPeer::integerResult(1, 1));
    // Checks the bytes that the process environment holds now, not only the call's own answer.
    QCOMPARE(qgetenv("KFC_SET_BY_CALL"), QByteArray("caf\xe9 $x"));
    QCOMPARE(call(QStringLiteral("getenv"), {text(name)}),
             FrontCallPeer::stringResult(0, QStringLiteral("caf\u00e9 $x")));
    QCOMPARE(call(QStringLiteral("setenv"), {text(QString()), text(QStringLiteral("v"))}),
             FrontCallPeer::integerResult(1, 0));
    // Removed again so that the variable does not leak into later tests.
    qunsetenv("KFC_SET_BY_CALL");
}

void TestFrontCalls::clipboard()
{
    // cbadd appends to what the clipboard holds, giving "one two". cbclear ignores its parameter
    // and empties the clipboard, which the last cbget shows.
    QCOMPARE(call(QStringLiteral("cbset"), {text(QStringLiteral("one"))}), FrontCallPeer::integerResult(1, 1));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("one"));
    QCOMPARE(call(QStringLiteral("cbadd"), {text(QStringLiteral(" two"))}), FrontCallPeer::integerResult(1, 1));
    QCOMPARE(call(QStringLiteral("cbget")), FrontCallPeer::stringResult(1, QStringLiteral("one two")));
    QCOMPARE(call(QStringLiteral("cbpaste")), FrontCallPeer::integerResult(1, 1));
    QCOMPARE(call(QStringLiteral("cbclear"), {text(QStringLiteral("ignored"))}), FrontCallPeer::integerResult(1, 1));
    QCOMPARE(call(QStringLiteral("cbget")), FrontCallPeer::stringResult(1, QString()));
}

void TestFrontCalls::keypadSeparator()
{
    // A successful _kbmap call answers a plain result "0" with no return values, and its effect is
    // seen in the event queue's keypad separator.
    QCOMPARE(call(QStringLiteral("_kbmap"), {text(QStringLiteral("keypad")), text(QStringLiteral(","))}),
             FrontCallPeer::plainResult(QStringLiteral("0")));
    QCOMPARE(m_Controller->view().eventQueue().keypadSeparator(), QStringLiteral(","));
}

// QTRY_COMPARE evaluates both sides again on each retry, so the expected count is taken fresh each
// time the call is made.
void TestFrontCalls::userObjectCount()
{
    // Native windows of the application may still be showing meanwhile: the answer is the count once it settles.
    QTRY_COMPARE(call(QStringLiteral("getuserobjectcount")),
                 FrontCallPeer::integerResult(1, View::countGuiResources()));
}

void TestFrontCalls::moduleNotLoaded()
{
    // Closing a module that was never loaded answers -1.
    QCOMPARE(call(QStringLiteral("mdclose"), {text(QStringLiteral("notloaded"))}), FrontCallPeer::integerResult(0, -1));
}

void TestFrontCalls::playsoundMissingFile()
{
    // The expected code depends on the machine: -1 when there is no audio output at all, and -2
    // for the missing file otherwise.
    const int expected = QMediaDevices::audioOutputs().isEmpty() ? -1 : -2;
    QCOMPARE(call(QStringLiteral("playsound"), {text(path(QStringLiteral("missing.wav")))}),
             FrontCallPeer::integerResult(1, expected));
}

// Programs

void TestFrontCalls::expandVariables_data()
{
    // Expansion rules: a set %NAME% is replaced wherever it occurs, and an unset one keeps both
    // its percent signs. Scanning resumes after the closing percent of an unset pair: in
    // "%KFC_UNSET%KFC_WORD%", the remaining "KFC_WORD%" has a single percent and stays as it is.
    // "%%" stays, a lone percent stays, and an inserted value is not scanned again.
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("expanded");

    QTest::newRow("none") << QStringLiteral("prog a b") << QStringLiteral("prog a b");
    QTest::newRow("every occurrence") << QStringLiteral("%KFC_WORD%/%KFC_WORD%") << QStringLiteral("hello/hello");
    QTest::newRow("unset stays") << QStringLiteral("a %KFC_UNSET% %KFC_WORD%") << QStringLiteral("a %KFC_UNSET% hello");
    QTest::newRow("scan goes on after an unset pair")
        << QStringLiteral("%KFC_UNSET%KFC_WORD%") << QStringLiteral("%KFC_UNSET%KFC_WORD%");
    QTest::newRow("empty pair") << QStringLiteral("100%% %KFC_WORD%") << QStringLiteral("100%% hello");
    QTest::newRow("lone percent") << QStringLiteral("50% off") << QStringLiteral("50% off");
    QTest::newRow("values not scanned again") << QStringLiteral("%KFC_PERCENT%") << QStringLiteral("%KFC_WORD%");
}

void TestFrontCalls::expandVariables()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, expanded);
    // Set for every row, and used only by the last one, whose value itself looks like a variable.
    qputenv("KFC_PERCENT", "%KFC_WORD%");
    QCOMPARE(expandPercentVariables(commandLine), expanded);
}

void TestFrontCalls::executeStarts_data()
{
    // started is 1 whenever the program could be started, whatever its exit code: "exit 3" still
    // counts. Any non-zero wait flag, "2" included, waits. A missing program or an empty command
    // line gives 0.
    QTest::addColumn<QList<CallParameter>>("parameters");
    QTest::addColumn<int>("started");

    QTest::newRow("no wait") << QList<CallParameter>{text(QStringLiteral("sh -c \"exit 3\"")),
                                                     text(QStringLiteral("0"))}
                             << 1;
    QTest::newRow("wait") << QList<CallParameter>{text(QStringLiteral("true")), text(QStringLiteral("1"))} << 1;
    QTest::newRow("wait, channels connected")
        << QList<CallParameter>{text(QStringLiteral("printf x")), text(QStringLiteral("1")), text(QStringLiteral("0"))}
        << 1;
    QTest::newRow("other wait flag waits")
        << QList<CallParameter>{text(QStringLiteral("true")), text(QStringLiteral("2"))} << 1;
    QTest::newRow("missing program") << QList<CallParameter>{text(QStringLiteral("kestrel-no-such-program")),
                                                             text(QStringLiteral("0"))}
                                     << 0;
    QTest::newRow("missing program, wait")
        << QList<CallParameter>{text(QStringLiteral("kestrel-no-such-program")), text(QStringLiteral("1"))} << 0;
    QTest::newRow("empty command line") << QList<CallParameter>{text(QString()), text(QStringLiteral("1"))} << 0;
}

void TestFrontCalls::executeStarts()
{
    QFETCH(QList<CallParameter>, parameters);
    QFETCH(int, started);
    // Even the waiting rows leave the controller not busy once their answer arrives.
    QCOMPARE(call(QStringLiteral("execute"), parameters), FrontCallPeer::integerResult(1, started));
    QVERIFY(!m_Controller->isExecuteBusy());
}

void TestFrontCalls::executeWaitsForProgram()
{
    // The client expands %KFC_WORD% to "hello" and leaves %KFC_UNSET% as written; the shell then
    // writes the line to the KFC_OUT file.
    const QString program = gatedProgram(QStringLiteral("echo %KFC_WORD% %KFC_UNSET% > %KFC_OUT%"));
    // Sent without waiting for the answer, which comes only after the program has ended.
    m_Peer->send({standard, QStringLiteral("execute"), {text(program), text(QStringLiteral("1"))}});
    QTRY_VERIFY(m_Controller->isExecuteBusy());
    // Input while the program runs waits behind the result.
    m_Controller->view().eventQueue().queueKeyEvent(QStringLiteral("F5"));
    // For 100 ms nothing at all is sent: neither the result nor the queued key event.
    QVERIFY(m_Zre->readAvailable(100).isEmpty());
    openGate();
    // Once the gate opens, the program ends and the result is sent.
    QCOMPARE(m_Peer->readAnswer(), FrontCallPeer::integerResult(1, 1));
    QCOMPARE(readAll(path(QStringLiteral("out"))), QByteArray("hello %KFC_UNSET%\n"));
    // The key event goes out only after the runtime system's next command hands the token back.
    m_Zre->sendCommand(QStringLiteral("om 1 {}\n"));
    QCOMPARE(m_Peer->readAnswer(), QStringLiteral("{ KeyEvent 0 { { keyName \"F5\"} } } "));
}

void TestFrontCalls::executeAgainWhileWaiting()
{
    // The first program waits on the gate, so the controller stays busy until the second call.
    const QString program = gatedProgram(QStringLiteral("echo done > %KFC_OUT%"));
    m_Peer->send({standard, QStringLiteral("execute"), {text(program), text(QStringLiteral("1"))}});
    QTRY_VERIFY(m_Controller->isExecuteBusy());
    // The second program cannot start: nothing is left to wait for.
    QCOMPARE(
        call(QStringLiteral("execute"), {text(QStringLiteral("kestrel-no-such-program")), text(QStringLiteral("1"))}),
        FrontCallPeer::integerResult(1, 0));
    // After the second call fails, the controller is no longer busy, although the first program
    // still runs until the gate opens.
    QVERIFY(!m_Controller->isExecuteBusy());
    openGate();
    // Waits for the first program to finish, so that it does not outlive the test.
    QVERIFY(waitForFile(path(QStringLiteral("out"))));
}

void TestFrontCalls::executePassesNoShell()
{
    // The command line holds ";" and "$( )", which a shell would act on by touching the marker.
    const QString marker = path(QStringLiteral("marker"));
    const QString program =
        QStringLiteral("printf \"[%s]\\n\" x;touch $(touch ") + marker + QStringLiteral(") ") + marker;
    // The answer 1 shows that printf was started; the marker must not exist, so the words reached
    // printf as plain arguments.
    QCOMPARE(call(QStringLiteral("execute"), {text(program), text(QStringLiteral("1"))}),
             FrontCallPeer::integerResult(1, 1));
    QVERIFY(!QFile::exists(marker));
}

void TestFrontCalls::programOutlivesApplication()
{
    // The application is removed while its waiting execute call still runs the program.
    const QString program = gatedProgram(QStringLiteral("echo done > %KFC_OUT%"));
    m_Peer->send({standard, QStringLiteral("execute"), {text(program), text(QStringLiteral("1"))}});
    QTRY_VERIFY(m_Controller->isExecuteBusy());
    endApplication();
    openGate();
    // The program still runs to its end and writes its output after the gate opens.
    QVERIFY(waitForFile(path(QStringLiteral("out"))));
}

// Documents

void TestFrontCalls::splitDocuments_data()
{
    // splitDocument takes the first word as the document, removing the quotes if it is quoted, and
    // the rest as parameters, with their quotes kept. Surrounding blanks are dropped, so "prog  -x
    // " gives "prog" and "-x". A leading blank or an unclosed quote leaves the whole text as the
    // document, with no parameters.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("parameters");

    QTest::newRow("quoted with blanks") << QStringLiteral("\"/a b/c d.sh\" one \"two three\"")
                                        << QStringLiteral("/a b/c d.sh") << QStringLiteral("one \"two three\"");
    QTest::newRow("blank") << QStringLiteral("prog  -x  ") << QStringLiteral("prog") << QStringLiteral("-x");
    QTest::newRow("whole") << QStringLiteral("/tmp/doc.txt") << QStringLiteral("/tmp/doc.txt") << QString();
    QTest::newRow("leading blank") << QStringLiteral(" doc") << QStringLiteral(" doc") << QString();
    QTest::newRow("unclosed quote") << QStringLiteral("\"a b") << QStringLiteral("\"a b") << QString();
}

void TestFrontCalls::splitDocuments()
{
    QFETCH(QString, text);
    QFETCH(QString, document);
    QFETCH(QString, parameters);
    const DocumentAndParameters split = splitDocument(text);
    QCOMPARE(split.document, document);
    QCOMPARE(split.parameters, parameters);
}

void TestFrontCalls::shellexecOpensDocuments()
{
    // A recorder stands in for the desktop's opener.
    const QString opened = path(QStringLiteral("opened"));
    // Under sh -c the word after the script, "opener", becomes $0, so "$@" holds only what the
    // client passes. The script writes each of those arguments on a line of its own into the
    // opened file.
    platform::setDocumentOpener({QStringLiteral("sh"), QStringLiteral("-c"),
                                 QStringLiteral("printf '%s\\n' \"$@\" > ") + opened, QStringLiteral("opener")});
    const QString document = path(QStringLiteral("-doc.txt"));
    writeAll(document, QByteArray());
    // An existing document answers 1, and the opener receives exactly its path.
    QCOMPARE(call(QStringLiteral("shellexec"), {text(document)}), FrontCallPeer::integerResult(0, 1));
    QVERIFY(waitForFile(opened));
    QTRY_COMPARE(readAll(opened), document.toLocal8Bit() + '\n');
    // Removed so that the next waitForFile waits for the second opening.
    QFile::remove(opened);
    // A URL, which is no existing file, is still handed to the opener unchanged, query included.
    QCOMPARE(call(QStringLiteral("shellexec"), {text(QStringLiteral("https://example.invalid/a?b=c"))}),
             FrontCallPeer::integerResult(0, 1));
    QVERIFY(waitForFile(opened));
    QTRY_COMPARE(readAll(opened), QByteArray("https://example.invalid/a?b=c\n"));
    // A missing file and an empty text both answer 0.
    QCOMPARE(call(QStringLiteral("shellexec"), {text(path(QStringLiteral("missing.pdf")))}),
             FrontCallPeer::integerResult(0, 0));
    QCOMPARE(call(QStringLiteral("shellexec"), {text(QString())}), FrontCallPeer::integerResult(0, 0));
}

void TestFrontCalls::shellexecRunsProgramWithParameters()
{
    // The program's path contains a blank, so the call quotes it.
    const QString program = path(QStringLiteral("my prog.sh"));
    const QString written = path(QStringLiteral("arguments"));
    writeAll(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + written.toLocal8Bit() + "\n");
    // Made executable for its owner, so that it can be run as a program.
    QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
    // The parameters reach the program as three arguments: the quoted "two three" stays one word,
    // and "$HOME;x" arrives literally, without expansion and without ";" splitting it.
    QCOMPARE(call(QStringLiteral("shellexec"),
                  {text(QLatin1Char('"') + program + QStringLiteral("\" one \"two three\" $HOME;x"))}),
             FrontCallPeer::integerResult(0, 1));
    QVERIFY(waitForFile(written));
    QTRY_COMPARE(readAll(written), QByteArray("one\ntwo three\n$HOME;x\n"));
}

// Dialogs

void TestFrontCalls::fileDialogs()
{
    // The application's current window, node 5, is expected to be the parent of the open dialog.
    QWidget* window = node(5)->widget();
    QVERIFY(window);
    // Only one answer is queued: openfile takes it, so savefile gets no path and answers
    // cancelled().
    m_Chooser->answerPath(QStringLiteral("/chosen/file.txt"));
    // Parameters in order: start directory, filter description, patterns and caption. The chooser
    // sees the filter as "Text files (*.txt *.log)".
    QCOMPARE(call(QStringLiteral("openfile"),
                  {text(QStringLiteral("/start")), text(QStringLiteral("Text files")),
                   text(QStringLiteral("*.txt *.log")), flagged(QStringLiteral("Pick"), QStringLiteral("0"))}),
             FrontCallPeer::stringResult(1, QStringLiteral("/chosen/file.txt")));
    QCOMPARE(call(QStringLiteral("savefile"),
                  {text(QStringLiteral("/start/name")), text(QStringLiteral("All")), text(QStringLiteral("*")),
                   flagged(QStringLiteral("Save"), QStringLiteral("1"))}),
             cancelled());
    QCOMPARE(m_Chooser->asked().size(), 2);
    const AskedChooser open = m_Chooser->asked().at(0);
    QCOMPARE(open.kind, QStringLiteral("open"));
    QCOMPARE(open.parent, window);
    QCOMPARE(open.caption, QStringLiteral("Pick"));
    QCOMPARE(open.start, QStringLiteral("/start"));
    QCOMPARE(open.filter, QStringLiteral("Text files (*.txt *.log)"));
    const AskedChooser save = m_Chooser->asked().at(1);
    QCOMPARE(save.kind, QStringLiteral("save"));
    // The save dialog belongs to the root's invisible window.
    QVERIFY(save.parent);
    QCOMPARE(save.parent, node(0)->widget());
    QCOMPARE(save.caption, QString());
    QCOMPARE(save.filter, QStringLiteral("All (*)"));
}

void TestFrontCalls::directoryDialog()
{
    // One answer again: the second opendir call gets none and is cancelled.
    m_Chooser->answerPath(QStringLiteral("/chosen"));
    QCOMPARE(call(QStringLiteral("opendir"),
                  {text(QStringLiteral("/start")), flagged(QStringLiteral("Where"), QStringLiteral("0"))}),
             FrontCallPeer::stringResult(1, QStringLiteral("/chosen")));
    // With a null caption parameter the directory dialog is asked with an empty caption.
    QCOMPARE(call(QStringLiteral("opendir"), {text(QStringLiteral("/start")), nullText()}), cancelled());
    QCOMPARE(m_Chooser->asked().at(0).kind, QStringLiteral("directory"));
    QCOMPARE(m_Chooser->asked().at(0).caption, QStringLiteral("Where"));
    QCOMPARE(m_Chooser->asked().at(1).caption, QString());
}

void TestFrontCalls::peerLeavesWhileDialogOpen()
{
    // While the dialog is open, the runtime system's socket closes and the test waits until the
    // controller reports itself closed.
    m_Chooser->setWhileOpen([this] {
        m_Zre->socket().disconnectFromHost();
        QTRY_VERIFY(m_Controller->isClosed());
    });
    m_Chooser->answerPath(QStringLiteral("/late"));
    m_Peer->send(
        {standard, QStringLiteral("openfile"), {text(QString()), text(QString()), text(QString()), nullText()}});
    // The dialog still opens and is answered, although its answer has nowhere to go.
    QTRY_COMPARE(m_Chooser->asked().size(), 1);
    // The application ends once the dialog is gone, not under it.
    QTRY_COMPARE(m_Client->view().registry()->count(), 0);
    // The controller no longer exists, so the pointer is cleared.
    m_Controller = nullptr;
}

void TestFrontCalls::othersGoOnWhileDialogOpen_data()
{
    // The same scenario is run over a plain connection, over packets, and over zlib-compressed
    // packets.
    QTest::addColumn<bool>("encapsulated");
    QTest::addColumn<QString>("compression");
    QTest::newRow("plain") << false << QString();
    QTest::newRow("packets") << true << QString();
    QTest::newRow("zlib packets") << true << QStringLiteral("zlib");
}

// While one application's dialog is open, the other connections go on: another application's call is
// answered and a runtime system that connects gets its handshake answered. The application whose dialog
// it is sends nothing meanwhile; the call behind the dialog's in the same command, its next call and a
// key typed in it follow the dialog's answer, in order.
void TestFrontCalls::othersGoOnWhileDialogOpen()
{
    QFETCH(bool, encapsulated);
    QFETCH(QString, compression);
    FakeZre::Meta meta;
    meta.encapsulation = encapsulated;
    meta.compression = compression;
    FakeZre ownerZre;
    // A second application, the owner of the dialog, on its own fake runtime system with the row's
    // transport settings.
    ControllerVM* owner = startApplication(*m_Client, ownerZre, tree, meta);
    QVERIFY(owner);
    FrontCallPeer ownerPeer(ownerZre);
    FakeZre late;
    QString otherAnswer;
    bool lateAnswered = false;
    QByteArray sentMeanwhile;
    // Runs while the dialog is open. The owner's peer sends a call and a key is queued, the
    // default peer's call must be answered at once, a new runtime system must complete its
    // handshake, and then the owner's socket is read for 100 ms.
    m_Chooser->setWhileOpen([&] {
        ownerPeer.send({standard, QStringLiteral("feinfo"), {text(QStringLiteral("fename"))}});
        owner->view().eventQueue().queueKeyEvent(QStringLiteral("F5"));
        otherAnswer = call(QStringLiteral("feinfo"), {text(QStringLiteral("ostype"))});
        lateAnswered = m_Client->connectWithHandshake(late, FakeZre::Meta());
        sentMeanwhile = ownerZre.readAvailable(100);
    });
    m_Chooser->answerPath(QStringLiteral("/chosen"));
    // One command that holds two calls: opendir (ids 900 to 902) first, then feinfo ostype (903
    // and 904).
    ownerZre.sendCommand(
        QStringLiteral("om 150 {%1 {an 0 FunctionCall 903 {{moduleName \"standard\"} {name \"feinfo\"} "
                       "{paramCount \"1\"} {returnCount \"1\"}} {{FunctionCallParameter 904 "
                       "{{dataType \"STRING\"} {value \"ostype\"}} {}}}}}\n")
            .arg(opendirCall(900)));
    QTRY_COMPARE(m_Chooser->asked().size(), 1);
    QCOMPARE(otherAnswer, FrontCallPeer::stringResult(0, QStringLiteral("LINUX")));
    QVERIFY(lateAnswered);
    // The owner sent nothing while its dialog was open.
    QCOMPARE(sentMeanwhile, QByteArray());
    // The dialog's answer goes out first.
    QCOMPARE(ownerPeer.readAnswer(), FrontCallPeer::stringResult(1, QStringLiteral("/chosen")));
    // Each command of the runtime system gives the token back for the next event.
    const QStringList following = {FrontCallPeer::stringResult(0, QStringLiteral("LINUX")),
                                   FrontCallPeer::stringResult(0, QStringLiteral("KESTREL")),
                                   QStringLiteral("{ KeyEvent 0 { { keyName \"F5\"} } } ")};
    // Each empty om command gives the token back and lets one pending item out, in order: the
    // second call of the same command, then the feinfo sent during the dialog, then the F5 key.
    for (const QString& expected : following) {
        ownerZre.sendCommand(QStringLiteral("om 200 {}\n"));
        QCOMPARE(ownerPeer.readAnswer(), expected);
    }
    // The later calls open no further dialog.
    QCOMPARE(m_Chooser->asked().size(), 1);
}

void TestFrontCalls::secondDialogWaitsItsTurn_data()
{
    QTest::addColumn<bool>("leaves");
    QTest::newRow("answered after the first") << false;
    QTest::newRow("its peer leaves before its turn") << true;
}

// A second application's dialog never opens inside the first one's: it waits its turn, and its
// application waits for it; a peer that left meanwhile gets no dialog.
void TestFrontCalls::secondDialogWaitsItsTurn()
{
    // open counts the dialogs that are open at once, and mostOpen keeps the largest count seen,
    // which must stay 1.
    QFETCH(bool, leaves);
    FakeZre otherZre;
    // Held as a QPointer, so it reads null once the controller is deleted after its peer leaves.
    const QPointer<ControllerVM> second = startApplication(*m_Client, otherZre, tree);
    QVERIFY(second);
    FrontCallPeer other(otherZre);
    int open = 0;
    int mostOpen = 0;
    bool secondWaited = false;
    m_Chooser->setWhileOpen([&] {
        mostOpen = qMax(mostOpen, ++open);
        // Only inside the first dialog: the second application's opendir must wait for its turn,
        // with exactly one entry pending in the prompt queue.
        if (m_Chooser->asked().size() == 1) {
            other.send({standard, QStringLiteral("opendir"), {text(QStringLiteral("/second")), nullText()}});
            secondWaited = QTest::qWaitFor([&second] { return second->isAwaitingDialog(); }, FakeZre::defaultTimeout)
                           && PromptQueue::instance().pending() == 1;
            // In the leaving row, the second application's socket closes while its dialog is still
            // waiting, and the test waits until its controller is gone or closed.
            if (leaves && secondWaited) {
                otherZre.socket().disconnectFromHost();
                secondWaited =
                    QTest::qWaitFor([&second] { return !second || second->isClosed(); }, FakeZre::defaultTimeout);
            }
        }
        --open;
    });
    // Answers are handed out in order: the first dialog gets /first and the second, if it opens,
    // gets /second.
    m_Chooser->answerPath(QStringLiteral("/first"));
    m_Chooser->answerPath(QStringLiteral("/second"));
    m_Peer->send({standard, QStringLiteral("opendir"), {text(QStringLiteral("/first")), nullText()}});
    QTRY_VERIFY(!m_Chooser->asked().isEmpty());
    QVERIFY(secondWaited);
    QCOMPARE(m_Peer->readAnswer(), FrontCallPeer::stringResult(1, QStringLiteral("/first")));
    if (leaves) {
        // Only the main application is left, and its waiting dialog was dropped from the queue.
        QTRY_COMPARE(m_Client->view().registry()->count(), 1);
        QCOMPARE(PromptQueue::instance().pending(), 0);
    } else {
        QCOMPARE(other.readAnswer(), FrontCallPeer::stringResult(1, QStringLiteral("/second")));
    }
    // The second dialog opens only when its peer is still there.
    QCOMPARE(m_Chooser->asked().size(), leaves ? 1 : 2);
    QCOMPARE(mostOpen, 1);
}

void TestFrontCalls::boxesWaitOnTheirOwnersBudget_data()
{
    QTest::addColumn<bool>("ownBoxes");
    QTest::newRow("boxes of other applications") << false;
    QTest::newRow("boxes of the application itself") << true;
}

// The boxes that wait are bounded for each application. Seventeen applications that each raise an
// error box (one open, sixteen waiting) leave another application's dialog its turn; an application
// past its own budget has its dialog's call fail at once.
void TestFrontCalls::boxesWaitOnTheirOwnersBudget()
{
    // Every raised box is answered by the looping prompter.
    QFETCH(bool, ownBoxes);
    FakeZre otherZre;
    ControllerVM* other = startApplication(*m_Client, otherZre, tree);
    QVERIFY(other);
    FrontCallPeer otherPeer(otherZre);
    LoopingPrompter prompter;
    // Whatever way the test ends, its boxes are all answered while its prompter is there.
    const auto drained = qScopeGuard([] {
        (void)QTest::qWaitFor([] { return PromptQueue::instance().pending() == 0 && !Prompter::isBoxOpen(); }, 20000);
    });
    // With the capacity of 16 that the expected warning names, this makes 17 raisers: one box open
    // and 16 waiting.
    constexpr int raisers = PromptQueue::capacity + 1;
    std::vector<std::unique_ptr<FakeZre>> raiserZres;
    // Each a child of a container that does not exist: each raises an error box of its own.
    const auto raise = [&raiserZres](int raiser) {
        raiserZres.at(raiser)->sendCommand(
            QStringLiteral("om 0 {{an 0 UserInterface 0 {{type \"child\"} {container \"nowhere%1\"} {name \"kid\"}} "
                           "{}}}\n")
                .arg(raiser));
    };
    bool firstBox = true;
    bool othersWaiting = false;
    bool callWaits = false;
    QString refusal;
    // Only the first box open does the work: std::exchange returns true once and then leaves the
    // flag false.
    prompter.whileOpen = [&] {
        if (!std::exchange(firstBox, false))
            return;
        for (int raiser = 1; raiser < raisers; ++raiser)
            raise(raiser);
        // The 16 other error boxes must all be waiting in the queue.
        othersWaiting = QTest::qWaitFor([&] { return PromptQueue::instance().pending() == raisers - 1; });
        if (ownBoxes) {
            // Raised while the application's commands run, as its own.
            {
                // Inside this scope, boxes raised count against the other application's own
                // budget.
                const PromptQueue::ReceiveScope raising(other);
                for (int i = 0; i < PromptQueue::capacity; ++i)
                    PromptQueue::instance().inform(nullptr, Prompter::Warning, QStringLiteral("Own"),
                                                   QString::number(i));
            }
            // With 16 of its own boxes already waiting, the other application's dialog call is
            // refused at once with a logged warning.
            QTest::ignoreMessage(QtWarningMsg, "16 boxes of one owner are waiting already: one more is refused");
            refusal = otherPeer.call(standard, QStringLiteral("opendir"), {text(QStringLiteral("/start")), nullText()});
            return;
        }
        // Here the other application has no boxes of its own, so its dialog waits in turn and
        // nothing goes back meanwhile.
        otherPeer.send({standard, QStringLiteral("opendir"), {text(QStringLiteral("/start")), nullText()}});
        callWaits = QTest::qWaitFor([other] { return other->isAwaitingDialog(); }, FakeZre::defaultTimeout)
                    && otherZre.readAvailable(100).isEmpty();
    };
    m_Chooser->answerPath(QStringLiteral("/chosen"));
    // All raisers connect first, so raising only sends commands.
    for (int i = 0; i < raisers; ++i) {
        raiserZres.push_back(std::make_unique<FakeZre>());
        QVERIFY(m_Client->connectWithHandshake(*raiserZres.back(), FakeZre::Meta()));
    }
    // The first box opens; the others come while it is open.
    raise(0);
    // 17 error boxes, plus 16 of the application's own warnings in that row.
    QTRY_COMPARE(prompter.asked().size(), raisers + (ownBoxes ? PromptQueue::capacity : 0));
    QVERIFY(othersWaiting);
    QCOMPARE(prompter.asked().first().caption, QStringLiteral("Error"));
    if (ownBoxes) {
        QCOMPARE(refusal, FrontCallPeer::plainResult(QStringLiteral("-3")));
        QVERIFY(m_Chooser->asked().isEmpty());
    } else {
        QVERIFY(callWaits);
        QCOMPARE(otherPeer.readAnswer(), FrontCallPeer::stringResult(1, QStringLiteral("/chosen")));
        QCOMPARE(m_Chooser->asked().size(), 1);
    }
    // No box ever opened inside another.
    QCOMPARE(prompter.deepest, 1);
}

void TestFrontCalls::packetsBehindDialogCallWait_data()
{
    QTest::addColumn<QString>("compression");
    QTest::newRow("packets") << QString();
    QTest::newRow("zlib packets") << QStringLiteral("zlib");
}

// Packets that came in the same read as the dialog's call, behind it, wait for its answer: a command
// and a file to take run after the dialog, in their order, and nothing goes back meanwhile.
void TestFrontCalls::packetsBehindDialogCallWait()
{
    // Packets with file transfer switched on, optionally compressed, so that a command and a file
    // message can follow the dialog's call in the same write.
    QFETCH(QString, compression);
    FakeZre::Meta meta;
    meta.encapsulation = true;
    meta.fileTransfer = true;
    meta.compression = compression;
    FakeZre ownerZre;
    ControllerVM* owner = startApplication(*m_Client, ownerZre, tree, meta);
    QVERIFY(owner);
    const QString putPath = path(QStringLiteral("put.bin"));
    QString captionMeanwhile;
    QByteArray sentMeanwhile;
    // While the dialog is open, the window title still shows the old text and nothing has been
    // sent back.
    m_Chooser->setWhileOpen([&] {
        captionMeanwhile = owner->view().nodeById(5)->widget()->windowTitle();
        sentMeanwhile = ownerZre.readAvailable(100);
    });
    m_Chooser->answerPath(QStringLiteral("/chosen"));
    // One write, packed in order (a compressed stream is one for all packets).
    QByteArray packets =
        ownerZre.packetBytes(Controller::Data, QStringLiteral("om 150 {%1}\n").arg(opendirCall(900)).toLatin1());
    // The update behind the dialog call changes node 5's text to "after".
    packets += ownerZre.packetBytes(Controller::Data, QByteArray("om 151 {{un 5 {{text \"after\"}}}}\n"));
    // Asks the client to take put.bin, under ident 7.
    packets += ownerZre.packetBytes(Controller::Transfer, putFileMessage(7, putPath.toLocal8Bit()));
    ownerZre.sendRaw(packets);
    QTRY_COMPARE(m_Chooser->asked().size(), 1);
    QCOMPARE(captionMeanwhile, QStringLiteral("main"));
    QCOMPARE(sentMeanwhile, QByteArray());
    // Then the answer, and the file's opening, in either order.
    QList<FakeZre::Packet> after{ownerZre.readPacket(), ownerZre.readPacket()};
    // Sorting by packet type puts Data before Transfer, which the checks below rely on.
    std::sort(after.begin(), after.end(),
              [](const FakeZre::Packet& one, const FakeZre::Packet& other) { return one.type < other.type; });
    QCOMPARE(after.at(0).type, quint8(Controller::Data));
    QVERIFY2(after.at(0).payload.contains(FrontCallPeer::stringResult(1, QStringLiteral("/chosen")).toLatin1()),
             after.at(0).payload.constData());
    QCOMPARE(after.at(1).type, quint8(Controller::Transfer));
    // The file message that goes back is FileOpened.
    QCOMPARE(quint8(after.at(1).payload.at(0)), quint8(FileTransfer::FileOpened));
    // The update queued behind the dialog ran after it.
    QCOMPARE(owner->view().nodeById(5)->widget()->windowTitle(), QStringLiteral("after"));
}

// Reports

void TestFrontCalls::reportPrinted()
{
    // A page printed before any start answers a plain "1" with no return values.
    const QString pdf = path(QStringLiteral("report.pdf"));
    QCOMPARE(call(QStringLiteral("zel_report_printpage"), {text(QStringLiteral("early"))}),
             FrontCallPeer::plainResult(QStringLiteral("1")));
    // The printer answer is a PDF file path, and the font answer is a font family.
    m_Chooser->answerPrinter(pdf);
    m_Chooser->answerFont(QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(call(QStringLiteral("zel_report_start")), FrontCallPeer::integerResult(1, 1));
    QCOMPARE(
        call(QStringLiteral("zel_report_printpage"), {text(QStringLiteral("Page one\n   indented <b>not bold</b>"))}),
        FrontCallPeer::integerResult(1, 1));
    QCOMPARE(call(QStringLiteral("zel_report_printpage"), {text(QStringLiteral("Page two"))}),
             FrontCallPeer::integerResult(1, 1));
    QCOMPARE(call(QStringLiteral("zel_report_finish")), FrontCallPeer::integerResult(1, 1));
    const QByteArray printed = readAll(pdf);
    QCOMPARE(printed.left(5), QByteArray("%PDF-"));
    // Counts "/Type /Page" entries but not "/Pages", so the two printed pages give exactly 2.
    QCOMPARE(QString::fromLatin1(printed).count(QRegularExpression(QStringLiteral("/Type\\s*/Page[^s]"))), 2);
    // The chosen family is kept in the report that the standard module holds.
    QCOMPARE(m_Controller->frontCallRegistry().standard().report().font().family(), QStringLiteral("DejaVu Sans Mono"));
}

void TestFrontCalls::reportCancelled()
{
    // With no printer answer queued, start answers 0. The second start gets a printer but no font
    // and also answers 0. A page printed after that answers a plain "1".
    QCOMPARE(call(QStringLiteral("zel_report_start")), FrontCallPeer::integerResult(1, 0));
    m_Chooser->answerPrinter(path(QStringLiteral("unused.pdf")));
    QCOMPARE(call(QStringLiteral("zel_report_start")), FrontCallPeer::integerResult(1, 0));
    QCOMPARE(call(QStringLiteral("zel_report_printpage"), {text(QStringLiteral("x"))}),
             FrontCallPeer::plainResult(QStringLiteral("1")));
    // Three dialogs: a printer dialog, then a printer and a font dialog for the second start.
    QCOMPARE(m_Chooser->asked().size(), 3);
}

void TestFrontCalls::reportFontUnderOneKey()
{
    // A font stored beforehand under this application's key.
    AppSettings::instance()->writeEntry(reportFontKey, QStringLiteral("Family One"));
    m_Chooser->answerPrinter(path(QStringLiteral("font.pdf")));
    m_Chooser->answerFont(QStringLiteral("Family Two"));
    QCOMPARE(call(QStringLiteral("zel_report_start")), FrontCallPeer::integerResult(1, 1));
    // The font dialog started from the font stored for this application.
    QCOMPARE(m_Chooser->asked().at(1).start, QStringLiteral("Family One"));
    endApplication();
    // Once the application ends, the chosen font is found under the same key.
    QCOMPARE(AppSettings::instance()->readEntry(reportFontKey), QStringLiteral("Family Two"));
    // Nothing is written under a key with an empty application name.
    QVERIFY(AppSettings::instance()->readEntry(QStringLiteral("/Application//Report/font")).isNull());
    // Removed so that later tests find no stored font.
    AppSettings::instance()->removeTree(QStringLiteral("/Application"));
}

// Debugger and containers

void TestFrontCalls::debuggerWindows()
{
    // The application's window is shown, and then another window is made active.
    QWidget* window = node(5)->widget();
    window->show();
    QWidget other;
    other.setObjectName(QStringLiteral("other"));
    other.show();
    other.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), &other);
    const QString windowPath = objectPath(window);
    // The window is a top-level window of its own, though the root's invisible window holds it.
    QCOMPARE(window->parentWidget(), node(0)->widget());
    // The path names only the window's own object, as a top-level window of its own.
    QCOMPARE(windowPath, QLatin1Char('/') + window->objectName());
    QCOMPARE(findWidgetByPath(windowPath), window);

    // Debugger function names are matched regardless of case. setactivewindow answers the path of
    // the window that was active before, and "Current" activates the application's current window.
    QCOMPARE(m_Peer->call(QStringLiteral("debugger"), QStringLiteral("GetActiveWindow")),
             FrontCallPeer::stringResult(0, QStringLiteral("/other")));
    QCOMPARE(
        m_Peer->call(QStringLiteral("debugger"), QStringLiteral("setactivewindow"), {text(QStringLiteral("Current"))}),
        FrontCallPeer::stringResult(0, QStringLiteral("/other")));
    QTRY_COMPARE(QApplication::activeWindow(), window);
    QCOMPARE(
        m_Peer->call(QStringLiteral("debugger"), QStringLiteral("setactivewindow"), {text(QStringLiteral("/other"))}),
        FrontCallPeer::stringResult(0, windowPath));
    QTRY_COMPARE(QApplication::activeWindow(), &other);
    QCOMPARE(m_Peer->call(QStringLiteral("debugger"), QStringLiteral("getcurrentwindow")),
             FrontCallPeer::stringResult(0, QStringLiteral("/other")));
    // An unknown debugger function gives -1, and a missing parameter gives -3.
    QCOMPARE(m_Peer->call(QStringLiteral("debugger"), QStringLiteral("nosuch")),
             FrontCallPeer::plainResult(QStringLiteral("-1")));
    QCOMPARE(m_Peer->call(QStringLiteral("debugger"), QStringLiteral("setactivewindow")),
             FrontCallPeer::plainResult(QStringLiteral("-3")));
}

void TestFrontCalls::debuggerWaitsForWindow()
{
    // The answer names the window active when it was given: the application's own window may
    // become active while the call is on its way, so compare after the call.
    const QString answer = m_Peer->call(QStringLiteral("debugger"), QStringLiteral("setactivewindow"),
                                        {text(QStringLiteral("/later/inner"))});
    // The answer is the path of the window that was active when it was given.
    QCOMPARE(answer, FrontCallPeer::stringResult(0, objectPath(QApplication::activeWindow())));
    // Only now is the window that the named path leads to created.
    QWidget later;
    later.setObjectName(QStringLiteral("later"));
    QWidget inner(&later);
    inner.setObjectName(QStringLiteral("inner"));
    later.show();
    // Once shown, the top-level window that holds the named path becomes active.
    QTRY_COMPARE(QApplication::activeWindow(), &later);
}

void TestFrontCalls::containerQuestions()
{
    const QString wci = QStringLiteral("wci");
    // The last two arguments of call() are passed only here; the bare call below leaves them out.
    auto ask = [this, &wci](const QString& name, const QList<CallParameter>& parameters) {
        return m_Peer->call({wci, name, parameters, 1, true});
    };
    const QList<CallParameter> main{text(QStringLiteral("main"))};
    const QList<CallParameter> mainApp{text(QStringLiteral("main")), text(QStringLiteral("app"))};
    // With no container answers installed, the questions answer 0.
    QCOMPARE(ask(QStringLiteral("containerexists"), main), FrontCallPeer::integerResult(1, 0));
    QCOMPARE(ask(QStringLiteral("childcount"), main), FrontCallPeer::integerResult(1, 0));
    FixedContainers containers;
    UiHooks::instance().containerAnswers = &containers;
    QCOMPARE(ask(QStringLiteral("containerexists"), main), FrontCallPeer::integerResult(1, 1));
    // "Main" differs from "main" in case, so it does not exist.
    QCOMPARE(ask(QStringLiteral("containerexists"), {text(QStringLiteral("Main"))}),
             FrontCallPeer::integerResult(1, 0));
    QCOMPARE(ask(QStringLiteral("childcount"), main), FrontCallPeer::integerResult(1, 3));
    QCOMPARE(ask(QStringLiteral("childinstances"), mainApp), FrontCallPeer::integerResult(1, 2));
    // childinstances needs both the container and the application name, so with one parameter it
    // fails with -3.
    QCOMPARE(ask(QStringLiteral("childinstances"), main), FrontCallPeer::plainResult(QStringLiteral("-3")));
    // Function names here are case sensitive, unlike the debugger's.
    QCOMPARE(ask(QStringLiteral("ChildCount"), main), FrontCallPeer::plainResult(QStringLiteral("-1")));
    // Not a system call: "wci" is then an extension module's name.
    QCOMPARE(m_Peer->call(wci, QStringLiteral("childcount"), main), FrontCallPeer::plainResult(QStringLiteral("-2")));
}

// A replayed log runs no call that reaches outside the client: the call is only recorded.
void TestFrontCalls::replayRunsNothingOutside()
{
    // Three commands: setenv, then execute of a touch of the marker, then feinfo. Each later
    // command first removes the previous call node with rn.
    const QString marker = path(QStringLiteral("ran"));
    const QString calls =
        QStringLiteral("om 1 {{an 0 FunctionCall 5 {{moduleName \"standard\"} {name \"setenv\"} {paramCount \"2\"} "
                       "{returnCount \"1\"}} {{FunctionCallParameter 6 {{dataType \"STRING\"} {value "
                       "\"KFC_REPLAYED\"}} {}} {FunctionCallParameter 7 {{dataType \"STRING\"} {value \"x\"}} {}}}}}\n"
                       "om 2 {{rn 5} {an 0 FunctionCall 8 {{moduleName \"standard\"} {name \"execute\"} {paramCount "
                       "\"2\"} {returnCount \"1\"}} {{FunctionCallParameter 9 {{dataType \"STRING\"} {value \"touch "
                       "%1\"}} {}} {FunctionCallParameter 10 {{dataType \"INTEGER\"} {value \"1\"}} {}}}}}\n"
                       "om 3 {{rn 8} {an 0 FunctionCall 11 {{moduleName \"standard\"} {name \"feinfo\"} {paramCount "
                       "\"1\"} {returnCount \"1\"}} {{FunctionCallParameter 12 {{dataType \"STRING\"} {value "
                       "\"ostype\"}} {}}}}}\n")
            .arg(marker);
    ClientHarness replay;
    // A replayed application with only a root node and no windows.
    ControllerVM* controller = replay.replayApplication(QStringLiteral("om 0 {{an 0 UserInterface 0 {} {}}}\n"));
    QVERIFY(controller);
    // Each command runs on its own; split drops the newline, so it is added back.
    for (const QString& command : calls.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        controller->runCommand(command + QLatin1Char('\n'));
    // Leaves time for any program started by mistake to touch the marker.
    QTest::qWait(200);
    QVERIFY(qgetenv("KFC_REPLAYED").isNull());
    QVERIFY(!QFileInfo::exists(marker));
    const QStringList comments = replay.view().lines(Comment);
    // The calls that are not run are recorded as comment lines.
    QVERIFY(comments.contains(QStringLiteral("front call not run in a replay: standard.setenv")));
    QVERIFY(comments.contains(QStringLiteral("front call not run in a replay: standard.execute")));
    // feinfo reaches nothing outside the client, so it runs and leaves no comment line.
    QVERIFY(!comments.contains(QStringLiteral("front call not run in a replay: standard.feinfo")));
}

QTEST_MAIN(TestFrontCalls)
#include "tst_frontcalls.moc"
