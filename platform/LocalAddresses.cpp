/*
 * Collects the IPv4 addresses, as text, of interfaces that are up and not loopback. One interface
 * may add several entries, IPv6 entries are skipped, and with no match the list is empty.
 */
#include "platform/LocalAddresses.h"

#include <QNetworkInterface>

namespace platform {
QStringList localAddresses()
{
    QStringList result;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const auto entries = interface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries)
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                result.append(entry.ip().toString());
    }
    return result;
}
} // namespace platform
