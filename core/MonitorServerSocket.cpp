/*
 * Hands each accepted descriptor to Monitor::newConnection as a live, non-replay connection.
 */
#include "core/MonitorServerSocket.h"

#include "core/Monitor.h"

void MonitorServerSocket::incomingConnection(qintptr descriptor)
{
    m_Monitor->newConnection(descriptor, false);
}
