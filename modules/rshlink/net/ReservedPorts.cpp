/*
 * Binds a socket to a reserved source port: with address reuse on, so that a port held by other
 * clients' channels can be shared, it tries ports downward from the last one taken, under the
 * mutex.
 */
#include "modules/rshlink/net/ReservedPorts.h"

#include <cerrno>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>

int ReservedPorts::bind(int socket)
{
    const int share = 1;
    if (setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &share, sizeof share) != 0)
        return 0;
    const std::lock_guard lock(m_Mutex);
    int port = m_Last;
    // 512 tries reach each port once; from the first m_Last of 1024 they run 1023 down to 512, and
    // from 1000 they run 999 to 512, then 1023 to 1000.
    for (int attempt = 0; attempt <= highest - lowest; ++attempt) {
        if (--port < lowest)
            port = highest;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_ANY);
        address.sin_port = htons(std::uint16_t(port));
        if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            m_Last = port;
            return port;
        }
        // Only a port in use moves on to the next.
        if (errno != EADDRINUSE)
            return 0;
    }
    return 0;
}
