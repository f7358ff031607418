// The link between the client and a terminal program: framing, one
// acknowledged message at a time, in order, each taken once however often
// it is sent, what an unanswered or malformed message does, and that each
// end talks only to its own user.

#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/TerminalLink.h"
#include "tests/support/OrdinaryUser.h"

#include <csignal>
#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::TerminalLink;
using platform::TerminalLinkServer;

namespace {
constexpr int patience = 10000;
constexpr uid_t nobody = 65534;
// What a process of another user got from the link (its exit code).
enum Outcome { NotConnected, Refused, Answered };

// Runs the body in a child process that has become the user nobody (it
// uses only system calls); it ends with the body's result.
pid_t startAsNobody(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(99);
        ::_exit(body());
    }
    return child;
}

// The child's exit code, or -1. The event loop runs meanwhile, so that
// this process's end of the link can act.
int exitCode(pid_t child)
{
    int status = -1;
    if (!QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 3 * patience)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

sockaddr_un socketAddress(const QByteArray& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
    return address;
}

// Waits for a byte on the descriptor; false at its end or after the time.
bool readByte(int descriptor, char* byte)
{
    pollfd ready{descriptor, POLLIN, 0};
    return ::poll(&ready, 1, patience) == 1 && ::read(descriptor, byte, 1) == 1;
}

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

// A terminal program's end listening, and a bare socket connected to it
// that writes whatever a test wants.
struct BareClient
{
    BareClient()
    {
        listening = server.listen();
        record(server, received);
        socket.connectToServer(TerminalLink::socketPath(server.handle()));
        connected = listening && socket.waitForConnected(patience);
    }

    TerminalLinkServer server;
    bool listening = false;
    Received received;
    QLocalSocket socket;
    bool connected = false;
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
    void silentPeerTriedAgain();
    void resentTakenOnce();
    void closedBeforeTakenDropped();
    void longText();
    void piecesJoined();
    void unreadAnswersHoldReading();
    void malformedRefused_data();
    void malformedRefused();
    void socketRemovedWithServer();
    void otherUserShutOut_data();
    void otherUserShutOut();
    void plantedSocketRefused();

private:
    QTemporaryDir m_Runtime;
};

void TestTerminalLink::initTestCase()
{
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_Runtime.path()));
}

void TestTerminalLink::frame()
{
    QCOMPARE(TerminalLink::frame(TerminalLink::Text, 0x0102030405060708, "ab"),
             QByteArray("T\x01\x02\x03\x04\x05\x06\x07\x08\0\0\0\x02"
                        "ab",
                        15));
    QCOMPARE(TerminalLink::frame(TerminalLink::Show, 1, {}), QByteArray("S\0\0\0\0\0\0\0\x01\0\0\0\0", 13));
    QCOMPARE(TerminalLink::frame(TerminalLink::Hide, 2, {}), QByteArray("H\0\0\0\0\0\0\0\x02\0\0\0\0", 13));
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
    // Tried again and again while the program does not listen; delivered,
    // once, when it does.
    TerminalLink link;
    const quint32 handle = 123456789;
    link.setHandle(handle);
    QList<bool> answers;
    // Answers come to it, and no longer once the test's locals are gone.
    QObject receiver;
    link.send(TerminalLink::Text, "first", &receiver, [&answers](bool delivered) { answers.append(delivered); });
    QTest::qWait(3 * TerminalLink::retryInterval);
    QVERIFY(answers.isEmpty());
    TerminalLinkServer server;
    QVERIFY(server.listen(handle));
    Received received;
    record(server, received);
    QTRY_COMPARE_WITH_TIMEOUT(answers, QList<bool>{true}, patience);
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

void TestTerminalLink::silentPeerTriedAgain()
{
    // A program of this user that takes the connection and never answers
    // (stopped, hung, busy): after a while that connection is dropped and
    // the message goes again, under its number, on a new one; it is not
    // claimed delivered or lost until an answer comes.
    const quint32 handle = 24681357;
    QLocalServer silent;
    QVERIFY(silent.listen(TerminalLink::socketPath(handle)));
    QList<QLocalSocket*> accepted;
    // What each connection brought.
    QList<QByteArray> brought;
    connect(&silent, &QLocalServer::newConnection, this, [&] {
        while (QLocalSocket* socket = silent.nextPendingConnection()) {
            const qsizetype index = accepted.size();
            accepted.append(socket);
            brought.append(QByteArray());
            connect(socket, &QLocalSocket::readyRead, this,
                    [&, socket, index] { brought[index] += socket->readAll(); });
        }
    });
    TerminalLink link;
    link.setHandle(handle);
    QList<bool> answers;
    // Answers come to it, and no longer once the test's locals are gone.
    QObject receiver;
    const auto answered = [&answers](bool delivered) { answers.append(delivered); };
    QElapsedTimer waited;
    waited.start();
    link.send(TerminalLink::Text, "s3cr3t\r", &receiver, answered);
    link.send(TerminalLink::Show, {}, &receiver, answered);
    QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), 2, 3 * TerminalLink::answerPatience);
    // Waited for, not dropped at once (the timer is a coarse one).
    QVERIFY(waited.elapsed() >= TerminalLink::answerPatience / 2);
    QTRY_COMPARE_WITH_TIMEOUT(accepted.constFirst()->state(), QLocalSocket::UnconnectedState, patience);
    const QByteArray first = TerminalLink::frame(TerminalLink::Text, 1, "s3cr3t\r");
    QTRY_COMPARE_WITH_TIMEOUT(brought, QList<QByteArray>({first, first}), patience);
    QVERIFY(answers.isEmpty());
    // Answered at last: the next message follows on the same connection.
    accepted.at(1)->putChar(TerminalLink::acknowledgement);
    QTRY_COMPARE_WITH_TIMEOUT(answers, QList<bool>{true}, patience);
    QTRY_COMPARE_WITH_TIMEOUT(brought.at(1), first + TerminalLink::frame(TerminalLink::Show, 2, {}), patience);
}

void TestTerminalLink::resentTakenOnce()
{
    // A message sent again (its answer did not come in time) is answered
    // and not taken a second time; a number not above the last taken one
    // is not taken either; a higher one is.
    BareClient client;
    QVERIFY(client.connected);
    QLocalSocket again;
    again.connectToServer(TerminalLink::socketPath(client.server.handle()));
    QVERIFY(again.waitForConnected(patience));
    QByteArray answers;
    client.socket.write(TerminalLink::frame(TerminalLink::Text, 5, "once\r"));
    QTRY_COMPARE_WITH_TIMEOUT(answers += client.socket.readAll(), QByteArray(1, TerminalLink::acknowledgement),
                              patience);
    again.write(TerminalLink::frame(TerminalLink::Text, 5, "once\r") + TerminalLink::frame(TerminalLink::Show, 4, {})
                + TerminalLink::frame(TerminalLink::Text, 6, "next\r"));
    answers.clear();
    QTRY_COMPARE_WITH_TIMEOUT(answers += again.readAll(), QByteArray(3, TerminalLink::acknowledgement), patience);
    QCOMPARE(client.received.payloads, QList<QByteArray>({"once\r", "next\r"}));
}

void TestTerminalLink::closedBeforeTakenDropped()
{
    // The client gave up on a long text the held program had not read yet,
    // and closed its connection: when the program reads again, that copy
    // is not taken (nor counted as taken: a new copy is).
    BareClient client;
    QVERIFY(client.connected);
    client.server.setHeld(true);
    const QByteArray text(100000, 'b');
    client.socket.write(TerminalLink::frame(TerminalLink::Text, 1, text));
    QVERIFY(client.socket.waitForBytesWritten(patience));
    // Time for the program to read what it can before it is closed.
    QTest::qWait(TerminalLink::retryInterval);
    client.socket.abort();
    QTest::qWait(TerminalLink::retryInterval);
    client.server.setHeld(false);
    QTest::qWait(2 * TerminalLink::retryInterval);
    QVERIFY(client.received.payloads.isEmpty());
    QLocalSocket again;
    again.connectToServer(TerminalLink::socketPath(client.server.handle()));
    QVERIFY(again.waitForConnected(patience));
    again.write(TerminalLink::frame(TerminalLink::Text, 1, text));
    QTRY_COMPARE_WITH_TIMEOUT(client.received.payloads, QList<QByteArray>{text}, patience);
    QTRY_COMPARE_WITH_TIMEOUT(again.bytesAvailable(), 1, patience);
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

void TestTerminalLink::piecesJoined()
{
    // Messages that arrive a byte at a time are taken whole, each answered once.
    BareClient client;
    QVERIFY(client.connected);
    QLocalSocket& socket = client.socket;
    const Received& received = client.received;
    const QByteArray bytes =
        TerminalLink::frame(TerminalLink::Text, 1, "ls -l\r") + TerminalLink::frame(TerminalLink::Hide, 2, {});
    for (const char byte : bytes) {
        socket.write(&byte, 1);
        QVERIFY(socket.waitForBytesWritten(patience));
        QTest::qWait(1);
    }
    QTRY_COMPARE_WITH_TIMEOUT(received.kinds, QList<TerminalLink::Kind>({TerminalLink::Text, TerminalLink::Hide}),
                              patience);
    QCOMPARE(received.payloads.constFirst(), QByteArray("ls -l\r"));
    QByteArray answers;
    QTRY_COMPARE_WITH_TIMEOUT(answers += socket.readAll(), QByteArray(2, TerminalLink::acknowledgement), patience);
}

void TestTerminalLink::unreadAnswersHoldReading()
{
    // A client that sends message after message and never reads an answer:
    // the answers it owes do not pile up in the terminal program, which
    // stops reading it; once the answers are read, every message is taken.
    TerminalLinkServer server;
    QVERIFY(server.listen());
    Received received;
    record(server, received);
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int small = 4096;
    ::setsockopt(descriptor, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    const sockaddr_un address = socketAddress(QFile::encodeName(TerminalLink::socketPath(server.handle())));
    QCOMPARE(::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const int count = 50000;
    QByteArray messages;
    for (int number = 1; number <= count; ++number)
        messages += TerminalLink::frame(TerminalLink::Text, number, {});
    qsizetype written = 0;
    const auto writeSome = [&] {
        const ssize_t done = ::write(descriptor, messages.constData() + written, size_t(messages.size() - written));
        if (done > 0)
            written += done;
    };
    QElapsedTimer unread;
    unread.start();
    while (unread.elapsed() < 2000) {
        writeSome();
        QCoreApplication::processEvents();
    }
    QVERIFY2(received.payloads.size() < count / 10, QByteArray::number(received.payloads.size()).constData());
    // Nor is what it sends taken into memory: it waits in the sockets.
    QVERIFY2(written < messages.size() / 2, QByteArray::number(written).constData());
    qsizetype answers = 0;
    QElapsedTimer reading;
    reading.start();
    while (answers < count && reading.elapsed() < 3 * patience) {
        writeSome();
        char buffer[4096];
        ssize_t done = 0;
        while ((done = ::read(descriptor, buffer, sizeof buffer)) > 0)
            answers += std::count(buffer, buffer + done, TerminalLink::acknowledgement);
        QCoreApplication::processEvents();
    }
    QCOMPARE(answers, count);
    ::close(descriptor);
    QCOMPARE(received.payloads.size(), count);
}

void TestTerminalLink::malformedRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("unknown kind") << QByteArray("Z\0\0\0\0\0\0\0\x01\0\0\0\0", 13);
    QTest::newRow("too long") << QByteArray("T\0\0\0\0\0\0\0\x01\x7f\xff\xff\xff", 13);
}

void TestTerminalLink::malformedRefused()
{
    QFETCH(QByteArray, bytes);
    BareClient client;
    QVERIFY(client.connected);
    QLocalSocket& socket = client.socket;
    const Received& received = client.received;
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

void TestTerminalLink::otherUserShutOut_data()
{
    QTest::addColumn<bool>("writesAfterRefusal");
    QTest::newRow("writes at once") << false;
    // The refusal may come first: the write then finds the link closed.
    QTest::newRow("writes after the refusal") << true;
}

void TestTerminalLink::otherUserShutOut()
{
    // The directories and the socket are open to all, as if the private
    // directory had failed: the terminal program's end still refuses a
    // client of another user, unread and unanswered.
    KESTREL_NEEDS_ROOT("to act as another user");
    QFETCH(bool, writesAfterRefusal);
    TerminalLinkServer server;
    QVERIFY(server.listen());
    Received received;
    record(server, received);
    const QByteArray path = QFile::encodeName(TerminalLink::socketPath(server.handle()));
    const QByteArray directory = QFile::encodeName(m_Runtime.path()) + "/kestrel";
    QCOMPARE(::chmod(QFile::encodeName(m_Runtime.path()).constData(), 0711), 0);
    QCOMPARE(::chmod(directory.constData(), 0711), 0);
    QCOMPARE(::chmod(path.constData(), 0777), 0);
    const int outcome = exitCode(startAsNobody([&path, writesAfterRefusal] {
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = socketAddress(path);
        if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return int(NotConnected);
        // The end of the link, once the refusal closed it.
        pollfd closed{descriptor, POLLRDHUP, 0};
        if (writesAfterRefusal && ::poll(&closed, 1, patience) != 1)
            return int(Answered);
        const QByteArray frame = TerminalLink::frame(TerminalLink::Text, 1, "rm -rf ~\r");
        char answer = 0;
        // A write to a closed link fails (and raises no signal that would end the child unanswered).
        if (::send(descriptor, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) != frame.size()
            || !readByte(descriptor, &answer))
            return int(Refused);
        return answer == TerminalLink::acknowledgement ? int(Answered) : int(Refused);
    }));
    ::chmod(directory.constData(), 0700);
    ::chmod(QFile::encodeName(m_Runtime.path()).constData(), 0700);
    QCOMPARE(outcome, int(Refused));
    QCoreApplication::processEvents();
    QVERIFY(received.payloads.isEmpty());
}

void TestTerminalLink::plantedSocketRefused()
{
    // Another user has put a socket where a terminal program's would be:
    // the client's end sends it nothing, and the text is not delivered.
    KESTREL_NEEDS_ROOT("to act as another user");
    const quint32 handle = 987654321;
    const QByteArray path = QFile::encodeName(TerminalLink::socketPath(handle));
    const QByteArray runtime = QFile::encodeName(m_Runtime.path());
    const QByteArray directory = runtime + "/kestrel";
    QCOMPARE(::chmod(runtime.constData(), 0711), 0);
    QCOMPARE(::chmod(directory.constData(), 0777), 0);
    int planted[2];
    QCOMPARE(::pipe(planted), 0);
    const pid_t child = startAsNobody([&] {
        const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = socketAddress(path);
        if (::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
            || ::listen(listening, 1) != 0)
            return 98;
        const char ready = 1;
        if (::write(planted[1], &ready, 1) != 1)
            return 98;
        pollfd waiting{listening, POLLIN, 0};
        if (::poll(&waiting, 1, patience) != 1)
            return int(NotConnected);
        const int connection = ::accept(listening, nullptr, nullptr);
        char byte = 0;
        if (!readByte(connection, &byte))
            return int(Refused);
        // Whatever came, it is taken as a message.
        const char acknowledgement = TerminalLink::acknowledgement;
        return ::write(connection, &acknowledgement, 1) == 1 ? int(Answered) : int(Refused);
    });
    char ready = 0;
    const bool wasPlanted = readByte(planted[0], &ready);
    ::close(planted[0]);
    ::close(planted[1]);
    // The directory is private again; the socket in it is another user's.
    ::chmod(directory.constData(), 0700);
    ::chmod(runtime.constData(), 0700);
    QList<bool> answers;
    TerminalLink link;
    if (wasPlanted) {
        link.setHandle(handle);
        link.send(TerminalLink::Text, "s3cr3t\r", this, [&answers](bool delivered) { answers.append(delivered); });
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, patience);
    }
    const int outcome = exitCode(child);
    ::unlink(path.constData());
    QVERIFY(wasPlanted);
    QCOMPARE(answers, QList<bool>{false});
    QCOMPARE(outcome, int(Refused));
}

QTEST_GUILESS_MAIN(TestTerminalLink)
#include "tst_terminallink.moc"
