#pragma once
// The names a client is known by: its address as dotted text, its host name
// when that name leads back to the address, and the rule every host and
// user name must keep before it is checked, shown or written to the trust
// file.

#include <netinet/in.h>
#include <string>

namespace peerNames {

constexpr std::size_t longestName = 255;

// 1 to 255 bytes without blank, control character or NUL, and not "+" (which
// in the trust file trusts everyone).
bool isAcceptable(const std::string& name);
std::string dottedAddress(const sockaddr_in& address);
// The host name of the address when that name resolves back to it; empty
// when the address has no name or its name does not lead back.
std::string confirmedName(const sockaddr_in& address);

} // namespace peerNames
