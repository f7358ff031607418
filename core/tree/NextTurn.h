#pragma once
// Work put off to the event loop's next turn, as a 0 ms single-shot timer would run it. All the calls
// put off before that turn share one posted event: every posted event wakes the event loop through a
// system call, which a window of thousands of widgets would otherwise pay once for each widget.

#include <QObject>
#include <functional>

// Runs the function on the next turn, unless the context object is gone by then. Calls run in the
// order they were put off.
void callOnNextTurn(QObject* context, std::function<void()> function);
