// The ddebridge module driven straight through the callback record, against
// the test DDE server: names and texts at the edge of their buffers, a
// peeked answer longer than its buffer, and conversations ended when the
// module goes. Built with nothing but the core, so that the sanitizer build
// (scripts/fuzz) runs it and catches a write past a buffer or a leak.

#include <QLatin1String>
#include <QTest>
#include <memory>

#include "core/monitor/Module.h"
#include "core/monitor/ModuleTable.h"
#include "core/protocol/FrontCallStack.h"
#include "tests/support/DdeTestServer.h"
#include "tests/support/TemporaryRuntimeDirectory.h"

namespace {
// The module each call loads and runs; no client is involved.
const QString module = QStringLiteral("ddebridge");
const QByteArray service = "Orders";
// The fixture server's only topic.
const QByteArray topic = "Lines";
} // namespace

// init() loads the module and starts the server; cleanup() unloads every module, stops the server
// and clears the stack, so no value or conversation reaches the next test.
class TestDdeBuffers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void names_data();
    void names();
    void texts_data();
    void texts();
    void peekedAnswerKeptInItsBuffer_data();
    void peekedAnswerKeptInItsBuffer();
    void finalizeEndsConversations();
    void unloadEndsConversations();

private:
    // Runs a function of the module with string parameters; its result.
    int call(const char* function, const QList<QByteArray>& parameters, int returnCount = 1);
    // The integer the last call pushed first, then the stack is emptied.
    int takeFlag();
    // DDEError's text; "(null)" when the value is null and "(failed)" when the call did not return
    // 0.
    QString lastError();

    TemporaryRuntimeDirectory m_Runtime;
    // call() and finalizeEndsConversations load the module again to get its Module pointer.
    ModuleTable m_Modules;
    // Serves service with topic; reset after the unload in cleanup().
    std::unique_ptr<DdeTestServer> m_Server;
};

void TestDdeBuffers::initTestCase()
{
    QVERIFY(m_Runtime.isValid());
    ModuleTable::setDirectory(QStringLiteral(KESTREL_MODULE_DIR));
}

void TestDdeBuffers::init()
{
    QVERIFY(m_Modules.load(module));
    m_Server = std::make_unique<DdeTestServer>(service, QList<QByteArray>{topic});
    QVERIFY(m_Server->listen());
}

void TestDdeBuffers::cleanup()
{
    m_Modules.unloadAll();
    m_Server.reset();
    // Clears values left by a test that did not pop all it got.
    FrontCallStack::clear();
}

void TestDdeBuffers::cleanupTestCase()
{
    // Clears the directory set in initTestCase.
    ModuleTable::setDirectory(QString());
}

int TestDdeBuffers::call(const char* function, const QList<QByteArray>& parameters, int returnCount)
{
    // Cleared first so values left by an earlier call are not read as parameters.
    FrontCallStack::clear();
    // The counts are set before the parameters are pushed, and the parameters go on in the order
    // given, none of them null.
    FrontCallStack::setCounts(int(parameters.size()), returnCount);
    for (const QByteArray& parameter : parameters)
        FrontCallStack::pushString(QString::fromUtf8(parameter), false);
    // -100 when the module or the function cannot be found; every test compares the result with 0,
    // so that case fails.
    Module* loaded = m_Modules.load(module);
    const auto entry =
        reinterpret_cast<frontCallFunction>(loaded ? loaded->frontCall(QLatin1String(function)) : nullptr);
    return entry ? entry(FrontCallStack::callbacks()) : -100;
}

int TestDdeBuffers::takeFlag()
{
    // Pops every value; prepending puts them back in push order, so first() is what the call
    // pushed first.
    QList<FrontCallValue> values;
    while (!FrontCallStack::isEmpty())
        values.prepend(FrontCallStack::pop());
    // -100 when the stack was empty or its first value is no integer.
    return values.isEmpty() || values.first().type != FrontCallValue::Integer ? -100 : values.first().text.toInt();
}

QString TestDdeBuffers::lastError()
{
    // DDEError takes no parameters and returns one value.
    if (call("DDEError", {}) != 0)
        return QStringLiteral("(failed)");
    const FrontCallValue value = FrontCallStack::pop();
    return value.isNull ? QStringLiteral("(null)") : value.text;
}

void TestDdeBuffers::names_data()
{
    QTest::addColumn<bool>("longApplication");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("fits");

    // Buffers of 512 bytes: 511 and the NUL.
    QTest::newRow("application of 511 bytes") << true << 511 << true;
    // 512 bytes leave no room for the NUL: refused, not cut.
    QTest::newRow("application of 512 bytes") << true << 512 << false;
    QTest::newRow("topic of 511 bytes") << false << 511 << true;
    QTest::newRow("topic of 512 bytes") << false << 512 << false;
    // Far past the buffer, to catch a copy that runs past its end.
    QTest::newRow("topic far too long") << false << 40000 << false;
}

void TestDdeBuffers::names()
{
    QFETCH(bool, longApplication);
    QFETCH(int, length);
    QFETCH(bool, fits);
    // A server for the name cut to 511 bytes as well: a cut name must not reach it.
    const QByteArray name(length, 'n');
    // Not the service of the test's own server, whose socket it would take.
    const QByteArray application = longApplication ? name : QByteArray("Topics");
    const QByteArray longTopic = longApplication ? topic : name;
    // If the module cut the name instead of refusing it, it would reach this server and
    // connectAttempts would be 1.
    DdeTestServer served(application.left(511), {longTopic.left(511)});
    QVERIFY(served.listen());

    QCOMPARE(call("DDEConnect", {application, longTopic}), 0);
    QCOMPARE(takeFlag(), fits ? 1 : 0);
    QCOMPARE(lastError(), fits ? QString() : QStringLiteral("DMLERR_INVALIDPARAMETER"));
    // A name that does not fit never reaches any server.
    QCOMPARE(served.connectAttempts(), fits ? 1 : 0);
    QCOMPARE(call("DDEExecute", {application, longTopic, "[Open]"}), 0);
    QCOMPARE(takeFlag(), fits ? 1 : 0);
    QCOMPARE(call("DDEFinish", {application, longTopic}), 0);
    QCOMPARE(takeFlag(), fits ? 1 : 0);
    // Only the execute is a transaction; when the names fit it is the one recorded.
    QCOMPARE(served.transactions().size(), fits ? 1 : 0);
}

void TestDdeBuffers::texts_data()
{
    QTest::addColumn<QByteArray>("function");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("fits");

    // Buffers of 32767 bytes: 32766 and the NUL.
    QTest::newRow("command of 32766 bytes") << QByteArray("DDEExecute") << 2 << 32766 << true;
    // One byte past the buffer in each row below: refused with DMLERR_INVALIDPARAMETER.
    QTest::newRow("command of 32767 bytes") << QByteArray("DDEExecute") << 2 << 32767 << false;
    QTest::newRow("item of 32766 bytes") << QByteArray("DDEPoke") << 2 << 32766 << true;
    QTest::newRow("item of 32767 bytes") << QByteArray("DDEPoke") << 2 << 32767 << false;
    QTest::newRow("value of 32766 bytes") << QByteArray("DDEPoke") << 3 << 32766 << true;
    QTest::newRow("value of 32767 bytes") << QByteArray("DDEPoke") << 3 << 32767 << false;
    QTest::newRow("value far too long") << QByteArray("DDEPoke") << 3 << 100000 << false;
    QTest::newRow("peeked item of 32766 bytes") << QByteArray("DDEPeek") << 2 << 32766 << true;
    QTest::newRow("peeked item of 32767 bytes") << QByteArray("DDEPeek") << 2 << 32767 << false;
}

void TestDdeBuffers::texts()
{
    QFETCH(QByteArray, function);
    QFETCH(int, index);
    QFETCH(int, length);
    QFETCH(bool, fits);
    QCOMPARE(call("DDEConnect", {service, topic}), 0);
    QCOMPARE(takeFlag(), 1);
    const QByteArray text(length, 'v');
    QList<QByteArray> parameters{service, topic, "Item", "Value"};
    // DDEPoke takes four parameters, DDEExecute and DDEPeek three, so index 2 is the poked item,
    // the command or the peeked item, and index 3 the poked value.
    parameters.resize(function == "DDEPoke" ? 4 : 3);
    parameters[index] = text;
    // The server has a value under the long name, so a peek that fits gets "peeked".
    m_Server->setData(text, "peeked");
    const bool peek = function == "DDEPeek";
    QCOMPARE(call(function.constData(), parameters, peek ? 2 : 1), 0);
    if (peek) {
        const FrontCallValue value = FrontCallStack::pop();
        QCOMPARE(value.isNull, !fits);
        QCOMPARE(value.text, fits ? QStringLiteral("peeked") : QString());
    }
    // A poke answers 1 once it was sent, whatever the server said.
    QCOMPARE(takeFlag(), peek || fits ? 1 : 0);
    // Every text that does not fit gives DMLERR_INVALIDPARAMETER, and a text that fits gives no
    // error.
    QCOMPARE(lastError(), fits ? QString() : QStringLiteral("DMLERR_INVALIDPARAMETER"));
    if (peek)
        return;
    const QList<DdeTestServer::Transaction> received = m_Server->transactions();
    QCOMPARE(received.size(), fits ? 1 : 0);
    if (fits)
        QCOMPARE(index == 2 && function == "DDEPoke" ? received.first().item : received.first().data, text);
}

void TestDdeBuffers::peekedAnswerKeptInItsBuffer_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("received");

    // The answer is cut to 32766 bytes, whatever length the server sends.
    QTest::newRow("fills the buffer") << 32766 << 32766;
    QTest::newRow("one byte more") << 32767 << 32766;
    QTest::newRow("far more") << 100000 << 32766;
}

void TestDdeBuffers::peekedAnswerKeptInItsBuffer()
{
    QFETCH(int, length);
    QFETCH(int, received);
    QCOMPARE(call("DDEConnect", {service, topic}), 0);
    QCOMPARE(takeFlag(), 1);
    m_Server->setData("Total", QByteArray(length, 'x'));
    QCOMPARE(call("DDEPeek", {service, topic, "Total"}, 2), 0);
    const FrontCallValue value = FrontCallStack::pop();
    QVERIFY(!value.isNull);
    // The value is not null, and it holds the first received bytes of the answer.
    QCOMPARE(value.text, QString(received, QLatin1Char('x')));
}

void TestDdeBuffers::finalizeEndsConversations()
{
    QCOMPARE(call("DDEConnect", {service, topic}), 0);
    QCOMPARE(takeFlag(), 1);
    QTRY_COMPARE(m_Server->openTopics(), QList<QByteArray>{topic});
    using Entry = void (*)();
    // The module's finalize entry, called while the module stays loaded.
    const auto finalize = reinterpret_cast<Entry>(m_Modules.load(module)->entry(Module::finalizeEntry));
    QVERIFY(finalize);
    finalize();
    // Calling finalize ends the open conversation.
    QTRY_VERIFY(m_Server->openTopics().isEmpty());
}

void TestDdeBuffers::unloadEndsConversations()
{
    DdeTestServer other("Stock", {"Items"});
    QVERIFY(other.listen());
    QCOMPARE(call("DDEConnect", {service, topic}), 0);
    QCOMPARE(takeFlag(), 1);
    QCOMPARE(call("DDEConnect", {"Stock", "Items"}), 0);
    QCOMPARE(takeFlag(), 1);
    // Unloading ends both conversations, each with its own server.
    QVERIFY(m_Modules.unload(module));
    QTRY_VERIFY(m_Server->openTopics().isEmpty());
    QTRY_VERIFY(other.openTopics().isEmpty());
}

// No GUI is needed to drive the module directly.
QTEST_GUILESS_MAIN(TestDdeBuffers)
#include "tst_ddebuffers.moc"
