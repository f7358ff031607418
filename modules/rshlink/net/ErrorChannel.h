#pragma once
// The error channel of a client: a connection from a reserved local port to
// the port the client named, made before the client learns whether it is
// let in. It is made without waiting: the socket is connecting when begun,
// and tells once it is writable whether the connection was made.

#include <netinet/in.h>
#include <string>

class ReservedPorts;

namespace errorChannel {

// A socket from a reserved port connecting to the client's port; -1 with the
// failure's message and errno when it could not be begun.
int begin(const sockaddr_in& client, int port, ReservedPorts& ports, std::string& failure, int& error);
// Once the socket has turned writable or failed: 0 when the connection was
// made, else its errno value.
int result(int socket);

constexpr const char* connectFailure = "Cannot connect to the client stderr port!";

} // namespace errorChannel
