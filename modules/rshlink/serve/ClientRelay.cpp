#include "modules/rshlink/serve/ClientRelay.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "modules/rshlink/serve/ServeProtocol.h"

namespace {
// A pipe's whole content at once.
constexpr std::size_t pieceSize = 65536;
// Pieces moved a turn while the client takes them at once, so that the
// other waits are looked at now and then.
constexpr int piecesPerTurn = 16;

void closeDescriptor(int& descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
}

} // namespace

ClientRelay::ClientRelay(int connection, int channel, int output, int errors, int idleMs)
    : m_IdleMs(idleMs)
{
    m_Connection.socket = connection;
    m_Channel.socket = channel;
    m_Output = {output, &m_Connection};
    // Without a channel of its own the error output shares the connection:
    // one piece at a time, so that neither cuts into the other.
    m_Errors = {errors, channel >= 0 ? &m_Channel : &m_Connection};
    // Read only for what they hold: a process of the command that took a
    // pipe elsewhere must not keep the keeper waiting.
    for (const int pipe : {output, errors}) {
        if (pipe >= 0)
            fcntl(pipe, F_SETFL, fcntl(pipe, F_GETFL) | O_NONBLOCK);
    }
}

ClientRelay::~ClientRelay()
{
    // Closed, not shut down: the daemon, which holds them too, ends them
    // once this process has ended, and a request it never granted is its
    // to refuse.
    for (int* descriptor : {&m_Output.pipe, &m_Errors.pipe, &m_Channel.socket, &m_Connection.socket})
        closeDescriptor(*descriptor);
}

void ClientRelay::addWaits(std::vector<pollfd>& waits) const
{
    const bool relays = m_Output.pipe >= 0 || m_Errors.pipe >= 0;
    const auto sending = [](const Target& target) { return short(target.pending.empty() ? 0 : POLLOUT); };
    // The connection is watched for its end only: the client shuts its
    // sending side once it has no more input, and still reads.
    waits.push_back({m_Connection.socket, sending(m_Connection), 0});
    waits.push_back({relays ? m_Channel.socket : -1, short(POLLIN | POLLRDHUP | sending(m_Channel)), 0});
    for (const Flow* flow : {&m_Output, &m_Errors})
        waits.push_back({flow->target->pending.empty() ? flow->pipe : -1, POLLIN, 0});
}

int ClientRelay::nextTimeoutMs() const
{
    int next = -1;
    for (const Target* target : {&m_Connection, &m_Channel}) {
        if (!target->pending.empty()) {
            const int left = remainingMs(target->idleUntil);
            next = next < 0 ? left : std::min(next, left);
        }
    }
    return next;
}

void ClientRelay::reportFailure(int error) const
{
    serveProtocol::report("Error sending results.", error);
}

bool ClientRelay::read(Flow& flow)
{
    // A target shared by both flows takes one piece at a time.
    if (flow.pipe < 0 || !flow.target->pending.empty())
        return false;
    std::string& piece = flow.target->pending;
    piece.resize(pieceSize);
    ssize_t count;
    do
        count = ::read(flow.pipe, piece.data(), piece.size());
    while (count < 0 && errno == EINTR);
    piece.resize(count > 0 ? std::size_t(count) : 0);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !m_Draining)
        return false;
    if (count <= 0) {
        closeDescriptor(flow.pipe);
        return false;
    }
    flow.target->idleUntil = deadlineIn(m_IdleMs);
    return true;
}

bool ClientRelay::send(Target& target)
{
    while (!target.pending.empty()) {
        const ssize_t sent =
            ::send(target.socket, target.pending.data(), target.pending.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            target.pending.erase(0, std::size_t(sent));
            target.idleUntil = deadlineIn(m_IdleMs);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            reportFailure(errno);
            return false;
        }
        if (remainingMs(target.idleUntil) == 0) {
            reportFailure(ETIMEDOUT);
            return false;
        }
        return true;
    }
    return true;
}

bool ClientRelay::channelEnded() const
{
    // One piece a turn, so that a flood does not hold the loop.
    char piece[4096];
    const ssize_t count = recv(m_Channel.socket, piece, sizeof piece, MSG_DONTWAIT);
    if (count < 0)
        return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    return count == 0;
}

bool ClientRelay::handle(const pollfd* waits)
{
    const pollfd& connection = waits[0];
    const pollfd& channel = waits[1];
    // A command whose client has gone would run for nobody.
    if ((connection.revents & (POLLHUP | POLLERR)) || (channel.revents & (POLLHUP | POLLERR | POLLRDHUP))
        || ((channel.revents & POLLIN) && channelEnded()))
        return false;
    if (!send(m_Connection) || !send(m_Channel))
        return false;
    for (const auto& [flow, wait] : {std::pair{&m_Output, &waits[2]}, std::pair{&m_Errors, &waits[3]}}) {
        if (!wait->revents)
            continue;
        // What the pipe holds now, while the client takes it at once.
        for (int piece = 0; piece < piecesPerTurn && read(*flow); ++piece) {
            if (!send(*flow->target))
                return false;
        }
    }
    return true;
}

void ClientRelay::drain(int life)
{
    m_Draining = true;
    for (;;) {
        for (Flow* flow : {&m_Output, &m_Errors})
            read(*flow);
        if (!send(m_Connection) || !send(m_Channel))
            return;
        if (m_Output.pipe < 0 && m_Errors.pipe < 0 && m_Connection.pending.empty() && m_Channel.pending.empty())
            return;
        std::vector<pollfd> waits{{life, 0, 0}};
        addWaits(waits);
        if (poll(waits.data(), waits.size(), nextTimeoutMs()) < 0 && errno != EINTR)
            return;
        if (waits[0].revents || !handle(waits.data() + 1))
            return;
    }
}
