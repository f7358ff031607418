/*
 * Wraps a non-blocking socket to a peer. NUL-ended strings and lines are read through an internal
 * 8192-byte buffer, and raw reads go straight to the caller once that buffer is empty. Whenever a
 * call would block, it waits in poll on the socket and on the stop signal's descriptor together,
 * bounded by the fixed deadline and the idle limit. A failure leaves its errno value in m_Error,
 * and the descriptor is shut down and closed on destruction unless it was released.
 */
#include "modules/rshlink/net/PeerSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

#include "modules/rshlink/net/StopSignal.h"

namespace {
constexpr std::size_t bufferSize = 8192;

} // namespace

PeerSocket::PeerSocket(int descriptor, const StopSignal& stop)
    : m_Descriptor(descriptor)
    , m_Stop(stop)
    , m_Buffer(bufferSize)
{
    // Every wait goes through poll, beside the stop.
    const int flags = fcntl(m_Descriptor, F_GETFL);
    // When F_GETFL fails, the flags are left as they were.
    if (flags >= 0)
        fcntl(m_Descriptor, F_SETFL, flags | O_NONBLOCK);
}

PeerSocket::~PeerSocket()
{
    if (m_Descriptor < 0)
        return;
    // Shutting down before closing ends the connection for the peer even where another process
    // still holds a copy of the descriptor.
    shutdown(m_Descriptor, SHUT_RDWR);
    close(m_Descriptor);
}

int PeerSocket::release()
{
    return std::exchange(m_Descriptor, -1);
}

PeerSocket::Status PeerSocket::wait(short events)
{
    // The idle limit restarts with each wait, while m_Deadline stays fixed, and the earlier of the
    // two bounds the wait: a deadline 3 s away with a 1000 ms idle limit waits at most 1000 ms.
    pollfd waits[2] = {{m_Descriptor, events, 0}, {m_Stop.descriptor(), POLLIN, 0}};
    std::optional<Deadline> until = m_Deadline;
    if (m_IdleLimitMs > 0)
        until = std::min(until.value_or(Deadline::max()), deadlineIn(m_IdleLimitMs));
    for (;;) {
        if (m_Stop.requested())
            return Status::Stopped;
        // With neither bound set, the timeout is -1 and poll waits until the socket or the stop is
        // ready.
        const int timeout = until ? remainingMs(*until) : -1;
        if (timeout == 0) {
            m_Error = ETIMEDOUT;
            return Status::Failed;
        }
        // A timeout (0) or EINTR loops back: remainingMs is taken again, and once it reaches 0 the
        // wait fails with ETIMEDOUT.
        const int ready = poll(waits, 2, timeout);
        if (ready > 0)
            break;
        if (ready < 0 && errno != EINTR) {
            m_Error = errno;
            return Status::Failed;
        }
    }
    // poll may have woken because the stop descriptor turned readable, so the stop is checked
    // again.
    return m_Stop.requested() ? Status::Stopped : Status::Ok;
}

PeerSocket::Status PeerSocket::receive(char* buffer, std::size_t size, std::size_t& received, int flags)
{
    for (;;) {
        const ssize_t count = recv(m_Descriptor, buffer, size, flags);
        if (count > 0) {
            received = std::size_t(count);
            return Status::Ok;
        }
        if (count == 0)
            return Status::Closed;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            m_Error = errno;
            return Status::Failed;
        }
        // When the socket would block, the call waits for it to become readable and then tries
        // recv again.
        if (const Status status = wait(POLLIN); status != Status::Ok)
            return status;
    }
}

PeerSocket::Status PeerSocket::fill(bool toString)
{
    m_Begin = 0;
    m_End = 0;
    if (!toString)
        return receive(m_Buffer.data(), m_Buffer.size(), m_End);
    // A string is taken up to its NUL and no further: what follows belongs
    // to whoever reads the connection next, the process of a remote copy.
    std::size_t seen = 0;
    if (const Status status = receive(m_Buffer.data(), m_Buffer.size(), seen, MSG_PEEK); status != Status::Ok)
        return status;
    const auto* nul = static_cast<const char*>(std::memchr(m_Buffer.data(), '\0', seen));
    // If the peek sees "ab\0XY" (5 bytes), wanted is 3, so "XY" stays in the socket; without a
    // NUL, everything peeked is taken and the next fill goes on.
    const std::size_t wanted = nul ? std::size_t(nul - m_Buffer.data()) + 1 : seen;
    return receive(m_Buffer.data(), wanted, m_End);
}

PeerSocket::Status PeerSocket::readUntil(std::string& text, std::size_t limit, bool lineEnds)
{
    text.clear();
    for (;;) {
        if (m_Begin == m_End) {
            if (const Status status = fill(!lineEnds); status != Status::Ok)
                return status;
        }
        const char* begin = m_Buffer.data() + m_Begin;
        const char* end = m_Buffer.data() + m_End;
        const char* found =
            std::find_if(begin, end, [lineEnds](char c) { return c == '\0' || (lineEnds && c == '\n'); });
        // A line keeps its newline, but a string's NUL is not counted here.
        const std::size_t length = std::size_t(found - begin) + (found != end && lineEnds ? 1 : 0);
        // On TooLong, m_Begin has not moved past the offending part.
        if (text.size() + length > limit) {
            m_Error = EMSGSIZE;
            return Status::TooLong;
        }
        text.append(begin, length);
        m_Begin += length;
        if (found != end) {
            if (!lineEnds)
                ++m_Begin; // the NUL of a string is not kept
            return Status::Ok;
        }
    }
}

PeerSocket::Status PeerSocket::readString(std::string& text, std::size_t limit)
{
    return readUntil(text, limit, false);
}

PeerSocket::Status PeerSocket::readLine(std::string& line, std::size_t limit)
{
    return readUntil(line, limit, true);
}

PeerSocket::Status PeerSocket::readSome(char* buffer, std::size_t size, std::size_t& received)
{
    received = 0;
    if (size == 0)
        return Status::Ok;
    // Content goes straight to the caller's buffer.
    if (m_Begin == m_End)
        return receive(buffer, size, received);
    // Bytes left over from a line or string are served first, and only those, so a call may return
    // fewer bytes than size.
    received = std::min(size, m_End - m_Begin);
    std::memcpy(buffer, m_Buffer.data() + m_Begin, received);
    m_Begin += received;
    return Status::Ok;
}

PeerSocket::Status PeerSocket::readExactly(char* buffer, std::size_t size)
{
    while (size > 0) {
        std::size_t received = 0;
        // A close or failure partway through leaves the bytes read so far in the caller's buffer.
        if (const Status status = readSome(buffer, size, received); status != Status::Ok)
            return status;
        buffer += received;
        size -= received;
    }
    return Status::Ok;
}

PeerSocket::Status PeerSocket::readByte(char& byte)
{
    return readExactly(&byte, 1);
}

bool PeerSocket::send(const char* data, std::size_t size)
{
    while (size > 0) {
        // MSG_NOSIGNAL makes a peer that has gone fail with EPIPE instead of raising SIGPIPE.
        const ssize_t sent = ::send(m_Descriptor, data, size, MSG_NOSIGNAL);
        if (sent > 0) {
            data += sent;
            size -= std::size_t(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            m_Error = errno;
            return false;
        }
        // On a stop, false is returned without m_Error being set.
        if (wait(POLLOUT) != Status::Ok)
            return false;
    }
    return true;
}

bool PeerSocket::setKeepAlive()
{
    const int on = 1;
    if (setsockopt(m_Descriptor, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0)
        return true;
    m_Error = errno;
    return false;
}
