#include "core/monitor/MonitorServerSocket.h"

#include <QTimer>

#include "core/monitor/Monitor.h"

MonitorServerSocket::MonitorServerSocket(Monitor* monitor)
    : m_Monitor(monitor)
{
    connect(this, &QTcpServer::acceptError, this,
            [this] { QTimer::singleShot(exhaustedPause, this, &QTcpServer::resumeAccepting); });
}

void MonitorServerSocket::incomingConnection(qintptr descriptor)
{
    m_Monitor->newConnection(descriptor, ConnectionSource::Peer);
}
