/*
 * Shared tools for the client benchmarks: waiting on Qt's event loop within a time limit, timing
 * one om command through a fresh replay controller until its window is shown and painted, a
 * hand-built QMainWindow shaped like the client's window, and a scheduler that alternates client
 * and floor measurements. compareWithQt ties these together. It builds every command text first,
 * lets takeTurns call buildThroughClient and the caller's bare-Qt builder in alternating order,
 * keeps the minimum of each, and prints one row per size. For any index the client must run before
 * the floor, because the floor reads the ClientLook that the client's run recorded.
 */
#include "bench/BenchTiming.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollArea>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/net/ControllerVM.h"
#include "core/tree/Node.h"
#include "core/tree/View.h"

namespace benchTiming {

namespace {
// Far beyond what the largest size of any benchmark takes on a loaded machine.
constexpr int waitLimitMs = 300000;

// The client's margins around a form's grid, with its action frame docked on the right.
constexpr int formMargin = 8;
// Gives the right and bottom margins of the form's grid; formMargin gives the left and top.
constexpr int dockedFormMargin = 4;
// The space between a grid's cells, as a form with the default spacing has it.
constexpr int gridSpacing = 3;
// Between the action frame's group box and its contents.
constexpr int frameContentsMargin = 2;

// An empty panel framed as the client frames its action panel, docked on the right.
void addActionPanel(QMainWindow& window)
{
    auto* dock = new QDockWidget(&window);
    // An empty widget as the title bar leaves the dock without its title and buttons.
    dock->setTitleBarWidget(new QWidget(dock));
    auto* frame = new QWidget(dock);
    auto* frameGrid = new QGridLayout(frame);
    frameGrid->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(frame);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(frameContentsMargin, frameContentsMargin, frameContentsMargin, frameContentsMargin);
    boxLayout->setSpacing(0);
    auto* inner = new QWidget(box);
    auto* innerGrid = new QGridLayout(inner);
    auto* buttons = new QWidget(inner);
    auto* buttonLayout = new QVBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    innerGrid->addWidget(buttons, 0, 0);
    boxLayout->addWidget(inner);
    frameGrid->addWidget(box, 0, 0);
    dock->setWidget(frame);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
}

void addStatusPanels(QMainWindow& window)
{
    QStatusBar* status = window.statusBar();
    status->addWidget(new QLabel(status), 1);
    status->addWidget(new QLabel(status), 1);
    status->addPermanentWidget(new QLabel(status));
}
} // namespace

double elapsedNs(Clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

void expect(bool ok, const char* what)
{
    if (ok)
        return;
    std::fprintf(stderr, "kestrel_bench: %s\n", what);
    std::exit(EXIT_FAILURE);
}

void runEventsUntil(const std::function<bool()>& done, const char* what)
{
    QElapsedTimer limit;
    limit.start();
    // `done` is checked before any event runs, so a condition that already holds returns at once;
    // the limit is checked before each further pass.
    while (!done()) {
        expect(limit.elapsed() < waitLimitMs, what);
        QCoreApplication::processEvents();
    }
}

void waitForCommands(const Controller& controller)
{
    runEventsUntil([&controller] { return !controller.isInputHeld(); }, "the client did not run the commands sent");
}

void receiveAll(Controller& controller, const QByteArray& bytes)
{
    controller.receiveData(bytes.constData(), bytes.size());
    waitForCommands(controller);
}

void waitUntilShown(const Node* node)
{
    // A missing node, or one without a widget, counts as shown at once, so the wait cannot hang on
    // it.
    runEventsUntil([node] { return !node || !node->hasWidget() || node->widget()->window()->isVisible(); },
                   "the client did not show the window");
}

double keepBest(double best, double measured)
{
    // Example: keepBest(0, 5.2) gives 5.2, then keepBest(5.2, 4.8) gives 4.8; a measured 0 is
    // taken as nothing measured and replaced by the next value.
    return best == 0 ? measured : std::min(best, measured);
}

void settleAndPaint()
{
    // Layout requests are posted events; sending them first lets the following pass paint the
    // window at its final geometry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

void settlePosted()
{
    // Deferred deletes are delivered on their own request; the second call then sends whatever
    // else is posted, including events the deletions posted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
}

ClientLook lookOf(const QWidget* window)
{
    ClientLook look;
    look.window = window->size();
    // Reads the first line edit found among the window's descendants; with none, cellWidth stays
    // 0.
    if (const auto* edit = window->findChild<QLineEdit*>())
        look.cellWidth = edit->width();
    return look;
}

double buildThroughClient(Monitor& monitor, const QByteArray& command, int windowId, ClientLook* look)
{
    // A new controller for each build, so every measurement starts from an empty tree and pays for
    // the whole command.
    auto controller = std::make_unique<ControllerVM>(-1, &monitor, ConnectionSource::Replay, KeyCheck::Skip);
    const auto start = Clock::now();
    receiveAll(*controller, command);
    Node* window = controller->view().nodeById(windowId);
    waitUntilShown(window);
    settleAndPaint();
    const double ns = elapsedNs(start);
    if (look && window && window->hasWidget())
        *look = lookOf(window->widget()->window());
    controller.reset();
    // The windows store their geometry as they go, and the settings file is written on a posted event: run
    // it here, or the next floor measurement pays for the client's file write.
    settlePosted();
    return ns;
}

QByteArray windowFormGridCommand(const QByteArray& gridChildren)
{
    return "om 0 {{an 0 UserInterface 0 {{name \"bench\"} {text \"Bench\"} {currentWindow \"1\"}} {{Window 1 {{name "
           "\"w\"}} {{Form 2 {{name \"f\"}} {{Grid 3 {} {"
           + gridChildren + "}}}}}}}}}\n";
}

BareWindow::BareWindow()
    : m_Window(std::make_unique<QMainWindow>())
{
    addStatusPanels(*m_Window);
    addActionPanel(*m_Window);
    auto* scroll = new QScrollArea(m_Window.get());
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* form = new QWidget;
    auto* formGrid = new QGridLayout(form);
    formGrid->setContentsMargins(formMargin, formMargin, dockedFormMargin, dockedFormMargin);
    m_Grid = new QWidget(form);
    m_GridLayout = new QGridLayout(m_Grid);
    m_GridLayout->setContentsMargins(0, 0, 0, 0);
    m_GridLayout->setSpacing(gridSpacing);
    formGrid->addWidget(m_Grid, 0, 0);
    scroll->setWidget(form);
    m_Window->setCentralWidget(scroll);
}

// Defined here, where QMainWindow is a complete type, as unique_ptr's deleter needs; the header
// only declares it.
BareWindow::~BareWindow() = default;

void BareWindow::show(const ClientLook& look)
{
    // A default ClientLook holds an invalid size, which keeps the window's own default size.
    if (look.window.isValid())
        m_Window->resize(look.window);
    m_Window->show();
    settleAndPaint();
}

void interleave(int count, int rounds, const std::function<void(int, int)>& measure)
{
    // Example with count 3 and 2 rounds: round 0 measures 0, 1, 2 and round 1 measures 1, 2, 0.
    for (int round = 0; round < rounds; ++round) {
        for (int step = 0; step < count; ++step)
            measure((step + round) % count, round);
    }
}

void takeTurns(int count, int repeats, const std::function<void(int, bool)>& client,
               const std::function<void(int)>& floor)
{
    // One extra round: with repeats 2, round 0 runs the client alone and uncounted, round 1 runs
    // the floor then the client, and round 2 runs the client then the floor.
    interleave(count, repeats + 1, [&](int index, int round) {
        if (round == 0 || clientFirst(round))
            client(index, round > 0);
        if (round == 0)
            return;
        floor(index);
        if (!clientFirst(round))
            client(index, true);
    });
}

void compareWithQt(Monitor& monitor, const std::vector<int>& sizes, int repeats,
                   const std::function<QByteArray(int)>& command,
                   const std::function<double(int, const ClientLook&)>& bareQt)
{
    std::vector<QByteArray> texts;
    for (int size : sizes)
        texts.push_back(command(size));
    std::vector<double> client(sizes.size(), 0);
    std::vector<double> floor(sizes.size(), 0);
    // Every client run fills this, round 0 included, so each floor run finds the look of its size.
    std::vector<ClientLook> looks(sizes.size());
    takeTurns(
        int(sizes.size()), repeats,
        [&](int index, bool counts) {
            const size_t at = size_t(index);
            const double ns = buildThroughClient(monitor, texts.at(at), 1, &looks.at(at));
            if (counts)
                client.at(at) = keepBest(client.at(at), ns);
        },
        [&](int index) {
            const size_t at = size_t(index);
            floor.at(at) = keepBest(floor.at(at), bareQt(sizes.at(at), looks.at(at)));
        });
    // Example: client 12000000 ns and floor 8000000 ns at size 100 print 12000, 8000, 1.50 and
    // 120.0.
    for (size_t i = 0; i < sizes.size(); ++i)
        std::printf("%8d %11.0f %13.0f %8.2f %17.1f\n", sizes.at(i), client.at(i) / 1000, floor.at(i) / 1000,
                    client.at(i) / floor.at(i), client.at(i) / 1000 / sizes.at(i));
}

} // namespace benchTiming
