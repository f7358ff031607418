#include "bench/NestingBench.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>
#include <cstdio>

#include "bench/BenchTiming.h"

namespace {

using namespace benchTiming;

// Group ids start above the window, form and grid.
constexpr int firstGroupId = 10;
// Between a group box's frame and its contents, and between the cells inside it.
constexpr int boxMargin = 2;
constexpr int cellSpacing = 3;
// The frame around a group box gives the box all the room it has.
constexpr int boxStretch = 1000;

QByteArray nestingCommand(int depth)
{
    QByteArray groups;
    for (int level = 0; level < depth; ++level)
        groups += "{Group " + QByteArray::number(firstGroupId + level) + " {{text \"Level " + QByteArray::number(level)
                  + "\"}} {";
    groups += QByteArray(depth * 2, '}');
    return windowFormGridCommand(groups);
}

// One level as the client builds a group: a frame whose 3 by 3 grid holds the titled box in its middle
// cell, the box holding the group's own widget with the grid of its cells. Returns that grid.
QGridLayout* addLevel(QGridLayout* grid, QWidget* parent, int level)
{
    auto* frame = new QWidget(parent);
    auto* frameGrid = new QGridLayout(frame);
    frameGrid->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(QStringLiteral("Level %1").arg(level), frame);
    frameGrid->addWidget(box, 1, 1);
    frameGrid->setRowStretch(1, boxStretch);
    frameGrid->setColumnStretch(1, boxStretch);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(boxMargin, boxMargin, boxMargin, boxMargin);
    auto* inner = new QWidget(box);
    boxLayout->addWidget(inner);
    auto* innerGrid = new QGridLayout(inner);
    innerGrid->setContentsMargins(0, 0, 0, 0);
    innerGrid->setSpacing(cellSpacing);
    grid->addWidget(frame, 0, 0);
    return innerGrid;
}

double nestWithQt(int depth, const ClientLook& look)
{
    const auto start = Clock::now();
    BareWindow window;
    QGridLayout* grid = window.gridLayout();
    for (int level = 0; level < depth; ++level)
        grid = addLevel(grid, grid->parentWidget(), level);
    window.show(look);
    return elapsedNs(start);
}

} // namespace

void runNestingBench(Monitor& monitor, const std::vector<int>& depths, int repeats)
{
    std::printf(
        "\nWindow > Form > Grid > Group nested N deep from one om command, shown, laid out and painted, best of %d\n"
        "floor: bare Qt nesting as many group boxes, each framed and holding a grid as the client's, in the\n"
        "same window at the client window's size, shown, laid out and painted\n\n"
        "   depth   us client    us bare Qt    ratio   us/level client\n",
        repeats);
    compareWithQt(monitor, depths, repeats, nestingCommand, nestWithQt);
}
