#include "bench/GridBench.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <cstdio>
#include <memory>

#include "bench/BenchTiming.h"
#include "core/protocol/Names.h"
#include "core/tree/Node.h"
#include "core/tree/NodeFactory.h"
#include "core/tree/NodeKind.h"

namespace {

using namespace benchTiming;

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

QByteArray gridCommand(int labels)
{
    QByteArray children;
    for (int i = 0; i < labels; ++i)
        children += QStringLiteral("{Label %1 {{text \"Label %2\"} {posX \"%3\"} {posY \"%4\"}} {}}")
                        .arg(10 + i)
                        .arg(i)
                        .arg(i % columns)
                        .arg(i / columns)
                        .toLatin1();
    return windowFormGridCommand(children);
}

double buildWithQt(int labels)
{
    const auto start = Clock::now();
    auto window = std::make_unique<QMainWindow>();
    auto* form = new QWidget(window.get());
    auto* grid = new QGridLayout(form);
    for (int i = 0; i < labels; ++i)
        grid->addWidget(new QLabel(QStringLiteral("Label %1").arg(i), form), i / columns, i % columns);
    return showWithQt(start, std::move(window), form);
}

// Active input fields with their Edit decorations, as the ZRE sends the fields of a form.
QByteArray editGridCommand(int fields)
{
    QByteArray children;
    for (int i = 0; i < fields; ++i)
        children += QStringLiteral("{FormField %1 {{colName \"c%2\"} {active \"1\"} {dialogType \"Input\"} {value "
                                   "\"Value %2\"}} {{Edit %3 {{posX \"%4\"} {posY \"%5\"} {width \"10\"}} {}}}}")
                        .arg(10 + 2 * i)
                        .arg(i)
                        .arg(11 + 2 * i)
                        .arg(i % columns * 12)
                        .arg(i / columns)
                        .toLatin1();
    return windowFormGridCommand(children);
}

double buildEditsWithQt(int fields)
{
    const auto start = Clock::now();
    auto window = std::make_unique<QMainWindow>();
    auto* form = new QWidget(window.get());
    auto* grid = new QGridLayout(form);
    for (int i = 0; i < fields; ++i)
        grid->addWidget(new QLineEdit(QStringLiteral("Value %1").arg(i), form), i / columns, i % columns);
    return showWithQt(start, std::move(window), form);
}

} // namespace

void runGridBench(Monitor& monitor, const std::vector<int>& sizes, int repeats)
{
    NodeFactory::registerClass(tags::Label, &NodeFactory::construct<BenchLabel>);
    std::printf(
        "\nWindow > Form > Grid of N labels from one om command, shown, laid out and painted, best of %d\n"
        "floor: bare Qt building the same QGridLayout of QLabels in a QMainWindow, shown, laid out and painted\n\n"
        "  labels   us client    us bare Qt    ratio   us/label client\n",
        repeats);
    compareWithQt(monitor, sizes, repeats, gridCommand, buildWithQt);
    std::printf(
        "\nWindow > Form > Grid of N Edit fields from one om command, shown, laid out and painted, best of %d\n"
        "floor: bare Qt building the same QGridLayout of QLineEdits in a QMainWindow, shown, laid out and painted\n\n"
        "  fields   us client    us bare Qt    ratio   us/field client\n",
        repeats);
    compareWithQt(monitor, sizes, repeats, editGridCommand, buildEditsWithQt);
}
