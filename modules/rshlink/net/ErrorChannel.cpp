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
// Waits for the channel's connection, the stop or the deadline, or the end
// of the client's connection; 0 or the errno value.
int finishConnect(int socket, int connection, const StopSignal& stop, Deadline deadline)
{
    // Only a hang-up or an error of the client's connection ends the wait:
    // what the client sends, or the end of its sending, waits its turn.
    pollfd waits[3] = {{socket, POLLOUT, 0}, {stop.descriptor(), POLLIN, 0}, {connection, 0, 0}};
    for (;;) {
        const int ready = poll(waits, 3, remainingMs(deadline));
        if (ready == 0)
            return ETIMEDOUT;
        if (ready > 0)
            break;
        if (errno != EINTR)
            return errno;
    }
    if (stop.requested())
        return EINTR;
    if (waits[2].revents)
        return ECONNABORTED;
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

int ErrorChannel::open(const sockaddr_in& client, int port, int connection, ReservedPorts& ports,
                       const StopSignal& stop, Deadline deadline, std::string& failure, int& error)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0 || ports.bind(socket) == 0)
        return fail(socket, failure, "Cannot create stderr socket!", error);
    sockaddr_in address = client;
    address.sin_port = htons(std::uint16_t(port));
    if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        if (errno != EINPROGRESS)
            return fail(socket, failure, "Cannot connect to the client stderr port!", error);
        if (const int result = finishConnect(socket, connection, stop, deadline); result != 0) {
            errno = result;
            return fail(socket, failure, "Cannot connect to the client stderr port!", error);
        }
    }
    return socket;
}
