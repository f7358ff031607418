#include "tests/modules/rshlink/RshCrowd.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tests/modules/rshlink/RshPeer.h"

namespace {
// The returning one keeps this many of its connections open.
constexpr std::size_t returningKept = 20;
} // namespace

RshCrowd::RshCrowd(int port, const QByteArray& said)
    : m_Port(port)
    , m_Said(said)
{}

RshCrowd::~RshCrowd()
{
    m_Done = true;
    if (m_Returning.joinable())
        m_Returning.join();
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
    peers.push_back(std::move(peer));
    return joined;
}

bool RshCrowd::gather(const std::vector<quint32>& addresses, int perAddress)
{
    for (int round = 0; round < perAddress; ++round) {
        for (const quint32 address : addresses) {
            if (!join(m_Peers, address))
                return false;
        }
    }
    return true;
}

void RshCrowd::startReturning(const std::vector<quint32>& addresses)
{
    m_Returning = std::thread([this, addresses] {
        std::deque<std::unique_ptr<RshPeer>> own;
        for (std::size_t round = 0; !m_Done; ++round) {
            join(own, addresses[round % addresses.size()]);
            if (own.size() > returningKept) {
                own.front()->reset();
                own.pop_front();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        for (auto& peer : own)
            peer->reset();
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
    return m_Port != 0 ? QByteArray::number(m_Port) + '\0' : QByteArray();
}
