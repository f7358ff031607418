#pragma once
// The local ports of 512 to 1023 that error channels are connected from, so
// that the client sees a privileged peer. One search at a time: two clients
// asking at once get different ports. A port is shared by the channels to
// different clients (each connection is its own pair of ends), so that the
// running requests' channels are not bounded by the 512 ports; one that a
// listening socket, or a socket that shares nothing, holds is passed by.

#include <mutex>

class ReservedPorts
{
public:
    static constexpr int lowest = 512;
    static constexpr int highest = 1023;

    static bool isReserved(int port) { return port >= lowest && port <= highest; }

    // Binds the socket to the next free port below the last one taken,
    // going round from the lowest to the highest; the port, or 0 with errno
    // set when none could be bound.
    int bind(int socket);

private:
    std::mutex m_Mutex;
    int m_Last = highest + 1;
};
