#pragma once
// Local sockets that only this user can reach: they live in a directory of
// the user's runtime directory that nobody else may enter, and each end
// checks that the other runs as the same user.

#include <QString>

class QLocalSocket;

namespace platform {
// The user-only directory for the client's sockets, created when missing;
// empty when there is no runtime directory or the one found is not private.
QString privateSocketDirectory();
// The process at the other end runs as this process's user.
bool peerIsThisUser(const QLocalSocket* socket);
} // namespace platform
