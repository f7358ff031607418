#pragma once
// How a new connection is made, as the Monitor decides it.

// Where a connection's commands come from: a ZRE at the other end of the socket, or a protocol log
// being replayed (no peer).
enum class ConnectionSource { Peer, Replay };

// Whether the ZRE must present this client's front-end identifier in its handshake.
enum class KeyCheck { Skip, Required };
