#pragma once
// What every benchmark of the client needs: a clock, the best of several
// runs, and building a tree from one om command until its window shows.

#include <QByteArray>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "core/monitor/MonitorViewBase.h"

class Monitor;
class QMainWindow;
class QWidget;

// A monitor window that keeps nothing: no log, no list of applications.
class BenchMonitorView : public MonitorViewBase
{
public:
    void writeLog(const Controller*, const QString&, TvlMessageType) override {}
    void setApplicationName(const QString&, const QString&) override {}
    void endMonitor() override {}
    QWidget* windowWidget() override { return nullptr; }
    bool isAdmin() const override { return false; }
    void fontChoice(QWidget*, bool) override {}
    ApplicationRegistry* createRegistry(Monitor*) override { return nullptr; }
};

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
// One om command: a root, Window 1 > Form 2 > Grid 3 holding the children.
QByteArray windowFormGridCommand(const QByteArray& gridChildren);
// Bare Qt's side: puts the form into the window, shows and paints it; the
// nanoseconds since start. The window is gone afterwards.
double showWithQt(Clock::time_point start, std::unique_ptr<QMainWindow> window, QWidget* form);
// For each size, the best of the repeats of building the command's tree
// (window node 1) through the client and of bare Qt building the same, as one
// row: size, microseconds of each, their ratio, client microseconds per unit.
void compareWithQt(Monitor& monitor, const std::vector<int>& sizes, int repeats,
                   const std::function<QByteArray(int)>& command, const std::function<double(int)>& bareQt);
} // namespace benchTiming
