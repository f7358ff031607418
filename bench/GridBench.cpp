#include "bench/GridBench.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <chrono>
#include <cstdio>
#include <memory>

#include "core/net/ControllerVM.h"
#include "core/protocol/Names.h"
#include "core/tree/NodeFactory.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"

namespace {

using Clock = std::chrono::steady_clock;

// Labels stand in rows of this many cells.
constexpr int columns = 10;

// Pending: measure with the field layer's Label once it exists; until then a
// node that builds a QLabel of its text stands in for it.
class BenchLabel : public Node
{
public:
    using Node::Node;
    int kind() const override { return NodeKind::Label; }
    void createWidget() override
    {
        auto* label = new QLabel(attribute(attrs::text), parent()->widget());
        label->setObjectName(widgetName());
        setWidget(label);
    }
};

// What the grid holds: the om text of one cell and the bare Qt widget that shows the same.
struct GridCells
{
    const char* name;
    QString (*omCell)(int index, int column, int row);
    QWidget* (*qtCell)(int index, QWidget* parent);
};

QString labelCell(int index, int column, int row)
{
    return QStringLiteral("{Label %1 {{text \"Label %2\"} {posX \"%3\"} {posY \"%4\"}} {}}")
        .arg(10 + index)
        .arg(index)
        .arg(column)
        .arg(row);
}

QWidget* qtLabel(int index, QWidget* parent)
{
    return new QLabel(QStringLiteral("Label %1").arg(index), parent);
}

// An active input field with its Edit decoration, as the ZRE sends a field of a form.
QString editCell(int index, int column, int row)
{
    return QStringLiteral("{FormField %1 {{colName \"c%2\"} {active \"1\"} {dialogType \"Input\"} {value \"Value "
                          "%2\"}} {{Edit %3 {{posX \"%4\"} {posY \"%5\"} {width \"10\"}} {}}}}")
        .arg(10 + 2 * index)
        .arg(index)
        .arg(11 + 2 * index)
        .arg(column * 12)
        .arg(row);
}

QWidget* qtLineEdit(int index, QWidget* parent)
{
    return new QLineEdit(QStringLiteral("Value %1").arg(index), parent);
}

QByteArray gridCommand(const GridCells& cells, int count)
{
    QByteArray children;
    for (int i = 0; i < count; ++i)
        children += cells.omCell(i, i % columns, i / columns).toLatin1();
    return "om 0 {{an 0 UserInterface 0 {{name \"bench\"} {text \"Bench\"} {currentWindow \"1\"}} {{Window 1 {{name "
           "\"w\"}} {{Form 2 {{name \"f\"}} {{Grid 3 {} {"
           + children + "}}}}}}}}}\n";
}

double elapsedNs(Clock::time_point start)
{
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// Lays out what was shown: the layouts run on posted requests.
void settleLayouts()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

double buildThroughClient(Monitor& monitor, const QByteArray& command)
{
    auto controller = std::make_unique<ControllerVM>(-1, &monitor, ConnectionSource::Replay, KeyCheck::Skip);
    const auto start = Clock::now();
    controller->receiveData(command.constData(), command.size());
    Node* window = controller->view().nodeById(1);
    while (window && window->hasWidget() && !window->widget()->isVisible())
        QCoreApplication::processEvents();
    settleLayouts();
    const double ns = elapsedNs(start);
    controller.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ns;
}

double buildWithQt(const GridCells& cells, int count)
{
    const auto start = Clock::now();
    auto window = std::make_unique<QMainWindow>();
    auto* form = new QWidget(window.get());
    auto* grid = new QGridLayout(form);
    for (int i = 0; i < count; ++i)
        grid->addWidget(cells.qtCell(i, form), i / columns, i % columns);
    window->setCentralWidget(form);
    window->show();
    settleLayouts();
    const double ns = elapsedNs(start);
    window.reset();
    return ns;
}

double keepBest(double best, double measured)
{
    return best == 0 ? measured : std::min(best, measured);
}

// One table: the client against bare Qt for each size.
void compare(Monitor& monitor, const GridCells& cells, const std::vector<int>& sizes, int repeats)
{
    std::printf("\nWindow > Form > Grid of N %s from one om command, shown and laid out, best of %d\n"
                "floor: bare Qt building the same QGridLayout in a QMainWindow, shown and laid out\n\n"
                "       N   us client    us bare Qt    ratio   ns/cell client\n",
                cells.name, repeats);
    double firstPerCell = 0;
    double lastPerCell = 0;
    for (int count : sizes) {
        const QByteArray command = gridCommand(cells, count);
        double client = 0;
        double floor = 0;
        for (int i = 0; i < repeats; ++i) {
            client = keepBest(client, buildThroughClient(monitor, command));
            floor = keepBest(floor, buildWithQt(cells, count));
        }
        lastPerCell = client / count;
        firstPerCell = firstPerCell == 0 ? lastPerCell : firstPerCell;
        std::printf("%8d %11.0f %13.0f %8.2f %16.0f\n", count, client / 1000, floor / 1000, client / floor,
                    lastPerCell);
    }
    std::printf("ns/cell growth from %d to %d (1.0 = flat): x%.2f\n", sizes.front(), sizes.back(),
                lastPerCell / firstPerCell);
}

} // namespace

void runGridBench(Monitor& monitor, const std::vector<int>& sizes, int repeats)
{
    NodeFactory::registerClass(tags::Label, &NodeFactory::construct<BenchLabel>);
    compare(monitor, {"labels", &labelCell, &qtLabel}, sizes, repeats);
    compare(monitor, {"Edit fields", &editCell, &qtLineEdit}, sizes, repeats);
}
