// The rshlink module as Kestrel runs it: loaded by name from beside the
// program, its front calls made by a ZRE through the fake runtime system,
// its daemon started from the command line (-R), its question shown on the
// GUI thread, and nothing of it left running once it is stopped or unloaded.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/monitor/ModuleTable.h"
#include "core/net/ControllerVM.h"
#include "shell/monitor/MonitorView.h"
#include "tests/core/protocol/FrontCallPeer.h"
#include "tests/modules/rshlink/DaemonFixture.h"
#include "tests/modules/rshlink/ErrorOutputCapture.h"
#include "tests/modules/rshlink/LoginAccount.h"
#include "tests/modules/rshlink/ModuleWindows.h"
#include "tests/modules/rshlink/RshPeer.h"
#include "tests/modules/rshlink/UnprivilegedScope.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/FileContents.h"
#include "tests/support/FreePorts.h"
#include "tests/support/OrdinaryUser.h"

namespace {
const QString module = QStringLiteral("rshlink");
const QString tree =
    QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"rsh\"} {runtimeStatus \"interactive\"}} {}}}\n");
// In an rsh reply a single zero byte means the command is run and its output follows. A reply that
// starts with byte 1 carries the refusal message instead.
const QByteArray granted(1, '\0');
const QByteArray refused = QByteArrayLiteral("\1Permission Denied\n");

// Gives the expected answer text for a front call that returns value, as
// FrontCallPeer::integerResult builds it, so comparisons check the whole reply and not just the
// number.
QString returned(int value)
{
    return FrontCallPeer::integerResult(1, value);
}
} // namespace

class TestRshlinkModule : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void frontCalls();
    void wrongCounts_data();
    void wrongCounts();
    void shutdownCommand();
    void notRoot();
    void questionOnGuiThread();
    void yesGrantsOnlyTheAccountAsked();
    void stopWithQuestionOpen();
    void shutdownWithQuestionOpen();
    void unloadWithQuestionOpen();
    void commandLineOption();

private:
    QString call(const QString& name, const QList<CallParameter>& parameters = {}, int returnCount = 1);
    // Sends the four fields of an rsh request in order: the empty first field, the client user,
    // the local account to run as, and the command.
    bool ask(RshPeer& peer, const QByteArray& user, const QByteArray& command,
             const QByteArray& account = loginAccount::name);

    QTemporaryDir m_Home;
    ClientHarness* m_Client = nullptr;
    FakeZre* m_Zre = nullptr;
    FrontCallPeer* m_Peer = nullptr;
};

void TestRshlinkModule::initTestCase()
{
    // The whole test case is skipped, with its reason, when the rsh port cannot be used here.
    if (const QByteArray reason = RshPeer::rshPortUnavailable(); !reason.isEmpty())
        QSKIP(reason.constData());
    // Commands that are let in run as this login account, so it must exist before any test runs.
    QVERIFY(loginAccount::ensure());
    ModuleTable::setDirectory(QStringLiteral(KESTREL_RSHLINK_DIR));
    // Creates the etc directory next to the program before the first test needs it.
    QVERIFY(QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/../etc")));
    // The monitor window's settings go to a store of the test's own.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Home.filePath(QStringLiteral("config"))));
}

void TestRshlinkModule::init()
{
    // Every test starts from a trust file that names only alice at 127.0.0.1. Tests that end
    // without an accepted pair can therefore compare the file against this exact line.
    writeAll(programTrustFile(), "127.0.0.1 alice\n");
    m_Client = new ClientHarness;
    m_Zre = new FakeZre;
    ControllerVM* controller = m_Client->connectWithHandshake(*m_Zre, FakeZre::Meta());
    QVERIFY(controller);
    m_Zre->sendCommand(tree);
    // Front calls are only made after the controller has given up its token, once the tree has
    // been handled.
    QTRY_VERIFY(!controller->hasToken());
    m_Peer = new FrontCallPeer(*m_Zre);
}

void TestRshlinkModule::cleanup()
{
    // The call peer goes first, then the ZRE it uses, and the client last, because deleting the
    // client unloads the module.
    delete m_Peer;
    m_Peer = nullptr;
    delete m_Zre;
    m_Zre = nullptr;
    // The Monitor unloads the module as it goes.
    delete m_Client;
    m_Client = nullptr;
    QFile::remove(programTrustFile());
}

QString TestRshlinkModule::call(const QString& name, const QList<CallParameter>& parameters, int returnCount)
{
    return m_Peer->call({module, name, parameters, returnCount, false});
}

bool TestRshlinkModule::ask(RshPeer& peer, const QByteArray& user, const QByteArray& command, const QByteArray& account)
{
    return peer.connect(RshPeer::rshPort()) && peer.sendStrings({"", user, account, command});
}

void TestRshlinkModule::frontCalls()
{
    QCOMPARE(call(QStringLiteral("isStarted")), returned(0));
    // start returns 1 only when it actually starts the daemon. A second start while it is running
    // returns 0 and leaves it running.
    QCOMPARE(call(QStringLiteral("start")), returned(1));
    QCOMPARE(call(QStringLiteral("isStarted")), returned(1));
    QCOMPARE(call(QStringLiteral("start")), returned(0));
    RshPeer peer;
    QVERIFY(ask(peer, "alice", "echo hi"));
    QCOMPARE(peer.readToEnd(), granted + "hi\n");
    QCOMPARE(call(QStringLiteral("stop")), returned(1));
    QCOMPARE(call(QStringLiteral("isStarted")), returned(0));
    // Once stopped, the daemon must no longer accept connections on the rsh port.
    QVERIFY(!RshPeer().connect(RshPeer::rshPort()));
}

void TestRshlinkModule::wrongCounts_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("parameters");
    QTest::addColumn<int>("returnCount");
    // Three functions times three wrong shapes gives nine rows, each with a parameter count and a
    // return count.
    for (const QString& function : {QStringLiteral("start"), QStringLiteral("stop"), QStringLiteral("isStarted")}) {
        QTest::addRow("%s with a parameter", qPrintable(function)) << function << 1 << 1;
        QTest::addRow("%s without a result", qPrintable(function)) << function << 0 << 0;
        QTest::addRow("%s with two results", qPrintable(function)) << function << 0 << 2;
    }
}

void TestRshlinkModule::wrongCounts()
{
    QFETCH(QString, function);
    QFETCH(int, parameters);
    QFETCH(int, returnCount);
    QList<CallParameter> given;
    // Only the number of parameters matters here; their values 0, 1 and so on are arbitrary.
    for (int index = 0; index < parameters; ++index)
        given.append(integer(index));
    // Status -3; what is left on the stack comes back as it does from any module.
    const QString answer = call(function, given, returnCount);
    QVERIFY2(answer.startsWith(QStringLiteral("{ FunctionCallEvent 0 { { result \"-3\"} }")), qPrintable(answer));
    // A call rejected for its counts must not have started the daemon.
    QCOMPARE(call(QStringLiteral("isStarted")), returned(0));
}

void TestRshlinkModule::shutdownCommand()
{
    QCOMPARE(call(QStringLiteral("start")), returned(1));
    RshPeer peer;
    // The rshShutdown command from a trusted user stops the daemon itself, without a stop front
    // call.
    QVERIFY(ask(peer, "alice", "rshShutdown"));
    QCOMPARE(peer.readToEnd(), granted + "rshd shutdown!\n");
    QCOMPARE(call(QStringLiteral("isStarted")), returned(0));
    // After that self-stop, start succeeds again and the new daemon serves requests.
    QCOMPARE(call(QStringLiteral("start")), returned(1));
    RshPeer again;
    QVERIFY(ask(again, "alice", "echo again"));
    QCOMPARE(again.readToEnd(), granted + "again\n");
}

void TestRshlinkModule::notRoot()
{
    // Loaded as root: the tree it is installed in may be closed to others.
    QCOMPARE(call(QStringLiteral("isStarted")), returned(0));
    QString answer;
    QByteArray written;
    {
        // The capture is opened around the unprivileged scope, so error output written while
        // privileges are dropped is caught. The inner braces restore privileges before the capture
        // is read and before the next front call.
        ErrorOutputCapture capture;
        {
            const UnprivilegedScope unprivileged;
            answer = call(QStringLiteral("start"));
        }
        written = capture.written();
    }
    QCOMPARE(answer, returned(0));
    QCOMPARE(call(QStringLiteral("isStarted")), returned(0));
    QCOMPARE(written, QByteArray("*** [0] ERROR: Cannot bind to the rshd daemon port.\n"
                                 "[0] Winsock error: The requested address is a broadcast address.\n"));
}

void TestRshlinkModule::questionOnGuiThread()
{
    QCOMPARE(call(QStringLiteral("start")), returned(1));
    RshPeer accepted;
    QVERIFY(ask(accepted, "carol", "echo hi"));
    QTRY_VERIFY_WITH_TIMEOUT(promptBox(), RshPeer::timeoutMs);
    QMessageBox* box = promptBox();
    QCOMPARE(box->thread(), qApp->thread());
    QCOMPARE(box->icon(), QMessageBox::Question);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    // No is the default button, so pressing Enter refuses the request.
    QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
    const QString text = box->text();
    QVERIFY2(text.startsWith(QStringLiteral("Unauthorized rsh access.\nDo you want to trust access from host '"))
                 && text.endsWith(QStringLiteral("' and user 'carol'?\nA Yes lets them run commands and copy "
                                                 "files as the local user '%1' only.")
                                      .arg(QString::fromLatin1(loginAccount::name))),
             qPrintable(text));
    // The host is the text between the first pair of quotes in the question.
    const QString host = text.section(QLatin1Char('\''), 1, 1);
    box->button(QMessageBox::Yes)->click();
    QCOMPARE(accepted.readToEnd(), granted + "hi\n");
    // Yes runs the command and appends "#accepted host user account" after the existing line.
    QCOMPARE(readAll(programTrustFile()),
             "127.0.0.1 alice\n#accepted " + host.toLatin1() + " carol " + QByteArray(loginAccount::name) + "\n");

    RshPeer denied;
    QVERIFY(ask(denied, "dave", "echo hi"));
    QTRY_VERIFY_WITH_TIMEOUT(promptBox(), RshPeer::timeoutMs);
    promptBox()->button(QMessageBox::No)->click();
    QCOMPARE(denied.readToEnd(), refused);
}

void TestRshlinkModule::yesGrantsOnlyTheAccountAsked()
{
    QVERIFY(loginAccount::ensure(loginAccount::secondName));
    const QByteArray first(loginAccount::name);
    const QByteArray second(loginAccount::secondName);
    // Here the trust file names only root, so mallory is unknown and gets asked about.
    writeAll(programTrustFile(), "127.0.0.1 root\n");
    QCOMPARE(call(QStringLiteral("start")), returned(1));
    RshPeer accepted;
    QVERIFY(ask(accepted, "mallory", "id -un"));
    QTRY_VERIFY_WITH_TIMEOUT(promptBox(), RshPeer::timeoutMs);
    promptBox()->button(QMessageBox::Yes)->click();
    // id -un prints the account the command runs as, which shows the grant applies to the default
    // account.
    QCOMPARE(accepted.readToEnd(), granted + first + "\n");
    // The run that accepted the pair, and the next one that the front calls
    // start, which reads the file.
    for (int run = 0; run < 2; ++run) {
        RshPeer same;
        QVERIFY(ask(same, "mallory", "id -un"));
        QCOMPARE(same.readToEnd(), granted + first + "\n");
        RshPeer other;
        // The same client user asking for the second account is not covered by the earlier Yes and
        // must be asked again.
        QVERIFY(ask(other, "mallory", "id -un", second));
        QTRY_VERIFY_WITH_TIMEOUT(promptBox(), RshPeer::timeoutMs);
        QVERIFY2(promptBox()->text().endsWith("'" + QString::fromLatin1(second) + "' only."),
                 qPrintable(promptBox()->text()));
        promptBox()->button(QMessageBox::No)->click();
        QCOMPARE(other.readToEnd(), refused);
        RshPeer root;
        // A request to run as root is refused without opening any question.
        QVERIFY(ask(root, "mallory", "id -un", "root"));
        QCOMPARE(root.readToEnd(), refused);
        QVERIFY(!promptBox());
        QCOMPARE(call(QStringLiteral("stop")), returned(1));
        QCOMPARE(call(QStringLiteral("start")), returned(1));
    }
}

void TestRshlinkModule::stopWithQuestionOpen()
{
    // Records the thread count first, so the test can check that stop leaves no daemon or prompt
    // thread behind.
    const int before = threadCount();
    QCOMPARE(call(QStringLiteral("start")), returned(1));
    RshPeer peer;
    QVERIFY(ask(peer, "carol", "echo hi"));
    QTRY_VERIFY_WITH_TIMEOUT(promptBox(), RshPeer::timeoutMs);
    // Stopping while the question is open closes the box and the pending connection.
    QCOMPARE(call(QStringLiteral("stop")), returned(1));
    QVERIFY(!promptBox());
    QVERIFY(peer.waitClosed());
    QTRY_COMPARE(threadCount(), before);
    // An unanswered question writes nothing to the trust file.
    QCOMPARE(readAll(programTrustFile()), QByteArray("127.0.0.1 alice\n"));
}

void TestRshlinkModule::shutdownWithQuestionOpen()
{
    QCOMPARE(call(QStringLiteral("start")), returned(1));
    RshPeer stranger;
    QVERIFY(ask(stranger, "carol", "echo hi"));
    QTRY_VERIFY_WITH_TIMEOUT(promptBox(), RshPeer::timeoutMs);
    // A trusted server stops the daemon while the question is open: the
    // question goes, unanswered, and nobody is let in.
    RshPeer server;
    QVERIFY(ask(server, "alice", "rshShutdown"));
    QCOMPARE(server.readToEnd(), granted + "rshd shutdown!\n");
    // The box may close a little after the shutdown reply, so the test waits for it.
    QTRY_VERIFY_WITH_TIMEOUT(!promptBox(), RshPeer::timeoutMs);
    QVERIFY(stranger.waitClosed());
    QCOMPARE(call(QStringLiteral("isStarted")), returned(0));
    QCOMPARE(readAll(programTrustFile()), QByteArray("127.0.0.1 alice\n"));
}

void TestRshlinkModule::unloadWithQuestionOpen()
{
    const int before = threadCount();
    QCOMPARE(call(QStringLiteral("start")), returned(1));
    RshPeer peer;
    QVERIFY(ask(peer, "carol", "echo hi"));
    QTRY_VERIFY_WITH_TIMEOUT(promptBox(), RshPeer::timeoutMs);
    // The module is unloaded while the question is open by calling cleanup directly. The
    // framework's later cleanup call then finds null pointers and deletes nothing.
    cleanup();
    QVERIFY(!promptBox());
    QVERIFY(peer.waitClosed());
    // The count may end below the baseline but must never end above it.
    QTRY_VERIFY(threadCount() <= before);
    QVERIFY(!RshPeer().connect(RshPeer::rshPort()));
}

void TestRshlinkModule::commandLineOption()
{
    const int before = threadCount();
    MonitorArgs args;
    args.port = freePorts(1);
    args.rshlink = true;
    // With the rshlink option set, the view starts the daemon by itself, without any front call.
    auto view = std::make_unique<MonitorView>(nullptr, QString(), args);
    RshPeer peer;
    QVERIFY(ask(peer, "alice", "echo started"));
    QCOMPARE(peer.readToEnd(), granted + "started\n");
    // The window's end unloads the module, which stops the daemon.
    view.reset();
    QVERIFY(!RshPeer().connect(RshPeer::rshPort()));
    QTRY_VERIFY(threadCount() <= before);
}

// Runs the test class with a QApplication, so that message boxes can be shown.
KESTREL_ROOT_TEST_MAIN(TestRshlinkModule, QApplication)
#include "tst_rshlink_module.moc"
