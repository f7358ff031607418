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

// What a name may be made of: the visible ASCII characters, and letters of
// scripts that run left to right without combining marks (Latin, Greek,
// Cyrillic, kana, the common CJK ideographs, Hangul syllables). Nothing else
// can hide in the question or draw over it: no control, separator or format
// character, combining mark, right-to-left letter, filler that looks like a
// blank, private or unassigned character.
constexpr CodePoints allowed[] = {
    {0x21, 0x7E},     {0xC0, 0x24F},    {0x370, 0x377},   {0x37A, 0x37F},   {0x384, 0x38A},   {0x38C, 0x38C},
    {0x38E, 0x3A1},   {0x3A3, 0x3FF},   {0x400, 0x482},   {0x48A, 0x52F},   {0x1E00, 0x1EFF}, {0x3041, 0x3096},
    {0x309D, 0x309F}, {0x30A1, 0x30FA}, {0x30FC, 0x30FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3},
};

bool isAllowed(char32_t codePoint)
{
    return std::any_of(std::begin(allowed), std::end(allowed), [codePoint](const CodePoints& range) {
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
        if (!nextCodePoint(name, position, codePoint) || !isAllowed(codePoint))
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
