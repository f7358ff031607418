#include "core/monitor/PendingConnections.h"

#include <QHostAddress>
#include <QSet>
#include <algorithm>
#include <sys/resource.h>

namespace {
// The bytes of an IPv6 address that name its network.
constexpr int networkBytes = 8;
} // namespace

PendingConnections::PendingConnections(int total, std::chrono::milliseconds grace)
    : m_Total(qMax(total, 1))
    , m_Grace(grace)
{}

int PendingConnections::shareOfDescriptors(int divisor)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return mostWaiting;
    return int(qMin<rlim_t>(limit.rlim_cur / rlim_t(divisor), mostWaiting));
}

void PendingConnections::raiseDescriptorLimit(int divisor)
{
    // No further than the room can use: the programs the client starts inherit the limit.
    const rlim_t wanted = rlim_t(divisor) * mostWaiting;
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted)
        return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? wanted : qMin(wanted, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
}

QString PendingConnections::addressOf(const QHostAddress& peer)
{
    bool isV4 = false;
    const quint32 v4 = peer.toIPv4Address(&isV4);
    if (isV4)
        return QHostAddress(v4).toString();
    if (peer.protocol() != QAbstractSocket::IPv6Protocol)
        return peer.toString();
    Q_IPV6ADDR bytes = peer.toIPv6Address();
    std::fill(std::begin(bytes.c) + networkBytes, std::end(bytes.c), quint8(0));
    QHostAddress network(bytes);
    network.setScopeId(peer.scopeId());
    return network.toString() + QLatin1String("/64");
}

void PendingConnections::add(QObject* connection, const QString& address, Peer peer)
{
    forgetGone();
    if (m_Entries.size() >= m_Total)
        makeRoomFrom(giverFor(address));
    const Clock::time_point graceEnds = Clock::now() + m_Grace;
    m_Entries.append({connection, address, std::move(peer), graceEnds});
    Address& held = m_Addresses[address];
    if (held.count++ == 0)
        held.oldestGraceEnds = graceEnds;
}

void PendingConnections::remove(const QObject* connection)
{
    const auto entry = std::find_if(m_Entries.begin(), m_Entries.end(),
                                    [connection](const Entry& each) { return each.connection == connection; });
    if (entry != m_Entries.end())
        take(entry);
}

std::chrono::milliseconds PendingConnections::untilRoom() const
{
    using std::chrono::milliseconds;
    if (count() < m_Total)
        return milliseconds(0);
    // The oldest connection's grace ends first; once it has, its address may give way.
    const auto oldest =
        std::find_if(m_Entries.cbegin(), m_Entries.cend(), [](const Entry& entry) { return entry.connection; });
    const auto left = std::chrono::ceil<milliseconds>(oldest->graceEnds - Clock::now());
    return qMax(left, milliseconds(0));
}

bool PendingConnections::turnsAway(const QString& address)
{
    // Asked of every newcomer, also while a flood comes faster than connections can be made: it looks at
    // no connection.
    const auto held = m_Addresses.find(address);
    if (m_Entries.size() < m_Total || held == m_Addresses.end()
        || qsizetype(held->count) * m_Addresses.size() < m_Total)
        return false;
    const Clock::time_point now = Clock::now();
    if (held->oldestGraceEnds > now)
        return false;
    // It gives way among its own: one newcomer a grace takes its oldest's place.
    if (held->nextTurn > now)
        return true;
    held->nextTurn = now + m_Grace;
    return false;
}

int PendingConnections::count() const
{
    return int(
        std::count_if(m_Entries.cbegin(), m_Entries.cend(), [](const Entry& entry) { return entry.connection; }));
}

void PendingConnections::take(QList<Entry>::iterator entry)
{
    const QString address = entry->address;
    const Clock::time_point graceEnds = entry->graceEnds;
    m_Entries.erase(entry);
    countOut(address, graceEnds);
}

void PendingConnections::countOut(const QString& address, Clock::time_point graceEnds)
{
    const auto held = m_Addresses.find(address);
    if (--held->count == 0) {
        m_Addresses.erase(held);
        return;
    }
    // Its oldest went: the next one is its oldest now.
    if (graceEnds == held->oldestGraceEnds)
        held->oldestGraceEnds = std::find_if(m_Entries.cbegin(), m_Entries.cend(), [&address](const Entry& entry) {
                                    return entry.address == address;
                                })->graceEnds;
}

void PendingConnections::forgetGone()
{
    QList<std::pair<QString, Clock::time_point>> gone;
    m_Entries.removeIf([&gone](const Entry& entry) {
        if (entry.connection)
            return false;
        gone.append({entry.address, entry.graceEnds});
        return true;
    });
    for (const auto& [address, graceEnds] : std::as_const(gone))
        countOut(address, graceEnds);
}

QString PendingConnections::giverFor(const QString& address) const
{
    // Oldest first: of the addresses that hold the most and whose oldest connection is past its grace,
    // the one whose oldest connection is oldest. The rest of an address's connections are younger.
    const Clock::time_point now = Clock::now();
    QSet<QString> seen;
    QString most;
    int mostCount = 0;
    bool ownMayGive = false;
    for (const Entry& entry : m_Entries) {
        if (seen.contains(entry.address))
            continue;
        seen.insert(entry.address);
        if (entry.graceEnds > now)
            continue;
        ownMayGive = ownMayGive || entry.address == address;
        const int count = m_Addresses.value(entry.address).count;
        if (count > mostCount) {
            most = entry.address;
            mostCount = count;
        }
    }
    return ownMayGive && m_Addresses.value(address).count >= mostCount ? address : most;
}

void PendingConnections::makeRoomFrom(const QString& address)
{
    if (address.isNull())
        return;
    const auto oldest = std::find_if(m_Entries.cbegin(), m_Entries.cend(),
                                     [&address](const Entry& entry) { return entry.address == address; });
    if (oldest == m_Entries.cend())
        return;
    const QPointer<QObject> connection = oldest->connection;
    // Reading may admit or end it, which takes it out of the room meanwhile.
    const Peer peer = oldest->peer;
    peer.readWaiting();
    forgetGone();
    const auto entry = std::find_if(m_Entries.begin(), m_Entries.end(),
                                    [&connection](const Entry& each) { return each.connection == connection; });
    if (!connection || entry == m_Entries.end())
        return;
    // Taken out first: dropping it may end it at once.
    take(entry);
    peer.drop();
}
