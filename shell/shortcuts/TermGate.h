#pragma once
// One terminal box at a time. While a terminal's output is handled, or a
// box of a terminal start is open, the gate is held: another terminal's
// output and other starts wait, and run from the event loop once it is
// free again, oldest first. A box of a terminal thus never opens inside
// another one's event loop, and output that arrived meanwhile is not left
// unread (the process signals it no second time).

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class TermGate
{
public:
    static bool isHeld();

    // Holds the gate for its lifetime.
    class Hold
    {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

    // Runs now when the gate is free and nothing waits before it; else once
    // it is free, from the event loop, unless the context is gone by then.
    static void whenFree(QObject* context, std::function<void()> run);

private:
    struct Waiting
    {
        QPointer<QObject> context;
        std::function<void()> run;
    };

    static void scheduleWaiting();
    static void runWaiting();

    static int s_Depth;
    static bool s_Scheduled;
    static QList<Waiting> s_Waiting;
};
