#pragma once
// The error channel of a client: a connection from a reserved local port to
// the port the client named, made before the client learns whether it is
// let in.

#include <netinet/in.h>
#include <string>

class ReservedPorts;
class StopSignal;

class ErrorChannel
{
public:
    // The connected descriptor, or -1 with the failure's message and errno.
    static int open(const sockaddr_in& client, int port, ReservedPorts& ports, const StopSignal& stop,
                    std::string& failure, int& error);
};
