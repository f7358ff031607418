#pragma once
// The listening socket: every accepted connection goes to the Monitor.

#include <QTcpServer>

class Monitor;

class MonitorServerSocket : public QTcpServer
{
public:
    explicit MonitorServerSocket(Monitor* monitor)
        : m_Monitor(monitor)
    {}

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Monitor* m_Monitor;
};
