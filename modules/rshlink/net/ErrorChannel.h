#pragma once
// The error channel of a client: a connection from a reserved local port to
// the port the client named, made before the client learns whether it is
// let in.

#include <netinet/in.h>
#include <string>

#include "modules/rshlink/net/Deadline.h"

class ReservedPorts;
class StopSignal;

class ErrorChannel
{
public:
    // The connected descriptor, or -1 with the failure's message and errno
    // (ETIMEDOUT when the client has not taken it by the deadline,
    // ECONNABORTED when the client's connection has ended meanwhile: the
    // client was reset, or the daemon shut the connection down).
    static int open(const sockaddr_in& client, int port, int connection, ReservedPorts& ports, const StopSignal& stop,
                    Deadline deadline, std::string& failure, int& error);
};
