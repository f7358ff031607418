/*
 * Measures one page update of a paged Table: the client receives a command that moves the offset
 * and rewrites every cell of the page, applies it and paints, against a bare QTableView over a
 * QStandardItemModel setting the same texts. pageThroughClient builds the table, reads its
 * on-screen look into a PageLook and times the page commands; pageWithQt copies that look onto its
 * own view before timing, so it relies on a look stored by a client run of the same size. Each run
 * pages through the array in evenly spaced steps and reports the mean nanoseconds per page.
 */
#include "bench/TableBench.h"

#include <QApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTableView>
#include <cstdio>
#include <memory>

#include "bench/BenchTiming.h"
#include "core/net/ControllerVM.h"
#include "core/tree/Node.h"
#include "core/tree/View.h"

namespace {

using namespace benchTiming;

// Five columns of twenty rows are sent per page, and each run pages fifty times.
constexpr int columns = 5;
constexpr int pageSize = 20;
constexpr int pages = 50;

int valueId(int column, int row)
{
    // Column 2, row 7 gives 3007; with rows below 1000 these ids stay clear of the other node ids,
    // which are all below 40.
    return 1000 * (column + 1) + row;
}

// Texts of one length whatever the row: the array's size must not change what is drawn.
QString cellText(int absoluteRow, int column)
{
    // The row is padded to six digits: row 42, column 3 gives r000042c3.
    return QStringLiteral("r%1c%2").arg(absoluteRow, 6, 10, QLatin1Char('0')).arg(column);
}

QByteArray tableCommand(int size)
{
    QString columnsText;
    for (int column = 0; column < columns; ++column) {
        QString values;
        for (int row = 0; row < pageSize; ++row)
            values +=
                QStringLiteral("{Value %1 {{value \"%2\"}} {}}").arg(valueId(column, row)).arg(cellText(row, column));
        columnsText +=
            QStringLiteral("{TableColumn %1 {{text \"C%2\"} {colName \"c%2\"}} {{Edit %3 {{width \"8\"}} {}} "
                           "{ValueList %4 {} {%5}}}}")
                .arg(10 + column)
                .arg(column)
                .arg(20 + column)
                .arg(30 + column)
                .arg(values);
    }
    // The array length comes only from the size attribute; the cells sent are those of rows 0 to
    // 19, the page at offset 0.
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"bench\"} {runtimeStatus \"interactive\"} "
                          "{currentWindow \"1\"} {focus \"3\"}} {{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} "
                          "{{Grid 5 {} {{Table 3 {{tabName \"t\"} {active \"1\"} {dialogType \"DisplayArray\"} "
                          "{size \"%1\"} {offset \"0\"} {pageSize \"%2\"} {currentRow \"0\"} {currentColumn \"0\"}} "
                          "{%3}}}}}}}}}}}\n")
        .arg(size)
        .arg(pageSize)
        .arg(columnsText)
        .toLatin1();
}

// The ZRE's answer to a new offset: the offset and every cell of the page.
QByteArray pageCommand(int offset, int serial)
{
    // currentRow follows the offset, so the current row stays the first of the page.
    QString updates = QStringLiteral("{un 3 {{offset \"%1\"} {currentRow \"%1\"}}}").arg(offset);
    for (int column = 0; column < columns; ++column)
        for (int row = 0; row < pageSize; ++row)
            updates += QStringLiteral("{un %1 {{value \"%2\"}}}")
                           .arg(valueId(column, row))
                           .arg(cellText(offset + row, column));
    return QStringLiteral("om %1 {%2}\n").arg(serial).arg(updates).toLatin1();
}

// Paints what changed: the update requests are posted.
void settle()
{
    QCoreApplication::processEvents();
}

// How the client's table shows a page. The bare view takes the same, so both
// paint the same cells in rectangles of the same size.
struct PageLook
{
    QSize viewport;
    QList<int> columnWidths;
    int rowHeight = 0;
    bool grid = false;
};

PageLook lookOf(const QTableView& view)
{
    PageLook look;
    look.viewport = view.viewport()->size();
    for (int column = 0; column < view.model()->columnCount(); ++column)
        look.columnWidths.append(view.columnWidth(column));
    // One row height, read from row 0, is later applied as the default for every row.
    look.rowHeight = view.rowHeight(0);
    look.grid = view.showGrid();
    return look;
}

// The client draws no row header, no frame and no scroll bars of the view itself.
void showLike(QTableView& view, const PageLook& look)
{
    view.verticalHeader()->hide();
    // The minimum section size is lowered first, if needed, so it does not sit above the row
    // height set next.
    view.verticalHeader()->setMinimumSectionSize(qMin(look.rowHeight, view.verticalHeader()->minimumSectionSize()));
    view.verticalHeader()->setDefaultSectionSize(look.rowHeight);
    view.setFrameShape(QFrame::NoFrame);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setShowGrid(look.grid);
    for (int column = 0; column < look.columnWidths.size(); ++column)
        view.setColumnWidth(column, look.columnWidths.at(column));
    // Changes the view by the difference between the wanted and the current viewport: a 300x200
    // view with a 298x198 viewport and a wanted 400x300 is fixed at 402x302.
    view.setFixedSize(view.size() + look.viewport - view.viewport()->size());
}

double pageThroughClient(Monitor& monitor, int size, PageLook& look)
{
    auto controller = std::make_unique<ControllerVM>(-1, &monitor, ConnectionSource::Replay, KeyCheck::Skip);
    const QByteArray build = tableCommand(size);
    receiveAll(*controller, build);
    const Node* table = controller->view().nodeById(3);
    waitUntilShown(table);
    settle();
    // If the table node or its QTableView is missing, look keeps what it held.
    if (const auto* view = table ? table->widget()->findChild<QTableView*>() : nullptr)
        look = lookOf(*view);
    // Offsets advance evenly across the array: size 100000 gives (100000 - 20) / 50 = 1999, the
    // last page at offset 97951; any size up to 119 gives step 1.
    const int step = qMax(1, (size - pageSize) / pages);
    // The commands are built before the clock starts so string formatting is not timed; page
    // serials start at 1, after the build's 0.
    QList<QByteArray> commands;
    for (int page = 0; page < pages; ++page)
        commands.append(pageCommand(page * step, page + 1));
    const auto start = Clock::now();
    for (const QByteArray& command : std::as_const(commands)) {
        receiveAll(*controller, command);
        settle();
    }
    const double ns = elapsedNs(start) / pages;
    controller.reset();
    // Destroying the connection and delivering the deferred deletes removes its widgets before the
    // next run starts.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ns;
}

double pageWithQt(int size, const PageLook& look)
{
    QMainWindow window;
    auto* table = new QTableView(&window);
    // Two rows more than a page and one column more than the data: only rows 0 to 19 of columns 1
    // to 5 are ever set, column 0 stays empty, and the look's widths are applied by column index.
    auto* model = new QStandardItemModel(pageSize + 2, columns + 1, table);
    table->setModel(model);
    window.setCentralWidget(table);
    window.show();
    settle();
    // The viewport's size is known once the view is laid out.
    showLike(*table, look);
    settle();
    const int step = qMax(1, (size - pageSize) / pages);
    const auto start = Clock::now();
    for (int page = 0; page < pages; ++page) {
        for (int column = 0; column < columns; ++column)
            for (int row = 0; row < pageSize; ++row)
                model->setData(model->index(row, column + 1), cellText(page * step + row, column));
        // Each page is painted before the next, as in the client loop.
        settle();
    }
    return elapsedNs(start) / pages;
}

} // namespace

void runTableBench(Monitor& monitor, const std::vector<int>& arraySizes, int repeats)
{
    std::printf("\nTable of %d columns paged by offset, %d rows a page: one page update (offset and every cell) "
                "received, applied and painted, best of %d\n"
                "floor: a bare QTableView over a QStandardItemModel updating the same cells and painted, shown\n"
                "with the client table's viewport, column widths and row height\n\n"
                "  array rows   us client/page   us bare Qt/page    ratio\n",
                columns, pageSize, repeats);
    const size_t count = arraySizes.size();
    std::vector<double> client(count, 0);
    std::vector<double> floor(count, 0);
    std::vector<PageLook> looks(count);
    takeTurns(
        int(count), repeats,
        [&](int index, bool counts) {
            const size_t at = size_t(index);
            const double ns = pageThroughClient(monitor, arraySizes.at(at), looks.at(at));
            // Uncounted client runs still refresh the look that the floor run for that size reads.
            if (counts)
                client.at(at) = keepBest(client.at(at), ns);
        },
        [&](int index) {
            const size_t at = size_t(index);
            floor.at(at) = keepBest(floor.at(at), pageWithQt(arraySizes.at(at), looks.at(at)));
        });
    // Printed in microseconds per page; the ratio is client over floor.
    for (size_t i = 0; i < count; ++i)
        std::printf("%11d %16.0f %17.0f %8.2f\n", arraySizes.at(i), client.at(i) / 1000, floor.at(i) / 1000,
                    client.at(i) / floor.at(i));
}
