/*
 * Writes to standard output without blocking: write queues the bytes and writePending drains them
 * until the pipe is full, and a write notifier, on only while bytes wait, resumes the draining.
 * Signals tell of room made, the queue emptied and the reader gone.
 */
#include "platform/rezivi/ClientOutput.h"

#include <cerrno>
#include <unistd.h>

#include "platform/NonBlockingIo.h"

namespace rezivi {

ClientOutput::ClientOutput()
{
    if (!platform::unblockPipe(STDOUT_FILENO))
        return;
    m_Notifier = std::make_unique<QSocketNotifier>(STDOUT_FILENO, QSocketNotifier::Write);
    m_Notifier->setEnabled(false);
    connect(m_Notifier.get(), &QSocketNotifier::activated, this, &ClientOutput::writePending);
}

ClientOutput::~ClientOutput() = default;

bool ClientOutput::write(const QByteArray& bytes)
{
    if (m_Gone)
        return false;
    m_Pending.append(bytes);
    writePending();
    // False once the reader is gone, also when this very write found it gone.
    return !m_Gone;
}

void ClientOutput::writePending()
{
    const bool wasFull = !hasRoom();
    while (!m_Pending.isEmpty()) {
        const ssize_t written = ::write(STDOUT_FILENO, m_Pending.constData(), size_t(m_Pending.size()));
        if (written > 0) {
            m_Pending.remove(0, written);
            continue;
        }
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0 && errno == EAGAIN)
            break;
        // EPIPE, or nowhere to write.
        m_Pending.clear();
        if (m_Notifier)
            m_Notifier->setEnabled(false);
        if (!m_Gone) {
            m_Gone = true;
            Q_EMIT clientGone();
        }
        return;
    }
    if (m_Notifier)
        m_Notifier->setEnabled(!m_Pending.isEmpty());
    if (wasFull && hasRoom())
        Q_EMIT roomMade();
    if (m_Pending.isEmpty())
        Q_EMIT flushed();
}

} // namespace rezivi
