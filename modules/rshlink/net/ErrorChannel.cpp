#include "modules/rshlink/net/ErrorChannel.h"

#include <cerrno>
#include <cstdint>
#include <sys/socket.h>
#include <unistd.h>

#include "modules/rshlink/net/ReservedPorts.h"

namespace errorChannel {

namespace {
// Ports tried when the one bound already leads to the client's port.
constexpr int sharedPortAttempts = 8;

int fail(int socket, std::string& failure, const char* text, int& error)
{
    error = errno;
    failure = text;
    if (socket >= 0)
        close(socket);
    return -1;
}
} // namespace

int begin(const sockaddr_in& client, int port, ReservedPorts& ports, std::string& failure, int& error)
{
    sockaddr_in address = client;
    address.sin_port = htons(std::uint16_t(port));
    for (int attempt = 0;; ++attempt) {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (socket < 0 || ports.bind(socket) == 0)
            return fail(socket, failure, "Cannot create stderr socket!", error);
        if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EINPROGRESS)
            return socket;
        // The port shared, a channel of it already leads to that very port
        // of the client: the next port may not.
        if (errno != EADDRNOTAVAIL || attempt == sharedPortAttempts)
            return fail(socket, failure, connectFailure, error);
        close(socket);
    }
}

int result(int socket)
{
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    if (error != 0)
        return error;
    // Writable without an error, and connected.
    sockaddr_in peer{};
    socklen_t peerLength = sizeof peer;
    return getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0 ? 0 : ENOTCONN;
}

} // namespace errorChannel
