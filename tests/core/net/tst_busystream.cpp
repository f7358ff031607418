// A busy application's long stream of commands: run in batches, one batch
// per turn of the event loop, so that it costs little more than the same
// stream of an interactive application, while the other applications and the
// user still get their turns between batches.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include "core/net/ControllerVM.h"
#include "core/net/ReceiveSlice.h"
#include "core/tree/Node.h"
#include "core/tree/NodeFactory.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/TestMonitorView.h"

namespace {
constexpr int streamLength = 20000;
// At least 0.4 s of commands: twenty slices of a turn.
constexpr int slowStreamLength = 4000;
const QString feinfoCall = QStringLiteral(
    "om 1 {{an 0 FunctionCall 50 {{moduleName \"standard\"} {name \"feinfo\"} {paramCount \"1\"} "
    "{returnCount \"1\"}} {{FunctionCallParameter 51 {{dataType \"STRING\"} {value \"fename\"}} {}}}}}\n");

QString treeOf(const QString& name, const QString& status, const QString& tag = QStringLiteral("Form"))
{
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"%1\"} {runtimeStatus \"%2\"}} {{%3 1 {} {}}}}}\n")
        .arg(name, status, tag);
}

// A node whose every change takes a tenth of a millisecond, as a form that lays itself out again
// does: its stream lasts many turns, however fast the machine.
class SlowNode : public Node
{
public:
    using Node::Node;
    void attributeChanged(const QString& name, const QString& value) override
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.nsecsElapsed() < 100000) {
        }
        Node::attributeChanged(name, value);
    }
};

QByteArray renaming(int step)
{
    return "om " + QByteArray::number(step + 2) + " {{un 1 {{name \"step " + QByteArray::number(step) + "\"}}}}\n";
}

// Connects the peer and has it build its tree: the controller once the tree stands.
ControllerVM* startApplication(ClientHarness& client, FakeZre& zre, const QString& tree)
{
    ControllerVM* controller = client.connectWithHandshake(zre, {});
    if (!controller)
        return nullptr;
    zre.sendCommand(tree);
    return QTest::qWaitFor([controller] { return controller->view().rootNode() != nullptr; }) ? controller : nullptr;
}

// The stream, each command as a read of its own, as a runtime system that writes one command at a
// time is read while the client keeps up with it.
void receiveStream(Controller* controller, int length = streamLength)
{
    for (int step = 0; step < length; ++step) {
        const QByteArray command = renaming(step);
        controller->receiveData(command.constData(), command.size());
    }
}

// The stream in one received text, as a runtime system that wrote it all before the client read.
void receiveStreamAtOnce(Controller* controller, int length)
{
    QByteArray text;
    for (int step = 0; step < length; ++step)
        text += renaming(step);
    controller->receiveData(text.constData(), text.size());
}

bool streamDone(Controller* controller, int length = streamLength)
{
    return controller->view().nodeById(1)->attribute(QStringLiteral("name"))
           == QStringLiteral("step %1").arg(length - 1);
}
} // namespace

class TestBusyStream : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void busyStreamRunsInBatches_data();
    void busyStreamRunsInBatches();
    void othersAnsweredDuringBusyStream_data();
    void othersAnsweredDuringBusyStream();
};

void TestBusyStream::initTestCase()
{
    wireLayersOnce();
    NodeFactory::registerClass(QStringLiteral("SlowForm"), &NodeFactory::construct<SlowNode>);
}

void TestBusyStream::busyStreamRunsInBatches_data()
{
    QTest::addColumn<QString>("status");
    QTest::newRow("processing") << QStringLiteral("processing");
    QTest::newRow("interactive") << QStringLiteral("interactive");
}

// The event loop turns between batches, not between commands: each turn costs a repaint of the
// application's windows and the other connections' work.
void TestBusyStream::busyStreamRunsInBatches()
{
    QFETCH(QString, status);
    ClientHarness client;
    FakeZre zre;
    Controller* controller = startApplication(client, zre, treeOf(QStringLiteral("busy"), status));
    QVERIFY(controller);
    QElapsedTimer clock;
    clock.start();
    receiveStream(controller);
    int turns = 0;
    while (!streamDone(controller) && turns < streamLength * 4) {
        QCoreApplication::processEvents();
        ++turns;
    }
    QVERIFY(streamDone(controller));
    // A few turns for each slice of time the stream took, however fast or busy the machine.
    const qint64 slices = clock.elapsed() / ReceiveSlice::sliceMs + 1;
    QVERIFY2(turns <= 4 * slices + 10, qPrintable(QStringLiteral("%1 turns in %2 ms").arg(turns).arg(clock.elapsed())));
}

void TestBusyStream::othersAnsweredDuringBusyStream_data()
{
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("each command read alone") << false;
    QTest::newRow("one received text") << true;
}

// While a busy application's long stream waits, another application's front call is answered: the
// stream goes on between its turns, and ends as it was sent.
void TestBusyStream::othersAnsweredDuringBusyStream()
{
    QFETCH(bool, atOnce);
    ClientHarness client;
    FakeZre busy;
    FakeZre other;
    Controller* busyApplication = startApplication(
        client, busy, treeOf(QStringLiteral("busy"), QStringLiteral("processing"), QStringLiteral("SlowForm")));
    QVERIFY(busyApplication);
    QVERIFY(startApplication(client, other, treeOf(QStringLiteral("other"), QStringLiteral("interactive"))));
    // The call waits unread in the other's socket, until the event loop turns.
    other.sendCommand(feinfoCall);
    QElapsedTimer clock;
    clock.start();
    if (atOnce)
        receiveStreamAtOnce(busyApplication, slowStreamLength);
    else
        receiveStream(busyApplication, slowStreamLength);
    const QString answer = other.readEvent(30000);
    const qint64 answeredAfter = clock.elapsed();
    const bool streamWaited = !streamDone(busyApplication, slowStreamLength);
    QVERIFY2(answer.contains(QLatin1String("FunctionCallEvent")), qPrintable(answer));
    QVERIFY2(streamWaited,
             qPrintable(QStringLiteral("answered after %1 ms, once the stream was done").arg(answeredAfter)));
    QTRY_VERIFY_WITH_TIMEOUT(streamDone(busyApplication, slowStreamLength), 30000);
    QVERIFY(!busyApplication->isClosed());
    // The protocol log holds every command once, as it came: a replay runs it once.
    qsizetype logged = 0;
    for (const LogLine& line : client.view().log()) {
        if (line.type == TvlMessageType::FromZRE)
            logged += line.text.count(QLatin1String("{name \"step "));
    }
    QCOMPARE(logged, qsizetype(slowStreamLength));
}

QTEST_MAIN(TestBusyStream)
#include "tst_busystream.moc"
