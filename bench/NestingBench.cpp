#include "bench/NestingBench.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QMainWindow>
#include <cstdio>
#include <memory>

#include "bench/BenchTiming.h"

namespace {

using namespace benchTiming;

// Group ids start above the window, form and grid.
constexpr int firstGroupId = 10;

QByteArray nestingCommand(int depth)
{
    QByteArray groups;
    for (int level = 0; level < depth; ++level)
        groups += "{Group " + QByteArray::number(firstGroupId + level) + " {{text \"Level " + QByteArray::number(level)
                  + "\"}} {";
    groups += QByteArray(depth * 2, '}');
    return windowFormGridCommand(groups);
}

double nestWithQt(int depth)
{
    const auto start = Clock::now();
    auto window = std::make_unique<QMainWindow>();
    auto* form = new QWidget(window.get());
    auto* grid = new QGridLayout(form);
    QWidget* parent = form;
    for (int level = 0; level < depth; ++level) {
        auto* box = new QGroupBox(QStringLiteral("Level %1").arg(level), parent);
        grid->addWidget(box, 0, 0);
        grid = new QGridLayout(box);
        parent = box;
    }
    return showWithQt(start, std::move(window), form);
}

} // namespace

void runNestingBench(Monitor& monitor, const std::vector<int>& depths, int repeats)
{
    std::printf(
        "\nWindow > Form > Grid > Group nested N deep from one om command, shown, laid out and painted, best of %d\n"
        "floor: bare Qt nesting as many QGroupBoxes with a QGridLayout each in a QMainWindow, painted\n\n"
        "   depth   us client    us bare Qt    ratio   us/level client\n",
        repeats);
    compareWithQt(monitor, depths, repeats, nestingCommand, nestWithQt);
}
