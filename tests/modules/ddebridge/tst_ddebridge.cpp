// The DDE front calls end to end: FunctionCall nodes from the fake runtime
// system reach the ddebridge module through the module table, the module
// talks to the test DDE server over its local sockets, and the results come
// back as FunctionCallEvents.

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "core/monitor/ModuleTable.h"
#include "tests/core/protocol/FrontCallPeer.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/DdeTestServer.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/TemporaryRuntimeDirectory.h"

namespace {
// The module every DDE front call in these tests goes to; closedModuleEndsConversations also hands
// it to mdclose by this name.
const QString module = QStringLiteral("ddebridge");
// The tree startApplication gives the fake runtime system: a single UserInterface node named "dde"
// whose runtimeStatus is interactive.
const QString tree =
    QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"dde\"} {runtimeStatus \"interactive\"}} {}}}\n");
// The fixture's server offers this service with the topics lines and totals, and each of the two
// topics makes a separate pair with the same service.
const QByteArray service = "Orders";
const QByteArray lines = "Lines";
const QByteArray totals = "Totals";

// The text a call's FunctionCallEvent is expected to carry when the call returns the single
// integer value, as FrontCallPeer builds it.
QString integerAnswer(int value)
{
    return FrontCallPeer::integerResult(1, value);
}

// DDEError's expected answer: one string naming the last error; the tests pass a null QString
// where the call before it succeeded.
QString errorAnswer(const QString& name)
{
    return FrontCallPeer::stringResult(1, name);
}

// DDEPeek's answer: 1, then the value or a null text.
QString peekAnswer(const QString& value, bool isNull = false)
{
    // The second value carries the null flag "1" and an empty text when a peek was refused, timed
    // out or found no pair.
    return FrontCallPeer::valueResult(
        QStringLiteral("0"),
        {FrontCallPeer::returned(1, QStringLiteral("INTEGER"), QStringLiteral("0"), QStringLiteral("1")),
         FrontCallPeer::returned(2, QStringLiteral("STRING"), isNull ? QStringLiteral("1") : QStringLiteral("0"),
                                 value)});
}

// Each byte array becomes a text parameter, decoded as UTF-8, in the order given; dde() sends the
// list as the call's parameters.
QList<CallParameter> texts(const QList<QByteArray>& values)
{
    QList<CallParameter> parameters;
    for (const QByteArray& value : values)
        parameters.append(text(QString::fromUtf8(value)));
    return parameters;
}
} // namespace

// init() builds a new client, fake runtime, peer and DDE server for every test and cleanup()
// destroys them, so no conversation or error is carried from one test to the next.
class TestDdeBridge : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void conversation();
    void acceptedOnTheThirdAttempt();
    void noConversation_data();
    void noConversation();
    void silentServerHoldsNoLongerThanTheRetries();
    void otherUsersServersRefused_data();
    void otherUsersServersRefused();
    void refusedTransactions_data();
    void refusedTransactions();
    void stallingServer_data();
    void stallingServer();
    void lateAnswerSkipped();
    void dyingServer();
    void pairNotConnected_data();
    void pairNotConnected();
    void finishAll();
    void wrongCounts_data();
    void wrongCounts();
    void tooLongRefused();
    void reconnectFinishesOldConversation();
    void pairsKeyedByBothNames();
    void serversOnlyInPrivateDirectory_data();
    void serversOnlyInPrivateDirectory();
    void closedModuleEndsConversations();

private:
    // Sends function to the ddebridge module through the peer and returns the text of the
    // FunctionCallEvent that answers it; returnCount is how many results the caller asks for, 2
    // for DDEPeek (status, then the value).
    QString dde(const QString& function, const QList<QByteArray>& parameters = {}, int returnCount = 1)
    {
        return m_Peer->call({module, function, texts(parameters), returnCount, false});
    }
    // DDEError takes no parameter and returns the error left by the DDE call before it.
    QString lastError() { return dde(QStringLiteral("DDEError")); }

    // The runtime directory for the whole test case; initTestCase stops the run if it could not be
    // made.
    TemporaryRuntimeDirectory m_Runtime;
    // m_Client, m_Zre and m_Peer are made in init() and deleted in cleanup(); the peer is built on
    // m_Zre.
    ClientHarness* m_Client = nullptr;
    FakeZre* m_Zre = nullptr;
    FrontCallPeer* m_Peer = nullptr;
    // Serves service with lines and totals; it listens before every test starts.
    std::unique_ptr<DdeTestServer> m_Server;
};

void TestDdeBridge::initTestCase()
{
    QVERIFY(m_Runtime.isValid());
    // The module table must know where the built modules are before init() starts an application
    // that loads one.
    ModuleTable::setDirectory(QStringLiteral(KESTREL_MODULE_DIR));
}

void TestDdeBridge::init()
{
    m_Client = new ClientHarness;
    m_Zre = new FakeZre;
    // The peer is only built on a runtime whose application started.
    QVERIFY(startApplication(*m_Client, *m_Zre, tree));
    m_Peer = new FrontCallPeer(*m_Zre);
    m_Server = std::make_unique<DdeTestServer>(service, QList<QByteArray>{lines, totals});
    QVERIFY(m_Server->listen());
}

void TestDdeBridge::cleanup()
{
    // Deleted in reverse order of creation, because the peer uses m_Zre; the server goes last, so
    // the module's unload during the client's deletion still finds it listening.
    delete m_Peer;
    delete m_Zre;
    // The Monitor unloads the module as it goes.
    delete m_Client;
    m_Server.reset();
}

void TestDdeBridge::conversation()
{
    using Transaction = DdeTestServer::Transaction;
    // A successful connect opens exactly one topic on the server.
    QCOMPARE(dde(QStringLiteral("DDEConnect"), {service, lines}), integerAnswer(1));
    QCOMPARE(lastError(), errorAnswer(QString()));
    QCOMPARE(m_Server->openTopics(), QList<QByteArray>{lines});

    // The execute command reaches the server unchanged, unlike the poke value below.
    QCOMPARE(dde(QStringLiteral("DDEExecute"), {service, lines, "[Open(\"May\")]"}), integerAnswer(1));
    // A backslash and "n" become a line feed, a backslash and "t" a tab.
    QCOMPARE(dde(QStringLiteral("DDEPoke"), {service, lines, "Qty", "a\\nb\\tc"}), integerAnswer(1));
    QCOMPARE(lastError(), errorAnswer(QString()));
    // The server records each transaction in order: 'E' with no item and the command as data, then
    // 'P' with item Qty and the decoded value.
    QCOMPARE(m_Server->transactions(),
             (QList<Transaction>{{lines, 'E', QByteArray(), "[Open(\"May\")]"}, {lines, 'P', "Qty", "a\nb\tc"}}));

    // The value as the server holds it; the peek answers "x y", so each CR LF pair becomes a space
    // and the trailing one is dropped.
    m_Server->setData("Total", "x\r\ny\r\n");
    QCOMPARE(dde(QStringLiteral("DDEPeek"), {service, lines, "Total"}, 2), peekAnswer(QStringLiteral("x y")));
    QCOMPARE(lastError(), errorAnswer(QString()));

    QCOMPARE(dde(QStringLiteral("DDEFinish"), {service, lines}), integerAnswer(1));
    // QTRY because the server sees the conversation end only after the call has returned.
    QTRY_VERIFY(m_Server->openTopics().isEmpty());
    QCOMPARE(lastError(), errorAnswer(QString()));
    // Finished means gone: a second finish finds nothing.
    QCOMPARE(dde(QStringLiteral("DDEFinish"), {service, lines}), integerAnswer(0));
}

void TestDdeBridge::acceptedOnTheThirdAttempt()
{
    // The server refuses attempts 1 and 2 and takes attempt 3.
    m_Server->acceptFromAttempt(3);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(dde(QStringLiteral("DDEConnect"), {service, totals}), integerAnswer(1));
    // Two pauses of 200 ms before the attempt that is taken.
    QVERIFY2(clock.elapsed() >= 400, qPrintable(QString::number(clock.elapsed())));
    // Each retry is a new attempt that the server counts.
    QCOMPARE(m_Server->connectAttempts(), 3);
    QCOMPARE(lastError(), errorAnswer(QString()));
    QCOMPARE(m_Server->openTopics(), QList<QByteArray>{totals});
}

void TestDdeBridge::noConversation_data()
{
    QTest::addColumn<QByteArray>("application");
    QTest::addColumn<QByteArray>("topic");
    QTest::addColumn<int>("refusals");
    QTest::addColumn<int>("attempts");

    // Nothing listens for "Nobody", so no attempt reaches a server; the service name is matched
    // case by case, so "orders" finds none either.
    QTest::newRow("no server") << QByteArray("Nobody") << lines << 0 << 0;
    // The server refuses a topic it does not serve, and the module tries six times in all.
    QTest::newRow("topic not served") << service << QByteArray("Elsewhere") << 0 << 6;
    // The first attempt and five more, all refused.
    QTest::newRow("refused every time") << service << lines << 6 << 6;
    // The service is compared as it is written.
    QTest::newRow("service in other case") << QByteArray("orders") << lines << 0 << 0;
}

void TestDdeBridge::noConversation()
{
    QFETCH(QByteArray, application);
    QFETCH(QByteArray, topic);
    QFETCH(int, refusals);
    QFETCH(int, attempts);
    // acceptFromAttempt(refusals + 1): with no refusals the first attempt would be taken, so those
    // rows fail on the names alone; with six refusals the seventh would be taken, one past the
    // last attempt the module makes.
    m_Server->acceptFromAttempt(refusals + 1);
    QCOMPARE(dde(QStringLiteral("DDEConnect"), {application, topic}), integerAnswer(0));
    QCOMPARE(lastError(), errorAnswer(QStringLiteral("DMLERR_NO_CONV_ESTABLISHED")));
    // Zero when the module never reached the server.
    QCOMPARE(m_Server->connectAttempts(), attempts);
    QVERIFY(m_Server->openTopics().isEmpty());
}

void TestDdeBridge::silentServerHoldsNoLongerThanTheRetries()
{
    // The server takes the connection but never answers the connect.
    m_Server->answerConnects(false);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(dde(QStringLiteral("DDEConnect"), {service, lines}), integerAnswer(0));
    // The wait for the first answer took the time of every retry: none follows.
    QCOMPARE(m_Server->connectAttempts(), 1);
    // The whole call ends within 3 s although the server never answers.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(lastError(), errorAnswer(QStringLiteral("DMLERR_NO_CONV_ESTABLISHED")));
    QVERIFY(m_Server->openTopics().isEmpty());
}

void TestDdeBridge::otherUsersServersRefused_data()
{
    QTest::addColumn<bool>("theirDirectory");
    QTest::addColumn<QString>("error");

    // A server run as nobody in our directory is not talked to; a directory owned by nobody fails
    // as a system error before any server is tried.
    QTest::newRow("their server in our directory") << false << QStringLiteral("DMLERR_NO_CONV_ESTABLISHED");
    QTest::newRow("their directory") << true << QStringLiteral("DMLERR_SYS_ERROR");
}

// Another user who plants a server, or the directory where servers meet, hears nothing of ours.
void TestDdeBridge::otherUsersServersRefused()
{
    // Skipped unless the test runs as root, which chown and listenAs need.
    KESTREL_NEEDS_ROOT("to act as another user");
    QFETCH(bool, theirDirectory);
    QFETCH(QString, error);
    const QByteArray directory = QFile::encodeName(DdeTestServer::directory());
    // Gives the directory back to root however the test ends, so later tests find it as before.
    const auto restore = qScopeGuard([&directory] { QCOMPARE(::chown(directory.constData(), 0, 0), 0); });
    if (theirDirectory)
        QCOMPARE(::chown(directory.constData(), OrdinaryUser::nobody, OrdinaryUser::nobody), 0);
    DdeTestServer theirs("Stock", {"Items"});
    QVERIFY(theirs.listenAs(OrdinaryUser::nobody, OrdinaryUser::nobody));
    QCOMPARE(dde(QStringLiteral("DDEConnect"), {"Stock", "Items"}), integerAnswer(0));
    QCOMPARE(lastError(), errorAnswer(error));
    // No attempt: the module refuses the server before connecting to it.
    QCOMPARE(theirs.connectAttempts(), 0);
    QVERIFY(theirs.openTopics().isEmpty());
}

void TestDdeBridge::refusedTransactions_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QList<QByteArray>>("parameters");
    QTest::addColumn<QString>("answer");

    // A refused execute answers 0; a refused peek returns a null value.
    QTest::newRow("execute") << QStringLiteral("DDEExecute") << QList<QByteArray>{service, lines, "[Quit]"}
                             << integerAnswer(0);
    // A poke answers 1 whatever the server did: DDEError tells.
    QTest::newRow("poke") << QStringLiteral("DDEPoke") << QList<QByteArray>{service, lines, "Qty", "3"}
                          << integerAnswer(1);
    QTest::newRow("peek") << QStringLiteral("DDEPeek") << QList<QByteArray>{service, lines, "Total"}
                          << peekAnswer(QString(), true);
}

void TestDdeBridge::refusedTransactions()
{
    QFETCH(QString, function);
    QFETCH(QList<QByteArray>, parameters);
    QFETCH(QString, answer);
    QCOMPARE(dde(QStringLiteral("DDEConnect"), {service, lines}), integerAnswer(1));
    m_Server->setData("Total", "12");
    // From here on the server refuses every transaction until the reply is changed.
    m_Server->setReply(DdeTestServer::Reply::Refuse);
    QCOMPARE(dde(function, parameters, function == QLatin1String("DDEPeek") ? 2 : 1), answer);
    QCOMPARE(lastError(), errorAnswer(QStringLiteral("DMLERR_NOTPROCESSED")));
    // The conversation goes on.
    m_Server->setReply(DdeTestServer::Reply::Answer);
    // The same conversation serves the value again once the server answers; no reconnect is
    // needed.
    QCOMPARE(dde(QStringLiteral("DDEPeek"), {service, lines, "Total"}, 2), peekAnswer(QStringLiteral("12")));
    // An item the server has no value for is refused as well.
    QCOMPARE(dde(QStringLiteral("DDEPeek"), {service, lines, "Unknown"}, 2), peekAnswer(QString(), true));
    QCOMPARE(lastError(), errorAnswer(QStringLiteral("DMLERR_NOTPROCESSED")));
}

void TestDdeBridge::stallingServer_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QList<QByteArray>>("parameters");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("error");
    QTest::addColumn<DdeTestServer::Reply>("reply");

    // A server that floods the conversation with answers to other
    // transactions holds the client no longer than one that stays silent.
    for (const auto& [reply, name] :
         {std::pair{DdeTestServer::Reply::Stall, "stall"}, std::pair{DdeTestServer::Reply::Flood, "flood"}}) {
        // Every function is tried once with each of the two replies.
        QTest::addRow("execute, %s", name)
            << QStringLiteral("DDEExecute") << QList<QByteArray>{service, lines, "[Wait]"} << integerAnswer(0)
            << QStringLiteral("DMLERR_EXECACKTIMEOUT") << reply;
        QTest::addRow("poke, %s", name) << QStringLiteral("DDEPoke") << QList<QByteArray>{service, lines, "Qty", "3"}
                                        << integerAnswer(1) << QStringLiteral("DMLERR_POKEACKTIMEOUT") << reply;
        QTest::addRow("peek, %s", name) << QStringLiteral("DDEPeek") << QList<QByteArray>{service, lines, "Total"}
                                        << peekAnswer(QString(), true) << QStringLiteral("DMLERR_DATAACKTIMEOUT")
                                        << reply;
    }
}

void TestDdeBridge::stallingServer()
{
    QFETCH(QString, function);
    QFETCH(QList<QByteArray>, parameters);
    QFETCH(QString, answer);
    QFETCH(QString, error);
    QFETCH(DdeTestServer::Reply, reply);
    QCOMPARE(dde(QStringLiteral("DDEConnect"), {service, lines}), integerAnswer(1));
    m_Server->setData("Total", "12");
    m_Server->setReply(reply);
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(dde(function, parameters, function == QLatin1String("DDEPeek") ? 2 : 1), answer);
    // The call waits at least 1 s for the answer and gives up before 3 s, whether the server stays
    // silent or floods.
    QVERIFY2(clock.elapsed() >= 1000 && clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(lastError(), errorAnswer(error));
}

void TestDdeBridge::lateAnswerSkipped()
{
    QCOMPARE(dde(QStringLiteral("DDEConnect"), {service, lines}), integerAnswer(1));
    m_Server->setData("Total", "old");
    // The server withholds its answer until after the module has given up.
    m_Server->setReply(DdeTestServer::Reply::Stall);
    QCOMPARE(dde(QStringLiteral("DDEPeek"), {service, lines, "Total"}, 2), peekAnswer(QString(), true));
    // The answer to the request that timed out arrives before the next one.
    QTRY_COMPARE(m_Server->lateAnswers(), 1);
    m_Server->setReply(DdeTestServer::Reply::Answer);
    m_Server->setData("Total", "new");
    // The new peek gets "new", not the late "old" answer that arrived first.
    QCOMPARE(dde(QStringLiteral("DDEPeek"), {service, lines, "Total"}, 2), peekAnswer(QStringLiteral("new")));
    // The execute after it succeeds too, so the late answer did not shift later answers by one.
    QCOMPARE(dde(QStringLiteral("DDEExecute"), {service, lines, "[Next]"}), integerAnswer(1));
    QCOMPARE(lastError(), errorAnswer(QString()));
}

void TestDdeBridge::dyingServer()
{
    QCOMPARE(dde(QStringLiteral("DDEConnect"), {service, lines}), integerAnswer(1));
    // The server ends the conversation when the next transaction comes.
    m_Server->setReply(DdeTestServer::Reply::Die);
    QCOMPARE(dde(QStringLiteral("DDEExecute"), {service, lines, "[Crash]"}), integerAnswer(0));
    QCOMPARE(lastError(), errorAnswer(QStringLiteral("DMLERR_SERVER_DIED")));
    QTRY_VERIFY(m_Server->openTopics().isEmpty());
    // The conversation stays gone.
    QCOMPARE(dde(QStringLiteral("DDEPoke"), {service, lines, "Qty", "3"}), integerAnswer(1));
    // DMLERR_SERVER_DIED stays the error for the dropped pair.
    QCOMPARE(lastError(), errorAnswer(QStringLiteral("DMLERR_SERVER_DIED")));

    m_Server->setReply(DdeTestServer::Reply::Answer);
    // The same pair connects again after the server died.
    QCOMPARE(dde(QStringLiteral("DDEConnect"), {service, lines}), integerAnswer(1));
    QCOMPARE(dde(QStringLiteral("DDEExecute"), {service, lines, "[Again]"}), integerAnswer(1));
    QCOMPARE(lastError(), errorAnswer(QString()));
    // The last transaction the server saw is the execute sent after reconnecting.
    QCOMPARE(m_Server->transactions().constLast().data, QByteArray("[Again]"));
}

void TestDdeBridge::pairNotConnected_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QList<QByteArray>>("parameters");
    QTest::addColumn<QString>("answer");

    // No pair is connected in these rows; only the "other topic" row has a different pair
    // connected.
    QTest::newRow("execute") << QStringLiteral("DDEExecute") << QList<QByteArray>{service, lines, "[Open]"}
                             << integerAnswer(0);
    QTest::newRow("poke") << QStringLiteral("DDEPoke") << QList<QByteArray>{service, lines, "Qty", "3"}
                          << integerAnswer(0);
    QTest::newRow("peek") << QStringLiteral("DDEPeek") << QList<QByteArray>{service, lines, "Total"}
                          << peekAnswer(QString(), true);
    QTest::newRow("finish") << QStringLiteral("DDEFinish") << QList<QByteArray>{service, lines} << integerAnswer(0);
    // Another topic of a connected service is another pair.
    QTest::newRow("other topic") << QStringLiteral("DDEExecute") << QList<QByteArray>{service, totals, "[Open]"}
                                 << integerAnswer(0);
}

void TestDdeBridge::pairNotConnected()
{
    QFETCH(QString, function);
    QFETCH(QList<QByteArray>, parameters);
    QFETCH(QString, answer);
    // Only the "other topic" row connects first, and it connects lines, so the call to totals
    // still finds no pair.
    if (parameters.at(1) == totals)
        QCOMPARE(dde(QStringLiteral("DDEConnect"), {service, lines}), integerAnswer(1));
    QCOMPARE(dde(function, parameters, function == QLatin1String("DDEPeek") ? 2 : 1), answer);
    // Every row gives this error, and no transaction reaches the server.
    QCOMPARE(lastError(), errorAnswer(QStringLiteral("DMLERR_DLL_NOT_INITIALIZED")));
    QVERIFY(m_Server->transactions().isEmpty());
}

void TestDdeBridge::finishAll()
{
    // DDEFinishAll with no conversation still answers 1 and leaves no error.
    QCOMPARE(dde(QStringLiteral("DDEFinishAll")), integerAnswer(1));
    QCOMPARE(lastError(), errorAnswer(QString()));

    QCOMPARE(dde(QStringLiteral("DDEConnect"), {service, lines}), integerAnswer(1));
    QCOMPARE(dde(QStringLiteral("DDEConnect"), {service, totals}), integerAnswer(1));
    // An error of an earlier call does not count.
    QCOMPARE(dde(QStringLiteral("DDEFinish"), {service, "Elsewhere"}), integerAnswer(0));
    // DDEFinishAll answers 1 and clears the error the failed DDEFinish left.
    QCOMPARE(dde(QStringLiteral("DDEFinishAll")), integerAnswer(1));
    QTRY_VERIFY(m_Server->openTopics().isEmpty());
    QCOMPARE(lastError(), errorAnswer(QString()));
    // The lines pair is gone after DDEFinishAll.
    QCOMPARE(dde(QStringLiteral("DDEExecute"), {service, lines, "[Open]"}), integerAnswer(0));
}

void TestDdeBridge::wrongCounts_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<int>("parameters");
    QTest::addColumn<int>("returns");

    // Each row gets a count of parameters or results the function does not take: DDEConnect with
    // one parameter or two results, DDEExecute with two parameters, DDEPoke with three, DDEPeek
    // with one result, DDEFinish with three, DDEFinishAll with one and DDEError with no result.
    QTest::newRow("connect, one parameter") << QStringLiteral("DDEConnect") << 1 << 1;
    QTest::newRow("connect, two results") << QStringLiteral("DDEConnect") << 2 << 2;
    QTest::newRow("execute") << QStringLiteral("DDEExecute") << 2 << 1;
    QTest::newRow("poke") << QStringLiteral("DDEPoke") << 3 << 1;
    QTest::newRow("peek, one result") << QStringLiteral("DDEPeek") << 3 << 1;
    QTest::newRow("finish") << QStringLiteral("DDEFinish") << 3 << 1;
    QTest::newRow("finish all") << QStringLiteral("DDEFinishAll") << 1 << 1;
    QTest::newRow("error, no result") << QStringLiteral("DDEError") << 0 << 0;
}

void TestDdeBridge::wrongCounts()
{
    QFETCH(QString, function);
    QFETCH(int, parameters);
    QFETCH(int, returns);
    // values.first(parameters) passes the first n of these four.
    const QList<QByteArray> values{service, lines, "Qty", "3"};
    // The status; what the module left on the stack comes back after it.
    const QString answer = dde(function, values.first(parameters), returns);
    // Every row's event starts with status -3, and no row makes the module connect.
    QVERIFY2(answer.startsWith(QStringLiteral("{ FunctionCallEvent 0 { { result \"-3\"} } ")), qPrintable(answer));
    QVERIFY(m_Server->openTopics().isEmpty());
    QCOMPARE(m_Server->connectAttempts(), 0);
}

void TestDdeBridge::tooLongRefused()
{
    // Cut to 511 bytes this name would be the served one.
    const QByteArray longTopic = QByteArray(511, 'L') + 'x';
    // Refused before any attempt, so the server never sees the 511-byte name.
    QCOMPARE(dde(QStringLiteral("DDEConnect"), {service, longTopic}), integerAnswer(0));
    QCOMPARE(lastError(), errorAnswer(QStringLiteral("DMLERR_INVALIDPARAMETER")));
    QCOMPARE(m_Server->connectAttempts(), 0);
    QCOMPARE(dde(QStringLiteral("DDEConnect"), {service, lines}), integerAnswer(1));
    // A 32767-byte value is one byte past what a text may hold, so the poke answers 0 and nothing
    // reaches the server.
    QCOMPARE(dde(QStringLiteral("DDEPoke"), {service, lines, "Qty", QByteArray(32767, '9')}), integerAnswer(0));
    QCOMPARE(lastError(), errorAnswer(QStringLiteral("DMLERR_INVALIDPARAMETER")));
    QVERIFY(m_Server->transactions().isEmpty());
}

void TestDdeBridge::reconnectFinishesOldConversation()
{
    QCOMPARE(dde(QStringLiteral("DDEConnect"), {service, lines}), integerAnswer(1));
    // A second connect to the same pair makes a new attempt and finishes the first conversation,
    // leaving one open topic.
    QCOMPARE(dde(QStringLiteral("DDEConnect"), {service, lines}), integerAnswer(1));
    QCOMPARE(m_Server->connectAttempts(), 2);
    // QTRY because the old conversation closes after the call has returned.
    QTRY_COMPARE(m_Server->openTopics(), QList<QByteArray>{lines});
    QCOMPARE(dde(QStringLiteral("DDEExecute"), {service, lines, "[Open]"}), integerAnswer(1));
    // One DDEFinish ends the pair, so only one conversation was kept.
    QCOMPARE(dde(QStringLiteral("DDEFinish"), {service, lines}), integerAnswer(1));
    QTRY_VERIFY(m_Server->openTopics().isEmpty());
}

void TestDdeBridge::pairsKeyedByBothNames()
{
    // "a_b" with "c" and "a" with "b_c": two conversations with two servers.
    DdeTestServer first("a_b", {"c"});
    // Both servers listen at once; joining either pair's names with "_" gives "a_b_c", so the
    // module must keep the two names apart.
    DdeTestServer second("a", {"b_c"});
    QVERIFY(first.listen());
    QVERIFY(second.listen());
    QCOMPARE(dde(QStringLiteral("DDEConnect"), {"a_b", "c"}), integerAnswer(1));
    QCOMPARE(dde(QStringLiteral("DDEConnect"), {"a", "b_c"}), integerAnswer(1));
    // Finishing one pair leaves the other conversation open.
    QCOMPARE(dde(QStringLiteral("DDEFinish"), {"a", "b_c"}), integerAnswer(1));
    QTRY_VERIFY(second.openTopics().isEmpty());
    QCOMPARE(first.openTopics(), QList<QByteArray>{"c"});
    // The execute reaches only the first server.
    QCOMPARE(dde(QStringLiteral("DDEExecute"), {"a_b", "c", "[First]"}), integerAnswer(1));
    QCOMPARE(first.transactions().size(), 1);
    QVERIFY(second.transactions().isEmpty());
}

void TestDdeBridge::serversOnlyInPrivateDirectory_data()
{
    QTest::addColumn<bool>("link");
    QTest::addColumn<int>("permissions");

    // Readable by others, writable by the group, or a link to a directory of mode 0700: none of
    // these is accepted.
    QTest::newRow("others may enter") << false << 0755;
    QTest::newRow("group may write") << false << 0770;
    QTest::newRow("a link to a private directory") << true << 0700;
}

void TestDdeBridge::serversOnlyInPrivateDirectory()
{
    QFETCH(bool, link);
    QFETCH(int, permissions);
    const QByteArray directory = QFile::encodeName(DdeTestServer::directory());
    // The real directory is moved here and the directory's own path becomes a link to it.
    const QByteArray moved = directory + "-real";
    if (link) {
        QCOMPARE(::rename(directory.constData(), moved.constData()), 0);
        QCOMPARE(::symlink(moved.constData(), directory.constData()), 0);
    } else {
        QCOMPARE(::chmod(directory.constData(), mode_t(permissions)), 0);
    }
    // Each case fails as a system error before any attempt reaches the server.
    QCOMPARE(dde(QStringLiteral("DDEConnect"), {service, lines}), integerAnswer(0));
    QCOMPARE(lastError(), errorAnswer(QStringLiteral("DMLERR_SYS_ERROR")));
    QCOMPARE(m_Server->connectAttempts(), 0);
    // Puts the directory back as init() found it, so the connect below can succeed.
    if (link) {
        QCOMPARE(::unlink(directory.constData()), 0);
        QCOMPARE(::rename(moved.constData(), directory.constData()), 0);
    } else {
        // S_IRWXU is mode 0700.
        QCOMPARE(::chmod(directory.constData(), S_IRWXU), 0);
    }
    // With the directory private again the same connect succeeds.
    QCOMPARE(dde(QStringLiteral("DDEConnect"), {service, lines}), integerAnswer(1));
}

void TestDdeBridge::closedModuleEndsConversations()
{
    QCOMPARE(dde(QStringLiteral("DDEConnect"), {service, lines}), integerAnswer(1));
    QCOMPARE(dde(QStringLiteral("DDEConnect"), {service, totals}), integerAnswer(1));
    // mdclose through the standard module closes ddebridge while two conversations are open.
    QCOMPARE(m_Peer->call(QStringLiteral("standard"), QStringLiteral("mdclose"), {text(module)}),
             FrontCallPeer::integerResult(0, 0));
    // Closing the module ends both conversations on the server.
    QTRY_VERIFY(m_Server->openTopics().isEmpty());
    // Loaded again, the module starts without conversations.
    QCOMPARE(dde(QStringLiteral("DDEExecute"), {service, lines, "[Open]"}), integerAnswer(0));
    // The pair the module had before it was closed is not connected in the module loaded again.
    QCOMPARE(lastError(), errorAnswer(QStringLiteral("DMLERR_DLL_NOT_INITIALIZED")));
}

// QTEST_MAIN runs the tests with a full Qt application.
QTEST_MAIN(TestDdeBridge)
#include "tst_ddebridge.moc"
