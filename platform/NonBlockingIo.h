#pragma once
// Pipes, sockets and terminals read and written without waiting, from an
// event loop that is told when they are ready.

#include <QByteArray>

namespace platform {

// Makes the descriptor not block when it is a pipe or a socket (a client's
// end); false, and left as it is, for anything else (a terminal, a file).
bool unblockPipe(int descriptor);
// What the descriptor, which does not block, holds now, up to the limit.
// ended: nothing more will come (its writers closed it, or it broke).
QByteArray readAvailable(int descriptor, qsizetype limit, bool* ended);

} // namespace platform
