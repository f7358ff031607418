#pragma once
// Many clients of the daemon at once, on sockets that do not block, in the
// calling thread: each connects, sends its request as soon as it may and
// reads the answer until the daemon closes. The wait is bounded.

#include <QByteArray>
#include <QList>
#include <functional>
#include <optional>

namespace rshBurst {

// The answers to the requests (the bytes each client sends), in their order,
// from reserved ports of 127.0.0.1 or from ports the system picks; nothing
// when a client could not connect or not all answers ended in time. Each
// round calls back once, while the clients wait.
std::optional<QList<QByteArray>> answers(int port, const QList<QByteArray>& requests, bool reservedSource = true,
                                         const std::function<void()>& eachRound = {});

// Each command of the remote user as root, in the four strings without an
// error channel.
QList<QByteArray> requestsOf(const QByteArray& remoteUser, const QList<QByteArray>& commands);

} // namespace rshBurst
