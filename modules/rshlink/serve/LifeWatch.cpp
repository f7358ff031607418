/*
 * A thread waits on the life descriptor and on a stop signal of its own, and passes the life
 * descriptor's end on to the given stop; the destructor ends that wait.
 */
#include "modules/rshlink/serve/LifeWatch.h"

#include <cerrno>
#include <poll.h>

#include "modules/rshlink/serve/ServeProtocol.h"

LifeWatch::LifeWatch(StopSignal& stop)
    : m_Thread([this, &stop] { watch(stop); })
{}

LifeWatch::~LifeWatch()
{
    // Wakes the thread's poll, so that the join below can return.
    m_Done.request();
    m_Thread.join();
}

void LifeWatch::watch(StopSignal& stop) const
{
    pollfd waits[2] = {{serveProtocol::lifeDescriptor, POLLIN, 0}, {m_Done.descriptor(), POLLIN, 0}};
    int ready;
    do
        ready = poll(waits, 2, -1);
    while (ready < 0 && errno == EINTR);
    if (waits[0].revents)
        stop.request();
}
