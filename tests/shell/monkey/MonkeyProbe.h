#pragma once
// Another application of the client's, apart from the monkey's steps: on a thread of its own it asks the
// client a front call again and again and times each round trip. The client serves every application on
// its one thread, so whatever stalls it (a hung clipboard owner, a command of heavy widgets, a wait inside a
// step) stalls the probe too, whichever application the step was for.

#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>
#include <memory>

class MonkeyProbe
{
public:
    // The longest round trip that is no stall; the client answers in milliseconds when it is well, and
    // seconds leave room for a loaded machine.
    static constexpr int stallMs = 4000;

    // What the probe found since it was last asked.
    struct Report
    {
        int trips = 0;
        qint64 longestMs = 0;
        // The client closed the probe's connection, or took none: nothing is timed any more.
        bool lost = false;
        // What the client's threads did while the longest round trip waited past the bound.
        QString stacks;
    };

    // The client listens on the port; `clientId` is its process, which a debugger may attach to while the
    // probe waits (0: none).
    MonkeyProbe(quint16 port, qint64 clientId);
    ~MonkeyProbe();
    MonkeyProbe(const MonkeyProbe&) = delete;
    MonkeyProbe& operator=(const MonkeyProbe&) = delete;

    Report take();

private:
    void run();
    void record(qint64 ms, const QString& stacks);

    const quint16 m_Port;
    const qint64 m_ClientId;
    std::atomic<bool> m_Stop = false;
    std::atomic<bool> m_Lost = false;
    QMutex m_Lock;
    Report m_Report;
    std::unique_ptr<QThread> m_Thread;
};
