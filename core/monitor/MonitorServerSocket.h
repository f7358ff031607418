#pragma once
// The listening socket: every accepted connection goes to the Monitor.

#include <QElapsedTimer>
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
    // Qt accepts for as long as the system's queue holds a connection. Connections that come faster
    // than the client takes them would keep it accepting and nothing else: after so long, the rest
    // wait for the event loop's next turn, and the applications, the windows and the timers have theirs.
    static constexpr std::chrono::milliseconds acceptingTurn{50};

    explicit MonitorServerSocket(Monitor* monitor);

    // Accepts no connection for so long: they wait in the system's queue meanwhile.
    void holdFor(std::chrono::milliseconds time);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    // Qt accepts until the system has no connection left, pausing or not; allowed no pending
    // connection, it stops before the next one and waits for resumeAccepting.
    void stopAccepting();
    // Accepts again, unless held or waiting for descriptors.
    void resume();
    // The event loop has had its turn since the accepting began.
    void nextTurn();

    Monitor* m_Monitor;
    // What Qt allows outside a hold.
    const int m_PendingAllowed;
    QTimer m_Hold;
    QTimer m_Exhausted;
    // Runs while connections are accepted within one turn of the event loop.
    QElapsedTimer m_Turn;
};
