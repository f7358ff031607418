#include "modules/rshlink/daemon/PeerNames.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

namespace peerNames {

bool isAcceptable(const std::string& name)
{
    if (name.empty() || name.size() > longestName || name == "+")
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= ' ' || byte == 0x7f;
    });
}

std::string dottedAddress(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

namespace {
std::string systemNameOf(const sockaddr_in& address)
{
    char name[NI_MAXHOST] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, name, sizeof name, nullptr, 0,
                    NI_NAMEREQD)
        != 0)
        return {};
    return name;
}

std::vector<in_addr_t> systemAddressesOf(const std::string& name)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::vector<in_addr_t> addresses;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0)
        return addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next)
        addresses.push_back(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(found);
    return addresses;
}
} // namespace

const Resolver& Resolver::system()
{
    static const Resolver resolver{systemNameOf, systemAddressesOf};
    return resolver;
}

std::string confirmedName(const sockaddr_in& address, const Resolver& resolver)
{
    const std::string name = resolver.nameOf(address);
    if (name.empty())
        return {};
    const std::vector<in_addr_t> addresses = resolver.addressesOf(name);
    const bool leadsBack = std::find(addresses.begin(), addresses.end(), address.sin_addr.s_addr) != addresses.end();
    return leadsBack ? name : std::string();
}

} // namespace peerNames
