#include "bench/GridBench.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <cstdio>
#include <functional>
#include <memory>

#include "bench/BenchTiming.h"

namespace {

using namespace benchTiming;

// Labels stand in rows of this many cells.
constexpr int columns = 10;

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
    return windowFormGridCommand(children);
}

double buildWithQt(const GridCells& cells, int count)
{
    const auto start = Clock::now();
    auto window = std::make_unique<QMainWindow>();
    auto* form = new QWidget(window.get());
    auto* grid = new QGridLayout(form);
    for (int i = 0; i < count; ++i)
        grid->addWidget(cells.qtCell(i, form), i / columns, i % columns);
    return showWithQt(start, std::move(window), form);
}

// One table: the client against bare Qt for each size.
void compare(Monitor& monitor, const GridCells& cells, const std::vector<int>& sizes, int repeats)
{
    std::printf("\nWindow > Form > Grid of N %s from one om command, shown, laid out and painted, best of %d\n"
                "floor: bare Qt building the same QGridLayout in a QMainWindow, shown, laid out and painted\n\n"
                "       N   us client    us bare Qt    ratio   us/cell client\n",
                cells.name, repeats);
    compareWithQt(
        monitor, sizes, repeats, [&cells](int count) { return gridCommand(cells, count); },
        [&cells](int count) { return buildWithQt(cells, count); });
}

} // namespace

void runGridBench(Monitor& monitor, const std::vector<int>& sizes, int repeats)
{
    compare(monitor, {"labels", &labelCell, &qtLabel}, sizes, repeats);
    compare(monitor, {"Edit fields", &editCell, &qtLineEdit}, sizes, repeats);
}
