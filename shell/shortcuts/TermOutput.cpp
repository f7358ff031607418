/*
 * Gives a process a nonblocking pipe as its standard output and reads it a slice at a time when
 * the notifier signals. Pausing only disables the notifier, so unread bytes stay in the pipe.
 * attachTo must run before the process starts and processStarted after it.
 */
#include "shell/shortcuts/TermOutput.h"

#include <QProcess>
#include <fcntl.h>
#include <unistd.h>

#include "platform/NonBlockingIo.h"

namespace {
void closeDescriptor(int& descriptor)
{
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
}
} // namespace

TermOutput::TermOutput() = default;

TermOutput::~TermOutput()
{
    m_Notifier.reset();
    closeDescriptor(m_ReadEnd);
    closeDescriptor(m_WriteEnd);
}

bool TermOutput::attachTo(QProcess* process)
{
    int ends[2];
    // Neither end leaks into another program; the child takes its own as
    // standard output, which survives its exec.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    m_ReadEnd = ends[0];
    m_WriteEnd = ends[1];
    ::fcntl(m_ReadEnd, F_SETFL, ::fcntl(m_ReadEnd, F_GETFL) | O_NONBLOCK);
    const int writeEnd = m_WriteEnd;
    // Runs in the child before exec: dup2's copy lacks close-on-exec, so the program keeps it as
    // its output.
    process->setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
    m_Notifier = std::make_unique<QSocketNotifier>(m_ReadEnd, QSocketNotifier::Read);
    m_Notifier->setEnabled(!m_Paused);
    connect(m_Notifier.get(), &QSocketNotifier::activated, this, &TermOutput::readyRead);
    return true;
}

void TermOutput::processStarted()
{
    closeDescriptor(m_WriteEnd);
}

QByteArray TermOutput::read()
{
    if (m_ReadEnd < 0 || m_Ended)
        return {};
    const QByteArray bytes = platform::readAvailable(m_ReadEnd, sliceSize, &m_Ended);
    // At the end the pipe stays readable, so the notifier would keep signalling.
    if (m_Ended)
        m_Notifier->setEnabled(false);
    return bytes;
}

void TermOutput::setPaused(bool paused)
{
    m_Paused = paused;
    if (m_Notifier && !m_Ended)
        m_Notifier->setEnabled(!paused);
}
