#pragma once
// What every benchmark of the client needs: a clock, the best of several
// runs taken in turns, building a tree from one om command until its window
// shows, and bare Qt's version of the client's window.

#include <QByteArray>
#include <QSize>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "core/monitor/MonitorViewBase.h"

class Controller;
class Monitor;
class Node;
class QGridLayout;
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
// Stops the run with the message when the client did not do what it was sent to do.
void expect(bool ok, const char* what);
// Runs the event loop until `done` holds; stops the run with the message when that takes longer than any
// size of any benchmark may take, so that a client that stopped working ends the run instead of hanging it.
void runEventsUntil(const std::function<bool()>& done, const char* what);
// Runs the event loop until the connection ran every command it was handed: a busy application's commands
// run in slices over several turns of the event loop.
void waitForCommands(const Controller& controller);
// Hands the bytes to the connection as one read and waits for their commands.
void receiveAll(Controller& controller, const QByteArray& bytes);
// Runs the event loop until the window of the node is shown (at once when the node has no widget).
void waitUntilShown(const Node* node);
// The smaller of the two; 0 stands for nothing measured yet.
double keepBest(double best, double measured);
// Lays out and paints what was shown: both run on posted requests, and a
// client that shows a window paints it, so the floor paints it too.
void settleAndPaint();
// Runs what the client left posted (deferred deletes, a settings write), so
// that the next measurement does not pay for it.
void settlePosted();

// What bare Qt copies from the client's window so that both draw as much:
// the window's size and the width of the client's line edits (0 when it shows none).
struct ClientLook
{
    QSize window;
    int cellWidth = 0;
};
// The look of the window that `window` belongs to.
ClientLook lookOf(const QWidget* window);

// Nanoseconds from receiving the command until the window of the node
// `windowId` is shown, laid out and painted; the application is ended
// afterwards. Fills `look` when given.
double buildThroughClient(Monitor& monitor, const QByteArray& command, int windowId, ClientLook* look = nullptr);
// One om command: a root, Window 1 > Form 2 > Grid 3 holding the children.
QByteArray windowFormGridCommand(const QByteArray& gridChildren);

// Bare Qt's version of the window the client makes for a Window > Form > Grid:
// a status bar of three panels, a docked panel framed like the client's
// action frame, and the form in a frameless scroll area with the client's
// margins around a grid of the client's spacing.
class BareWindow
{
public:
    BareWindow();
    ~BareWindow();
    BareWindow(const BareWindow&) = delete;
    BareWindow& operator=(const BareWindow&) = delete;

    // Where the cells go.
    QWidget* grid() const { return m_Grid; }
    QGridLayout* gridLayout() const { return m_GridLayout; }
    // Shows the window at the client's size, then lays it out and paints it.
    void show(const ClientLook& look);

private:
    std::unique_ptr<QMainWindow> m_Window;
    QWidget* m_Grid = nullptr;
    QGridLayout* m_GridLayout = nullptr;
};

// Calls measure(index, round) for every index below `count`, `rounds` times
// over; each round starts at another index, so that no size is always
// measured first or last while the machine's load changes.
void interleave(int count, int rounds, const std::function<void(int index, int round)>& measure);
// Whether the client goes first in this round: the two take turns.
inline bool clientFirst(int round)
{
    return round % 2 == 0;
}
// Measures the client and the floor at every index, `repeats` rounds interleaved, the two taking turns to
// go first, after a first round of the client alone: the floor copies the look the client showed.
// `client` is told whether its measurement counts (not in the first round).
void takeTurns(int count, int repeats, const std::function<void(int index, bool counts)>& client,
               const std::function<void(int index)>& floor);

// For each size, the best of the repeats of building the command's tree
// (window node 1) through the client and of bare Qt building the same in a
// BareWindow, taken in turns and with the sizes interleaved; one row per
// size: size, microseconds of each, their ratio, client microseconds per unit.
void compareWithQt(Monitor& monitor, const std::vector<int>& sizes, int repeats,
                   const std::function<QByteArray(int)>& command,
                   const std::function<double(int, const ClientLook&)>& bareQt);
} // namespace benchTiming
