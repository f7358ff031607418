/*
 * Builds crowds of raw rsh connections to the daemon, each from a reserved port of a chosen
 * loopback address. gather fills m_Peers in the calling thread, while startReturning and
 * startReconnecting each run their own thread until m_Done is set. The destructor stops and joins
 * both threads before it resets the gathered peers. Channel is a separate reserved-port socket
 * whose number a request can name.
 */
#include "tests/modules/rshlink/RshCrowd.h"

#include <QTest>
#include <algorithm>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/modules/rshlink/RshPeer.h"

namespace {
// The returning one keeps this many of its connections open.
constexpr std::size_t returningKept = 20;

// Leaves at once with a reset, which keeps the port free of a lingering end.
void resetConnection(int socket)
{
    // A linger time of zero makes close send a reset and skip TIME_WAIT, so the reserved port can
    // be bound again at once.
    const linger abort = {1, 0};
    setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(socket);
}
} // namespace

// The explicit length of 16 keeps the embedded NULs: an empty channel string, the user, root and
// the command, each ending in a NUL.
const QByteArray RshCrowd::refusedRequest("\0mallory\0root\0x\0", 16);

void RshCrowd::addReconnectingRows()
{
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("perAddress");
    QTest::newRow("300 from one address") << 1 << 300;
    QTest::newRow("20 from each of 16 addresses") << 16 << 20;
}

RshCrowd::RshCrowd(int port, const QByteArray& said)
    : m_Port(port)
    , m_Said(said)
{}

RshCrowd::~RshCrowd()
{
    // Set before joining, because both threads loop until they see it.
    m_Done = true;
    if (m_Returning.joinable())
        m_Returning.join();
    if (m_Reconnecting.joinable())
        m_Reconnecting.join();
    for (auto& peer : m_Peers)
        peer->reset();
}

std::vector<quint32> RshCrowd::addresses(int count, int leftOut)
{
    std::vector<quint32> addresses;
    for (int index = leftOut; index < leftOut + count; ++index)
        addresses.push_back(INADDR_LOOPBACK + quint32(index));
    return addresses;
}

bool RshCrowd::join(std::deque<std::unique_ptr<RshPeer>>& peers, quint32 address) const
{
    auto peer = std::make_unique<RshPeer>();
    peer->setSourceAddress(address);
    const bool joined = peer->connect(m_Port) && (m_Said.isEmpty() || peer->send(m_Said));
    // Kept even when it failed, so the destructor still resets its socket.
    peers.push_back(std::move(peer));
    return joined;
}

bool RshCrowd::gather(const std::vector<quint32>& addresses, int perAddress)
{
    // Goes round by round, so addresses A and B with perAddress 2 connect as A, B, A, B; the first
    // failure stops the gathering.
    for (int round = 0; round < perAddress; ++round) {
        for (const quint32 address : addresses) {
            if (!join(m_Peers, address))
                return false;
        }
    }
    return true;
}

bool RshCrowd::granted()
{
    // Reads one byte from each and treats a single NUL as granted; it stops at the first peer that
    // was not granted, and an empty crowd counts as granted.
    return std::all_of(m_Peers.begin(), m_Peers.end(),
                       [](const std::unique_ptr<RshPeer>& peer) { return peer->read(1) == QByteArray(1, '\0'); });
}

void RshCrowd::startReturning(const std::vector<quint32>& addresses, std::chrono::milliseconds pause)
{
    m_Returning = std::thread([this, addresses, pause] {
        std::deque<std::unique_ptr<RshPeer>> own;
        for (std::size_t round = 0; !m_Done; ++round) {
            // Cycles through the addresses, which must not be empty; a failed join is not
            // reported, and the loop goes on.
            join(own, addresses[round % addresses.size()]);
            // Past 20 kept connections the oldest is reset, so the thread holds a bounded number
            // while new ones keep coming.
            if (own.size() > returningKept) {
                own.front()->reset();
                own.pop_front();
            }
            std::this_thread::sleep_for(pause);
        }
        for (auto& peer : own)
            peer->reset();
    });
}

void RshCrowd::startReconnecting(const std::vector<quint32>& addresses, int perAddress)
{
    m_Reconnecting = std::thread([this, addresses, perAddress] {
        struct Peer
        {
            quint32 address;
            bool sent;
        };
        std::vector<Peer> peers;
        for (int round = 0; round < perAddress; ++round) {
            for (const quint32 address : addresses)
                peers.push_back({address, false});
        }
        std::vector<pollfd> waits(peers.size(), pollfd{-1, 0, 0});
        while (!m_Done) {
            for (std::size_t index = 0; index < peers.size(); ++index) {
                if (waits[index].fd >= 0)
                    continue;
                // Every slot without a socket reopens here on each pass; when opening fails the
                // slot keeps -1, which poll ignores, and it is tried again on the next pass.
                waits[index] = {RshPeer::openConnection(m_Port, true, peers[index].address, false), POLLOUT, 0};
                peers[index].sent = false;
            }
            // The 100 ms limit lets the loop notice m_Done even while nothing happens.
            if (poll(waits.data(), waits.size(), 100) <= 0)
                continue;
            for (std::size_t index = 0; index < peers.size(); ++index) {
                pollfd& wait = waits[index];
                if (wait.fd < 0 || !wait.revents)
                    continue;
                // The bytes fit a new connection's send buffer.
                if (!peers[index].sent && !(wait.revents & (POLLERR | POLLHUP))
                    && ::send(wait.fd, m_Said.constData(), std::size_t(m_Said.size()), MSG_NOSIGNAL) == m_Said.size()) {
                    peers[index].sent = true;
                    wait.events = POLLIN;
                    continue;
                }
                char piece[512];
                const ssize_t count = peers[index].sent ? recv(wait.fd, piece, sizeof piece, MSG_DONTWAIT) : -1;
                // Data from the daemon is thrown away, and a read that would block waits for the
                // next round; only a close or an error goes on to end the connection.
                if (count > 0 || (count < 0 && errno == EAGAIN))
                    continue;
                // Only connections that had sent their bytes count as closed by the daemon; a
                // problem before sending just frees the slot for another try.
                if (peers[index].sent)
                    ++m_ClosedByDaemon;
                resetConnection(wait.fd);
                wait.fd = -1;
            }
        }
        for (const pollfd& wait : waits) {
            if (wait.fd >= 0)
                resetConnection(wait.fd);
        }
    });
}

RshCrowd::Channel::Channel(Kind kind)
    : m_Socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    if (m_Socket >= 0)
        m_Port = RshPeer::bindReserved(m_Socket);
    // Its queue fills after a few connections: later ones are not answered.
    if (m_Port != 0 && kind == Kind::Taken && listen(m_Socket, 1) != 0)
        m_Port = 0;
}

RshCrowd::Channel::~Channel()
{
    if (m_Socket >= 0)
        ::close(m_Socket);
}

QByteArray RshCrowd::Channel::named() const
{
    // For port 600 this is the text 600 followed by a NUL.
    return m_Port != 0 ? QByteArray::number(m_Port) + '\0' : QByteArray();
}
