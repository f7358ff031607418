#include "modules/rshlink/daemon/PeerNames.h"

#include <algorithm>
#include <arpa/inet.h>
#include <iterator>
#include <netdb.h>
#include <sys/socket.h>

namespace peerNames {

namespace {
struct CodePoints
{
    char32_t first;
    char32_t last;
};

// The control (Cc), format (Cf) and separator (Zs, Zl, Zp) characters.
constexpr CodePoints hiddenOrBreaking[] = {
    {0x0, 0x20},        {0x7F, 0xA0},       {0xAD, 0xAD},       {0x600, 0x605},     {0x61C, 0x61C},
    {0x6DD, 0x6DD},     {0x70F, 0x70F},     {0x890, 0x891},     {0x8E2, 0x8E2},     {0x1680, 0x1680},
    {0x180E, 0x180E},   {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x2064},   {0x2066, 0x206F},
    {0x3000, 0x3000},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

bool isHiddenOrBreaking(char32_t codePoint)
{
    return std::any_of(std::begin(hiddenOrBreaking), std::end(hiddenOrBreaking), [codePoint](const CodePoints& range) {
        return codePoint >= range.first && codePoint <= range.last;
    });
}

// The next code point of well-formed UTF-8 (no overlong form, surrogate or
// value past U+10FFFF), advancing the position; false at a malformed one.
bool nextCodePoint(const std::string& text, std::size_t& position, char32_t& codePoint)
{
    const auto lead = static_cast<unsigned char>(text[position]);
    std::size_t length;
    char32_t lowest;
    if (lead < 0x80) {
        codePoint = lead;
        ++position;
        return true;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        lowest = 0x80;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        lowest = 0x800;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        lowest = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return false;
    }
    if (text.size() - position < length)
        return false;
    for (std::size_t index = 1; index < length; ++index) {
        const auto next = static_cast<unsigned char>(text[position + index]);
        if ((next & 0xC0) != 0x80)
            return false;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    position += length;
    return codePoint >= lowest && codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
}
} // namespace

bool isAcceptable(const std::string& name)
{
    if (name.empty() || name.size() > longestName || name == "+")
        return false;
    for (std::size_t position = 0; position < name.size();) {
        char32_t codePoint = 0;
        if (!nextCodePoint(name, position, codePoint) || isHiddenOrBreaking(codePoint))
            return false;
    }
    return true;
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
