// The link between the client and a terminal program: framing, one
// acknowledged message at a time, in order, and what an unanswered or
// malformed message does.

#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/TerminalLink.h"

using platform::TerminalLink;
using platform::TerminalLinkServer;

namespace {
constexpr int patience = 10000;

struct Received
{
    QList<TerminalLink::Kind> kinds;
    QList<QByteArray> payloads;
};

void record(TerminalLinkServer& server, Received& received)
{
    QObject::connect(&server, &TerminalLinkServer::received, &server,
                     [&received](TerminalLink::Kind kind, const QByteArray& payload) {
                         received.kinds.append(kind);
                         received.payloads.append(payload);
                     });
}

// A terminal program's end listening, and the client's end linked to it.
struct Linked
{
    Linked()
    {
        listening = server.listen();
        record(server, received);
        link.setHandle(server.handle());
    }

    TerminalLinkServer server;
    bool listening = false;
    Received received;
    TerminalLink link;
};
} // namespace

class TestTerminalLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void frame();
    void roundTrip();
    void inOrder();
    void nobodyListens();
    void unknownHandle();
    void longText();
    void malformedRefused_data();
    void malformedRefused();
    void socketRemovedWithServer();

private:
    QTemporaryDir m_Runtime;
};

void TestTerminalLink::initTestCase()
{
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_Runtime.path()));
}

void TestTerminalLink::frame()
{
    QCOMPARE(TerminalLink::frame(TerminalLink::Text, "ab"), QByteArray("T\0\0\0\x02"
                                                                       "ab",
                                                                       7));
    QCOMPARE(TerminalLink::frame(TerminalLink::Show, {}), QByteArray("S\0\0\0\0", 5));
    QCOMPARE(TerminalLink::frame(TerminalLink::Hide, {}), QByteArray("H\0\0\0\0", 5));
    QVERIFY(TerminalLink::socketPath(42).endsWith(QStringLiteral("/kestrel/rezivi-42")));
}

void TestTerminalLink::roundTrip()
{
    Linked linked;
    QVERIFY(linked.listening);
    QVERIFY(linked.server.handle() != 0);
    TerminalLink& link = linked.link;
    const Received& received = linked.received;
    QList<bool> answers;
    for (const auto kind : {TerminalLink::Text, TerminalLink::Show, TerminalLink::Hide})
        link.send(kind, kind == TerminalLink::Text ? QByteArray("ls\r") : QByteArray(), this,
                  [&answers](bool delivered) { answers.append(delivered); });
    QTRY_COMPARE_WITH_TIMEOUT(answers, QList<bool>({true, true, true}), patience);
    QCOMPARE(received.kinds, QList<TerminalLink::Kind>({TerminalLink::Text, TerminalLink::Show, TerminalLink::Hide}));
    QCOMPARE(received.payloads.constFirst(), QByteArray("ls\r"));
}

void TestTerminalLink::inOrder()
{
    Linked linked;
    QVERIFY(linked.listening);
    TerminalLink& link = linked.link;
    const Received& received = linked.received;
    QList<QByteArray> expected;
    for (int index = 0; index < 50; ++index) {
        expected.append(QByteArray::number(index));
        link.send(TerminalLink::Text, expected.constLast(), this, {});
    }
    QTRY_COMPARE_WITH_TIMEOUT(received.payloads, expected, patience);
}

void TestTerminalLink::nobodyListens()
{
    // Not delivered while the program does not listen; delivered once it does.
    TerminalLink link;
    const quint32 handle = 123456789;
    link.setHandle(handle);
    QList<bool> answers;
    const auto answered = [&answers](bool delivered) { answers.append(delivered); };
    link.send(TerminalLink::Text, "first", this, answered);
    QTRY_COMPARE_WITH_TIMEOUT(answers, QList<bool>{false}, patience);
    TerminalLinkServer server;
    QVERIFY(server.listen(handle));
    Received received;
    record(server, received);
    link.send(TerminalLink::Text, "first", this, answered);
    QTRY_COMPARE_WITH_TIMEOUT(answers, QList<bool>({false, true}), patience);
    QCOMPARE(received.payloads, QList<QByteArray>{"first"});
}

void TestTerminalLink::unknownHandle()
{
    TerminalLink link;
    bool answered = false;
    bool delivered = true;
    link.send(TerminalLink::Show, {}, this, [&](bool ok) {
        answered = true;
        delivered = ok;
    });
    // Answered from the event loop, never inside send.
    QVERIFY(!answered);
    QTRY_VERIFY_WITH_TIMEOUT(answered, patience);
    QVERIFY(!delivered);
}

void TestTerminalLink::longText()
{
    Linked linked;
    QVERIFY(linked.listening);
    TerminalLink& link = linked.link;
    const Received& received = linked.received;
    const QByteArray text(200000, 'x');
    link.send(TerminalLink::Text, text, this, {});
    QTRY_COMPARE_WITH_TIMEOUT(received.payloads.size(), 1, patience);
    QCOMPARE(received.payloads.constFirst(), text);
}

void TestTerminalLink::malformedRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("unknown kind") << QByteArray("Z\0\0\0\0", 5);
    QTest::newRow("too long") << QByteArray("T\x7f\xff\xff\xff", 5);
}

void TestTerminalLink::malformedRefused()
{
    QFETCH(QByteArray, bytes);
    TerminalLinkServer server;
    QVERIFY(server.listen());
    Received received;
    record(server, received);
    QLocalSocket socket;
    socket.connectToServer(TerminalLink::socketPath(server.handle()));
    QVERIFY(socket.waitForConnected(patience));
    socket.write(bytes);
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, patience);
    QVERIFY(received.kinds.isEmpty());
    QCOMPARE(socket.bytesAvailable(), 0);
}

void TestTerminalLink::socketRemovedWithServer()
{
    QString path;
    {
        TerminalLinkServer server;
        QVERIFY(server.listen());
        path = TerminalLink::socketPath(server.handle());
        QVERIFY(QFile::exists(path));
    }
    QVERIFY(!QFile::exists(path));
}

QTEST_GUILESS_MAIN(TestTerminalLink)
#include "tst_terminallink.moc"
