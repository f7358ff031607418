#include "core/monitor/PendingConnections.h"

#include <QHash>
#include <algorithm>
#include <sys/resource.h>

namespace {
// Whatever the limit says, no more than this many wait at once.
constexpr int mostPending = 4096;
} // namespace

PendingConnections::PendingConnections(int total)
    : m_Total(qMax(total, perAddress))
{}

int PendingConnections::shareOfDescriptors(int divisor)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return mostPending;
    return int(qMin<rlim_t>(limit.rlim_cur / rlim_t(divisor), mostPending));
}

bool PendingConnections::add(QObject* connection, const QString& address, Peer peer)
{
    forgetGone();
    bool room = true;
    if (countFrom(address) >= perAddress) {
        room = makeRoomFrom(address);
    } else if (count() >= m_Total) {
        const QStringList addresses = busiestAddresses();
        room = std::any_of(addresses.cbegin(), addresses.cend(),
                           [this](const QString& each) { return makeRoomFrom(each); });
    }
    if (!room) {
        peer.drop();
        return false;
    }
    m_Entries.append({connection, address, std::move(peer)});
    return true;
}

void PendingConnections::remove(const QObject* connection)
{
    m_Entries.removeIf([connection](const Entry& entry) { return entry.connection == connection; });
}

int PendingConnections::count() const
{
    return int(
        std::count_if(m_Entries.cbegin(), m_Entries.cend(), [](const Entry& entry) { return entry.connection; }));
}

int PendingConnections::countFrom(const QString& address) const
{
    return int(std::count_if(m_Entries.cbegin(), m_Entries.cend(),
                             [&address](const Entry& entry) { return entry.connection && entry.address == address; }));
}

void PendingConnections::forgetGone()
{
    m_Entries.removeIf([](const Entry& entry) { return !entry.connection; });
}

QStringList PendingConnections::busiestAddresses() const
{
    // Entries are oldest first: the first seen of an address is its oldest.
    QHash<QString, int> counts;
    QStringList addresses;
    for (const Entry& entry : m_Entries) {
        if (!entry.connection)
            continue;
        if (counts[entry.address]++ == 0)
            addresses.append(entry.address);
    }
    std::stable_sort(addresses.begin(), addresses.end(),
                     [&counts](const QString& a, const QString& b) { return counts.value(a) > counts.value(b); });
    return addresses;
}

bool PendingConnections::makeRoomFrom(const QString& address)
{
    // Reading may admit or end connections, which takes them out of the list meanwhile.
    QList<QPointer<QObject>> oldestFirst;
    for (const Entry& entry : std::as_const(m_Entries))
        if (entry.connection && entry.address == address)
            oldestFirst.append(entry.connection);
    const auto counted = [this](const QObject* connection) {
        return std::find_if(m_Entries.begin(), m_Entries.end(),
                            [connection](const Entry& entry) { return entry.connection == connection; });
    };
    for (const QPointer<QObject>& connection : std::as_const(oldestFirst)) {
        auto entry = counted(connection);
        if (!connection || entry == m_Entries.end())
            return true;
        const Peer peer = entry->peer;
        peer.readWaiting();
        entry = counted(connection);
        if (!connection || entry == m_Entries.end())
            return true;
        if (peer.isSilent()) {
            // Taken out first: dropping it may end it at once.
            m_Entries.erase(entry);
            peer.drop();
            return true;
        }
    }
    return false;
}
