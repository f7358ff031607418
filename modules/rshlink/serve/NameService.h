#pragma once
// The lookups of the daemon's client names, in a process of their own
// ("rshlink-serve names"), so that no thread of the daemon waits on a name
// server: it reads addresses, one a line in dotted text, on its input, and
// answers each on its output as "address name", or as "address" alone when
// the address has no name that leads back to it (see
// peerNames::confirmedName). The lookups run side by side, each in a thread
// of its own, so that a name server that does not answer holds back no
// other lookup; the answers come as the lookups end. The process ends when
// its input ends.

namespace nameService {

// Serves the lookups on descriptors 0 and 1 until the input ends.
[[noreturn]] void run();

} // namespace nameService
