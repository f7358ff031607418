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

std::string confirmedName(const sockaddr_in& address)
{
    char name[NI_MAXHOST] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof address, name, sizeof name, nullptr, 0,
                    NI_NAMEREQD)
        != 0)
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0)
        return {};
    bool leadsBack = false;
    for (const addrinfo* entry = found; entry && !leadsBack; entry = entry->ai_next) {
        const auto* candidate = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        leadsBack = candidate->sin_addr.s_addr == address.sin_addr.s_addr;
    }
    freeaddrinfo(found);
    return leadsBack ? std::string(name) : std::string();
}

} // namespace peerNames
