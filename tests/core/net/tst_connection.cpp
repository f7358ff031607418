// The connection core end to end: a fake runtime system talks to a real
// Controller over a loopback socket.

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHostInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtEndian>

#include "core/monitor/Monitor.h"
#include "core/monitor/PromptQueue.h"
#include "core/net/ControllerVM.h"
#include "core/net/ReadAheadRoom.h"
#include "core/tree/Node.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/PacketWriter.h"
#include "tests/support/TestNodes.h"

#include <cstddef>
#include <functional>
#include <new>

namespace {
const QString tree =
    QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {runtimeStatus \"interactive\"}} {{Form 1 {} {}}}}}\n");

// Commands of about a kilobyte each that rename the form, the last to the given name; as many as fill
// the size, in one text or one packet each.
QList<QByteArray> renamings(qsizetype size, const QString& lastName)
{
    const QByteArray padding(1000, 'p');
    QList<QByteArray> commands;
    for (qsizetype made = 0; made < size;) {
        commands.append("om 2 {{un 1 {{name \"" + padding + QByteArray::number(made) + "\"}}}}\n");
        made += commands.constLast().size();
    }
    commands.append("om 3 {{un 1 {{name \"" + lastName.toLatin1() + "\"}}}}\n");
    return commands;
}

// The two framings a batch may come in.
void addFramingRows()
{
    QTest::addColumn<bool>("packets");
    QTest::newRow("stream") << false;
    QTest::newRow("packets") << true;
}

// Connects the peer in the framing and has it build its tree; the controller once the tree stands.
ControllerVM* startApplication(ClientHarness& client, FakeZre& zre, bool packets)
{
    FakeZre::Meta meta;
    meta.encapsulation = packets;
    ControllerVM* controller = client.connectWithHandshake(zre, meta);
    if (!controller)
        return nullptr;
    zre.sendCommand(tree);
    return QTest::qWaitFor([controller] { return controller->view().rootNode() != nullptr; }) ? controller : nullptr;
}

// Waits until the application's form has the name; false when it never does, or its connection ended.
bool formNamed(const QPointer<ControllerVM>& controller, const QString& name, int timeout)
{
    return QTest::qWaitFor(
               [&] {
                   return !controller || controller->isClosed()
                          || controller->view().nodeById(1)->attribute(QStringLiteral("name")) == name;
               },
               timeout)
           && controller && !controller->isClosed();
}

// Stops the peer reading, and has it ask for the clipboard's text of the size: true once the answer
// waits for the peer.
bool owesLargeAnswer(FakeZre& zre, const Controller* controller, qsizetype size)
{
    QGuiApplication::clipboard()->setText(QString(size, QLatin1Char('c')));
    zre.setReading(false);
    zre.sendCommand(QStringLiteral("om 1 {{an 0 FunctionCall 50 {{moduleName \"standard\"} {name \"cbget\"} "
                                   "{paramCount \"0\"} {returnCount \"1\"}} {}}}\n"));
    return QTest::qWaitFor([&] { return controller->bytesToWrite() > 1024 * 1024; }, 20000);
}

// Starts a runtime in packets, has it owe a large answer, and has it write a batch of renamings of
// about the size (the last naming the form "last") before it reads anything; its controller, or null.
ControllerVM* startLateReader(ClientHarness& client, FakeZre& zre, qsizetype batchSize)
{
    ControllerVM* controller = startApplication(client, zre, true);
    if (!controller)
        return nullptr;
    QByteArray batch;
    for (const QByteArray& command : renamings(batchSize, QStringLiteral("last")))
        batch += zre.packetBytes(Controller::Data, command);
    if (!owesLargeAnswer(zre, controller, 10 * 1000 * 1000))
        return nullptr;
    zre.sendRaw(batch);
    return controller;
}

// Waits until the peer's unsent bytes stay as they are for a while; returns them.
qint64 settledUnsent(FakeZre& zre)
{
    qint64 unsent = -1;
    for (int round = 0; round < 100 && unsent != zre.socket().bytesToWrite(); ++round) {
        unsent = zre.socket().bytesToWrite();
        QTest::qWait(300);
    }
    return unsent;
}

// The room of all peers' read-ahead at another size while it lives.
class ReadAheadRoomSize
{
public:
    explicit ReadAheadRoomSize(qint64 bytes)
        : m_Saved(ReadAheadRoom::instance().size())
    {
        ReadAheadRoom::instance().setSize(bytes);
    }
    ~ReadAheadRoomSize() { ReadAheadRoom::instance().setSize(m_Saved); }
    ReadAheadRoomSize(const ReadAheadRoomSize&) = delete;
    ReadAheadRoomSize& operator=(const ReadAheadRoomSize&) = delete;

private:
    qint64 m_Saved;
};

FakeZre::Meta metaWith(bool encapsulation, const QString& compression)
{
    FakeZre::Meta meta;
    meta.encapsulation = encapsulation;
    meta.compression = compression;
    return meta;
}
} // namespace

class TestConnection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void handshakeAnswer_data();
    void handshakeAnswer();
    void versionPrompt_data();
    void versionPrompt();
    void bytesArrivingDuringABoxAreRead();
    void commandSplitOverReads();
    void incompleteCommands_data();
    void incompleteCommands();
    void twoCommandsInOneRead();
    void packetHeaderSplit();
    void zeroLengthPacketRunsNothing();
    void trafficBothWays_data();
    void trafficBothWays();
    void nothingSentBeforeFirstTree();
    void nothingSentWhileTokenHeld();
    void destroyEventIgnoresToken();
    void ping_data();
    void ping();
    void interrupt_data();
    void interrupt();
    void corruptZlibClosesOnlyThatConnection();
    void oversizedPacketIsRefused_data();
    void oversizedPacketIsRefused();
    void inflatedLengthMustMatch();
    void endlessCommandIsRefused_data();
    void endlessCommandIsRefused();
    void longBatchOfShortCommandsRuns_data();
    void longBatchOfShortCommandsRuns();
    void peerThatNeverReadsIsNotRead();
    void runtimeThatWritesBeforeItReads_data();
    void runtimeThatWritesBeforeItReads();
    void peerThatNeverReadsIsReadSoFar();
    void peerThatNeverReadsIsStoppedInTime();
    void peersOwedAnswersAreStoppedBesideOneThatReadsLate();
    void lateReaderWaitsForRoomAnotherHolds();
    void peerCloseEndsConnection();
    void closeApplication_data();
    void closeApplication();
    void closeApplicationWithRootWidget_data();
    void closeApplicationWithRootWidget();
    void terminatePrompt_data();
    void terminatePrompt();
    void peerLeavesWhileItsBoxIsOpen();
    void failedCommandIsLogged();
    void applicationNamedOnFirstTree();
    void otherPacketsBetweenCommandParts_data();
    void otherPacketsBetweenCommandParts();
    void errorBoxesNeverNest();
    void boxesBeyondTheQueueAreRefused();
    void boxesOfAGoneOwnerCountAgainstNoOne();
    void versionPromptsNeverNest();
    void heldHandshakeKeepsWhatFollows();
    void commandBeforeAuthorisedHandshake_data();
    void commandBeforeAuthorisedHandshake();
    void peerLeavesDuringVersionPrompt();
    void replayWritesNothingAndNeverPings();
    void sendEventWhileBusy_data();
    void sendEventWhileBusy();
};

namespace {
QByteArray corruptZlibPacket()
{
    return PacketWriter::header(5, 20, 1) + QByteArray("\xff\xfe\xfd\xfc\xfb", 5);
}
} // namespace

void TestConnection::handshakeAnswer_data()
{
    QTest::addColumn<bool>("encapsulation");
    QTest::addColumn<QString>("compression");
    QTest::addColumn<bool>("fileTransfer");
    QTest::addColumn<QString>("options");
    QTest::newRow("plain") << false << QString() << false << QString();
    QTest::newRow("encapsulation") << true << QString() << false << QStringLiteral(" encapsulation: 1");
    QTest::newRow("zlib") << false << QStringLiteral("zlib") << false
                          << QStringLiteral(" encapsulation: 1 compression: zlib");
    QTest::newRow("other compression") << false << QStringLiteral("gzip") << false << QString();
    QTest::newRow("file transfer") << false << QString() << true << QStringLiteral(" filetransfer: 1");
    QTest::newRow("encapsulation and file transfer")
        << true << QString() << true << QStringLiteral(" encapsulation: 1 filetransfer: 1");
    QTest::newRow("all") << true << QStringLiteral("zlib") << true
                         << QStringLiteral(" encapsulation: 1 compression: zlib filetransfer: 1");
}

void TestConnection::handshakeAnswer()
{
    QFETCH(bool, encapsulation);
    QFETCH(QString, compression);
    QFETCH(bool, fileTransfer);
    QFETCH(QString, options);
    ClientHarness client;
    FakeZre zre;
    QVERIFY(client.connect(zre));
    FakeZre::Meta meta = metaWith(encapsulation, compression);
    meta.fileTransfer = fileTransfer;
    const QByteArray line = zre.handshake(meta);
    const QString expected = QStringLiteral("client KESTREL %1 %2 connections: 1 frontEndID2: %3")
                                 .arg(QHostInfo::localHostName(), Monitor::version(), client.monitor().frontEndID2())
                             + options;
    QCOMPARE(QString::fromLatin1(line), expected);
    QVERIFY(client.prompter().asked().isEmpty());
}

void TestConnection::versionPrompt_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("handshakeSent");
    QTest::newRow("continue") << QStringLiteral("&Continue") << true;
    QTest::newRow("abort") << QStringLiteral("&Abort") << false;
}

void TestConnection::versionPrompt()
{
    QFETCH(QString, button);
    QFETCH(bool, handshakeSent);
    ClientHarness client;
    FakeZre zre;
    ControllerVM* controller = client.connect(zre);
    QVERIFY(controller);
    client.prompter().answer(button);
    FakeZre::Meta meta;
    meta.version = QStringLiteral("106");
    zre.sendCommand(FakeZre::metaCommand(meta));
    const QByteArray line = zre.readLine();
    QCOMPARE(client.prompter().asked().size(), 1);
    const AskedBox& box = client.prompter().asked().first();
    QCOMPARE(box.caption, QStringLiteral("Error"));
    QCOMPARE(box.text, QStringLiteral("Unexpected protocol version sent by the runtime system.\nYou can continue, but "
                                      "the application may be unstable..."));
    QCOMPARE(box.buttons, QStringList({QStringLiteral("&Abort"), QStringLiteral("&Continue")}));
    if (handshakeSent) {
        QVERIFY(line.startsWith("client KESTREL "));
    } else {
        QCOMPARE(line, QByteArray("event _om 0{}{{  DestroyEvent  0 { { status \"-2\" } { message \"Unexpected "
                                  "interface version sent by the runtime system\"} } } }\n"));
        QVERIFY(zre.readAvailable(100).isEmpty());
    }
}

void TestConnection::bytesArrivingDuringABoxAreRead()
{
    ClientHarness client;
    FakeZre zre;
    ControllerVM* controller = client.connect(zre);
    QVERIFY(controller);
    // While the version prompt is open the runtime system sends its tree; no
    // further bytes come after it, so nothing signals them again.
    class SendingPrompter : public ScriptedPrompter
    {
    public:
        FakeZre* peer = nullptr;
        int showBox(QWidget* parent, Icon icon, const QString& caption, const QString& text, const QStringList& buttons,
                    int defaultButton, int escapeButton) override
        {
            peer->sendCommand(tree);
            QTest::qWait(100);
            answer(QStringLiteral("&Continue"));
            return ScriptedPrompter::showBox(parent, icon, caption, text, buttons, defaultButton, escapeButton);
        }
    } prompter;
    prompter.peer = &zre;
    FakeZre::Meta meta;
    meta.version = QStringLiteral("106");
    zre.sendCommand(FakeZre::metaCommand(meta));
    QTRY_VERIFY(controller->view().rootNode());
}

void TestConnection::commandSplitOverReads()
{
    ClientHarness client;
    FakeZre zre;
    ControllerVM* controller = client.connect(zre);
    QVERIFY(controller);
    const QByteArray bytes = tree.toLatin1();
    for (qsizetype i = 0; i < bytes.size(); i += 7) {
        zre.sendRaw(bytes.mid(i, 7));
        QTest::qWait(1);
    }
    QTRY_VERIFY(controller->view().rootNode());
    QCOMPARE(client.view().lines(TvlMessageType::FromZRE), QStringList{tree});
}

void TestConnection::incompleteCommands_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("commands");
    QTest::newRow("backslash before newline") << QByteArray("om 0 {}\\\n") << 0;
    QTest::newRow("two bytes") << QByteArray("a\n") << 0;
    QTest::newRow("three bytes") << QByteArray("ab\n") << 1;
    QTest::newRow("no newline") << QByteArray("om 0 {}") << 0;
}

void TestConnection::incompleteCommands()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, commands);
    ClientHarness client;
    FakeZre zre;
    QVERIFY(client.connect(zre));
    zre.sendRaw(bytes);
    QTest::qWait(100);
    QCOMPARE(client.view().lines(TvlMessageType::FromZRE).size(), commands);
}

void TestConnection::twoCommandsInOneRead()
{
    ClientHarness client;
    FakeZre zre;
    ControllerVM* controller = client.connect(zre);
    QVERIFY(controller);
    const QString both = tree + QStringLiteral("om 1 {{un 1 {{name \"f\"}}}}\n");
    zre.sendRaw(both.toLatin1());
    QTRY_COMPARE(client.view().lines(TvlMessageType::FromZRE), QStringList{both});
    QCOMPARE(controller->view().nodeById(1)->attribute(QStringLiteral("name")), QStringLiteral("f"));
}

void TestConnection::packetHeaderSplit()
{
    ClientHarness client;
    FakeZre zre;
    ControllerVM* controller = client.connectWithHandshake(zre, metaWith(true, QString()));
    QVERIFY(controller);
    const QByteArray packet = zre.packetBytes(1, tree.toLatin1());
    zre.sendRaw(packet.left(4));
    QTest::qWait(20);
    zre.sendRaw(packet.mid(4, 5));
    QTest::qWait(20);
    zre.sendRaw(packet.mid(9, 10));
    QTest::qWait(20);
    QVERIFY(!controller->view().rootNode());
    zre.sendRaw(packet.mid(19));
    QTRY_VERIFY(controller->view().rootNode());
    QCOMPARE(client.view().lines(TvlMessageType::FromZRE).last(), tree);
}

void TestConnection::zeroLengthPacketRunsNothing()
{
    ClientHarness client;
    FakeZre zre;
    ControllerVM* controller = client.connectWithHandshake(zre, metaWith(false, QStringLiteral("zlib")));
    QVERIFY(controller);
    const int before = int(client.view().lines(TvlMessageType::FromZRE).size());
    zre.sendRaw(zre.packetBytes(2, QByteArray()) + zre.packetBytes(1, QByteArray())
                + zre.packetBytes(1, tree.toLatin1()));
    QTRY_VERIFY(controller->view().rootNode());
    QCOMPARE(client.view().lines(TvlMessageType::FromZRE).size(), before + 1);
    QVERIFY(!controller->isClosed());
}

void TestConnection::trafficBothWays_data()
{
    QTest::addColumn<bool>("encapsulation");
    QTest::addColumn<QString>("compression");
    QTest::newRow("plain") << false << QString();
    QTest::newRow("encapsulated") << true << QString();
    QTest::newRow("compressed") << true << QStringLiteral("zlib");
}

void TestConnection::trafficBothWays()
{
    QFETCH(bool, encapsulation);
    QFETCH(QString, compression);
    ClientHarness client;
    FakeZre zre;
    ControllerVM* controller = client.connectWithHandshake(zre, metaWith(encapsulation, compression));
    QVERIFY(controller);
    // Several commands and events, so the persistent zlib streams carry on across packets.
    zre.sendCommand(tree);
    QTRY_VERIFY(controller->view().rootNode());
    for (int i = 0; i < 3; ++i) {
        controller->view().eventQueue().queueKeyEvent(QStringLiteral("F%1").arg(i + 1));
        const QString event = zre.readEvent();
        QCOMPARE(event, QStringLiteral("event _om %1{}{{ KeyEvent 0 { { keyName \"F%2\"} } } }\n").arg(i).arg(i + 1));
        zre.sendCommand(QStringLiteral("om %1 {{un 1 {{text \"answer %1\"}}}}\n").arg(i + 1));
        QTRY_COMPARE(controller->view().nodeById(1)->attribute(QStringLiteral("text")),
                     QStringLiteral("answer %1").arg(i + 1));
    }
    QVERIFY(!controller->isClosed());
}

void TestConnection::nothingSentBeforeFirstTree()
{
    ClientHarness client;
    FakeZre zre;
    ControllerVM* controller = client.connectWithHandshake(zre, FakeZre::Meta());
    QVERIFY(controller);
    controller->view().eventQueue().queueKeyEvent(QStringLiteral("F1"));
    QVERIFY(zre.readAvailable(100).isEmpty());
    zre.sendCommand(tree);
    QCOMPARE(zre.readEvent(), QStringLiteral("event _om 0{}{{ KeyEvent 0 { { keyName \"F1\"} } } }\n"));
}

void TestConnection::nothingSentWhileTokenHeld()
{
    ClientHarness client;
    FakeZre zre;
    ControllerVM* controller = client.connectWithHandshake(zre, FakeZre::Meta());
    QVERIFY(controller);
    zre.sendCommand(tree);
    QTRY_VERIFY(!controller->hasToken());
    ControllerUI& queue = controller->view().eventQueue();
    queue.queueKeyEvent(QStringLiteral("F1"));
    QCOMPARE(zre.readEvent(), QStringLiteral("event _om 0{}{{ KeyEvent 0 { { keyName \"F1\"} } } }\n"));
    queue.queueKeyEvent(QStringLiteral("F2"));
    QVERIFY(zre.readAvailable(100).isEmpty());
    // A direct caller that ignores the token is refused too.
    controller->sendEvent(QStringLiteral("x"), false);
    QVERIFY(zre.readAvailable(50).isEmpty());
    zre.sendCommand(QStringLiteral("om 1 {}\n"));
    QCOMPARE(zre.readEvent(), QStringLiteral("event _om 1{}{{ KeyEvent 0 { { keyName \"F2\"} } } }\n"));
}

void TestConnection::destroyEventIgnoresToken()
{
    ClientHarness client;
    FakeZre zre;
    ControllerVM* controller = client.connectWithHandshake(zre, FakeZre::Meta());
    QVERIFY(controller);
    QVERIFY(controller->hasToken());
    controller->view().eventQueue().sendDestroyEvent(QStringLiteral("-3"), QStringLiteral("bad"));
    QCOMPARE(zre.readEvent(),
             QStringLiteral("event _om 0{}{{  DestroyEvent  0 { { status \"-3\" } { message \"bad\"} } } }\n"));
    QVERIFY(controller->view().isClosing());
}

void TestConnection::ping_data()
{
    QTest::addColumn<bool>("encapsulation");
    QTest::addColumn<QString>("compression");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << false << QString() << QByteArray(" ");
    QTest::newRow("encapsulated") << true << QString() << QByteArray("\0\0\0\0\0\0\0\0\x02", 9);
    QTest::newRow("compressed") << true << QStringLiteral("zlib") << QByteArray("\0\0\0\0\0\0\0\0\x02", 9);
}

void TestConnection::ping()
{
    QFETCH(bool, encapsulation);
    QFETCH(QString, compression);
    QFETCH(QByteArray, bytes);
    ClientHarness client;
    FakeZre zre;
    ControllerVM* controller = client.connectWithHandshake(zre, metaWith(encapsulation, compression));
    QVERIFY(controller);
    controller->ping();
    QCOMPARE(zre.readAvailable(100), bytes);
    QVERIFY(client.view().lines(TvlMessageType::Comment).contains(QStringLiteral("PING")));
}

void TestConnection::interrupt_data()
{
    QTest::addColumn<bool>("encapsulation");
    QTest::newRow("plain") << false;
    QTest::newRow("encapsulated") << true;
}

void TestConnection::interrupt()
{
    QFETCH(bool, encapsulation);
    ClientHarness client;
    FakeZre zre;
    ControllerVM* controller = client.connectWithHandshake(zre, metaWith(encapsulation, QString()));
    QVERIFY(controller);
    controller->interrupt(QStringLiteral("accept"));
    QVERIFY(zre.readAvailable(50).isEmpty());
    controller->interrupt(QStringLiteral("interrupt"));
    if (encapsulation)
        QCOMPARE(zre.readAvailable(100), QByteArray("\0\0\0\0\0\0\0\0\x03", 9));
    else
        QCOMPARE(zre.readUrgentByte(), 0);
}

void TestConnection::corruptZlibClosesOnlyThatConnection()
{
    ClientHarness client;
    FakeZre bad;
    FakeZre good;
    ControllerVM* broken = client.connectWithHandshake(bad, metaWith(false, QStringLiteral("zlib")));
    ControllerVM* healthy = client.connectWithHandshake(good, metaWith(false, QStringLiteral("zlib")));
    QVERIFY(broken && healthy);
    QByteArray packet(9, '\0');
    qToBigEndian<quint32>(5, packet.data());
    qToBigEndian<quint32>(20, packet.data() + 4);
    packet[8] = 1;
    bad.sendRaw(packet + QByteArray("\xff\xfe\xfd\xfc\xfb", 5));
    QTRY_VERIFY(bad.waitForDisconnected());
    QCOMPARE(client.prompter().asked().size(), 1);
    QVERIFY(client.prompter().asked().first().text.startsWith(QStringLiteral("Zlib inflate error: ")));
    QVERIFY(client.prompter().asked().first().text.endsWith(
        QStringLiteral("\nThe Runtime system sent an invalid message.\nThis application will be stopped now")));
    QCOMPARE(client.view().registry()->count(), 1);
    good.sendCommand(tree);
    QTRY_VERIFY(healthy->view().rootNode());
}

void TestConnection::oversizedPacketIsRefused_data()
{
    QTest::addColumn<quint32>("sent");
    QTest::addColumn<quint32>("uncompressed");
    QTest::newRow("payload") << quint32(0x7fffffff) << quint32(10);
    QTest::newRow("uncompressed") << quint32(10) << quint32(0xffffffff);
}

void TestConnection::oversizedPacketIsRefused()
{
    QFETCH(quint32, sent);
    QFETCH(quint32, uncompressed);
    ClientHarness client;
    FakeZre zre;
    QVERIFY(client.connectWithHandshake(zre, metaWith(false, QStringLiteral("zlib"))));
    QByteArray header(9, '\0');
    qToBigEndian<quint32>(sent, header.data());
    qToBigEndian<quint32>(uncompressed, header.data() + 4);
    header[8] = 1;
    zre.sendRaw(header);
    QVERIFY(zre.waitForDisconnected());
    QCOMPARE(client.prompter().asked().size(), 1);
    QVERIFY(client.prompter().asked().first().text.startsWith(QStringLiteral("Zlib inflate error: ")));
}

void TestConnection::inflatedLengthMustMatch()
{
    ClientHarness client;
    FakeZre zre;
    ControllerVM* controller = client.connectWithHandshake(zre, metaWith(false, QStringLiteral("zlib")));
    QVERIFY(controller);
    QByteArray packet = zre.packetBytes(1, tree.toLatin1());
    // Announce fewer bytes than the payload inflates to.
    qToBigEndian<quint32>(quint32(tree.size() - 5), packet.data() + 4);
    zre.sendRaw(packet);
    QVERIFY(zre.waitForDisconnected());
    QVERIFY(!client.prompter().asked().isEmpty());
}

void TestConnection::endlessCommandIsRefused_data()
{
    QTest::addColumn<bool>("packets");
    QTest::addColumn<QByteArray>("piece");
    const QByteArray megabyte(1024 * 1024, 'x');
    QTest::newRow("stream, no line end") << false << megabyte;
    QTest::newRow("stream, continued lines") << false << QByteArray(megabyte).append("\\\n");
    QTest::newRow("packets") << true << megabyte;
    const QByteArray whole = QByteArray(Controller::maxCommandSize + 1, 'x').append('\n');
    QTest::newRow("stream, one whole command over the bound") << false << whole;
    QTest::newRow("one packet, one whole command over the bound") << true << whole;
}

// A command that never ends stops its application once it is longer than
// any command may be; the client's memory does not grow with it.
void TestConnection::endlessCommandIsRefused()
{
    QFETCH(bool, packets);
    QFETCH(QByteArray, piece);
    ClientHarness client;
    FakeZre zre;
    QVERIFY(packets ? client.connectWithHandshake(zre, metaWith(false, QStringLiteral("zlib"))) : client.connect(zre));
    for (qsizetype sent = 0; sent <= Controller::maxCommandSize && zre.isConnected(); sent += piece.size()) {
        // Each packet goes on the one compressed stream.
        zre.sendRaw(packets ? zre.packetBytes(1, piece) : piece);
        QCoreApplication::processEvents();
    }
    // A whole command is sent in one write: the client takes it on a busy machine in its own time.
    QVERIFY(zre.waitForDisconnected(60000));
    QTRY_COMPARE(client.prompter().asked().size(), 1);
    QCOMPARE(client.prompter().asked().first().text,
             QStringLiteral("The Runtime system sent a command of more than %1 bytes.\nThis application will be "
                            "stopped now")
                 .arg(Controller::maxCommandSize));
    QCOMPARE(client.view().registry()->count(), 0);
}

void TestConnection::longBatchOfShortCommandsRuns_data()
{
    addFramingRows();
}

// The bound is on each command: a batch of short commands longer than any
// command may be runs whole, however the reads cut it.
void TestConnection::longBatchOfShortCommandsRuns()
{
    QFETCH(bool, packets);
    ClientHarness client;
    FakeZre zre;
    const QPointer<ControllerVM> controller = startApplication(client, zre, packets);
    QVERIFY(controller);
    const QByteArray batch = renamings(70 * 1000 * 1000, QStringLiteral("last")).join();
    QVERIFY(batch.size() > Controller::maxCommandSize);
    zre.sendRaw(packets ? zre.packetBytes(Controller::Data, batch) : batch);
    QVERIFY(formNamed(controller, QStringLiteral("last"), 120000));
    QVERIFY(zre.isConnected());
    QVERIFY(client.prompter().asked().isEmpty());
}

// Every message of this peer is answered, and it reads none of the answers:
// once enough of them wait, the client runs no more of it, and goes on when
// it takes them.
void TestConnection::peerThatNeverReadsIsNotRead()
{
    ClientHarness client;
    FakeZre zre;
    FakeZre::Meta meta = metaWith(true, QString());
    meta.fileTransfer = true;
    ControllerVM* controller = client.connectWithHandshake(zre, meta);
    QVERIFY(controller);
    zre.socket().setReadBufferSize(4096);
    // Data of a file never asked for: each is refused with an answer.
    QByteArray data;
    data.append(char(3)).append(QByteArray::fromHex("0000004d"));
    const QByteArray message = zre.packetBytes(Controller::Transfer, data);
    const QByteArray block = message.repeated(1024 * 1024 / message.size());
    qint64 mostWaiting = 0;
    for (int i = 0; i < 16; ++i) {
        zre.sendRaw(block);
        QTest::qWait(20);
        mostWaiting = qMax(mostWaiting, controller->bytesToWrite());
    }
    QVERIFY2(mostWaiting > 0 && mostWaiting < 4 * 1024 * 1024, qPrintable(QString::number(mostWaiting)));
    // Sent while the client reads nothing of the peer; it runs once the peer
    // took its answers, with nothing more to wake the client.
    zre.sendCommand(tree);
    QTest::qWait(100);
    zre.socket().setReadBufferSize(0);
    QVERIFY(QTest::qWaitFor(
        [&] {
            zre.socket().readAll();
            return controller->view().rootNode() != nullptr;
        },
        20000));
    QVERIFY(zre.isConnected());
}

void TestConnection::runtimeThatWritesBeforeItReads_data()
{
    addFramingRows();
}

// Owed a large answer, a runtime writes a whole batch before it reads
// anything. The client takes the batch without running it while the answer
// waits, the runtime then reads its answer, and the batch runs.
void TestConnection::runtimeThatWritesBeforeItReads()
{
    QFETCH(bool, packets);
    ClientHarness client;
    FakeZre zre;
    const QPointer<ControllerVM> controller = startApplication(client, zre, packets);
    QVERIFY(controller);
    constexpr qsizetype answerSize = 10 * 1000 * 1000;
    QVERIFY2(owesLargeAnswer(zre, controller, answerSize), "the answer never waited for the runtime");
    QByteArray batch;
    for (const QByteArray& command : renamings(30 * 1000 * 1000, QStringLiteral("last")))
        batch += packets ? zre.packetBytes(Controller::Data, command) : command;
    zre.sendRaw(batch);
    QVERIFY2(QTest::qWaitFor([&] { return zre.socket().bytesToWrite() == 0; }, 60000),
             qPrintable(QStringLiteral("%1 bytes of the batch never went").arg(zre.socket().bytesToWrite())));
    zre.setReading(true);
    const QString answer = zre.readEvent(20000);
    QVERIFY(answer.contains(QLatin1String("FunctionCallEvent")));
    QVERIFY(answer.size() > answerSize);
    QVERIFY(formNamed(controller, QStringLiteral("last"), 60000));
    QVERIFY(zre.isConnected());
}

// A peer that reads none of its answers and writes on: what the client
// reads ahead of it is bounded, the rest waits with the peer.
void TestConnection::peerThatNeverReadsIsReadSoFar()
{
    ClientHarness client;
    FakeZre zre;
    const QPointer<ControllerVM> controller = startApplication(client, zre, true);
    QVERIFY(controller);
    QVERIFY(owesLargeAnswer(zre, controller, 10 * 1000 * 1000));
    // Pings with a payload: nothing to run, nothing to answer.
    const QByteArray ping = zre.packetBytes(Controller::Ping, QByteArray(1024 * 1024, 'p'));
    constexpr int pings = 160;
    for (int i = 0; i < pings; ++i)
        zre.sendRaw(ping);
    // The sockets between them hold some tens of megabytes at most.
    const qint64 unsent = settledUnsent(zre);
    QVERIFY2(unsent > pings * ping.size() - Controller::maxCommandSize - 48 * 1024 * 1024,
             qPrintable(QString::number(unsent)));
    zre.setReading(true);
    QVERIFY(zre.readEvent(20000).contains(QLatin1String("FunctionCallEvent")));
    zre.sendCommand(QStringLiteral("om 2 {{un 1 {{name \"after\"}}}}\n"));
    QVERIFY(formNamed(controller, QStringLiteral("after"), 60000));
}

// A peer that goes on writing while it takes none of its answers is stopped with an error once
// what is read ahead of it is full and it took nothing for the whole stall time.
void TestConnection::peerThatNeverReadsIsStoppedInTime()
{
    ClientHarness client;
    client.monitor().setStallTimeout(3000);
    FakeZre zre;
    const QPointer<ControllerVM> controller = startApplication(client, zre, true);
    QVERIFY(controller);
    QVERIFY(owesLargeAnswer(zre, controller, 10 * 1000 * 1000));
    const QByteArray ping = zre.packetBytes(Controller::Ping, QByteArray(1024 * 1024, 'p'));
    for (int i = 0; i < 160; ++i)
        zre.sendRaw(ping);
    QVERIFY(QTest::qWaitFor([&] { return !controller || controller->isClosed(); }, 60000));
    QTRY_VERIFY(!client.prompter().asked().isEmpty());
    QCOMPARE(client.prompter().asked().constLast().text,
             QStringLiteral("The Runtime system took none of its answers for 3 seconds.\nThis application will be "
                            "stopped now"));
}

// Two peers owed answers they never take write on, less than their own bound of read-ahead, beside a
// runtime owed an answer that writes a batch before it reads; all share a small room. Each hostile peer
// is stopped once it took no answers for the stall time, whatever it sent, and gives its room back; the
// runtime gets to its reading, and its batch runs.
void TestConnection::peersOwedAnswersAreStoppedBesideOneThatReadsLate()
{
    constexpr qint64 room = 12 * 1024 * 1024;
    const ReadAheadRoomSize small(room);
    ClientHarness client;
    client.monitor().setStallTimeout(3000);
    qint64 mostTaken = 0;
    const auto watchRoom = [&mostTaken] { mostTaken = qMax(mostTaken, ReadAheadRoom::instance().taken()); };
    FakeZre hostile[2];
    QPointer<ControllerVM> stopped[2];
    const QByteArray ping = hostile[0].packetBytes(Controller::Ping, QByteArray(1024 * 1024, 'p'));
    for (int i = 0; i < 2; ++i) {
        stopped[i] = startApplication(client, hostile[i], true);
        QVERIFY(stopped[i]);
        QVERIFY(owesLargeAnswer(hostile[i], stopped[i], 10 * 1000 * 1000));
        for (int megabyte = 0; megabyte < 8; ++megabyte)
            hostile[i].sendRaw(ping);
    }
    FakeZre late;
    const QPointer<ControllerVM> reader = startLateReader(client, late, 10 * 1000 * 1000);
    QVERIFY(reader);
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     watchRoom();
                     return late.socket().bytesToWrite() == 0;
                 },
                 60000),
             qPrintable(QStringLiteral("%1 bytes of the batch never went").arg(late.socket().bytesToWrite())));
    late.setReading(true);
    QVERIFY(late.readEvent(20000).contains(QLatin1String("FunctionCallEvent")));
    QVERIFY(formNamed(reader, QStringLiteral("last"), 60000));
    QVERIFY(QTest::qWaitFor(
        [&] {
            watchRoom();
            return (!stopped[0] || stopped[0]->isClosed()) && (!stopped[1] || stopped[1]->isClosed());
        },
        20000));
    QVERIFY(late.isConnected());
    QVERIFY2(mostTaken <= room, qPrintable(QString::number(mostTaken)));
    QVERIFY(!client.prompter().asked().isEmpty());
}

// A peer holds the whole room of read-ahead for longer than a runtime's stall time (as one that takes
// a little of its answers now and then may). A runtime owed an answer meanwhile writes a batch before it
// reads: held back only by the room the other holds, its own time waits for as long as that one keeps
// it, and once that one is stopped, the runtime gets to its reading.
void TestConnection::lateReaderWaitsForRoomAnotherHolds()
{
    constexpr qint64 room = 6 * 1024 * 1024;
    constexpr int stallTime = 2000;
    const ReadAheadRoomSize small(room);
    ClientHarness client;
    client.monitor().setStallTimeout(stallTime);
    FakeZre holder;
    const QPointer<ControllerVM> holding = startApplication(client, holder, true);
    QVERIFY(holding);
    holding->socket()->setStallTimeout(3 * stallTime);
    QElapsedTimer held;
    held.start();
    QVERIFY(owesLargeAnswer(holder, holding, 10 * 1000 * 1000));
    const QByteArray ping = holder.packetBytes(Controller::Ping, QByteArray(1024 * 1024, 'p'));
    for (int megabyte = 0; megabyte < 7; ++megabyte)
        holder.sendRaw(ping);
    QVERIFY(QTest::qWaitFor([] { return ReadAheadRoom::instance().free() == 0; }, 20000));
    FakeZre late;
    const QPointer<ControllerVM> reader = startLateReader(client, late, 2 * 1000 * 1000);
    QVERIFY(reader);
    QVERIFY(QTest::qWaitFor([&] { return !holding || holding->isClosed() || !reader || reader->isClosed(); },
                            10 * stallTime));
    QVERIFY2(reader && !reader->isClosed(), "the runtime was stopped while it waited for room");
    // Its own time, not the others' (the clock's timer may fire up to 5% early).
    QVERIFY2(held.elapsed() >= 3 * stallTime * 9 / 10, qPrintable(QString::number(held.elapsed())));
    QVERIFY(QTest::qWaitFor([&] { return late.socket().bytesToWrite() == 0; }, 20000));
    late.setReading(true);
    QVERIFY(late.readEvent(20000).contains(QLatin1String("FunctionCallEvent")));
    QVERIFY(formNamed(reader, QStringLiteral("last"), 60000));
}

void TestConnection::peerCloseEndsConnection()
{
    ClientHarness client;
    auto zre = std::make_unique<FakeZre>();
    ControllerVM* controller = client.connectWithHandshake(*zre, FakeZre::Meta());
    QVERIFY(controller);
    zre->sendCommand(tree);
    QTRY_VERIFY(controller->view().rootNode());
    zre.reset();
    QTRY_COMPARE(client.view().registry()->count(), 0);
    QVERIFY(client.view().lines(TvlMessageType::Comment).contains(QStringLiteral("end of connection")));
}

void TestConnection::closeApplication_data()
{
    QTest::addColumn<bool>("encapsulation");
    QTest::newRow("plain") << false;
    QTest::newRow("encapsulated") << true;
}

void TestConnection::closeApplication()
{
    QFETCH(bool, encapsulation);
    ClientHarness client;
    FakeZre zre;
    ControllerVM* controller = client.connectWithHandshake(zre, metaWith(encapsulation, QString()));
    QVERIFY(controller);
    controller->closeApplication();
    // Without a root widget the connection ends at once.
    QVERIFY(controller->isClosed());
    QVERIFY(zre.waitForDisconnected());
    QCOMPARE(client.view().registry()->count(), 0);
}

void TestConnection::closeApplicationWithRootWidget_data()
{
    QTest::addColumn<bool>("encapsulation");
    QTest::newRow("plain") << false;
    QTest::newRow("encapsulated") << true;
}

void TestConnection::closeApplicationWithRootWidget()
{
    QFETCH(bool, encapsulation);
    TestNode::registerTag(QStringLiteral("ShownRoot"), 0, true);
    ClientHarness client;
    FakeZre zre;
    QPointer<ControllerVM> controller = client.connectWithHandshake(zre, metaWith(encapsulation, QString()));
    QVERIFY(controller);
    zre.sendCommand(QStringLiteral("om 0 {{an 0 ShownRoot 0 {{runtimeStatus \"interactive\"}} {}}}\n"));
    QTRY_VERIFY(controller->view().hasRootWidget());
    controller->closeApplication();
    // The runtime system is asked to end the application; the client waits for it.
    QVERIFY(!controller->isClosed());
    if (encapsulation) {
        const FakeZre::Packet packet = zre.readPacket();
        QVERIFY(packet.valid);
        QCOMPARE(packet.type, quint8(Controller::Terminate));
        QVERIFY(packet.payload.isEmpty());
    } else {
        QCOMPARE(zre.readEvent(), QStringLiteral("event _om 0{}{{  DestroyEvent  0 { { status \"0\" } { message "
                                                 "\"Application was terminated by user\"} } } }\n"));
    }
    QVERIFY(controller->view().isClosing() != encapsulation);
    // It ends; the connection goes with it and nothing is asked.
    zre.socket().disconnectFromHost();
    QTRY_VERIFY(controller.isNull());
    QCOMPARE(client.prompter().asked().size(), 0);
}

void TestConnection::terminatePrompt_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("closed");
    QTest::newRow("yes") << QStringLiteral("&Yes") << true;
    QTest::newRow("no") << QStringLiteral("&No") << false;
}

void TestConnection::terminatePrompt()
{
    QFETCH(QString, button);
    QFETCH(bool, closed);
    ClientHarness client;
    FakeZre zre;
    // A connection that is closed goes soon after: it is watched, not held.
    QPointer<ControllerVM> controller = client.connectWithHandshake(zre, FakeZre::Meta());
    QVERIFY(controller);
    client.prompter().answer(button);
    controller->terminate();
    // The box waits its turn in the event loop.
    QTRY_COMPARE(client.prompter().asked().size(), 1);
    QCOMPARE(client.prompter().asked().first().text,
             QStringLiteral("The Runtime system is not responding...\nForce terminating the application ?\nWarning: "
                            "data may be lost !"));
    QCOMPARE(controller.isNull() || controller->isClosed(), closed);
    QCOMPARE(zre.waitForDisconnected(closed ? FakeZre::defaultTimeout : 100), closed);
}

void TestConnection::peerLeavesWhileItsBoxIsOpen()
{
    ClientHarness client;
    FakeZre zre;
    QPointer<ControllerVM> controller = client.connectWithHandshake(zre, FakeZre::Meta());
    QVERIFY(controller);
    // The peer goes away while a box of the controller is open: the
    // connection ends meanwhile, and the answer then finds nothing to do.
    class ClosingPrompter : public ScriptedPrompter
    {
    public:
        FakeZre* peer = nullptr;
        int showBox(QWidget* parent, Icon icon, const QString& caption, const QString& text, const QStringList& buttons,
                    int defaultButton, int escapeButton) override
        {
            peer->socket().abort();
            QTest::qWait(200);
            return ScriptedPrompter::showBox(parent, icon, caption, text, buttons, defaultButton, escapeButton);
        }
    } prompter;
    prompter.peer = &zre;
    prompter.answer(QStringLiteral("&Yes"));
    controller->terminate();
    QTRY_COMPARE(prompter.asked().size(), 1);
    QTRY_COMPARE(client.view().registry()->count(), 0);
    QVERIFY(controller.isNull());
}

void TestConnection::failedCommandIsLogged()
{
    ClientHarness client;
    FakeZre zre;
    ControllerVM* controller = client.connectWithHandshake(zre, FakeZre::Meta());
    QVERIFY(controller);
    zre.sendCommand(QStringLiteral("bogus 1 2 3\n"));
    QTRY_VERIFY(!client.view().lines(TvlMessageType::Comment).filter(QStringLiteral("command failed")).isEmpty());
}

void TestConnection::applicationNamedOnFirstTree()
{
    ClientHarness client;
    FakeZre zre;
    ControllerVM* controller = client.connectWithHandshake(zre, FakeZre::Meta());
    QVERIFY(controller);
    QCOMPARE(controller->id(), QStringLiteral("1"));
    zre.sendCommand(tree);
    QTRY_COMPARE(client.view().applicationName(QStringLiteral("1")), QStringLiteral("app"));
    const QStringList comments = client.view().lines(TvlMessageType::Comment);
    QCOMPARE(comments.first(), QStringLiteral("NEW"));
}

void TestConnection::otherPacketsBetweenCommandParts_data()
{
    QTest::addColumn<QString>("compression");
    QTest::newRow("encapsulated") << QString();
    QTest::newRow("compressed") << QStringLiteral("zlib");
}

void TestConnection::otherPacketsBetweenCommandParts()
{
    QFETCH(QString, compression);
    ClientHarness client;
    FakeZre zre;
    ControllerVM* controller = client.connectWithHandshake(zre, metaWith(true, compression));
    QVERIFY(controller);
    const QByteArray command = tree.toLatin1();
    const qsizetype half = command.size() / 2;
    // A file-transfer message and pings, interrupts and terminates that
    // carry a payload arrive between the two halves of one command.
    zre.sendPacket(1, command.left(half));
    zre.sendPacket(5, QByteArray("\x05\x00", 2));
    zre.sendPacket(2, "ping text");
    zre.sendPacket(3, "interrupt text");
    zre.sendPacket(4, "terminate text");
    zre.sendPacket(1, command.mid(half));
    QTRY_VERIFY(controller->view().rootNode());
    QCOMPARE(client.view().lines(TvlMessageType::FromZRE).last(), tree);
    QVERIFY(!controller->isClosed());
    QVERIFY(client.prompter().asked().isEmpty());
    // The zlib stream goes on unharmed.
    zre.sendCommand(QStringLiteral("om 1 {{un 1 {{text \"after\"}}}}\n"));
    QTRY_COMPARE(controller->view().nodeById(1)->attribute(QStringLiteral("text")), QStringLiteral("after"));
}

void TestConnection::errorBoxesNeverNest()
{
    ClientHarness client;
    // The first box stays open until every bad peer has been closed.
    LoopingPrompter prompter;
    constexpr int peers = 6;
    std::vector<std::unique_ptr<FakeZre>> zres;
    for (int i = 0; i < peers; ++i) {
        zres.push_back(std::make_unique<FakeZre>());
        QVERIFY(client.connectWithHandshake(*zres.back(), metaWith(false, QStringLiteral("zlib"))));
    }
    prompter.whileOpen = [&] { QTRY_COMPARE(client.view().registry()->count(), 0); };
    for (const auto& zre : zres)
        zre->sendRaw(corruptZlibPacket());
    // Every bad connection is closed whether its box was shown yet or not.
    for (const auto& zre : zres)
        QVERIFY(zre->waitForDisconnected());
    // The same error from every peer: one box says it for all.
    QTRY_COMPARE(prompter.asked().size(), 1);
    QTRY_COMPARE(PromptQueue::instance().pending(), 0);
    QCOMPARE(prompter.asked().size(), 1);
    QCOMPARE(prompter.deepest, 1);
}

void TestConnection::boxesBeyondTheQueueAreRefused()
{
    ClientHarness client;
    LoopingPrompter prompter;
    PromptQueue& queue = PromptQueue::instance();
    bool first = true;
    int refused = 0;
    int answered = 0;
    // While the first box is open, more different boxes come than the queue holds.
    prompter.whileOpen = [&] {
        if (!std::exchange(first, false))
            return;
        for (int i = 0; i < PromptQueue::capacity + 4; ++i) {
            if (i >= PromptQueue::capacity)
                QTest::ignoreMessage(QtWarningMsg, "16 boxes of one owner are waiting already: one more is refused");
            if (!queue.inform(nullptr, Prompter::Warning, QStringLiteral("Error"), QString::number(i)))
                ++refused;
        }
        // A repeat of a box that waits joins it, full queue or not.
        QVERIFY(queue.inform(nullptr, Prompter::Warning, QStringLiteral("Error"), QStringLiteral("0")));
        // The open box takes the answers of so many repeats, no more.
        const PromptQueue::Box open{
            nullptr, Prompter::Information, QStringLiteral("first"), QStringLiteral("box"), {QStringLiteral("OK")}, 0,
            0};
        for (int i = 1; i < PromptQueue::maxAskers; ++i)
            QVERIFY(queue.ask(open, nullptr, [&answered](int) { ++answered; }));
        QVERIFY(!queue.ask(open, nullptr, [&answered](int) { ++answered; }));
    };
    QVERIFY(queue.inform(nullptr, Prompter::Information, QStringLiteral("first"), QStringLiteral("box")));
    QTRY_VERIFY(!first);
    QTRY_COMPARE(queue.pending(), 0);
    QTRY_COMPARE(prompter.asked().size(), 1 + PromptQueue::capacity);
    QCOMPARE(refused, 4);
    QCOMPARE(answered, PromptQueue::maxAskers - 1);
    QCOMPARE(prompter.deepest, 1);
}

// The boxes of an owner that is gone count against no one: a later owner, though it is given the
// same address, has a budget of its own.
void TestConnection::boxesOfAGoneOwnerCountAgainstNoOne()
{
    ClientHarness client;
    LoopingPrompter prompter;
    PromptQueue& queue = PromptQueue::instance();
    bool first = true;
    bool laterRaised = false;
    prompter.whileOpen = [&] {
        if (!std::exchange(first, false))
            return;
        alignas(QObject) std::byte storage[sizeof(QObject)];
        auto* gone = new (storage) QObject;
        {
            const PromptQueue::ReceiveScope raising(gone);
            for (int i = 0; i < PromptQueue::capacity; ++i)
                QVERIFY(queue.inform(nullptr, Prompter::Warning, QStringLiteral("Gone"), QString::number(i)));
        }
        gone->~QObject();
        auto* later = new (storage) QObject;
        {
            const PromptQueue::ReceiveScope raising(later);
            laterRaised = queue.inform(nullptr, Prompter::Warning, QStringLiteral("Later"), QStringLiteral("box"));
        }
        later->~QObject();
    };
    QVERIFY(queue.inform(nullptr, Prompter::Information, QStringLiteral("first"), QStringLiteral("box")));
    QTRY_VERIFY(!first);
    QTRY_COMPARE(queue.pending(), 0);
    QVERIFY(laterRaised);
    QTRY_COMPARE(prompter.asked().size(), 2 + PromptQueue::capacity);
}

void TestConnection::versionPromptsNeverNest()
{
    ClientHarness client;
    LoopingPrompter prompter;
    constexpr int peers = 4;
    std::vector<std::unique_ptr<FakeZre>> zres;
    FakeZre::Meta meta;
    meta.version = QStringLiteral("106");
    for (int i = 0; i < peers; ++i) {
        zres.push_back(std::make_unique<FakeZre>());
        QVERIFY(client.connect(*zres.back()));
    }
    // The box stays open until every peer has sent its handshake; their
    // prompts join it, and its answer is each one's.
    prompter.whileOpen = [&] {
        QTest::qWait(100);
        QTRY_COMPARE(PromptQueue::instance().pending(), 0);
    };
    for (int i = 0; i < peers; ++i)
        prompter.answer(QStringLiteral("&Continue"));
    for (const auto& zre : zres)
        zre->sendCommand(FakeZre::metaCommand(meta));
    for (const auto& zre : zres)
        QVERIFY(zre->readLine().startsWith("client KESTREL "));
    QCOMPARE(prompter.deepest, 1);
    QVERIFY(prompter.asked().size() < peers);
}

void TestConnection::heldHandshakeKeepsWhatFollows()
{
    // The runtime system sends its tree right behind the handshake, in the
    // same read: it waits for the answer, then runs in order.
    ClientHarness client;
    FakeZre zre;
    ControllerVM* controller = client.connect(zre);
    QVERIFY(controller);
    FakeZre::Meta meta;
    meta.version = QStringLiteral("106");
    client.prompter().answer(QStringLiteral("&Continue"));
    zre.sendRaw((FakeZre::metaCommand(meta) + tree).toLatin1());
    QVERIFY(zre.readLine().startsWith("client KESTREL "));
    QTRY_VERIFY(controller->view().rootNode());
    QCOMPARE(client.prompter().asked().size(), 1);
}

void TestConnection::commandBeforeAuthorisedHandshake_data()
{
    QTest::addColumn<AuthenticationMode>("mode");
    QTest::newRow("2") << AuthenticationMode::CheckKeyAsk;
    QTest::newRow("3") << AuthenticationMode::CheckKeyRefuse;
}

void TestConnection::commandBeforeAuthorisedHandshake()
{
    QFETCH(AuthenticationMode, mode);
    ClientHarness client;
    client.monitor().setAuthenticationMode(mode);
    FakeZre zre;
    QPointer<ControllerVM> controller = client.connect(zre);
    QVERIFY(controller);
    // No "meta Connection": the key is never shown, so nothing may run.
    zre.sendCommand(tree);
    QVERIFY(zre.waitForDisconnected());
    QVERIFY(client.view().applicationName(QStringLiteral("1")).isEmpty());
    QVERIFY(!controller || !controller->view().rootNode());
    QVERIFY(client.prompter().asked().isEmpty());
}

void TestConnection::peerLeavesDuringVersionPrompt()
{
    ClientHarness client;
    LoopingPrompter prompter;
    FakeZre zre;
    QVERIFY(client.connect(zre));
    prompter.whileOpen = [&zre] {
        zre.socket().abort();
        QTest::qWait(50);
    };
    prompter.answer(QStringLiteral("&Continue"));
    FakeZre::Meta meta;
    meta.version = QStringLiteral("106");
    zre.sendCommand(FakeZre::metaCommand(meta));
    QTRY_COMPARE(client.view().registry()->count(), 0);
    QTest::qWait(50);
    // The version prompt only: no network error for the answer that found no peer.
    QCOMPARE(prompter.asked().size(), 1);
    QCOMPARE(prompter.asked().first().caption, QStringLiteral("Error"));
}

void TestConnection::replayWritesNothingAndNeverPings()
{
    ClientHarness client;
    ControllerVM* controller = client.replayConnection();
    controller->receiveData(tree.toLatin1().constData(), tree.size());
    QVERIFY(controller->view().rootNode());
    QVERIFY(!controller->isPingScheduled());
    controller->sendHandshake();
    controller->view().eventQueue().queueKeyEvent(QStringLiteral("F1"));
    QTest::qWait(20);
    controller->ping();
    controller->interrupt(QStringLiteral("interrupt"));
    controller->enableEncapsulation();
    controller->interrupt(QStringLiteral("interrupt"));
    QCOMPARE(controller->socket()->socket().bytesToWrite(), 0);
    // A write to the replay's socket, which has no peer, would fail with a box.
    QTest::qWait(20);
    QVERIFY(client.prompter().asked().isEmpty());
    QVERIFY(client.view().lines(TvlMessageType::FromFrontEnd).size() >= 1);
}

void TestConnection::sendEventWhileBusy_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("executeBusy");
    QTest::newRow("runtime status") << QStringLiteral("processing") << false;
    QTest::newRow("execute") << QStringLiteral("interactive") << true;
}

void TestConnection::sendEventWhileBusy()
{
    QFETCH(QString, status);
    QFETCH(bool, executeBusy);
    ClientHarness client;
    FakeZre zre;
    ControllerVM* controller = client.connectWithHandshake(zre, FakeZre::Meta());
    QVERIFY(controller);
    zre.sendCommand(QString(tree).replace(QStringLiteral("interactive"), status));
    QTRY_VERIFY(controller->view().rootNode());
    QVERIFY(!controller->hasToken());
    controller->setExecuteBusy(executeBusy);
    // A direct caller: the busy interface refuses it although the token is free.
    controller->sendEvent(QStringLiteral("{ KeyEvent 0 { { keyName \"F1\"} } } "), false);
    QVERIFY(zre.readAvailable(50).isEmpty());
    QVERIFY(!controller->hasToken());
    controller->sendEvent(QStringLiteral("forced"), true);
    QCOMPARE(zre.readEvent(), QStringLiteral("event _om 0{}{forced}\n"));
}

QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
