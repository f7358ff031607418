/*
 * Joins a stop source to a nonblocking eventfd that the first request makes readable.
 */
#include "modules/rshlink/net/StopSignal.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

StopSignal::StopSignal()
    : m_Descriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{}

StopSignal::~StopSignal()
{
    if (m_Descriptor >= 0)
        close(m_Descriptor);
}

void StopSignal::request()
{
    // request_stop is true only for the call that makes the stop, so the counter is written once.
    if (!m_Source.request_stop())
        return;
    const std::uint64_t one = 1;
    // A counter that cannot overflow from one write: it cannot fail here.
    [[maybe_unused]] const ssize_t written = write(m_Descriptor, &one, sizeof one);
}

bool StopSignal::waitFor(int milliseconds) const
{
    pollfd stop{m_Descriptor, POLLIN, 0};
    int result;
    do
        result = poll(&stop, 1, milliseconds);
    while (result < 0 && errno == EINTR);
    // The stop source answers, so a timeout or a failed poll still reports the true state.
    return requested();
}
