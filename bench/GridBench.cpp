/*
 * Compares a window of N grid cells built from one om command with the same cells built as bare Qt
 * widgets, once for labels and once for edit fields. Each cell kind is a GridCells record that
 * pairs an om-text generator with a widget factory and a column step. gridCommand joins the om
 * cells into one window command, and buildWithQt times a BareWindow filled at the same rows and
 * columns. compare prints the table header and hands both builders to compareWithQt.
 */
#include "bench/GridBench.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <cstdio>
#include <functional>

#include "bench/BenchTiming.h"
#include "bench/EditFields.h"

namespace {

using namespace benchTiming;

// What the grid holds: the om text of one cell and the bare Qt widget that shows the same.
struct GridCells
{
    const char* name;
    QByteArray (*omCell)(int index);
    QWidget* (*qtCell)(int index, QWidget* parent, const ClientLook& look);
    // Grid columns from one cell's column to the next one's.
    int columnStep;
};

QByteArray labelCell(int index)
{
    // Label ids start at 10 and labels sit in adjacent columns, so label 12 has id 22 at posX 2,
    // posY 1. This matches qtLabel placed with a columnStep of 1.
    return QStringLiteral("{Label %1 {{text \"Label %2\"} {posX \"%3\"} {posY \"%4\"}} {}}")
        .arg(10 + index)
        .arg(index)
        .arg(index % editFields::perRow)
        .arg(index / editFields::perRow)
        .toLatin1();
}

QWidget* qtLabel(int index, QWidget* parent, const ClientLook&)
{
    return new QLabel(QStringLiteral("Label %1").arg(index), parent);
}

QByteArray editCell(int index)
{
    return editFields::omField(index, QStringLiteral("Value %1").arg(index));
}

QWidget* qtLineEdit(int index, QWidget* parent, const ClientLook& look)
{
    return editFields::bareField(QStringLiteral("Value %1").arg(index), parent, look);
}

QByteArray gridCommand(const GridCells& cells, int count)
{
    QByteArray children;
    for (int i = 0; i < count; ++i)
        children += cells.omCell(i);
    return windowFormGridCommand(children);
}

double buildWithQt(const GridCells& cells, int count, const ClientLook& look)
{
    // The timer starts before the window exists, so the floor includes creating the BareWindow,
    // placing each widget and showing it with the client's look.
    const auto start = Clock::now();
    BareWindow window;
    for (int i = 0; i < count; ++i)
        window.gridLayout()->addWidget(cells.qtCell(i, window.grid(), look), i / editFields::perRow,
                                       i % editFields::perRow * cells.columnStep);
    window.show(look);
    return elapsedNs(start);
}

// One table: the client against bare Qt for each size.
void compare(Monitor& monitor, const GridCells& cells, const std::vector<int>& sizes, int repeats)
{
    std::printf("\nWindow > Form > Grid of N %s from one om command, shown, laid out and painted, best of %d\n"
                "floor: bare Qt building the same grid in the same window (status bar, docked panel, form in a\n"
                "scroll area) at the client window's size, shown, laid out and painted\n\n"
                "       N   us client    us bare Qt    ratio   us/cell client\n",
                cells.name, repeats);
    compareWithQt(
        monitor, sizes, repeats, [&cells](int count) { return gridCommand(cells, count); },
        [&cells](int count, const ClientLook& look) { return buildWithQt(cells, count, look); });
}

} // namespace

void runGridBench(Monitor& monitor, const std::vector<int>& sizes, int repeats)
{
    // Labels use columnStep 1 because labelCell puts them in adjacent columns. Edit fields use
    // editFields::columnStep to match omField's posX.
    compare(monitor, {"labels", &labelCell, &qtLabel, 1}, sizes, repeats);
    compare(monitor, {"Edit fields", &editCell, &qtLineEdit, editFields::columnStep}, sizes, repeats);
}
