#include "platform/TerminalLink.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <QTimer>
#include <QtEndian>
#include <memory>
#include <poll.h>

#include "platform/PrivateSocket.h"
#include "platform/TerminalLinkReader.h"

namespace platform {
namespace {
// A new handle is drawn this often before listening is given up.
constexpr int handleAttempts = 16;
// Read from a client at a time: the reader then holds at most one message more.
constexpr qint64 readChunk = 64 * 1024;

// The client closed its end: it has given up on what it sent, though the
// bytes may still wait unread.
bool clientClosed(const QLocalSocket* socket)
{
    if (socket->state() != QLocalSocket::ConnectedState)
        return true;
    pollfd state{int(socket->socketDescriptor()), POLLRDHUP, 0};
    return ::poll(&state, 1, 0) == 1 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}
} // namespace

TerminalLink::TerminalLink(QObject* parent)
    : QObject(parent)
{
    connect(&m_Socket, &QLocalSocket::connected, this, [this] {
        if (!peerIsThisUser(&m_Socket))
            giveUp();
        else if (m_Sending)
            m_Socket.write(m_Queue.constFirst().bytes);
    });
    connect(&m_Socket, &QLocalSocket::readyRead, this, &TerminalLink::readAnswer);
    connect(&m_Socket, &QLocalSocket::errorOccurred, this, &TerminalLink::retry);
    connect(&m_Socket, &QLocalSocket::disconnected, this, &TerminalLink::retry);
    m_AnswerTimer.setSingleShot(true);
    m_AnswerTimer.setInterval(answerPatience);
    connect(&m_AnswerTimer, &QTimer::timeout, this, &TerminalLink::retry);
    m_RetryTimer.setSingleShot(true);
    m_RetryTimer.setInterval(retryInterval);
    connect(&m_RetryTimer, &QTimer::timeout, this, &TerminalLink::sendNext);
}

TerminalLink::~TerminalLink()
{
    // Nothing is answered any more.
    m_Socket.disconnect(this);
}

QString TerminalLink::socketPath(quint32 handle)
{
    const QString directory = privateSocketDirectory();
    if (directory.isEmpty())
        return QString();
    return directory + QStringLiteral("/rezivi-") + QString::number(handle);
}

QByteArray TerminalLink::frame(Kind kind, quint64 number, const QByteArray& payload)
{
    QByteArray bytes(headerSize, Qt::Uninitialized);
    bytes[0] = char(kind);
    qToBigEndian<quint64>(number, bytes.data() + numberOffset);
    qToBigEndian<quint32>(quint32(payload.size()), bytes.data() + lengthOffset);
    return bytes + payload;
}

void TerminalLink::setHandle(quint32 handle)
{
    if (handle == m_Handle)
        return;
    m_Handle = handle;
    // The message tried last went to the former program, which may have
    // taken it or may never answer: it is not sent to another.
    if (m_Sending || m_Tried) {
        giveUp();
        return;
    }
    dropConnection();
    sendNext();
}

void TerminalLink::send(Kind kind, const QByteArray& payload, QObject* context, Answered answered)
{
    m_Queue.append({frame(kind, ++m_LastNumber, payload), context, std::move(answered)});
    sendNext();
}

void TerminalLink::sendNext()
{
    if (m_Sending || m_Queue.isEmpty() || m_RetryTimer.isActive())
        return;
    m_Sending = true;
    m_Tried = true;
    m_AnswerTimer.start();
    if (m_Socket.state() == QLocalSocket::ConnectedState) {
        m_Socket.write(m_Queue.constFirst().bytes);
        return;
    }
    const QString path = m_Handle != 0 ? socketPath(m_Handle) : QString();
    if (path.isEmpty()) {
        // No program to send it to: from the event loop, as every answer.
        QTimer::singleShot(0, this, [this] {
            if (m_Sending && (m_Handle == 0 || socketPath(m_Handle).isEmpty()))
                giveUp();
        });
        return;
    }
    if (m_Socket.state() == QLocalSocket::UnconnectedState)
        m_Socket.connectToServer(path);
}

void TerminalLink::readAnswer()
{
    while (m_Sending && m_Socket.bytesAvailable() > 0) {
        char answer = 0;
        m_Socket.getChar(&answer);
        if (answer != acknowledgement) {
            giveUp();
            return;
        }
        finish(true);
    }
    // Bytes nobody asked for: the other end does not speak the link.
    if (m_Socket.bytesAvailable() > 0)
        dropConnection();
}

void TerminalLink::retry()
{
    if (!m_Sending)
        return;
    // The program may have taken the message: the same number goes again,
    // and it acts on it once.
    dropConnection();
    m_Sending = false;
    m_AnswerTimer.stop();
    m_RetryTimer.start();
}

void TerminalLink::giveUp()
{
    if (!m_Sending && !m_Tried)
        return;
    dropConnection();
    finish(false);
}

void TerminalLink::dropConnection()
{
    const QSignalBlocker blocker(&m_Socket);
    m_Socket.abort();
}

void TerminalLink::finish(bool delivered)
{
    m_Sending = false;
    m_Tried = false;
    m_AnswerTimer.stop();
    m_RetryTimer.stop();
    const Message message = m_Queue.takeFirst();
    if (message.answered && message.context)
        QMetaObject::invokeMethod(
            message.context.data(), [answered = message.answered, delivered] { answered(delivered); },
            Qt::QueuedConnection);
    sendNext();
}

struct TerminalLinkServer::Connection
{
    explicit Connection(QLocalSocket* socket)
        : socket(socket)
    {}

    QLocalSocket* socket;
    TerminalLinkReader reader;
    // The message taken last is still to be answered.
    bool answerOwed = false;
};

TerminalLinkServer::TerminalLinkServer(QObject* parent)
    : QObject(parent)
{
    connect(&m_Server, &QLocalServer::newConnection, this, &TerminalLinkServer::acceptConnections);
}

TerminalLinkServer::~TerminalLinkServer()
{
    // The server closes the connections as it goes: nothing is read or
    // answered any more.
    for (const std::shared_ptr<Connection>& connection : std::as_const(m_Connections))
        connection->socket->disconnect(this);
}

bool TerminalLinkServer::listen(quint32 handle)
{
    if (privateSocketDirectory().isEmpty())
        return false;
    if (handle != 0) {
        if (!m_Server.listen(TerminalLink::socketPath(handle)))
            return false;
        m_Handle = handle;
        return true;
    }
    for (int attempt = 0; attempt < handleAttempts; ++attempt) {
        handle = QRandomGenerator::system()->generate();
        const QString path = TerminalLink::socketPath(handle);
        // A path that exists belongs to another terminal: draw again.
        if (handle != 0 && !QFile::exists(path) && m_Server.listen(path)) {
            m_Handle = handle;
            return true;
        }
    }
    return false;
}

void TerminalLinkServer::setHeld(bool held)
{
    if (held == m_Held)
        return;
    m_Held = held;
    if (held)
        return;
    // From the event loop: the one who lets go may be in the middle of
    // handling a message.
    QMetaObject::invokeMethod(
        this,
        [this] {
            for (const std::shared_ptr<Connection>& connection : QList(m_Connections))
                readMessages(*connection);
        },
        Qt::QueuedConnection);
}

void TerminalLinkServer::acceptConnections()
{
    dropClosedConnections();
    while (QLocalSocket* socket = m_Server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            socket->abort();
            continue;
        }
        // Left unread, what a client sends stays in the socket, not in memory.
        socket->setReadBufferSize(readChunk);
        auto connection = std::make_shared<Connection>(socket);
        m_Connections.append(connection);
        const auto read = [this, connection] { readMessages(*connection); };
        connect(socket, &QLocalSocket::readyRead, this, read);
        connect(socket, &QLocalSocket::bytesWritten, this, read);
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_Connections.removeIf([socket](const auto& gone) { return gone->socket == socket; });
        });
        readMessages(*connection);
    }
}

void TerminalLinkServer::dropClosedConnections()
{
    for (const std::shared_ptr<Connection>& connection : QList(m_Connections))
        if (clientClosed(connection->socket))
            connection->socket->abort();
}

void TerminalLinkServer::readMessages(Connection& connection)
{
    QLocalSocket* socket = connection.socket;
    for (;;) {
        if (connection.answerOwed) {
            socket->putChar(TerminalLink::acknowledgement);
            connection.answerOwed = false;
        }
        // Held, the next message stays unread: a client that gives up on it
        // sends it again, and it is taken once.
        if (m_Held)
            return;
        // The client waits for each answer before it sends again: one not
        // yet taken means a client that does not read them, and what it
        // sends meanwhile stays unread instead of answers piling up here.
        if (socket->bytesToWrite() > 0)
            return;
        if (const std::optional<TerminalLinkReader::Message> message = connection.reader.next()) {
            // Its client gave up on it before it was taken: whether it sends
            // it again or not, this copy is not acted on.
            if (clientClosed(socket)) {
                socket->abort();
                return;
            }
            connection.answerOwed = true;
            if (message->number > m_Taken) {
                m_Taken = message->number;
                Q_EMIT received(message->kind, message->payload);
            }
            continue;
        }
        if (connection.reader.isBroken()) {
            socket->abort();
            return;
        }
        if (socket->bytesAvailable() == 0)
            return;
        connection.reader.append(socket->read(readChunk));
    }
}

} // namespace platform
