#pragma once
// The names a client is known by: its address as dotted text, its host name
// when that name leads back to the address, and the rule every host and
// user name must keep before it is checked, shown or written to the trust
// file.

#include <functional>
#include <netinet/in.h>
#include <string>
#include <vector>

namespace peerNames {

constexpr std::size_t longestName = 255;

// 1 to 255 bytes of well-formed UTF-8 of visible ASCII characters and
// letters of scripts that run left to right without combining marks, and not
// "+" (which in the trust file trusts everyone). Such a name can neither add
// a trust-file line nor make the question show lines or text of the peer's
// choosing: no blanks, line or paragraph separators, direction marks,
// combining marks stacked over other lines, or letters that turn the text
// around them.
bool isAcceptable(const std::string& name);
std::string dottedAddress(const sockaddr_in& address);
// How names and addresses are looked up: the system's resolver, or a
// test's own.
struct Resolver
{
    // The name of the address, or empty when it has none.
    std::function<std::string(const sockaddr_in& address)> nameOf;
    // The IPv4 addresses the name resolves to.
    std::function<std::vector<in_addr_t>(const std::string& name)> addressesOf;

    static const Resolver& system();
};

// The host name of the address when that name resolves back to it; empty
// when the address has no name or its name does not lead back, so that
// whoever controls an address's reverse name cannot take another host's.
std::string confirmedName(const sockaddr_in& address, const Resolver& resolver = Resolver::system());

} // namespace peerNames
