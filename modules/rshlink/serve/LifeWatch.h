#pragma once
// Requests the stop once the daemon lets go of the request (the end of the
// life descriptor, whose go has been read), so that a copy ends as it would
// at the daemon's own stop: with its unfinished file removed.

#include <thread>

#include "modules/rshlink/net/StopSignal.h"

class LifeWatch
{
public:
    explicit LifeWatch(StopSignal& stop);
    // Ends the watch.
    ~LifeWatch();
    LifeWatch(const LifeWatch&) = delete;
    LifeWatch& operator=(const LifeWatch&) = delete;

private:
    void watch(StopSignal& stop) const;

    StopSignal m_Done;
    std::thread m_Thread;
};
