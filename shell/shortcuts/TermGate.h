#pragma once
// One box at a time for terminals. A box of a terminal or of a terminal
// start opens only while no box of the client is open and no earlier one
// waits; until then the work that would open it (a start's next step, the
// rule of a terminal's output) waits, and runs from the event loop once the
// boxes are closed, oldest first. A box of a terminal thus never opens
// inside another box's event loop. Nothing else waits: the other terminals'
// output goes on being read while a box is open.

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

class TermGate
{
public:
    // A box may open now: none is open and none waits for its turn.
    static bool isFree();

    // Runs now when the gate is free; else once it is, from the event loop,
    // unless the context is gone by then.
    static void whenFree(QObject* context, std::function<void()> run);

private:
    struct Waiting
    {
        QPointer<QObject> context;
        std::function<void()> run;
    };

    static bool isBoxOpen();
    static void scheduleWaiting();
    static void runWaiting();

    static bool s_Scheduled;
    static QList<Waiting> s_Waiting;
};
