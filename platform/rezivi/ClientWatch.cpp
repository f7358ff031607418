/*
 * Turns the closing of the client's standard input into clientGone. When platform::unblockPipe
 * succeeds, a read notifier drains the pipe, and end of file or a read error emits the signal
 * once.
 */
#include "platform/rezivi/ClientWatch.h"

#include <cerrno>
#include <unistd.h>

#include "platform/NonBlockingIo.h"

namespace rezivi {
namespace {
constexpr int readChunk = 512;
} // namespace

ClientWatch::ClientWatch()
{
    if (!platform::unblockPipe(STDIN_FILENO))
        return;
    m_Notifier = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
    connect(m_Notifier.get(), &QSocketNotifier::activated, this, &ClientWatch::readInput);
}

ClientWatch::~ClientWatch() = default;

void ClientWatch::readInput()
{
    char buffer[readChunk];
    for (;;) {
        // The client sends nothing this way: whatever comes is dropped.
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count > 0)
            continue;
        if (count < 0 && errno == EINTR)
            continue;
        // An empty pipe for now: the notifier fires again when more arrives or the pipe closes.
        if (count < 0 && errno == EAGAIN)
            return;
        // End of file or any other error; disabling first keeps the notifier from calling
        // readInput, and so from emitting again.
        m_Notifier->setEnabled(false);
        Q_EMIT clientGone();
        return;
    }
}

} // namespace rezivi
