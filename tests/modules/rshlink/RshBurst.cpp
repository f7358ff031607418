/*
 * Drives a batch of rsh requests over connections that do not block, all in one poll loop, so the
 * daemon sees them at once. answers opens every connection first and sends each request as soon as
 * its socket can write. It then switches that socket to reading and appends what arrives until the
 * daemon closes it. requestsOf only builds the request bytes, so its output can go straight to
 * answers.
 */
#include "tests/modules/rshlink/RshBurst.h"

#include <QDeadlineTimer>
#include <QScopeGuard>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "tests/modules/rshlink/RshPeer.h"

namespace rshBurst {

std::optional<QList<QByteArray>> answers(int port, const QList<QByteArray>& requests, bool reservedSource,
                                         const std::function<void()>& eachRound)
{
    std::vector<pollfd> clients(std::size_t(requests.size()), pollfd{-1, POLLOUT, 0});
    // Closes whatever is still open on every way out, including the early returns for a failed
    // connection or a failed poll.
    const auto closeAll = qScopeGuard([&clients] {
        for (const pollfd& client : clients) {
            if (client.fd >= 0)
                ::close(client.fd);
        }
    });
    for (pollfd& client : clients) {
        client.fd = RshPeer::openConnection(port, reservedSource, 0, false);
        if (client.fd < 0)
            return std::nullopt;
    }
    QList<QByteArray> answers(requests.size());
    std::vector<bool> sent(clients.size(), false);
    std::size_t open = clients.size();
    const QDeadlineTimer deadline(std::chrono::minutes(3));
    // Each connection that ends lowers open, whether it was answered, closed, or failed before
    // sending; if the three minutes pass with any still open, the whole burst yields nothing.
    while (open > 0 && !deadline.hasExpired()) {
        if (poll(clients.data(), clients.size(), 1000) < 0 && errno != EINTR)
            return std::nullopt;
        // Runs after every poll, including one that timed out with no events.
        if (eachRound)
            eachRound();
        for (std::size_t index = 0; index < clients.size(); ++index) {
            pollfd& client = clients[index];
            if (client.fd < 0 || !client.revents)
                continue;
            const QByteArray& request = requests[qsizetype(index)];
            // A request of a few bytes fits a new connection's send buffer.
            if (!sent[index] && (client.revents & POLLOUT)
                && ::send(client.fd, request.constData(), std::size_t(request.size()), MSG_NOSIGNAL)
                       == request.size()) {
                sent[index] = true;
                client.events = POLLIN;
                continue;
            }
            // Also reached when a send failed or was short, or when the socket reported a problem
            // before sending; count is then 0, and the client is closed with an empty answer.
            char piece[4096];
            const ssize_t count = sent[index] ? recv(client.fd, piece, sizeof piece, 0) : 0;
            if (count > 0) {
                answers[qsizetype(index)].append(piece, count);
                continue;
            }
            ::close(client.fd);
            client.fd = -1;
            --open;
        }
    }
    if (open > 0)
        return std::nullopt;
    return answers;
}

QList<QByteArray> requestsOf(const QByteArray& remoteUser, const QList<QByteArray>& commands)
{
    QList<QByteArray> requests;
    for (const QByteArray& command : commands)
        requests.append('\0' + remoteUser + '\0' + QByteArray("root", 5) + command + '\0');
    return requests;
}

} // namespace rshBurst
