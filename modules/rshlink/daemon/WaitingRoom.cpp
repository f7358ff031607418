#include "modules/rshlink/daemon/WaitingRoom.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <iterator>
#include <map>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "modules/rshlink/daemon/RshSession.h"

namespace {
constexpr int fieldCount = 4;
// All four strings at their longest: past that, one of them is too long.
constexpr std::size_t mostLooked = fieldCount * (RshSession::longestString + 1);
// Arrivals looked at in one go; the rest wait for the next look.
constexpr int arrivalsAtOnce = 64;

void closeConnection(int descriptor)
{
    shutdown(descriptor, SHUT_RDWR);
    close(descriptor);
}

bool isUnfinished(const WaitingRoom::Connection& connection)
{
    return !connection.isFinished();
}

bool isSilent(const WaitingRoom::Connection& connection)
{
    return connection.progress == WaitingRoom::Progress::Silent;
}

// The room waits for more of its strings.
bool isSending(const WaitingRoom::Connection& connection)
{
    return !connection.awaitsDaemon();
}
} // namespace

WaitingRoom::Progress WaitingRoom::progressOf(std::string_view sent)
{
    if (sent.empty())
        return Progress::Silent;
    std::size_t begin = 0;
    bool namesChannel = false;
    for (int field = 0; field < fieldCount; ++field) {
        const std::size_t nul = sent.find('\0', begin);
        const std::size_t length = (nul == std::string_view::npos ? sent.size() : nul) - begin;
        if (length > RshSession::longestString)
            return Progress::AwaitsDaemon;
        if (nul == std::string_view::npos)
            return namesChannel ? Progress::AwaitsDaemon : Progress::Speaking;
        if (field == 0)
            namesChannel = length > 0;
        begin = nul + 1;
    }
    return Progress::Complete;
}

WaitingRoom::WaitingRoom(Limits limits)
    : m_Limits(limits)
    , m_Arrivals(epoll_create1(EPOLL_CLOEXEC))
    , m_Looked(mostLooked)
{}

WaitingRoom::~WaitingRoom()
{
    closeAll();
    if (m_Arrivals >= 0)
        close(m_Arrivals);
}

void WaitingRoom::closeAll()
{
    for (const Connection& connection : m_Connections)
        closeConnection(connection.descriptor);
    m_Connections.clear();
}

void WaitingRoom::watch(const Connection& connection, bool on)
{
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
    event.data.fd = connection.descriptor;
    epoll_ctl(m_Arrivals, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, connection.descriptor, &event);
}

WaitingRoom::Connection WaitingRoom::takeOut(Connections::const_iterator connection)
{
    const Connection taken = *connection;
    if (isSending(taken))
        watch(taken, false);
    m_Connections.erase(connection);
    return taken;
}

WaitingRoom::Connections::iterator WaitingRoom::oldestOf(in_addr_t address, bool (*accepts)(const Connection&))
{
    return std::find_if(m_Connections.begin(), m_Connections.end(), [address, accepts](const Connection& connection) {
        return connection.address == address && accepts(connection);
    });
}

WaitingRoom::Connections::iterator WaitingRoom::giverFor(in_addr_t address)
{
    std::map<in_addr_t, int> counts{{address, 0}};
    std::map<in_addr_t, bool> unfinished;
    for (const Connection& connection : m_Connections) {
        ++counts[connection.address];
        unfinished[connection.address] = unfinished[connection.address] || isUnfinished(connection);
    }
    const int own = counts[address];
    std::optional<in_addr_t> holdsMost;
    std::optional<in_addr_t> holdsMostUnfinished;
    for (const auto& [other, count] : counts) {
        if (count <= own)
            continue;
        if (!holdsMost || count > counts[*holdsMost])
            holdsMost = other;
        if (unfinished[other] && (!holdsMostUnfinished || count > counts[*holdsMostUnfinished]))
            holdsMostUnfinished = other;
    }
    if (holdsMostUnfinished)
        return oldestOf(*holdsMostUnfinished, isUnfinished);
    // Below its share, the newcomer's address is owed a place: the newest
    // of the address holding the most, which has waited the least, gives it.
    if (holdsMost && std::size_t(own) * counts.size() < std::size_t(m_Limits.most)) {
        const auto newest = std::find_if(m_Connections.rbegin(), m_Connections.rend(),
                                         [&holdsMost](const Connection& c) { return c.address == *holdsMost; });
        return std::prev(newest.base());
    }
    return oldestOf(address, isSilent);
}

WaitingRoom::Admission WaitingRoom::admit(int descriptor, in_addr_t address, int number)
{
    Admission admission;
    if (int(m_Connections.size()) >= m_Limits.most) {
        const auto giver = giverFor(address);
        if (giver == m_Connections.end()) {
            // Below its share, some address holds more than it: so it holds its share.
            admission.refusal = Refusal::HostHoldsShare;
            return admission;
        }
        admission.evicted = takeOut(giver);
    }
    const Connection& admitted =
        m_Connections.emplace_back(Connection{descriptor, address, number, deadlineIn(m_Limits.stringWaitMs)});
    // What arrived before this is reported at once.
    watch(admitted, true);
    return admission;
}

void WaitingRoom::look(const Report& left)
{
    std::array<epoll_event, arrivalsAtOnce> arrivals;
    const int count = epoll_wait(m_Arrivals, arrivals.data(), arrivalsAtOnce, 0);
    for (int index = 0; index < count; ++index) {
        const auto connection =
            std::find_if(m_Connections.begin(), m_Connections.end(), [&arrivals, index](const Connection& c) {
                return c.descriptor == arrivals[std::size_t(index)].data.fd;
            });
        if (connection == m_Connections.end() || !isSending(*connection))
            continue;
        const ssize_t length = recv(connection->descriptor, m_Looked.data(), m_Looked.size(), MSG_PEEK | MSG_DONTWAIT);
        const int error = length < 0 ? errno : 0;
        if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)
            continue;
        connection->progress = progressOf(std::string_view(m_Looked.data(), length > 0 ? std::size_t(length) : 0));
        const bool gone = length <= 0 || (arrivals[std::size_t(index)].events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR));
        if (connection->awaitsDaemon()) {
            // Nothing it sends from now on changes its turn.
            watch(*connection, false);
        } else if (gone) {
            // It can never finish its strings.
            left(connection->number, error);
            closeConnection(connection->descriptor);
            m_Connections.erase(connection);
        }
    }
}

void WaitingRoom::closeExpired(const Report& expired)
{
    std::erase_if(m_Connections, [&expired](const Connection& connection) {
        if (!isSending(connection) || remainingMs(connection.until) > 0)
            return false;
        expired(connection.number, ETIMEDOUT);
        // Closing it ends its watch too.
        closeConnection(connection.descriptor);
        return true;
    });
}

int WaitingRoom::nextTimeoutMs() const
{
    int next = -1;
    for (const Connection& connection : m_Connections) {
        if (!isSending(connection))
            continue;
        const int left = remainingMs(connection.until);
        next = next < 0 ? left : std::min(next, left);
    }
    return next;
}

WaitingRoom::Connections::const_iterator WaitingRoom::nextOf(const Rank& rank) const
{
    std::map<in_addr_t, std::int64_t> ranks;
    auto best = m_Connections.end();
    std::int64_t bestRank = -1;
    for (auto connection = m_Connections.begin(); connection != m_Connections.end(); ++connection) {
        if (!connection->awaitsDaemon())
            continue;
        const auto known = ranks.find(connection->address);
        const std::int64_t own =
            known != ranks.end() ? known->second : (ranks[connection->address] = rank(connection->address));
        if (own >= 0 && (bestRank < 0 || own < bestRank)) {
            best = connection;
            bestRank = own;
        }
    }
    return best;
}

std::optional<WaitingRoom::Connection> WaitingRoom::takeNext(const Rank& rank)
{
    const auto next = nextOf(rank);
    if (next == m_Connections.end())
        return std::nullopt;
    return takeOut(next);
}

const WaitingRoom::Connection* WaitingRoom::peekNext(const Rank& rank) const
{
    const auto next = nextOf(rank);
    return next == m_Connections.end() ? nullptr : &*next;
}

bool WaitingRoom::holds(in_addr_t address) const
{
    return std::any_of(m_Connections.begin(), m_Connections.end(),
                       [address](const Connection& connection) { return connection.address == address; });
}
