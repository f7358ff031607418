#include "bench/BenchTiming.h"

#include <QCoreApplication>
#include <QMainWindow>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <memory>

#include "core/net/ControllerVM.h"
#include "core/tree/View.h"

namespace benchTiming {

double elapsedNs(Clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

double keepBest(double best, double measured)
{
    return best == 0 ? measured : std::min(best, measured);
}

void settleAndPaint()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

double buildThroughClient(Monitor& monitor, const QByteArray& command, int windowId)
{
    auto controller = std::make_unique<ControllerVM>(-1, &monitor, ConnectionSource::Replay, KeyCheck::Skip);
    const auto start = Clock::now();
    controller->receiveData(command.constData(), command.size());
    Node* window = controller->view().nodeById(windowId);
    while (window && window->hasWidget() && !window->widget()->isVisible())
        QCoreApplication::processEvents();
    settleAndPaint();
    const double ns = elapsedNs(start);
    controller.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The windows store their geometry as they go, and the settings file is written on a posted event: run
    // it here, or the next floor measurement pays for the client's file write.
    QCoreApplication::sendPostedEvents();
    return ns;
}

QByteArray windowFormGridCommand(const QByteArray& gridChildren)
{
    return "om 0 {{an 0 UserInterface 0 {{name \"bench\"} {text \"Bench\"} {currentWindow \"1\"}} {{Window 1 {{name "
           "\"w\"}} {{Form 2 {{name \"f\"}} {{Grid 3 {} {"
           + gridChildren + "}}}}}}}}}\n";
}

double showWithQt(Clock::time_point start, std::unique_ptr<QMainWindow> window, QWidget* form)
{
    window->setCentralWidget(form);
    window->show();
    settleAndPaint();
    const double ns = elapsedNs(start);
    window.reset();
    return ns;
}

void compareWithQt(Monitor& monitor, const std::vector<int>& sizes, int repeats,
                   const std::function<QByteArray(int)>& command, const std::function<double(int)>& bareQt)
{
    for (int size : sizes) {
        const QByteArray text = command(size);
        double client = 0;
        double floor = 0;
        for (int i = 0; i < repeats; ++i) {
            client = keepBest(client, buildThroughClient(monitor, text, 1));
            floor = keepBest(floor, bareQt(size));
        }
        std::printf("%8d %11.0f %13.0f %8.2f %17.1f\n", size, client / 1000, floor / 1000, client / floor,
                    client / 1000 / size);
    }
}

} // namespace benchTiming
