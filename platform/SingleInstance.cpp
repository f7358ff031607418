#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/PrivateSocket.h"

namespace platform {
namespace {
constexpr int headerSize = 4;

bool connectSocket(QLocalSocket& socket, const QString& path, int timeout)
{
    if (path.isEmpty())
        return false;
    socket.connectToServer(path);
    return socket.waitForConnected(timeout);
}

// Whether an instance listens on the socket. Connecting to a local socket
// works at once or not at all: a full queue of connections not yet taken
// (an instance busy starting while many start side by side) refuses for
// now, and still is a live instance. Only a socket that nobody listens on
// any more, or none at all, shows no instance.
bool someoneListens(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return false;
    const int result = ::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::close(descriptor);
    return result == 0 || error == EAGAIN;
}
} // namespace

SingleInstance::SingleInstance(const QString& identifier, QObject* parent)
    : QObject(parent)
{
    const QString directory = privateSocketDirectory();
    if (!directory.isEmpty()) {
        const QByteArray hash = QCryptographicHash::hash(identifier.toUtf8(), QCryptographicHash::Sha1).toHex();
        m_SocketPath = directory + QStringLiteral("/instance-") + QString::fromLatin1(hash.left(16));
    }
    // No socket options: with them Qt binds elsewhere and renames the socket
    // into place, which would replace the socket of a live instance. The
    // directory already keeps other users out.
    connect(&m_Server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::isRunning() const
{
    return someoneListens(m_SocketPath);
}

bool SingleInstance::sendMessage(const QString& text, int timeout)
{
    const QByteArray payload = text.toUtf8();
    if (quint32(payload.size()) > maxMessageLength)
        return false;
    const QDeadlineTimer deadline(timeout);
    QLocalSocket socket;
    if (!connectSocket(socket, m_SocketPath, timeout))
        return false;
    QByteArray frame(headerSize, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(payload.size()), frame.data());
    socket.write(frame + payload);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
            return false;
    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    char answer = 0;
    return socket.getChar(&answer) && answer == acknowledgement;
}

bool SingleInstance::initialize()
{
    if (m_SocketPath.isEmpty())
        return false;
    if (m_Server.isListening() || m_Server.listen(m_SocketPath))
        return true;
    if (m_Server.serverError() != QAbstractSocket::AddressInUseError || isRunning())
        return false;
    QLocalServer::removeServer(m_SocketPath);
    return m_Server.listen(m_SocketPath);
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_Server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        QTimer::singleShot(receiveTimeout, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readMessage(socket); });
        readMessage(socket);
    }
}

void SingleInstance::readMessage(QLocalSocket* socket)
{
    if (socket->bytesAvailable() < headerSize)
        return;
    char header[headerSize];
    socket->peek(header, headerSize);
    const quint32 length = qFromBigEndian<quint32>(header);
    if (length > maxMessageLength) {
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < headerSize + qint64(length))
        return;
    socket->skip(headerSize);
    const QString text = QString::fromUtf8(socket->read(length));
    // Acknowledge first: what the text starts may take its time.
    socket->putChar(acknowledgement);
    socket->flush();
    socket->disconnectFromServer();
    Q_EMIT messageReceived(text);
}

} // namespace platform
