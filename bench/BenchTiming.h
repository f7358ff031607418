#pragma once
// What every benchmark of the client needs: a clock, the best of several
// runs, and building a tree from one om command until its window shows.

#include <QByteArray>
#include <chrono>

class Monitor;

namespace benchTiming {
using Clock = std::chrono::steady_clock;

double elapsedNs(Clock::time_point start);
// The smaller of the two; 0 stands for nothing measured yet.
double keepBest(double best, double measured);
// Lays out and paints what was shown: both run on posted requests, and a
// client that shows a window paints it, so the floor paints it too.
void settleAndPaint();
// Nanoseconds from receiving the command until the window of the node
// `windowId` is shown and laid out; the application is ended afterwards.
double buildThroughClient(Monitor& monitor, const QByteArray& command, int windowId);
} // namespace benchTiming
