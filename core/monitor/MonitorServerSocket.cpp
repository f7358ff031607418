#include "core/monitor/MonitorServerSocket.h"

#include "core/monitor/Monitor.h"

MonitorServerSocket::MonitorServerSocket(Monitor* monitor)
    : m_Monitor(monitor)
    , m_PendingAllowed(maxPendingConnections())
{
    connect(this, &QTcpServer::acceptError, this,
            [this] { QTimer::singleShot(exhaustedPause, this, &QTcpServer::resumeAccepting); });
    m_Hold.setSingleShot(true);
    connect(&m_Hold, &QTimer::timeout, this, &MonitorServerSocket::endHold);
}

void MonitorServerSocket::holdFor(std::chrono::milliseconds time)
{
    // Qt accepts until the system has no connection left, pausing or not; allowed no pending
    // connection, it stops before the next one and waits for resumeAccepting.
    setMaxPendingConnections(0);
    m_Hold.start(time);
}

void MonitorServerSocket::endHold()
{
    setMaxPendingConnections(m_PendingAllowed);
    resumeAccepting();
}

void MonitorServerSocket::incomingConnection(qintptr descriptor)
{
    m_Monitor->newConnection(descriptor, ConnectionSource::Peer);
}
