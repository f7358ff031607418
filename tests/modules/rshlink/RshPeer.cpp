/*
 * Implements the test client on raw sockets: binding to reserved ports, connecting, timed reads,
 * and the listening side of an error channel. All reserved ports come from one shared atomic
 * counter, so RshPeer connections and ChannelListener sockets from any thread move through the
 * range together. A peer's connect must succeed before send or the reads use its socket. Every
 * blocking wait goes through waitFor with RshPeer::timeoutMs.
 */
#include "tests/modules/rshlink/RshPeer.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Where the tests' next search for a reserved port begins: a port whose last
// connection still lingers is then not tried again at once. The daemon
// searches from the top down.
std::atomic<int> g_NextTestPort = 600;

// Restarts poll when a signal interrupts it, and is true only when the socket is ready; a time-out
// or any other error gives false.
bool waitFor(int socket, short events)
{
    pollfd wait{socket, events, 0};
    int result;
    do
        result = poll(&wait, 1, RshPeer::timeoutMs);
    while (result < 0 && errno == EINTR);
    return result > 0;
}

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(quint16(port));
    return address;
}

int localPort(int socket)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    return ntohs(address.sin_port);
}

QByteArray readUntilClosed(int socket)
{
    QByteArray bytes;
    char piece[8192];
    while (waitFor(socket, POLLIN)) {
        const ssize_t count = recv(socket, piece, sizeof piece, 0);
        if (count <= 0)
            break;
        bytes.append(piece, count);
    }
    return bytes;
}
} // namespace

RshPeer::~RshPeer()
{
    close();
}

bool RshPeer::mayBindReserved()
{
    return geteuid() == 0;
}

int RshPeer::rshPort()
{
    // The services database keeps the port in network order inside an int, hence the narrowing
    // before ntohs; the result is 0 when the entry is missing.
    const servent* service = getservbyname("cmd", "tcp");
    return service ? ntohs(quint16(service->s_port)) : 0;
}

QByteArray RshPeer::rshPortUnavailable()
{
    if (!mayBindReserved())
        return "the rsh port is privileged, and rsh clients connect from reserved ports: both need root";
    if (rshPort() == 0)
        return "the services database has no port for \"cmd\" over \"tcp\"";
    const int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // A trial bind and listen on every address, closed again at once; failure means the port is
    // held, or the socket could not be made.
    sockaddr_in address = loopback(rshPort());
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    const bool free =
        bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(probe, 1) == 0;
    ::close(probe);
    return free ? QByteArray() : "another program holds the rsh port " + QByteArray::number(rshPort());
}

int RshPeer::bindReserved(int socket, quint32 address)
{
    const int on = 1;
    // SO_REUSEADDR lets a port be bound again while its earlier connection still lingers; connect
    // may then fail on that port, which openConnection handles.
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    for (int attempt = 0; attempt < 512; ++attempt) {
        // Maps the ever-growing counter into 512 to 1023: 600 gives 600, 1023 gives 1023 and 1024
        // wraps to 512, so the 512 attempts visit each reserved port once.
        const int port = 512 + (g_NextTestPort++ - 512) % 512;
        sockaddr_in local = loopback(port);
        local.sin_addr.s_addr = htonl(address);
        if (bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0)
            return port;
    }
    return 0;
}

int RshPeer::openConnection(int port, bool reservedSource, quint32 sourceAddress, bool blocking)
{
    const int type = SOCK_STREAM | SOCK_CLOEXEC | (blocking ? 0 : SOCK_NONBLOCK);
    // A port in use by an earlier connection's end moves on to the next.
    for (int attempt = 0; attempt < 512; ++attempt) {
        const int connection = socket(AF_INET, type, 0);
        if (connection < 0)
            return -1;
        if (reservedSource && bindReserved(connection, sourceAddress) == 0) {
            ::close(connection);
            return -1;
        }
        const sockaddr_in address = loopback(port);
        if (::connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
            || (!blocking && errno == EINPROGRESS))
            return connection;
        const int error = errno;
        ::close(connection);
        // Only EADDRNOTAVAIL with a reserved source is retried, on a new socket and the next port;
        // any other error, or a port the system picks, gives -1 at once.
        if (error != EADDRNOTAVAIL || !reservedSource)
            return -1;
    }
    return -1;
}

bool RshPeer::connect(int port, bool reservedSource)
{
    close();
    m_Socket = openConnection(port, reservedSource, m_SourceAddress);
    if (m_Socket < 0)
        return false;
    m_SourcePort = localPort(m_Socket);
    return true;
}

bool RshPeer::send(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t sent = ::send(m_Socket, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE; a partial send goes
        // on from where it stopped.
        if (sent <= 0)
            return false;
        done += sent;
    }
    return true;
}

bool RshPeer::sendStrings(const QList<QByteArray>& texts)
{
    QByteArray bytes;
    for (const QByteArray& text : texts)
        bytes += text + '\0';
    return send(bytes);
}

QByteArray RshPeer::read(int count)
{
    QByteArray bytes;
    while (bytes.size() < count && waitFor(m_Socket, POLLIN)) {
        char piece[8192];
        const ssize_t received =
            recv(m_Socket, piece, size_t(std::min<qsizetype>(count - bytes.size(), sizeof piece)), 0);
        if (received <= 0)
            break;
        bytes.append(piece, received);
    }
    return bytes;
}

QByteArray RshPeer::readLine()
{
    QByteArray line;
    while (!line.endsWith('\n')) {
        // Reads one byte at a time, so nothing after the line feed is consumed.
        const QByteArray byte = read(1);
        if (byte.isEmpty())
            break;
        line += byte;
    }
    return line;
}

QByteArray RshPeer::readToEnd()
{
    return readUntilClosed(m_Socket);
}

bool RshPeer::waitClosed()
{
    char byte;
    // A byte that arrives instead of a close makes this false, and that byte is consumed.
    return waitFor(m_Socket, POLLIN) && recv(m_Socket, &byte, 1, 0) <= 0;
}

bool RshPeer::quietFor(int milliseconds)
{
    pollfd wait{m_Socket, POLLIN, 0};
    // Unlike waitFor, this does not restart after a signal, and any poll error also gives false.
    return poll(&wait, 1, milliseconds) == 0;
}

void RshPeer::close()
{
    if (m_Socket >= 0)
        ::close(m_Socket);
    m_Socket = -1;
}

void RshPeer::reset()
{
    const linger abort = {1, 0};
    if (m_Socket >= 0)
        setsockopt(m_Socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close();
}

ChannelListener::ChannelListener()
{
    m_Listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_Listener >= 0)
        m_Port = RshPeer::bindReserved(m_Listener);
    // Binds on every address with a backlog of 5; port() stays 0 when binding or listening failed.
    if (m_Port == 0 || listen(m_Listener, 5) != 0)
        m_Port = 0;
}

ChannelListener::~ChannelListener()
{
    close();
}

void ChannelListener::close()
{
    if (m_Channel >= 0)
        ::close(m_Channel);
    if (m_Listener >= 0)
        ::close(m_Listener);
    m_Channel = -1;
    m_Listener = -1;
}

bool ChannelListener::hasPending() const
{
    pollfd wait{m_Listener, POLLIN, 0};
    return poll(&wait, 1, 0) > 0;
}

int ChannelListener::accept()
{
    if (!waitFor(m_Listener, POLLIN))
        return 0;
    sockaddr_in address{};
    socklen_t length = sizeof address;
    m_Channel = ::accept4(m_Listener, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
    // The daemon's own source port, taken from the accepted address.
    return m_Channel >= 0 ? ntohs(address.sin_port) : 0;
}

QByteArray ChannelListener::readToEnd()
{
    return m_Channel >= 0 ? readUntilClosed(m_Channel) : QByteArray();
}
