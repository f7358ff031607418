#pragma once
// The time one connection's commands may take from one turn of the event loop
// while its application is busy. A busy application's commands run in
// batches: what waits runs until the slice is spent, then the turn ends, so
// that its windows repaint and the user's input and the other connections go
// on between batches, never inside one. A slice starts with the turn's first
// busy command and ends at the next turn of the event loop, however little
// of it was used.

#include <QElapsedTimer>
#include <QTimer>

class ReceiveSlice
{
public:
    // Long enough that a batch costs little more than its commands, short
    // enough that other applications and the user hardly notice it.
    static constexpr int sliceMs = 20;

    ReceiveSlice();

    // Whether this turn's slice is used up; the first call of a turn starts it.
    bool isSpent();

private:
    QElapsedTimer m_Clock;
    QTimer m_NextTurn;
};
