#include "core/monitor/MonitorServerSocket.h"

#include "core/monitor/Monitor.h"

void MonitorServerSocket::incomingConnection(qintptr descriptor)
{
    m_Monitor->newConnection(descriptor, ConnectionSource::Peer);
}
