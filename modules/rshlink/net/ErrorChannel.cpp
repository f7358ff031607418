#include "modules/rshlink/net/ErrorChannel.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "modules/rshlink/net/ReservedPorts.h"
#include "modules/rshlink/net/StopSignal.h"

namespace {
// Waits for the connection, the stop or the deadline; 0 or the errno value.
int finishConnect(int socket, const StopSignal& stop, Deadline deadline)
{
    pollfd waits[2] = {{socket, POLLOUT, 0}, {stop.descriptor(), POLLIN, 0}};
    for (;;) {
        const int ready = poll(waits, 2, remainingMs(deadline));
        if (ready == 0)
            return ETIMEDOUT;
        if (ready > 0)
            break;
        if (errno != EINTR)
            return errno;
    }
    if (stop.requested())
        return EINTR;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

int fail(int socket, std::string& failure, const char* text, int& error)
{
    error = errno;
    failure = text;
    if (socket >= 0)
        close(socket);
    return -1;
}
} // namespace

int ErrorChannel::open(const sockaddr_in& client, int port, ReservedPorts& ports, const StopSignal& stop,
                       Deadline deadline, std::string& failure, int& error)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0 || ports.bind(socket) == 0)
        return fail(socket, failure, "Cannot create stderr socket!", error);
    sockaddr_in address = client;
    address.sin_port = htons(std::uint16_t(port));
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS)
            return fail(socket, failure, "Cannot connect to the client stderr port!", error);
        if (const int result = finishConnect(socket, stop, deadline); result != 0) {
            errno = result;
            return fail(socket, failure, "Cannot connect to the client stderr port!", error);
        }
    }
    return socket;
}
