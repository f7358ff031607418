#pragma once
// The workstation's own network addresses.

#include <QStringList>

namespace platform {
// The IPv4 addresses of the interfaces that are up, loopback excluded, in
// the order the system lists the interfaces.
QStringList localAddresses();
} // namespace platform
