/*
 * Implements the test DDE server. A frame is a big-endian 32-bit body length, then a body made of
 * a kind byte, a 32-bit transaction number and length-prefixed fields. A worker moved to a private
 * thread owns the QLocalServer and its sockets. DdeTestServer reaches the worker through blocking
 * queued calls and shares everything else with it through State, under State's mutex. The first
 * frame of each connection goes to open, which takes or refuses the conversation; later frames go
 * to answer, which records them and replies according to the scripted Reply.
 */
#include "tests/support/DdeTestServer.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutexLocker>
#include <QTimer>
#include <QtEndian>
#include <cstring>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The size of every length, transaction and field-size word on the wire.
constexpr qsizetype wordSize = 4;
// A body that claims more than this is rejected as malformed instead of being waited for.
constexpr quint32 largestBody = 1024 * 1024;

// One decoded frame, with its fields in wire order.
struct Frame
{
    char kind = 0;
    quint32 transaction = 0;
    QList<QByteArray> fields;
};

void appendWord(QByteArray& out, quint32 value)
{
    char bytes[wordSize];
    qToBigEndian(value, bytes);
    out.append(bytes, wordSize);
}

quint32 wordAt(const QByteArray& bytes, qsizetype offset)
{
    return qFromBigEndian<quint32>(bytes.constData() + offset);
}

// Example: encode('D', 7) gives the length word 5, then 'D' and the word 7, nine bytes in all.
// Each field adds its size word and its bytes.
QByteArray encode(char kind, quint32 transaction, const QList<QByteArray>& fields = {})
{
    QByteArray body(1, kind);
    appendWord(body, transaction);
    for (const QByteArray& field : fields) {
        appendWord(body, quint32(field.size()));
        body += field;
    }
    QByteArray frame;
    appendWord(frame, quint32(body.size()));
    return frame + body;
}

enum class Parse { Frame, Incomplete, Malformed };

Parse takeFrame(QByteArray& buffer, Frame* frame)
{
    if (buffer.size() < wordSize)
        return Parse::Incomplete;
    const quint32 length = wordAt(buffer, 0);
    // 5 is the smallest body: the kind byte and the transaction word.
    if (length < 5 || length > largestBody)
        return Parse::Malformed;
    if (buffer.size() < wordSize + qsizetype(length))
        return Parse::Incomplete;
    const QByteArray body = buffer.mid(wordSize, length);
    // The frame leaves the buffer before its fields are checked, so a malformed frame has already
    // been consumed.
    buffer.remove(0, wordSize + length);
    frame->kind = body.at(0);
    frame->transaction = wordAt(body, 1);
    frame->fields.clear();
    // Fields run to the end of the body. A partial size word at the end, or a size past the end,
    // makes the frame malformed.
    for (qsizetype offset = 5; offset < body.size();) {
        if (body.size() - offset < wordSize)
            return Parse::Malformed;
        const quint32 size = wordAt(body, offset);
        offset += wordSize;
        // The size is compared as unsigned against the bytes left, so a huge size cannot push
        // offset past the body.
        if (size > quint32(body.size() - offset))
            return Parse::Malformed;
        frame->fields.append(body.mid(offset, size));
        offset += size;
    }
    return Parse::Frame;
}
} // namespace

// Lives in the server's thread: the listening socket and the connections.
class DdeTestServerWorker : public QObject
{
public:
    explicit DdeTestServerWorker(DdeTestServer::State& state)
        : m_State(state)
    {}

    bool listen(const QString& path)
    {
        // Removes a socket file left at the path, so that listen can bind there.
        QLocalServer::removeServer(path);
        return makeServer()->listen(path);
    }

    // A socket that listens already.
    bool listen(int socket) { return makeServer()->listen(qintptr(socket)); }

    // The server ends: its socket and every connection go.
    void stop()
    {
        // Accepted sockets are children of the worker, so this finds every connection.
        const auto sockets = findChildren<QLocalSocket*>();
        for (QLocalSocket* socket : sockets)
            socket->abort();
        qDeleteAll(sockets);
        delete m_Server;
        m_Server = nullptr;
    }

private:
    QLocalServer* makeServer()
    {
        m_Server = new QLocalServer(this);
        // One newConnection signal may stand for several pending sockets, so acceptConnections
        // empties the queue.
        QObject::connect(m_Server, &QLocalServer::newConnection, this, [this] { acceptConnections(); });
        return m_Server;
    }

    void acceptConnections()
    {
        while (QLocalSocket* socket = m_Server->nextPendingConnection()) {
            // Parenting the socket to the worker lets stop find it and delete it.
            socket->setParent(this);
            QObject::connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrames(socket); });
            QObject::connect(socket, &QLocalSocket::disconnected, this, [this, socket] { closed(socket); });
        }
    }

    void closed(QLocalSocket* socket)
    {
        m_Buffers.remove(socket);
        // A null topic means the conversation never opened, so openTopics is left as it is.
        const QByteArray topic = m_Topics.take(socket);
        if (!topic.isNull()) {
            QMutexLocker locker(&m_State.mutex);
            m_State.openTopics.removeOne(topic);
        }
        // Deleted later because this runs inside the socket's own disconnected signal.
        socket->deleteLater();
    }

    void readFrames(QLocalSocket* socket)
    {
        // operator[] creates an empty buffer the first time a socket sends data.
        QByteArray& buffer = m_Buffers[socket];
        // Bytes that arrive while this runs are not signalled again.
        while (socket->bytesAvailable() > 0) {
            buffer += socket->readAll();
            Frame frame;
            Parse parsed = Parse::Incomplete;
            // Handles every complete frame in the buffer. When handle returns false the socket was
            // aborted or refused, so reading stops.
            while ((parsed = takeFrame(buffer, &frame)) == Parse::Frame) {
                if (!handle(socket, frame))
                    return;
            }
            // One malformed frame ends the connection.
            if (parsed == Parse::Malformed) {
                socket->abort();
                return;
            }
        }
    }

    // False when the connection is gone.
    bool handle(QLocalSocket* socket, const Frame& frame)
    {
        if (!m_Topics.contains(socket))
            return open(socket, frame);
        // Once a conversation is open, only execute, poke and request frames are allowed; any
        // other kind aborts the connection.
        if (frame.kind != 'E' && frame.kind != 'P' && frame.kind != 'R') {
            socket->abort();
            return false;
        }
        return answer(socket, frame);
    }

    // Sockets are closed outside the lock: closing reports the end at once.
    bool open(QLocalSocket* socket, const Frame& frame)
    {
        QMutexLocker locker(&m_State.mutex);
        // Every opening frame is counted, even when answerConnects is off. The count is shared by
        // all connections.
        const int attempt = ++m_State.connectAttempts;
        // Nothing is written here and the socket stays out of m_Topics, so its next frame counts
        // as another attempt.
        if (!m_State.answerConnects)
            return false;
        // The frame needs kind 'C' and exactly two fields: the service, then one of the topics.
        // Example: with acceptFromAttempt 3, the first two valid frames get 'N' and a disconnect,
        // and the third gets 'D'.
        const bool taken = frame.kind == 'C' && frame.fields.size() == 2 && frame.fields.at(0) == m_State.service
                           && m_State.topics.contains(frame.fields.at(1)) && attempt >= m_State.acceptFromAttempt;
        if (taken) {
            m_Topics.insert(socket, frame.fields.at(1));
            m_State.openTopics.append(frame.fields.at(1));
        }
        locker.unlock();
        socket->write(encode(taken ? 'D' : 'N', frame.transaction));
        if (!taken)
            socket->disconnectFromServer();
        return taken;
    }

    bool answer(QLocalSocket* socket, const Frame& frame)
    {
        QMutexLocker locker(&m_State.mutex);
        // An execute frame carries its command as field 0 and has no item. Poke and request frames
        // carry the item first, and a poke carries its value second. value() gives an empty array
        // for a missing field.
        const QByteArray item = frame.kind == 'E' ? QByteArray() : frame.fields.value(0);
        const QByteArray data = frame.kind == 'E' ? frame.fields.value(0) : frame.fields.value(1);
        // Requests are answered but not recorded.
        if (frame.kind != 'R')
            m_State.transactions.append({m_Topics.value(socket), frame.kind, item, data});
        // Copied under the lock, so the replies below are written without holding it.
        const DdeTestServer::Reply reply = m_State.reply;
        const int stallTime = m_State.stallTime;
        QByteArray bytes = encode('D', frame.transaction);
        // Refuse wins for every kind, and a request for an item that has no scripted data is
        // refused too. Otherwise a request gets 'A' with the data, and the other kinds get 'D'.
        if (reply == DdeTestServer::Reply::Refuse || (frame.kind == 'R' && !m_State.data.contains(item)))
            bytes = encode('N', frame.transaction);
        else if (frame.kind == 'R')
            bytes = encode('A', frame.transaction, {m_State.data.value(item)});
        locker.unlock();
        // Die aborts after the transaction was recorded, without writing any answer.
        if (reply == DdeTestServer::Reply::Die) {
            socket->abort();
            return false;
        }
        if (reply == DdeTestServer::Reply::Flood)
            flood(socket, encode('D', frame.transaction + 1000));
        else if (reply == DdeTestServer::Reply::Stall)
            QTimer::singleShot(stallTime, socket, [this, socket, bytes] {
                socket->write(bytes);
                socket->flush();
                QMutexLocker later(&m_State.mutex);
                ++m_State.lateAnswers;
            });
        else
            socket->write(bytes);
        return true;
    }

    // Writes the frame again and again, as fast as the client reads, for as
    // long as the connection stands.
    static void flood(QLocalSocket* socket, const QByteArray& frame)
    {
        // Writing pauses while 64 KiB wait unsent. A timer with interval 0 fires again on each
        // pass of the event loop.
        constexpr qint64 backlog = 64 * 1024;
        // Parented to the socket, so the pump goes when the connection goes.
        auto* pump = new QTimer(socket);
        QObject::connect(pump, &QTimer::timeout, socket, [socket, frame] {
            while (socket->state() == QLocalSocket::ConnectedState && socket->bytesToWrite() < backlog)
                if (socket->write(frame) <= 0)
                    return;
        });
        pump->start(0);
    }

    DdeTestServer::State& m_State;
    QLocalServer* m_Server = nullptr;
    // The topic of each open conversation; connections not yet open are missing.
    QHash<QLocalSocket*, QByteArray> m_Topics;
    QHash<QLocalSocket*, QByteArray> m_Buffers;
};

DdeTestServer::DdeTestServer(const QByteArray& service, const QList<QByteArray>& topics)
{
    m_State.service = service;
    m_State.topics = topics;
    // The worker has no parent, so it can be moved to the thread; the destructor deletes it after
    // the thread has stopped.
    m_Worker = new DdeTestServerWorker(m_State);
    m_Worker->moveToThread(&m_Thread);
    m_Thread.start();
}

DdeTestServer::~DdeTestServer()
{
    // stop must run in the worker's thread, where its sockets live. The call blocks until stop has
    // finished.
    QMetaObject::invokeMethod(
        m_Worker, [this] { m_Worker->stop(); }, Qt::BlockingQueuedConnection);
    m_Thread.quit();
    m_Thread.wait();
    delete m_Worker;
}

bool DdeTestServer::listen()
{
    const QString path = socketPath(m_State.service);
    bool listening = false;
    // The blocking call guarantees that listening is set before it is returned.
    QMetaObject::invokeMethod(
        m_Worker, [this, path, &listening] { listening = m_Worker->listen(path); }, Qt::BlockingQueuedConnection);
    return listening;
}

bool DdeTestServer::listenAs(uid_t user, gid_t group)
{
    const QByteArray path = QFile::encodeName(socketPath(m_State.service));
    sockaddr_un address{};
    // The path and its terminating zero must fit in sun_path.
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
    ::unlink(path.constData());
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    // The peer's credentials are those of the process that set the socket listening.
    bool listening = ::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // Only the child changes its credentials, so this process keeps its own.
    const pid_t child = listening ? ::fork() : -1;
    if (child == 0) {
        // Supplementary groups are dropped first, then the group, then the user, because once the
        // user is dropped the process may no longer change its groups.
        const bool dropped =
            ::setgroups(0, nullptr) == 0 && ::setresgid(group, group, group) == 0 && ::setresuid(user, user, user) == 0;
        ::_exit(dropped && ::listen(socket, 16) == 0 ? 0 : 1);
    }
    int status = 0;
    // Success needs a child that exited normally with status 0.
    listening = child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    // The worker wraps the descriptor, which is already listening, in its QLocalServer.
    if (listening)
        QMetaObject::invokeMethod(
            m_Worker, [this, socket, &listening] { listening = m_Worker->listen(socket); },
            Qt::BlockingQueuedConnection);
    if (!listening)
        ::close(socket);
    return listening;
}

void DdeTestServer::acceptFromAttempt(int attempt)
{
    QMutexLocker locker(&m_State.mutex);
    m_State.acceptFromAttempt = attempt;
}

void DdeTestServer::answerConnects(bool answer)
{
    QMutexLocker locker(&m_State.mutex);
    m_State.answerConnects = answer;
}

void DdeTestServer::setReply(Reply reply)
{
    QMutexLocker locker(&m_State.mutex);
    m_State.reply = reply;
}

void DdeTestServer::setStallTime(int milliseconds)
{
    QMutexLocker locker(&m_State.mutex);
    m_State.stallTime = milliseconds;
}

void DdeTestServer::setData(const QByteArray& item, const QByteArray& data)
{
    QMutexLocker locker(&m_State.mutex);
    m_State.data.insert(item, data);
}

// The getters return copies taken under the lock, so a test never reads the lists while the worker
// changes them.
QList<DdeTestServer::Transaction> DdeTestServer::transactions() const
{
    QMutexLocker locker(&m_State.mutex);
    return m_State.transactions;
}

int DdeTestServer::connectAttempts() const
{
    QMutexLocker locker(&m_State.mutex);
    return m_State.connectAttempts;
}

int DdeTestServer::lateAnswers() const
{
    QMutexLocker locker(&m_State.mutex);
    return m_State.lateAnswers;
}

QList<QByteArray> DdeTestServer::openTopics() const
{
    QMutexLocker locker(&m_State.mutex);
    return m_State.openTopics;
}

QString DdeTestServer::directory()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // Without XDG_RUNTIME_DIR, a per-user directory under /tmp named with the effective user id is
    // used. A mkdir that fails because the directory exists is ignored, and the mode applies only
    // when the directory is created.
    const QString path = runtime.isEmpty() ? QStringLiteral("/tmp/kestrel-dde-%1").arg(::geteuid())
                                           : QFile::decodeName(runtime) + QStringLiteral("/kestrel-dde");
    ::mkdir(QFile::encodeName(path).constData(), S_IRWXU);
    return path;
}

QString DdeTestServer::socketPath(const QByteArray& service)
{
    // The socket name is the first 32 hex digits of the service's SHA-256, so every service name
    // gives a file name of the same length.
    const QByteArray hash = QCryptographicHash::hash(service, QCryptographicHash::Sha256).toHex().left(32);
    return directory() + QLatin1Char('/') + QString::fromLatin1(hash);
}
