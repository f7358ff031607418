#include "modules/rshlink/daemon/WaitingRoom.h"

#include <algorithm>
#include <map>
#include <sys/socket.h>
#include <unistd.h>

namespace {
void closeConnection(int descriptor)
{
    shutdown(descriptor, SHUT_RDWR);
    close(descriptor);
}
} // namespace

WaitingRoom::WaitingRoom(Limits limits)
    : m_Limits(limits)
{}

WaitingRoom::~WaitingRoom()
{
    closeAll();
}

void WaitingRoom::closeAll()
{
    for (const Connection& connection : m_Connections)
        closeConnection(connection.descriptor);
    m_Connections.clear();
}

int WaitingRoom::countOf(in_addr_t address) const
{
    return int(std::count_if(m_Connections.begin(), m_Connections.end(),
                             [address](const Connection& connection) { return connection.address == address; }));
}

std::optional<in_addr_t> WaitingRoom::fullestSilent() const
{
    std::map<in_addr_t, int> counts;
    for (const Connection& connection : m_Connections)
        ++counts[connection.address];
    std::optional<in_addr_t> fullest;
    for (const Connection& connection : m_Connections) {
        if (!connection.spoke && (!fullest || counts[connection.address] > counts[*fullest]))
            fullest = connection.address;
    }
    return fullest;
}

bool WaitingRoom::closeOldestSilent(in_addr_t address)
{
    const auto oldest = std::find_if(m_Connections.begin(), m_Connections.end(),
                                     [address](const Connection& c) { return c.address == address && !c.spoke; });
    if (oldest == m_Connections.end())
        return false;
    closeConnection(oldest->descriptor);
    m_Connections.erase(oldest);
    return true;
}

bool WaitingRoom::admit(int descriptor, in_addr_t address, int number)
{
    const int own = countOf(address);
    if (own >= m_Limits.perAddress && !closeOldestSilent(address))
        return false;
    if (int(m_Connections.size()) >= m_Limits.most) {
        // Only an address that keeps more than the newcomer's gives way.
        const std::optional<in_addr_t> fullest = fullestSilent();
        if (!fullest || countOf(*fullest) <= own || !closeOldestSilent(*fullest))
            return false;
    }
    m_Connections.push_back({descriptor, address, number, deadlineIn(m_Limits.silenceMs), false});
    return true;
}

void WaitingRoom::addWaits(std::vector<pollfd>& waits)
{
    m_FirstWait = waits.size();
    m_Watched.clear();
    for (std::size_t index = 0; index < m_Connections.size(); ++index) {
        if (m_Connections[index].spoke)
            continue;
        waits.push_back({m_Connections[index].descriptor, POLLIN, 0});
        m_Watched.push_back(index);
    }
}

void WaitingRoom::noteSpoken(const std::vector<pollfd>& waits)
{
    for (std::size_t index = 0; index < m_Watched.size() && m_FirstWait + index < waits.size(); ++index) {
        if (waits[m_FirstWait + index].revents)
            m_Connections[m_Watched[index]].spoke = true;
    }
    m_Watched.clear();
}

std::vector<int> WaitingRoom::closeSilent()
{
    std::vector<int> numbers;
    std::erase_if(m_Connections, [&numbers](const Connection& connection) {
        if (connection.spoke || remainingMs(connection.silentUntil) > 0)
            return false;
        closeConnection(connection.descriptor);
        numbers.push_back(connection.number);
        return true;
    });
    return numbers;
}

int WaitingRoom::nextTimeoutMs() const
{
    int next = -1;
    for (const Connection& connection : m_Connections) {
        if (connection.spoke)
            continue;
        const int left = remainingMs(connection.silentUntil);
        next = next < 0 ? left : std::min(next, left);
    }
    return next;
}

std::optional<WaitingRoom::Connection> WaitingRoom::takeNext(const std::function<int(in_addr_t address)>& rank)
{
    std::map<in_addr_t, int> ranks;
    auto best = m_Connections.end();
    int bestRank = -1;
    for (auto connection = m_Connections.begin(); connection != m_Connections.end(); ++connection) {
        if (!connection->spoke)
            continue;
        const auto known = ranks.find(connection->address);
        const int own = known != ranks.end() ? known->second : (ranks[connection->address] = rank(connection->address));
        if (own >= 0 && (bestRank < 0 || own < bestRank)) {
            best = connection;
            bestRank = own;
        }
    }
    if (best == m_Connections.end())
        return std::nullopt;
    const Connection taken = *best;
    m_Connections.erase(best);
    return taken;
}
