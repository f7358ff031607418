#pragma once
// The listening socket: every accepted connection goes to the Monitor.

#include <QTcpServer>
#include <QTimer>
#include <chrono>

class Monitor;

class MonitorServerSocket : public QTcpServer
{
public:
    // Qt stops accepting when an accept fails for want of descriptors; the
    // listening goes on after this pause, once some may be free again.
    static constexpr int exhaustedPause = 100;

    explicit MonitorServerSocket(Monitor* monitor);

    // Accepts no connection for so long: they wait in the system's queue meanwhile.
    void holdFor(std::chrono::milliseconds time);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void endHold();

    Monitor* m_Monitor;
    // What Qt allows outside a hold.
    const int m_PendingAllowed;
    QTimer m_Hold;
};
