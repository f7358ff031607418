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

void PendingConnections::add(QObject* connection, const QString& address, std::function<void()> drop)
{
    forgetGone();
    if (countFrom(address) >= perAddress)
        dropOldestFrom(address);
    else if (count() >= m_Total)
        dropOldestFrom(busiestAddress());
    m_Entries.append({connection, address, std::move(drop)});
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

QString PendingConnections::busiestAddress() const
{
    QHash<QString, int> counts;
    QString busiest;
    for (const Entry& entry : m_Entries) {
        const int count = ++counts[entry.address];
        if (count > counts.value(busiest))
            busiest = entry.address;
    }
    return busiest;
}

void PendingConnections::dropOldestFrom(const QString& address)
{
    const auto oldest = std::find_if(m_Entries.begin(), m_Entries.end(),
                                     [&address](const Entry& entry) { return entry.address == address; });
    if (oldest == m_Entries.end())
        return;
    // Taken out first: dropping it may end it at once.
    const Entry dropped = *oldest;
    m_Entries.erase(oldest);
    if (dropped.connection)
        dropped.drop();
}
