#pragma once
// The listening socket: every accepted connection goes to the Monitor.

#include <QTcpServer>

class Monitor;

class MonitorServerSocket : public QTcpServer
{
public:
    // Qt stops accepting when an accept fails for want of descriptors; the
    // listening goes on after this pause, once some may be free again.
    static constexpr int exhaustedPause = 100;

    explicit MonitorServerSocket(Monitor* monitor);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Monitor* m_Monitor;
};
