#include "bench/BenchTiming.h"

#include <QCoreApplication>
#include <QWidget>
#include <algorithm>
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
    return ns;
}

} // namespace benchTiming
