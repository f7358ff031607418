#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>
#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/SingleInstance.h"
#include "tests/support/OrdinaryUser.h"

using platform::SingleInstance;

namespace {
const QString identifier = QStringLiteral("Kestrel test instance");

// The receiving instance, in a thread of its own: a sender blocks while it
// waits for the acknowledgement.
class Receiver : public QThread
{
    Q_OBJECT
public:
    explicit Receiver(const QString& id)
        : m_Id(id)
    {
        start();
        m_Ready.acquire();
    }
    ~Receiver() override
    {
        quit();
        wait();
    }
    bool initialized = false;
    // The texts received, filled in this object's (the test's) thread.
    QStringList texts;

protected:
    void run() override
    {
        SingleInstance instance(m_Id);
        initialized = instance.initialize();
        connect(&instance, &SingleInstance::messageReceived, this, [this](const QString& text) { texts.append(text); });
        m_Ready.release();
        exec();
    }

private:
    QString m_Id;
    QSemaphore m_Ready;
};

// A socket file that nobody listens on, as an instance leaves it when it is killed.
void leaveStaleSocket(const QString& path)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    qstrncpy(address.sun_path, native.constData(), sizeof address.sun_path);
    QCOMPARE(::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(descriptor);
    QVERIFY(QFile::exists(path));
}
} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void privateSocket();
    void noInstance();
    void handOver_data();
    void handOver();
    void otherIdentifier();
    void liveInstanceKept();
    void staleSocketReplaced();
    void busyInstanceKept();
    void unacknowledged();
    void oversizedRefused();
    void stalledSenderDropped();
    void looseDirectoryRefused();
    void otherUserShutOut_data();
    void otherUserShutOut();

private:
    QTemporaryDir m_Runtime;
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(m_Runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_Runtime.path()));
}

void TestSingleInstance::privateSocket()
{
    SingleInstance instance(identifier);
    const QString directory = m_Runtime.path() + QStringLiteral("/kestrel");
    QVERIFY(instance.socketPath().startsWith(directory + QLatin1Char('/')));
    struct stat info
    {};
    QCOMPARE(::lstat(QFile::encodeName(directory).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, mode_t(0700));
    QCOMPARE(info.st_uid, ::geteuid());
}

void TestSingleInstance::noInstance()
{
    SingleInstance instance(identifier);
    QVERIFY(!instance.isRunning());
    QVERIFY(!instance.sendMessage(QStringLiteral("show"), 1000));
}

void TestSingleInstance::handOver_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("show") << "show";
    QTest::newRow("empty lines") << "shortcut\nmain\n\n\n\n";
    QTest::newRow("beyond Latin-1") << QStringLiteral("direct\nj\u00fcrgen\nh\u00f6st\n\u2603\n\nSSH");
}

void TestSingleInstance::handOver()
{
    QFETCH(QString, text);
    Receiver receiver(identifier);
    QVERIFY(receiver.initialized);
    SingleInstance sender(identifier);
    QVERIFY(sender.isRunning());
    QVERIFY(sender.sendMessage(text, 5000));
    QVERIFY(QTest::qWaitFor([&receiver] { return !receiver.texts.isEmpty(); }));
    QCOMPARE(receiver.texts, QStringList{text});
}

void TestSingleInstance::otherIdentifier()
{
    Receiver receiver(identifier);
    SingleInstance other(identifier + QStringLiteral(" 2"));
    QVERIFY(!other.isRunning());
}

void TestSingleInstance::liveInstanceKept()
{
    Receiver receiver(identifier);
    SingleInstance second(identifier);
    QVERIFY(!second.initialize());
    QVERIFY(SingleInstance(identifier).sendMessage(QStringLiteral("show"), 5000));
    QVERIFY(QTest::qWaitFor([&receiver] { return receiver.texts == QStringList{"show"}; }));
}

void TestSingleInstance::staleSocketReplaced()
{
    const QString path = SingleInstance(identifier).socketPath();
    leaveStaleSocket(path);
    SingleInstance instance(identifier);
    QVERIFY(!instance.isRunning());
    QVERIFY(instance.initialize());
    QVERIFY(SingleInstance(identifier).isRunning());
}

void TestSingleInstance::busyInstanceKept()
{
    // An instance still starting while many start side by side: its queue
    // of connections not yet taken is full, so that a connection is refused
    // for now. It runs all the same, and its socket is not taken from it.
    const QString path = SingleInstance(identifier).socketPath();
    const QByteArray native = QFile::encodeName(path);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, native.constData(), sizeof address.sun_path);
    QList<int> waiting;
    // Left as found even when a check fails, so that later tests find no socket.
    const auto cleanUp = qScopeGuard([&waiting, listener, &path] {
        for (const int client : std::as_const(waiting))
            ::close(client);
        ::close(listener);
        QFile::remove(path);
    });
    QCOMPARE(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    QCOMPARE(::listen(listener, 0), 0);
    for (;;) {
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        waiting.append(client);
        if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            break;
    }
    QCOMPARE(errno, EAGAIN);
    struct stat before
    {};
    QCOMPARE(::lstat(native.constData(), &before), 0);
    SingleInstance second(identifier);
    QVERIFY(second.isRunning());
    QVERIFY(!second.initialize());
    struct stat after
    {};
    QCOMPARE(::lstat(native.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
}

void TestSingleInstance::unacknowledged()
{
    // A running instance that hangs: its socket takes connections, nothing answers.
    QLocalServer silent;
    QVERIFY(silent.listen(SingleInstance(identifier).socketPath()));
    SingleInstance sender(identifier);
    QVERIFY(sender.isRunning());
    QVERIFY(!sender.sendMessage(QStringLiteral("show"), 300));
}

void TestSingleInstance::oversizedRefused()
{
    Receiver receiver(identifier);
    SingleInstance sender(identifier);
    QVERIFY(!sender.sendMessage(QString(SingleInstance::maxMessageLength + 1, QLatin1Char('x')), 5000));
    // A sender that announces more is dropped before anything is read.
    QLocalSocket socket;
    socket.connectToServer(sender.socketPath());
    QVERIFY(socket.waitForConnected(5000));
    char header[4];
    qToBigEndian<quint32>(0xffffffffu, header);
    socket.write(header, sizeof header);
    QVERIFY(socket.waitForDisconnected(5000));
    QVERIFY(receiver.texts.isEmpty());
}

void TestSingleInstance::stalledSenderDropped()
{
    Receiver receiver(identifier);
    QVERIFY(receiver.initialized);
    // A sender that stops half-way through its text...
    QLocalSocket stalled;
    stalled.connectToServer(SingleInstance(identifier).socketPath());
    QVERIFY(stalled.waitForConnected(5000));
    QElapsedTimer clock;
    clock.start();
    char header[4];
    qToBigEndian<quint32>(4, header);
    stalled.write(header, sizeof header);
    stalled.write("sh", 2);
    QVERIFY(stalled.waitForBytesWritten(5000));
    // ...does not keep others out meanwhile...
    SingleInstance sender(identifier);
    QVERIFY(sender.sendMessage(QStringLiteral("show"), 5000));
    QVERIFY(QTest::qWaitFor([&receiver] { return !receiver.texts.isEmpty(); }));
    // ...and is dropped once its time is up (a coarse timer may end a little early), never heard.
    QVERIFY(stalled.waitForDisconnected(6 * SingleInstance::receiveTimeout));
    QVERIFY2(clock.elapsed() >= SingleInstance::receiveTimeout * 9 / 10, qPrintable(QString::number(clock.elapsed())));
    QTest::qWait(50);
    QCOMPARE(receiver.texts, QStringList{QStringLiteral("show")});
}

void TestSingleInstance::looseDirectoryRefused()
{
    const QByteArray directory = QFile::encodeName(m_Runtime.path() + QStringLiteral("/kestrel"));
    const SingleInstance maker(identifier); // makes the directory
    QCOMPARE(::chmod(directory.constData(), 0777), 0);
    QTest::ignoreMessage(QtWarningMsg, qPrintable(directory + " is not a private directory: local sockets are off"));
    SingleInstance instance(identifier);
    QCOMPARE(::chmod(directory.constData(), 0700), 0);
    QVERIFY(instance.socketPath().isEmpty());
    QVERIFY(!instance.isRunning());
    QVERIFY(!instance.initialize());
}

void TestSingleInstance::otherUserShutOut_data()
{
    // What the other user gets: 0 no connection, 1 connected without an
    // acknowledgement, 2 its text acknowledged.
    // The runtime directory above and the socket file are open to all (as
    // with a umask of 0).
    QTest::addColumn<bool>("openDirectory");
    QTest::addColumn<int>("outcome");
    // The private directory keeps them out.
    QTest::newRow("private directory") << false << 0;
    // Even with that directory open too, the sender's user is checked.
    QTest::newRow("sender check") << true << 1;
}

void TestSingleInstance::otherUserShutOut()
{
    QFETCH(bool, openDirectory);
    QFETCH(int, outcome);
    KESTREL_NEEDS_ROOT("to act as another user");
    Receiver receiver(identifier);
    QVERIFY(receiver.initialized);
    const QByteArray runtime = QFile::encodeName(m_Runtime.path());
    const QByteArray directory = runtime + "/kestrel";
    const QByteArray path = QFile::encodeName(SingleInstance(identifier).socketPath());
    QCOMPARE(::chmod(runtime.constData(), 0711), 0);
    QCOMPARE(::chmod(path.constData(), 0777), 0);
    if (openDirectory)
        QCOMPARE(::chmod(directory.constData(), 0711), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
        if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            ::_exit(0);
        const char frame[] = {0, 0, 0, 4, 's', 'h', 'o', 'w'};
        if (::write(descriptor, frame, sizeof frame) != qint64(sizeof frame))
            ::_exit(1);
        timeval wait{5, 0};
        ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char answer = 0;
        ::_exit(::read(descriptor, &answer, 1) == 1 && answer == SingleInstance::acknowledgement ? 2 : 1);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    ::chmod(directory.constData(), 0700);
    ::chmod(runtime.constData(), 0700);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), outcome);
    QTest::qWait(50);
    QVERIFY(receiver.texts.isEmpty());
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
