/*
 * Holds client connections in a deque, oldest first, from admission until a thread takes them. The
 * connections and their error channels are followed through one epoll set, whose tags are the
 * connection's number shifted left once, with the low bit set for the channel. admit places and
 * watches each connection, and look peeks at what arrived and names the error channel once the
 * first string is whole. connectChannels starts those channels within the bounds, ranking
 * addresses by m_LastConnected, closeExpired ends overdue waits, and takeNext hands a ready
 * connection over. Connections leave through takeOut or evict, which drop their watches, or
 * through close followed by an erase.
 */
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
#include "modules/rshlink/net/ErrorChannel.h"
#include "modules/rshlink/net/ReservedPorts.h"

namespace {
// A peek of mostLooked bytes settles this. With a longest length L, three strings of exactly L and
// their nuls take 3(L+1) bytes, leaving L+1 for the fourth. A longer fourth then shows L+1 bytes
// without a nul, and parse gives TooLong.
constexpr int fieldCount = 4;
// All four strings at their longest: past that, one of them is too long.
constexpr std::size_t mostLooked = fieldCount * (RshSession::longestString + 1);
// Arrivals looked at in one go; the rest wait for the next look.
constexpr int arrivalsAtOnce = 64;
// The low bit of a watch's tag tells the error channel from the connection.
constexpr std::uint64_t channelTag = 1;

void shutDown(int descriptor)
{
    shutdown(descriptor, SHUT_RDWR);
    ::close(descriptor);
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
    return connection.progress == WaitingRoom::Progress::Silent
           || connection.progress == WaitingRoom::Progress::Speaking;
}

std::uint64_t tagOf(const WaitingRoom::Connection& connection, bool channel)
{
    // For example, number 7 gives tag 14 for the connection and 15 for its channel; look shifts
    // right to get 7 back.
    return (std::uint64_t(unsigned(connection.number)) << 1) | (channel ? channelTag : 0);
}

sockaddr_in peerOf(const WaitingRoom::Connection& connection)
{
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = connection.address;
    return peer;
}
} // namespace

// For example, "514\0bob\0" is Speaking with firstString "514", because the third string has no
// nul yet. A string past longestString gives TooLong at once, even before its nul arrives.
// firstString points into sent, so it lasts only as long as that buffer.
WaitingRoom::Sent WaitingRoom::parse(std::string_view sent)
{
    Sent result;
    if (sent.empty())
        return result;
    result.progress = Progress::Speaking;
    std::size_t begin = 0;
    for (int field = 0; field < fieldCount; ++field) {
        const std::size_t nul = sent.find('\0', begin);
        const std::size_t length = (nul == std::string_view::npos ? sent.size() : nul) - begin;
        if (length > RshSession::longestString) {
            result.progress = Progress::TooLong;
            return result;
        }
        if (nul == std::string_view::npos)
            return result;
        if (field == 0)
            result.firstString = sent.substr(0, nul);
        begin = nul + 1;
    }
    result.progress = Progress::Complete;
    return result;
}

int WaitingRoom::portNumber(std::string_view text)
{
    // Allowing five digits at most keeps the sum from overflowing. "00514" gives 514, "65536" sums
    // and then fails the range, and "0" gives 0, which callers read as no number.
    if (text.empty() || text.size() > 5
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    int port = 0;
    for (const char digit : text)
        port = port * 10 + (digit - '0');
    return port <= 65535 ? port : 0;
}

WaitingRoom::WaitingRoom(Limits limits, ReservedPorts& ports, Report report)
    : m_Limits(limits)
    , m_Ports(ports)
    , m_Report(std::move(report))
    , m_Events(epoll_create1(EPOLL_CLOEXEC))
    , m_Looked(mostLooked)
{}

WaitingRoom::~WaitingRoom()
{
    closeAll();
    if (m_Events >= 0)
        ::close(m_Events);
}

// Closes the channel and the client's socket but leaves the entry in the deque, which callers then
// erase.
void WaitingRoom::close(Connection& connection)
{
    if (connection.channel >= 0)
        ::close(connection.channel);
    connection.channel = -1;
    shutDown(connection.descriptor);
}

void WaitingRoom::closeAll()
{
    for (Connection& connection : m_Connections)
        close(connection);
    m_Connections.clear();
}

void WaitingRoom::watch(int descriptor, std::uint64_t tag, std::uint32_t events, bool on)
{
    epoll_event event{};
    event.events = events;
    event.data.u64 = tag;
    epoll_ctl(m_Events, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, descriptor, &event);
}

WaitingRoom::Connections::iterator WaitingRoom::find(int number)
{
    return std::find_if(m_Connections.begin(), m_Connections.end(),
                        [number](const Connection& connection) { return connection.number == number; });
}

WaitingRoom::Connection WaitingRoom::takeOut(Connections::const_iterator connection)
{
    // Watches are removed only in the states where they still exist: lookAt drops the connection's
    // watch once it stops sending, and channelConnected drops the channel's once its connect ends.
    // The client's descriptor and any channel stay open in the returned copy, for the caller.
    const Connection taken = *connection;
    if (isSending(taken))
        watch(taken.descriptor, tagOf(taken, false), 0, false);
    if (taken.channelState == Channel::Connecting)
        watch(taken.channel, tagOf(taken, true), 0, false);
    m_Connections.erase(connection);
    return taken;
}

WaitingRoom::Connection WaitingRoom::evict(Connections::const_iterator connection)
{
    // Unlike takeOut, this closes the channel; the client's descriptor stays open.
    Connection evicted = takeOut(connection);
    if (evicted.channel >= 0)
        ::close(evicted.channel);
    evicted.channel = -1;
    return evicted;
}

bool WaitingRoom::isSettled(const Connection& connection) const
{
    // With settleMs at 300, a connection admitted 100 ms ago is not settled, so giverFor cannot
    // take it as unfinished however little it has sent.
    return remainingMs(connection.admitted + std::chrono::milliseconds(m_Limits.settleMs)) == 0;
}

WaitingRoom::Connections::iterator WaitingRoom::oldestUnfinishedOf(in_addr_t address)
{
    return std::find_if(m_Connections.begin(), m_Connections.end(), [this, address](const Connection& c) {
        return c.address == address && isUnfinished(c) && isSettled(c);
    });
}

WaitingRoom::Connections::iterator WaitingRoom::giverFor(in_addr_t address)
{
    // counts starts with the newcomer's address at 0, so that address is among those sharing the
    // room even with no place. unfinished marks each address that has a settled unfinished
    // connection.
    std::map<in_addr_t, int> counts{{address, 0}};
    std::map<in_addr_t, bool> unfinished;
    for (const Connection& connection : m_Connections) {
        ++counts[connection.address];
        unfinished[connection.address] =
            unfinished[connection.address] || (isUnfinished(connection) && isSettled(connection));
    }
    const int own = counts[address];
    std::optional<in_addr_t> holdsMost;
    std::optional<in_addr_t> holdsMostUnfinished;
    for (const auto& [other, count] : counts) {
        // An address's only place is never another's.
        if (count <= own || count < 2)
            continue;
        // Only a strictly greater count replaces the one held, so a tie keeps the first address in
        // the map's order.
        if (!holdsMost || count > counts[*holdsMost])
            holdsMost = other;
        if (unfinished[other] && (!holdsMostUnfinished || count > counts[*holdsMostUnfinished]))
            holdsMostUnfinished = other;
    }
    // Take most 8, with A holding 6 complete requests, B holding 2 and newcomer C holding 0.
    // Nothing is unfinished, so holdsMost is A, and 0 * 3 < 8, so A's newest gives way. For
    // newcomer B, 2 * 2 < 8 also holds. For newcomer A, no address holds more, so only A's own
    // silent connections can give way; with none, A is refused as holding its share.
    if (holdsMostUnfinished)
        return oldestUnfinishedOf(*holdsMostUnfinished);
    // Below its share, the newcomer's address is owed a place: the newest
    // of the address holding the most, which has waited the least, gives it.
    if (holdsMost && std::size_t(own) * counts.size() < std::size_t(m_Limits.most)) {
        // The first match from the back is the newest, and prev of its base() is that same
        // element.
        const auto newest = std::find_if(m_Connections.rbegin(), m_Connections.rend(),
                                         [&holdsMost](const Connection& c) { return c.address == *holdsMost; });
        return std::prev(newest.base());
    }
    // Here Silent alone decides, settled or not, and only the newcomer's own address can give way.
    return std::find_if(m_Connections.begin(), m_Connections.end(),
                        [address](const Connection& c) { return c.address == address && isSilent(c); });
}

WaitingRoom::Admission WaitingRoom::admit(int descriptor, in_addr_t address, int number)
{
    Admission admission;
    // Only a full room looks for a giver; below most, any address may add a place.
    if (int(m_Connections.size()) >= m_Limits.most) {
        const auto giver = giverFor(address);
        if (giver == m_Connections.end()) {
            // Below its share, some address holds more than it: so it holds
            // its share, or every place is another address's only one.
            admission.refusal = holds(address) ? Refusal::HostHoldsShare : Refusal::Full;
            return admission;
        }
        admission.evicted = evict(giver);
    }
    Connection& admitted = m_Connections.emplace_back();
    admitted.descriptor = descriptor;
    admitted.address = address;
    admitted.number = number;
    admitted.admitted = deadlineIn(0);
    admitted.until = deadlineIn(m_Limits.stringWaitMs);
    // What arrived before this is reported at once.
    watch(descriptor, tagOf(admitted, false), EPOLLIN | EPOLLRDHUP | EPOLLET, true);
    return admission;
}

void WaitingRoom::look()
{
    std::array<epoll_event, arrivalsAtOnce> arrivals;
    const int count = epoll_wait(m_Events, arrivals.data(), arrivalsAtOnce, 0);
    for (int index = 0; index < count; ++index) {
        const epoll_event& arrival = arrivals[std::size_t(index)];
        // An arrival for a connection already taken out or erased finds nothing and is skipped. A
        // connection's own arrival counts only while it still sends.
        const auto connection = find(int(arrival.data.u64 >> 1));
        if (connection == m_Connections.end())
            continue;
        if (arrival.data.u64 & channelTag) {
            if (connection->channelState == Channel::Connecting)
                channelConnected(*connection);
        } else if (isSending(*connection) && !lookAt(*connection, arrival.events)) {
            m_Connections.erase(connection);
        }
    }
}

bool WaitingRoom::lookAt(Connection& connection, std::uint32_t events)
{
    // MSG_PEEK leaves the bytes for the thread that reads them later, so every look parses the
    // whole prefix again.
    const ssize_t length = recv(connection.descriptor, m_Looked.data(), m_Looked.size(), MSG_PEEK | MSG_DONTWAIT);
    const int error = length < 0 ? errno : 0;
    if (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)
        return true;
    const Sent sent = parse(std::string_view(m_Looked.data(), length > 0 ? std::size_t(length) : 0));
    connection.progress = sent.progress;
    // The state stays Unknown only until the first string is seen whole, so the channel is named
    // just once.
    if (sent.firstString && connection.channelState == Channel::Unknown
        && !nameChannel(connection, *sent.firstString)) {
        close(connection);
        return false;
    }
    if (!isSending(connection)) {
        // Nothing it sends from now on changes its turn.
        watch(connection.descriptor, tagOf(connection, false), 0, false);
        return true;
    }
    // If bytes are in and the peer is still there, the rest may still come. A peek of 0 bytes
    // means the peer closed, and a hang-up or error means it can send no more, even with some
    // bytes in.
    if (length > 0 && !(events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR)))
        return true;
    // It can never finish its strings.
    m_Report(connection, "Cannot receive client data.", error);
    close(connection);
    return false;
}

bool WaitingRoom::nameChannel(Connection& connection, std::string_view portText)
{
    // The state is set to None first, so each path that keeps the connection without a port leaves
    // no channel to connect. An empty string asks for no channel, and text such as "abc" is
    // reported and served without one.
    connection.channelState = Channel::None;
    if (portText.empty())
        return true;
    const int port = portNumber(portText);
    if (port == 0) {
        m_Report(connection, "Wrong stderr port number!", 0);
        return true;
    }
    if (!ReservedPorts::isReserved(port)) {
        m_Report(connection, "Client stderr port outside the 512-1023 range", 0);
        return false;
    }
    connection.channelPort = port;
    connection.channelState = Channel::Waiting;
    return true;
}

void WaitingRoom::beginConnect(Connection& connection)
{
    std::string failure;
    int error = 0;
    connection.channel = errorChannel::begin(peerOf(connection), connection.channelPort, m_Ports, failure, error);
    if (connection.channel < 0) {
        connection.channelState = Channel::None;
        m_Report(connection, failure, error);
        return;
    }
    connection.channelState = Channel::Connecting;
    connection.connectStarted = deadlineIn(0);
    // m_Connects only grows, so a larger value marks a more recent connect. Once the map passes
    // twice the room's size, every address with no connection left in the room is dropped from it.
    m_LastConnected[connection.address] = ++m_Connects;
    // Only addresses in the room need it.
    if (m_LastConnected.size() > 2 * std::size_t(m_Limits.most))
        std::erase_if(m_LastConnected, [this](const auto& last) { return !holds(last.first); });
    watch(connection.channel, tagOf(connection, true), EPOLLOUT, true);
}

void WaitingRoom::channelConnected(Connection& connection)
{
    watch(connection.channel, tagOf(connection, true), 0, false);
    const int error = errorChannel::result(connection.channel);
    if (error == 0) {
        connection.channelState = Channel::Connected;
        return;
    }
    // Served without a channel.
    ::close(connection.channel);
    connection.channel = -1;
    connection.channelState = Channel::None;
    m_Report(connection, errorChannel::connectFailure, error);
}

// Counts only the connects under way; channelsOf also counts the connected channels.
int WaitingRoom::connectsOf(in_addr_t address) const
{
    return int(std::count_if(m_Connections.begin(), m_Connections.end(), [address](const Connection& connection) {
        return connection.address == address && connection.channelState == Channel::Connecting;
    }));
}

int WaitingRoom::channelsOf(in_addr_t address) const
{
    return int(std::count_if(m_Connections.begin(), m_Connections.end(), [address](const Connection& connection) {
        return connection.address == address
               && (connection.channelState == Channel::Connecting || connection.channelState == Channel::Connected);
    }));
}

int WaitingRoom::connectsUnderWay() const
{
    return int(std::count_if(m_Connections.begin(), m_Connections.end(), [](const Connection& connection) {
        return connection.channelState == Channel::Connecting;
    }));
}

// Take A with 2 connects under way and its last connect at 10, B with 0 and its last at 7, and C
// with 0 and no connect yet. The pairs are (2,10), (0,7) and (0,0), so C goes first. Strict
// comparison keeps the oldest among equal ranks.
std::optional<std::size_t> WaitingRoom::nextToConnect() const
{
    std::optional<std::size_t> next;
    // The address connecting the fewest, then the one whose last connect
    // began longest ago; its oldest.
    std::pair<int, std::uint64_t> best{};
    for (std::size_t index = 0; index < m_Connections.size(); ++index) {
        const Connection& connection = m_Connections[index];
        if (connection.channelState != Channel::Waiting)
            continue;
        const auto last = m_LastConnected.find(connection.address);
        const std::pair<int, std::uint64_t> rank{connectsOf(connection.address),
                                                 last != m_LastConnected.end() ? last->second : 0};
        if (channelsOf(connection.address) < m_Limits.channelsPerAddress && (!next || rank < best)) {
            next = index;
            best = rank;
        }
    }
    return next;
}

// Only a connect of an address that connects more than the waiting one's may give way. Those still
// within connectHoldMs leave in waitMs the least time still held. Of those past it, the first one
// at the highest count is taken.
std::optional<std::size_t> WaitingRoom::connectGivingWay(const Connection& waiting, int& waitMs) const
{
    const int own = connectsOf(waiting.address);
    std::optional<std::size_t> giving;
    int givingConnects = 0;
    waitMs = -1;
    for (std::size_t index = 0; index < m_Connections.size(); ++index) {
        const Connection& connection = m_Connections[index];
        if (connection.channelState != Channel::Connecting)
            continue;
        const int connects = connectsOf(connection.address);
        if (connects <= own)
            continue;
        if (const int holdMs =
                remainingMs(connection.connectStarted + std::chrono::milliseconds(m_Limits.connectHoldMs));
            holdMs > 0) {
            waitMs = waitMs < 0 ? holdMs : std::min(waitMs, holdMs);
            continue;
        }
        // The oldest of the address connecting the most.
        if (!giving || connects > givingConnects) {
            giving = index;
            givingConnects = connects;
        }
    }
    return giving;
}

std::vector<WaitingRoom::Connection> WaitingRoom::connectChannels()
{
    std::vector<Connection> gaveWay;
    // Each turn either starts a connect, which moves a channel out of Waiting, or evicts a giver,
    // which frees a slot for the next turn. The loop therefore ends when nothing waits or nothing
    // may give way. A connection that gives way loses its whole place, not just its channel.
    for (std::optional<std::size_t> next = nextToConnect(); next; next = nextToConnect()) {
        if (connectsUnderWay() < m_Limits.mostConnects) {
            beginConnect(m_Connections[*next]);
            continue;
        }
        int waitMs = -1;
        const std::optional<std::size_t> giving = connectGivingWay(m_Connections[*next], waitMs);
        if (!giving)
            break;
        gaveWay.push_back(evict(m_Connections.begin() + std::ptrdiff_t(*giving)));
    }
    return gaveWay;
}

void WaitingRoom::closeExpired()
{
    // Ready connections and those with time left stay. A channel still Waiting keeps its
    // connection unready, so that connection is closed at its deadline even with its request
    // complete.
    std::erase_if(m_Connections, [this](Connection& connection) {
        if (connection.isReady() || remainingMs(connection.until) > 0)
            return false;
        if (connection.channelState == Channel::Connecting) {
            // A request that has come is served without its channel.
            m_Report(connection, errorChannel::connectFailure, ETIMEDOUT);
            ::close(connection.channel);
            connection.channel = -1;
            connection.channelState = Channel::None;
            if (connection.isReady())
                return false;
        }
        m_Report(connection, "Cannot receive client data.", ETIMEDOUT);
        // Closing it ends its watches too.
        close(connection);
        return true;
    });
}

// For example, 400 ms left on one string wait and 150 ms left on the hold that blocks a waiting
// channel give 150. A result of -1 means no timer is needed.
int WaitingRoom::nextTimeoutMs() const
{
    int next = -1;
    const auto sooner = [&next](int left) { next = next < 0 ? left : std::min(next, left); };
    for (const Connection& connection : m_Connections) {
        if (!connection.isReady())
            sooner(remainingMs(connection.until));
    }
    // A waiting channel may take the place of a connect once its hold is over.
    if (const std::optional<std::size_t> waiting = nextToConnect();
        waiting && connectsUnderWay() >= m_Limits.mostConnects) {
        int waitMs = -1;
        if (!connectGivingWay(m_Connections[*waiting], waitMs) && waitMs >= 0)
            sooner(waitMs);
    }
    return next;
}

std::optional<WaitingRoom::Connection> WaitingRoom::takeNext(const Rank& rank)
{
    // rank is called once per address in each call, and the result is cached in ranks. A negative
    // rank passes the address over, and strict less-than keeps the oldest among equal ranks. So B,
    // ranked 1, sends its oldest ready connection before A, ranked 3, however long A's connection
    // has waited.
    std::map<in_addr_t, std::int64_t> ranks;
    auto best = m_Connections.end();
    std::int64_t bestRank = -1;
    for (auto connection = m_Connections.begin(); connection != m_Connections.end(); ++connection) {
        if (!connection->isReady())
            continue;
        const auto known = ranks.find(connection->address);
        const std::int64_t own =
            known != ranks.end() ? known->second : (ranks[connection->address] = rank(connection->address));
        if (own >= 0 && (bestRank < 0 || own < bestRank)) {
            best = connection;
            bestRank = own;
        }
    }
    if (best == m_Connections.end())
        return std::nullopt;
    return takeOut(best);
}

bool WaitingRoom::holds(in_addr_t address) const
{
    return std::any_of(m_Connections.begin(), m_Connections.end(),
                       [address](const Connection& connection) { return connection.address == address; });
}
