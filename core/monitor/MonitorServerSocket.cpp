/*
 * Accepts peer connections for the Monitor and throttles them. holdFor and an accept error each
 * start a single-shot pause that caps pending connections at zero. resume lifts the cap only once
 * neither pause is running. A turn clock also stops accepting after acceptingTurn within one
 * event-loop turn.
 */
#include "core/monitor/MonitorServerSocket.h"

#include "core/monitor/Monitor.h"

MonitorServerSocket::MonitorServerSocket(Monitor* monitor)
    : m_Monitor(monitor)
    , m_PendingAllowed(maxPendingConnections())
{
    m_Hold.setSingleShot(true);
    connect(&m_Hold, &QTimer::timeout, this, &MonitorServerSocket::resume);
    m_Exhausted.setSingleShot(true);
    m_Exhausted.setInterval(exhaustedPause);
    connect(&m_Exhausted, &QTimer::timeout, this, &MonitorServerSocket::resume);
    connect(this, &QTcpServer::acceptError, &m_Exhausted, qOverload<>(&QTimer::start));
}

void MonitorServerSocket::holdFor(std::chrono::milliseconds time)
{
    stopAccepting();
    m_Hold.start(time);
}

void MonitorServerSocket::stopAccepting()
{
    setMaxPendingConnections(0);
}

void MonitorServerSocket::resume()
{
    // While either pause still runs the cap stays at zero, and the timeout of the remaining timer
    // calls resume again.
    if (m_Hold.isActive() || m_Exhausted.isActive())
        return;
    setMaxPendingConnections(m_PendingAllowed);
    resumeAccepting();
}

void MonitorServerSocket::nextTurn()
{
    m_Turn.invalidate();
    resume();
}

void MonitorServerSocket::incomingConnection(qintptr descriptor)
{
    // An invalid clock means this is the first connection of this event-loop turn, so nextTurn is
    // queued to reset the clock and resume.
    if (!m_Turn.isValid()) {
        m_Turn.start();
        // Runs once the event loop has its turn again.
        QTimer::singleShot(0, this, &MonitorServerSocket::nextTurn);
    }
    m_Monitor->newConnection(descriptor, ConnectionSource::Peer);
    // Accepting stops once this turn has lasted acceptingTurn, and nextTurn resumes it after the
    // event loop has run.
    if (m_Turn.elapsed() >= acceptingTurn.count())
        stopAccepting();
}
