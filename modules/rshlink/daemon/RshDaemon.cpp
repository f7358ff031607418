/*
 * Keeps at most one run: queries give 0 or null without one, and a run whose start fails is
 * dropped at once.
 */
#include "modules/rshlink/daemon/RshDaemon.h"

#include "modules/rshlink/daemon/DaemonRun.h"

RshDaemon::RshDaemon(RshOptions options)
    : m_Options(std::move(options))
{}

RshDaemon::~RshDaemon()
{
    stop();
}

bool RshDaemon::start()
{
    // Ends any earlier run, including one a client's shutdown ended, before building the next.
    stop();
    m_Run = std::make_unique<DaemonRun>(m_Options);
    if (m_Run->start())
        return true;
    m_Run.reset();
    return false;
}

void RshDaemon::stop()
{
    // The run's end joins its threads.
    m_Run.reset();
}

bool RshDaemon::isRunning() const
{
    return m_Run && m_Run->context().running;
}

int RshDaemon::port() const
{
    return m_Run ? m_Run->port() : 0;
}

const TrustList* RshDaemon::trustList() const
{
    return m_Run ? &m_Run->context().trust : nullptr;
}
