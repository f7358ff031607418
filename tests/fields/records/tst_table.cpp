// The Table through the fake runtime system: paging by offset, page size and buffer size, row moves,
// sorting, the clipboard texts, and the per-user column settings across a restart of the client.

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <limits>

#include "core/look/ColorSpec.h"
#include "core/protocol/Names.h"
#include "core/settings/AppSettings.h"
#include "core/tree/NodeRoles.h"
#include "fields/base/FWidget.h"
#include "fields/base/Value.h"
#include "fields/display/FImage.h"
#include "fields/records/FTable.h"
#include "fields/records/FTableItem.h"
#include "fields/records/RowMoves.h"
#include "fields/records/Table.h"
#include "fields/records/TableColumnNode.h"
#include "fields/records/TableModel.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/fields/records/TableTestSupport.h"
#include "tests/support/TemporarySettings.h"

namespace {
// Character set name handed to every FieldApplication built in these tests, whether through
// buildTable or directly as in tableColorsReachTableAndHeader.
const QString iso = QStringLiteral("ISO8859-15");
// Settings group of the column settings of the table whose tabName is "t1". Tests append a column
// key and an entry name such as "realColumn", "pixelWidth", "visible" or "colName", or the
// table-wide entries "numColumns" and "ZRE_numColumns". cleanup removes all of "/Forms", so each
// test starts with nothing stored.
const QString settingsKey = QStringLiteral("/Forms/Table Columns/f.t1/");

// Display array of threeColumns() with `rows` rows of values, as node 3. `extra` comes after the
// defaults and may repeat one of them: emptyDisplayArraySendsNoMove passes {currentRow "-1"} and
// expects the table to read -1, so the later attribute is the one that takes effect.
QString displayTable(const QString& extra, int size = 50, int pageSize = 5, int rows = 7)
{
    // %1 is the size (50 by default), %2 the page size (5 by default) and %3 the extra attributes.
    // Page and size differ, so paging moves are visible: the last offset of 50 rows on pages of 5
    // is 45.
    return tableNode(QStringLiteral("{tabName \"t1\"} {active \"1\"} {dialogType \"DisplayArray\"} {size \"%1\"} "
                                    "{offset \"0\"} {pageSize \"%2\"} {currentRow \"0\"} {currentColumn \"0\"} %3")
                         .arg(size)
                         .arg(pageSize)
                         .arg(extra),
                     threeColumns(), rows);
}

// An input array on row `current` of the page and on column B, whose cell has an editor.
// The om text of a column added at run time: TableColumn 13 "D" with its decoration and two rows.
const QString addedColumn =
    QStringLiteral("{an 3 TableColumn 13 {{text \"D\"} {colName \"d\"}} {{Edit 23 {{width \"5\"}} {}} "
                   "{ValueList 33 {} {{Value 400 {{value \"d0\"}} {}} {Value 401 {{value \"d1\"}} {}}}}}}");

// Input array on column B. With current 2, the editor opens on the value named w_Value_b_2, which
// is node 202; B's values count up from node 200 and C's from 300.
QString inputTable(int current = 0)
{
    return tableNode(QStringLiteral("{tabName \"t1\"} {active \"1\"} {dialogType \"InputArray\"} {size \"50\"} "
                                    "{offset \"0\"} {pageSize \"5\"} {currentRow \"%1\"} {currentColumn \"1\"}")
                         .arg(current),
                     threeColumns(), 7);
}

// Rows and offsets are absolute, counted from 0. The page shows rows offset to offset + pageSize -
// 1, and size is the number of rows of data.
PagePosition at(qint64 current, qint64 offset, qint64 pageSize, qint64 size)
{
    PagePosition position;
    position.current = current;
    position.offset = offset;
    position.pageSize = pageSize;
    position.size = size;
    return position;
}
} // namespace

// Each test builds its own FieldApplication over a fresh ClientHarness, talks to it through
// m_App->zre(), and checks what the client sends back or how the table widget looks. Pure paging
// rules such as stepRows and jumpToRow are tested without any client.
class TestTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before each slot and cleanup after it. A slot ending in _data supplies
    // the rows for the slot of the same name, and each row is run as its own pass.
    void init();
    void cleanup();
    void stepMoves_data();
    void stepMoves();
    void jumpMoves_data();
    void jumpMoves();
    void pageSizeIsBounded_data();
    void pageSizeIsBounded();
    void rowActionsSendRowAndOffset_data();
    void rowActionsSendRowAndOffset();
    void jumpKeepsItsPage_data();
    void jumpKeepsItsPage();
    void emptyDisplayArraySendsNoMove();
    void scrollBarEndSendsLastOffset();
    void wheelMovesThreeLines();
    void headerClickSorts_data();
    void headerClickSorts();
    void resizeSendsPageAndBufferSize();
    void clipboardTexts();
    void hugePageSizeAllocatesNoRows();
    void columnSettingsSurviveRestart();
    void resetToDefaultsRemovesSettings();
    void tamperedColumnOrderIsDropped_data();
    void tamperedColumnOrderIsDropped();
    void keyPartsAreEscaped();
    void currentColumnOutOfRange();
    void doubleClickPerformsAccept();
    void currentCellOfInputArrayIsEdited();
    void typedTextGoesBeforeTheAction();
    void cellColorFollowsValueColor();
    void debugColoursWinOverSelection();
    void tableColorsReachTableAndHeader();
    void removingCellsWhileEditingIsSafe_data();
    void removingCellsWhileEditingIsSafe();
    void peerLeavingWhileEditingIsSafe();
    void pictureInCellTakesRowHeight();
    void headerToolTipShowsComment();
    void negativeOffsetsAreNeverAsked_data();
    void negativeOffsetsAreNeverAsked();
    void negativeOffsetFromThePeerReadsAsZero();
    void rowMovesNearIntEnd_data();
    void rowMovesNearIntEnd();
    void rowsNearIntEndStayInPlace();
    void scrollBarClampsTheOffset_data();
    void scrollBarClampsTheOffset();
    void displayArrayClickStopsAfterTheData();
    void columnWidthKeyIsPinned();
    void applicationHiddenColumnIsNotStoredVisible();
    void sortIsRestoredOnlyForTheSameShape_data();
    void sortIsRestoredOnlyForTheSameShape();
    void removedColumnLeavesNoGhost();
    void removedColumnAfterAMove();
    void addedColumnTakesItsPlace();
    void columnSettingsFollowTheTree();
    void pressedHeaderColumnRemoved();

private:
    // The editor of the current cell, once the table opened it.
    FLineEdit* cellEditor() const;
    // Null when the node is not a Value or has no field widget. cellColorFollowsValueColor and
    // tableColorsReachTableAndHeader reach the painted item this way, through B's values 201 and
    // 202.
    FTableItem* itemOf(int valueId) const;
    // *sent receives what the client sent on its own once the table stood.
    bool buildTable(const QString& table, QString* sent = nullptr);
    // Node 3 is the table in every tree built here.
    Table* table() const;
    // Null before the first build and after m_App is reset, because table() is null then.
    FTable* widget() const { return table() ? table()->table() : nullptr; }
    // True once the table widget is visible and its viewport has a height. Row heights and visible
    // row counts mean nothing before that.
    bool waitShown();
    // Reads what the client sends on its own (page size, offset corrections) and answers each.
    QString drainEvents();
    // Turns the mouse wheel over the rows, towards the user for negative notches.
    void turnWheel(int notches) const;

    // A member of the test object, so it is built once before any test and held until the last one
    // has run.
    TemporarySettings m_Settings;
    // Declared before m_App, so m_App is destroyed first even without cleanup. The application is
    // built on *m_Client and must not outlive it.
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<FieldApplication> m_App;
};

// Each test gets a new client. Restart tests also replace it during the test, after resetting
// m_App.
void TestTable::init()
{
    m_Client = std::make_unique<ClientHarness>();
}

// The application goes before the client it was built on. Removing "/Forms" drops the column
// order, widths, visibility and sort stored while the table stood, so no later test reads them.
void TestTable::cleanup()
{
    m_App.reset();
    m_Client.reset();
    AppSettings::instance()->removeTree(QStringLiteral("/Forms"));
}

// Used by every test except tableColorsReachTableAndHeader, which needs a style node in the tree
// and builds the application itself.
bool TestTable::buildTable(const QString& tableText, QString* sent)
{
    m_App = std::make_unique<FieldApplication>(*m_Client, iso);
    // The checks short-circuit. A failed connection, build or show returns false before any
    // draining, and *sent is then left untouched.
    if (!m_App->isConnected() || !m_App->build(fieldTree(tableText), 3) || !waitShown())
        return false;
    // The client sends events on its own once the table stands, such as its page size. Draining
    // and answering them here means a test's next readEvent sees only what the test itself caused.
    const QString drained = drainEvents();
    if (sent)
        *sent = drained;
    return true;
}

// The leading :: calls the free function of the same name, which this member would otherwise hide.
QString TestTable::drainEvents()
{
    return ::drainEvents(m_App->zre());
}

// 120 units is one wheel notch, and positive y turns away from the user. wheelMovesThreeLines
// shows the effect: one notch towards the user (-1), with three scroll lines, moves the offset
// from 0 to 3.
void TestTable::turnWheel(int notches) const
{
    QWidget* viewport = widget()->viewport();
    const QPointF centre(viewport->width() / 2.0, viewport->height() / 2.0);
    // The phase is NoScrollPhase and the last argument false leaves the direction uninverted. The
    // event goes to the viewport centre, so it lands over the rows.
    QWheelEvent wheel(centre, viewport->mapToGlobal(centre), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent delivers the event at once, so the table may have queued its offset before
    // turnWheel returns.
    QCoreApplication::sendEvent(viewport, &wheel);
}

// Polls for up to FakeZre::defaultTimeout.
bool TestTable::waitShown()
{
    return QTest::qWaitFor([this] { return widget() && widget()->isVisible() && widget()->viewport()->height() > 0; },
                           FakeZre::defaultTimeout);
}

// Null when there is no table, no editor is open, or the open editor is not an FLineEdit.
FLineEdit* TestTable::cellEditor() const
{
    return table() ? qobject_cast<FLineEdit*>(table()->currentEditorWidget()) : nullptr;
}

FTableItem* TestTable::itemOf(int valueId) const
{
    const auto* value = dynamic_cast<Value*>(m_App->node(valueId));
    // The table item belongs to the field widget, not to the Value itself. A Value without a field
    // widget yields null.
    return value && value->fieldWidget() ? value->fieldWidget()->tableItem() : nullptr;
}

// dynamic_cast yields null if node 3 is gone, which happens when removingCellsWhileEditingIsSafe
// removes the table.
Table* TestTable::table() const
{
    return m_App ? dynamic_cast<Table*>(m_App->node(3)) : nullptr;
}

// Tests stepRows alone, with no table built. `row` and `newOffset` are the expected current row
// and page offset after the step.
void TestTable::stepMoves_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("displayArray");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("newOffset");
    // A step of one page from inside a page goes first to the page's last row: with 3 on page
    // 0..9, the result is row 9 and the offset stays 0.
    QTest::newRow("next page to the page's last row") << 3 << 0 << 10 << 50 << 10 << true << 9 << 0;
    // From the page's last row, that row becomes the top of the next page: row 9 gives offset 9,
    // and the move lands on that page's last row, 9 + 10 - 1 = 18.
    QTest::newRow("next page from the last row") << 9 << 0 << 10 << 50 << 10 << true << 18 << 9;
    // An input array (PastLast) may stand one row past its 12 rows of data. Row 12 is reached and
    // the offset becomes 3, so that page 3..12 holds it.
    QTest::newRow("next page of an input array past the data") << 11 << 2 << 10 << 12 << 10 << false << 12 << 3;
    // With RowBound::Last, row 11 is the last row and is already on page 2..11, so neither value
    // changes.
    QTest::newRow("next page of a display array stops at the last row") << 11 << 2 << 10 << 12 << 10 << true << 11 << 2;
    // Mirrors the next-page rule. From the top row 20, the previous page ends at row 20 - 10 + 1 =
    // 11, which becomes both the row and the new top.
    QTest::newRow("previous page from the offset") << 20 << 20 << 10 << 50 << -10 << true << 11 << 11;
    QTest::newRow("page size 1 moves one row") << 4 << 4 << 1 << 50 << 1 << true << 5 << 5;
    // Row 4 is the last of page 0..4. The next row, 5, pulls the page down by one, to offset 1.
    QTest::newRow("next row") << 4 << 0 << 5 << 20 << 1 << true << 5 << 1;
    QTest::newRow("previous row at the top") << 0 << 0 << 5 << 20 << -1 << true << 0 << 0;
    // An empty table has current -1. A page step there must not produce offset -1, nor a row below
    // 0.
    QTest::newRow("empty input array: no negative offset") << -1 << 0 << 10 << 0 << 10 << false << 0 << 0;
    QTest::newRow("empty display array: no negative row") << -1 << 0 << 10 << 0 << 1 << true << 0 << 0;
}

// The boolean passed third is false in every call in this file. The bound is Last for display
// arrays and PastLast for input arrays.
void TestTable::stepMoves()
{
    QFETCH(int, current);
    QFETCH(int, offset);
    QFETCH(int, pageSize);
    QFETCH(int, size);
    QFETCH(int, step);
    QFETCH(bool, displayArray);
    QFETCH(int, row);
    QFETCH(int, newOffset);
    const RowMove move =
        stepRows(at(current, offset, pageSize, size), step, false, displayArray ? RowBound::Last : RowBound::PastLast);
    QCOMPARE(move.row, qint64(row));
    QCOMPARE(move.offset, qint64(newOffset));
}

// Tests jumpToRow, which moves to an absolute row and sets the offset so that the row is on the
// page.
void TestTable::jumpMoves_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("newOffset");
    // Row 49 becomes the last row of its page: 49 - 10 + 1 = 40.
    QTest::newRow("last row of 50") << 0 << 0 << 10 << 50 << 49 << 40;
    QTest::newRow("first row") << 30 << 25 << 10 << 50 << 0 << 0;
    // Current -1 marks an empty table. Jumping to row 0 there leaves the offset at 0.
    QTest::newRow("first row of an empty table stays at offset 0") << -1 << 0 << 10 << 0 << 0 << 0;
}

void TestTable::jumpMoves()
{
    QFETCH(int, current);
    QFETCH(int, offset);
    QFETCH(int, pageSize);
    QFETCH(int, size);
    QFETCH(int, row);
    QFETCH(int, newOffset);
    const RowMove move = jumpToRow(at(current, offset, pageSize, size), row);
    QCOMPARE(move.row, qint64(row));
    QCOMPARE(move.offset, qint64(newOffset));
}

// boundedPageSize turns the text of a pageSize attribute into a row count. Text above maxPageSize,
// even text beyond what an int holds, gives maxPageSize. Negative, non-numeric and empty text
// gives 0.
void TestTable::pageSizeIsBounded_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("plain") << QStringLiteral("12") << 12;
    QTest::newRow("largest int") << QStringLiteral("2147483647") << maxPageSize;
    QTest::newRow("beyond int") << QStringLiteral("99999999999999") << maxPageSize;
    QTest::newRow("negative") << QStringLiteral("-5") << 0;
    QTest::newRow("not a number") << QStringLiteral("abc") << 0;
    QTest::newRow("empty") << QString() << 0;
}

void TestTable::pageSizeIsBounded()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(boundedPageSize(text), expected);
}

// The moves run on displayTable's 50 rows with pages of 5. nextpage from row 4 (the last of page
// 0..4) makes 4 the top row and ends on 4 + 5 - 1 = 8. lastrow gives 49 with offset 45, and
// prevpage from the top row 20 gives 20 - 5 + 1 = 16 for both values.
void TestTable::rowActionsSendRowAndOffset_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("newOffset");
    QTest::newRow("nextrow") << QStringLiteral("nextrow") << 4 << 0 << 5 << 1;
    QTest::newRow("nextpage") << QStringLiteral("nextpage") << 4 << 0 << 8 << 4;
    QTest::newRow("prevpage") << QStringLiteral("prevpage") << 20 << 20 << 16 << 16;
    QTest::newRow("lastrow") << QStringLiteral("lastrow") << 0 << 0 << 49 << 45;
    QTest::newRow("firstrow") << QStringLiteral("firstrow") << 30 << 28 << 0 << 0;
}

void TestTable::rowActionsSendRowAndOffset()
{
    QFETCH(QString, action);
    QFETCH(int, current);
    QFETCH(int, offset);
    QFETCH(int, row);
    QFETCH(int, newOffset);
    QVERIFY(buildTable(displayTable(QString())));
    // Sets the current row and offset on node 3 as the ZRE would. QTRY_COMPARE then waits until
    // the table has read the command.
    m_App->zre().sendCommand(
        QStringLiteral("om 1 {{un 3 {{currentRow \"%1\"} {offset \"%2\"}}}}\n").arg(current).arg(offset));
    QTRY_COMPARE(table()->currentRow(), current);
    // Drains what the client sent in answer to the new position, so that the next event read is
    // the one the row action caused.
    drainEvents();
    // The action goes through the table's RowActionRole, the same entry point as named actions
    // such as "nextrow". The row and offset go out together in the next event.
    nodeRole<RowActionRole>(static_cast<Node*>(table()))->doRowAction(action);
    const QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(QStringLiteral("{ currentRow \"%1\" }").arg(row)), qPrintable(sent));
    QVERIFY2(sent.contains(QStringLiteral("{ offset \"%1\" }").arg(newOffset)), qPrintable(sent));
}

// Each jump targets a row on the page the table was put on: row 0 on the page at offset 0, and row
// 49 on the page at offset 45. The wheel turns then scroll away from that page, down for -1 and up
// for +1.
void TestTable::jumpKeepsItsPage_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("notches");
    QTest::addColumn<int>("row");
    QTest::newRow("firstrow on the first page") << QStringLiteral("firstrow") << 3 << 0 << -1 << 0;
    QTest::newRow("lastrow on the last page") << QStringLiteral("lastrow") << 47 << 45 << 1 << 49;
}

void TestTable::jumpKeepsItsPage()
{
    QFETCH(QString, action);
    QFETCH(int, current);
    QFETCH(int, offset);
    QFETCH(int, notches);
    QFETCH(int, row);
    // Three lines per notch, so each wheel turn moves the offset by three rows.
    QApplication::setWheelScrollLines(3);
    QVERIFY(buildTable(displayTable(QString())));
    m_App->zre().sendCommand(
        QStringLiteral("om 1 {{un 3 {{currentRow \"%1\"} {offset \"%2\"}}}}\n").arg(current).arg(offset));
    QTRY_COMPARE(table()->currentRow(), current);
    drainEvents();
    turnWheel(notches);
    // The first turn goes out at once, as an event carrying an offset.
    QVERIFY(m_App->zre().readEvent().contains(QStringLiteral("offset")));
    // While the ZRE works on that scroll, the user scrolls on and then jumps: the jump's page stays,
    // so the scroll that waits does not go out after the jump.
    turnWheel(notches);
    nodeRole<RowActionRole>(static_cast<Node*>(table()))->doRowAction(action);
    // An empty command from the ZRE ends its turn. Only after it is the next event read, and that
    // event must carry the jump's row and no offset, so the second turn was not sent.
    m_App->zre().sendCommand(QStringLiteral("om 2 {}\n"));
    const QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(QStringLiteral("{ currentRow \"%1\" }").arg(row)), qPrintable(sent));
    QVERIFY2(!sent.contains(QStringLiteral("offset")), qPrintable(sent));
}

void TestTable::emptyDisplayArraySendsNoMove()
{
    // Size 0, 0 rows and current row -1. The extra attribute repeats currentRow so that it becomes
    // -1.
    QVERIFY(buildTable(displayTable(QStringLiteral("{currentRow \"-1\"}"), 0, 5, 0)));
    QCOMPARE(table()->currentRow(), -1);
    // The row actions run in turn; on an empty display array none of them may queue a row or
    // offset change.
    for (const QString& action : {keyWords::nextrow, keyWords::nextpage, keyWords::lastrow, keyWords::prevpage})
        nodeRole<RowActionRole>(static_cast<Node*>(table()))->doRowAction(action);
    // The next event carries only the action: no move was queued.
    m_App->view().eventQueue().queueActionEvent(m_App->node(9));
    const QString sent = m_App->zre().readEvent();
    QVERIFY2(!sent.contains(QStringLiteral("ConfigureEvent")), qPrintable(sent));
}

void TestTable::scrollBarEndSendsLastOffset()
{
    QVERIFY(buildTable(displayTable(QString())));
    // The scroll bar is found by its object name among the children of the table widget's parent.
    auto* bar = widget()->parentWidget()->findChild<QScrollBar*>(QStringLiteral("w_Table_t1_ScrollBar"));
    QVERIFY(bar);
    // Waits until the scroll bar has a range, which it gets from the table's size and page size.
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    const QString sent = m_App->zre().readEvent();
    // The end of the bar maps to the last page: 50 rows - 5 per page = offset 45.
    QVERIFY2(sent.contains(QStringLiteral("{ offset \"45\" }")), qPrintable(sent));
}

void TestTable::wheelMovesThreeLines()
{
    // Three lines per notch: one notch towards the user moves the offset from 0 to 3.
    QApplication::setWheelScrollLines(3);
    QVERIFY(buildTable(displayTable(QString())));
    turnWheel(-1);
    const QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(QStringLiteral("{ offset \"3\" }")), qPrintable(sent));
}

// Header sections count from 1 for column A, so section 2 is B (sortColumn 1) and section 3 is C
// (sortColumn 2). Clicking the sorted column flips its sort type. Clicking another column sends
// that column with "asc". With unsortableColumns "1", or on an Input dialog, no sort is sent.
void TestTable::headerClickSorts_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("expected");
    QTest::newRow("sorted column desc") << QStringLiteral("{sortColumn \"1\"} {sortType \"desc\"}") << 2
                                        << QStringLiteral("{ idRef \"3\" } { sortType \"asc\" } ");
    QTest::newRow("sorted column asc") << QStringLiteral("{sortColumn \"1\"} {sortType \"asc\"}") << 2
                                       << QStringLiteral("{ idRef \"3\" } { sortType \"desc\" } ");
    QTest::newRow("another column") << QStringLiteral("{sortColumn \"1\"} {sortType \"desc\"}") << 3
                                    << QStringLiteral("{ idRef \"3\" } { sortColumn \"2\" } { sortType \"asc\" } ");
    QTest::newRow("unsortable columns") << QStringLiteral("{unsortableColumns \"1\"}") << 2 << QString();
    QTest::newRow("input array") << QStringLiteral("{dialogType \"Input\"}") << 2 << QString();
}

void TestTable::headerClickSorts()
{
    QFETCH(QString, sort);
    QFETCH(int, section);
    QFETCH(QString, expected);
    QVERIFY(buildTable(displayTable(QString())));
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {%1}}}\n").arg(sort));
    // Waits for the sort column to arrive. The condition is already true for rows whose attributes
    // set no sortColumn.
    QTRY_VERIFY(table()->attribute(QStringLiteral("sortColumn")) != QStringLiteral("-1")
                || !sort.contains(QStringLiteral("sortColumn")));
    // Same wait for the dialog type. It applies only to the "input array" row.
    QTRY_VERIFY(!sort.contains(QStringLiteral("Input"))
                || table()->attribute(QStringLiteral("dialogType")) == QStringLiteral("Input"));
    // Drains the events caused by the attributes, so that only the click's effect is read.
    drainEvents();
    // Emits the header signal directly instead of sending a mouse click.
    Q_EMIT widget()->horizontalHeader()->sectionClicked(section);
    // The action event carries along the sort changes queued by the click. An expected text is
    // matched as one contiguous run inside it.
    m_App->view().eventQueue().queueActionEvent(m_App->node(9));
    const QString sent = m_App->zre().readEvent();
    if (expected.isEmpty())
        QVERIFY2(!sent.contains(QStringLiteral("sort")), qPrintable(sent));
    else
        QVERIFY2(sent.contains(expected), qPrintable(sent));
}

// The window grows by three row heights, and the client then reports the new visible row count as
// pageSize, with a bufferSize two larger: for 8 visible rows, bufferSize "10" and pageSize "8".
void TestTable::resizeSendsPageAndBufferSize()
{
    QVERIFY(buildTable(displayTable(QString())));
    QWidget* window = widget()->window();
    // Row 0's height gives the pixels to add per row. It is checked positive, since a zero height
    // would leave the window size unchanged.
    const int rowHeight = widget()->rowHeight(0);
    QVERIFY(rowHeight > 0);
    // Grow by three rows.
    const int before = table()->visibleRowCount();
    window->resize(window->width(), window->height() + 3 * rowHeight);
    QTRY_VERIFY(table()->visibleRowCount() > before);
    const int rows = table()->visibleRowCount();
    const QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(QStringLiteral("{ bufferSize \"%1\" } { pageSize \"%2\" }").arg(rows + 2).arg(rows)),
             qPrintable(sent));
}

void TestTable::clipboardTexts()
{
    // Column B is a password column; every one of its cells is copied and shown masked.
    const QList<TestColumn> columns = threeColumns(QStringLiteral("{isPassword \"1\"}"));
    QVERIFY(buildTable(tableNode(QStringLiteral("{tabName \"t1\"} {active \"1\"} {size \"3\"} {offset \"0\"} "
                                                "{pageSize \"3\"} {currentRow \"0\"}"),
                                 columns, 3)));
    // A row is copied as each cell followed by a tab, the last one included. B's value "b0"
    // becomes "*****".
    QCOMPARE(widget()->rowCopyText(0), QStringLiteral("a0\t*****\tc0\t"));
    // Row 1, section 3, which is column C.
    QCOMPARE(widget()->cellCopyText(1, 3), QStringLiteral("c1"));
    // Section 1 is column A. Each cell is followed by a newline, so the first 9 characters hold
    // A's three rows.
    QCOMPARE(widget()->columnCopyText(1).left(9), QStringLiteral("a0\na1\na2\n"));
    // The whole table is its rows one after another, each copied like rowCopyText and ended by a
    // newline.
    QVERIFY(widget()->tableCopyText().startsWith(QStringLiteral("a0\t*****\tc0\t\na1\t*****\tc1\t\n")));
    // The shown text masks the password as well.
    QVERIFY(!widget()->tableModel()->cellText(0, 2).contains(QStringLiteral("b0")));
}

// The table keeps the raw pageSize text as its attribute, but never makes more rows than
// maxPageSize plus two. Two is also what bufferSize adds to pageSize in
// resizeSendsPageAndBufferSize.
void TestTable::hugePageSizeAllocatesNoRows()
{
    QVERIFY(buildTable(displayTable(QString())));
    for (const QString& size :
         {QStringLiteral("1000000"), QStringLiteral("2147483647"), QStringLiteral("-5"), QStringLiteral("abc")}) {
        m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{pageSize \"%1\"}}}}\n").arg(size));
        // Waits until the attribute has arrived, so the row count checked is the one after the
        // change.
        QTRY_COMPARE(table()->attribute(QStringLiteral("pageSize")), size);
        QVERIFY(widget()->rowCount() <= maxPageSize + 2);
    }
}

// The user's hidden column, column order, width and sort are stored when the table goes. After a
// new client builds the same table, they are applied again, and the hidden state and sort are sent
// to the ZRE without any request.
void TestTable::columnSettingsSurviveRestart()
{
    QVERIFY(buildTable(displayTable(QString())));
    // Building the table already stores the number of columns the ZRE defined.
    QVERIFY(AppSettings::instance()->readEntry(settingsKey + QStringLiteral("ZRE_numColumns")) == QStringLiteral("3"));
    // The user hides B, moves C in front of A, widens A and sorts by A.
    QHeaderView* header = widget()->horizontalHeader();
    // The column menu entry for B, invoked by name. The client only sends the hide request; B is
    // hidden once the ZRE echoes hidden "2" back to node 11.
    QMetaObject::invokeMethod(table(), "columnMenuClicked", Q_ARG(int, 2));
    QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(QStringLiteral("{ idRef \"11\" } { hidden \"2\" }")), qPrintable(sent));
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 11 {{hidden \"2\"}}}}\n"));
    QTRY_VERIFY(table()->columnAt(1)->attribute(QStringLiteral("hidden")) == QStringLiteral("2"));
    // Moves logical section 3 (C) to visual place 1, giving C,A,B. The column in place 0 is then
    // C, whose index is 2.
    header->moveSection(3, 1);
    QCOMPARE(table()->columnIndexAt(0), 2);
    QCOMPARE(widget()->columnLabels(), QStringLiteral("C,A,B"));
    // Section 2 is widened by 40 pixels. After the restart the same section must have exactly this
    // width.
    const int wide = widget()->columnWidth(2) + 40;
    header->resizeSection(2, wide);
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{sortColumn \"0\"} {sortType \"desc\"}}}}\n"));
    QTRY_COMPARE(table()->attribute(QStringLiteral("sortColumn")), QStringLiteral("0"));

    // A restart: the client goes, a new one builds the same table.
    m_App.reset();
    m_Client.reset();
    m_Client = std::make_unique<ClientHarness>();
    // `sent` captures what the new client sent on its own once the table stood. That is where the
    // restored hidden state and sort must appear.
    QVERIFY(buildTable(displayTable(QString()), &sent));
    QCOMPARE(widget()->columnLabels(), QStringLiteral("C,A,B"));
    QCOMPARE(table()->columnIndexAt(0), 2);
    QVERIFY(table()->columnAt(2)->isHidden());
    QCOMPARE(widget()->columnWidth(2), wide);
    QVERIFY2(sent.contains(QStringLiteral("{ idRef \"11\" } { hidden \"2\" }")), qPrintable(sent));
    QVERIFY2(sent.contains(QStringLiteral("{ sortColumn \"0\" } { sortType \"desc\" }")), qPrintable(sent));
}

// A stored order is applied at the next build. resetToDefaults, invoked by name, puts the columns
// back in tree order and deletes both the column count and the per-column entries.
void TestTable::resetToDefaultsRemovesSettings()
{
    QVERIFY(buildTable(displayTable(QString())));
    widget()->horizontalHeader()->moveSection(3, 1);
    m_App.reset();
    m_Client.reset();
    // Read after the teardown: moving a column is enough to store an order under the column keys.
    QVERIFY(!AppSettings::instance()->readEntry(settingsKey + QStringLiteral("2/realColumn")).isEmpty());
    m_Client = std::make_unique<ClientHarness>();
    QVERIFY(buildTable(displayTable(QString())));
    QCOMPARE(widget()->columnLabels(), QStringLiteral("C,A,B"));
    QMetaObject::invokeMethod(table(), "resetToDefaults");
    QCOMPARE(widget()->columnLabels(), QStringLiteral("A,B,C"));
    QVERIFY(AppSettings::instance()->readEntry(settingsKey + QStringLiteral("ZRE_numColumns")).isEmpty());
    QVERIFY(AppSettings::instance()->readEntry(settingsKey + QStringLiteral("2/realColumn")).isEmpty());
}

// Settings edited outside the client are read without trust. An order with a "0", a value beyond
// the columns, or a repeated value is dropped as a whole, and the labels stay A,B,C. A valid order
// survives a zero or huge width, but the widths themselves are bounded.
void TestTable::tamperedColumnOrderIsDropped_data()
{
    QTest::addColumn<bool>("leadingChild");
    QTest::addColumn<QStringList>("realColumns");
    QTest::addColumn<QString>("pixelWidth");
    QTest::addColumn<QString>("labels");
    const QStringList valid{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1")};
    const QString wide = QStringLiteral("999999");
    const QStringList beyond{QStringLiteral("99"), QStringLiteral("3"), QStringLiteral("1")};
    QTest::newRow("valid order") << false << valid << wide << QStringLiteral("C,A,B");
    QTest::newRow("zero width") << false << valid << QStringLiteral("0") << QStringLiteral("C,A,B");
    QTest::newRow("zero") << false << QStringList{QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("1")} << wide
                          << QStringLiteral("A,B,C");
    QTest::newRow("beyond the columns") << false << beyond << wide << QStringLiteral("A,B,C");
    QTest::newRow("duplicates") << false << QStringList{QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("1")}
                                << wide << QStringLiteral("A,B,C");
    // Another child stands before the columns, so that their indexes (their places among the children) run from
    // 1 to 3, each one above its natural place: a dropped order puts the columns back by place, never by index.
    QTest::newRow("valid order after another child") << true << valid << wide << QStringLiteral("C,A,B");
    QTest::newRow("one place beyond, after another child")
        << true << QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")} << wide
        << QStringLiteral("A,B,C");
    QTest::newRow("beyond the columns after another child") << true << beyond << wide << QStringLiteral("A,B,C");
}

void TestTable::tamperedColumnOrderIsDropped()
{
    QFETCH(bool, leadingChild);
    QFETCH(QStringList, realColumns);
    QFETCH(QString, pixelWidth);
    QFETCH(QString, labels);
    QString tableText = displayTable(QString());
    if (leadingChild)
        tableText.replace(QStringLiteral("{TableColumn 10 "), QStringLiteral("{Comment 4 {} {}} {TableColumn 10 "));
    const int firstIndex = leadingChild ? 1 : 0;
    QVERIFY(buildTable(tableText));
    // The first build and teardown leave the table's own settings in the store. The loop then
    // overwrites the order and widths under the same keys before the second build reads them.
    m_App.reset();
    m_Client.reset();
    AppSettings* store = AppSettings::instance();
    for (int column = 0; column < realColumns.size(); ++column) {
        // firstIndex shifts the keys with the columns' places among the children.
        const QString columnKey = settingsKey + QString::number(firstIndex + column);
        store->writeEntry(columnKey + QStringLiteral("/realColumn"), realColumns.at(column));
        store->writeEntry(columnKey + QStringLiteral("/pixelWidth"), pixelWidth);
    }
    // Left by an older form of the application: nothing reads it, and it stays as it is.
    const QString olderKey = settingsKey + QStringLiteral("7/colName");
    store->writeEntry(olderKey, QStringLiteral("older"));
    m_Client = std::make_unique<ClientHarness>();
    QVERIFY(buildTable(tableText));
    QCOMPARE(widget()->columnLabels(), labels);
    // Every place shows one of the columns.
    QSet<TableColumnNode*> shown;
    // Places 0 to 2 must hold three distinct non-null columns, whether the stored order was kept
    // or dropped. A repeated or empty place would leave the set smaller than 3.
    for (int position = 0; position < 3; ++position)
        shown.insert(table()->columnAt(position));
    shown.remove(nullptr);
    QCOMPARE(shown.size(), 3);
    // A width no user can drag to must neither stretch a column past reason nor make it vanish.
    for (int column = 1; column <= 3; ++column) {
        QVERIFY(widget()->columnWidth(column) <= 10000);
        QTRY_VERIFY(widget()->columnWidth(column) > 0);
    }
    m_App.reset();
    m_Client.reset();
    // The entry under key 7 comes through the build, the teardown and the store of the new
    // settings unchanged.
    QCOMPARE(AppSettings::instance()->readEntry(olderKey), QStringLiteral("older"));
}

// A tabName of a/b\c (the doubled backslashes in the command text arrive as one) becomes part of a
// settings key. "/" is stored as %2F and "\" as %5C, so the name neither opens a subgroup "f.a"
// nor keeps a raw backslash.
void TestTable::keyPartsAreEscaped()
{
    QVERIFY(buildTable(
        displayTable(QString()).replace(QStringLiteral("{tabName \"t1\"}"), QStringLiteral("{tabName \"a/b\\\\c\"}"))));
    QCOMPARE(table()->attribute(QStringLiteral("tabName")), QStringLiteral("a/b\\c"));
    AppSettings* store = AppSettings::instance();
    QCOMPARE(store->readEntry(QStringLiteral("/Forms/Table Columns/f.a%2Fb%5Cc/ZRE_numColumns")), QStringLiteral("3"));
    QVERIFY(store->subkeyList(QStringLiteral("/Forms/Table Columns/f.a")).isEmpty());
}

// The current column "99" and then "-7" each name no column. The table then has no current value
// node, copying runs without one, and pasting is refused.
void TestTable::currentColumnOutOfRange()
{
    QVERIFY(buildTable(displayTable(QStringLiteral("{dialogType \"Input\"}"))));
    for (const QString& column : {QStringLiteral("99"), QStringLiteral("-7")}) {
        m_App->zre().sendCommand(
            QStringLiteral("om 1 {{un 3 {{currentColumn \"%1\"} {currentRow \"2\"}}}}\n").arg(column));
        QTRY_COMPARE(table()->attribute(QStringLiteral("currentColumn")), column);
        QVERIFY(!table()->currentValueNode());
        table()->copy();
        QVERIFY(!table()->canPaste());
    }
}

void TestTable::doubleClickPerformsAccept()
{
    QVERIFY(buildTable(displayTable(QString())));
    // Adds dialog 60 with an active "accept" action 61 under node 1. The double click is checked
    // to trigger that action.
    m_App->zre().sendCommand(QStringLiteral(
        "om 1 {{an 1 Dialog 60 {{active \"1\"}} {{Action 61 {{name \"accept\"} {active \"1\"}} {}}}}}\n"));
    // Waits until the action registry knows "accept", since it only arrives with the command.
    QTRY_VERIFY(m_App->view().actionRegistry().findAction(keyWords::accept));
    drainEvents();
    QWidget* viewport = widget()->viewport();
    // Centre of model index (1, 1), which is row 1 in column A's section.
    const QPoint cell = widget()->visualRect(widget()->tableModel()->index(1, 1)).center();
    const QPointF global = viewport->mapToGlobal(QPointF(cell));
    // Press, release, then double click, the order in which Qt delivers a double click. Only the
    // release has no button held.
    for (const QEvent::Type type :
         {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
        QMouseEvent event(type, QPointF(cell), global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    }
    const QString sent = drainEvents();
    // The double click both makes its row current and performs accept.
    QVERIFY2(sent.contains(QStringLiteral("{ currentRow \"1\" }")), qPrintable(sent));
    QVERIFY2(sent.contains(QStringLiteral("{ ActionEvent 0 { { idRef \"61\"} } }")), qPrintable(sent));
}

void TestTable::currentCellOfInputArrayIsEdited()
{
    // Opens on row 2 in column B, so the editor belongs to B's value at that row and shows "b2".
    QVERIFY(buildTable(inputTable(2)));
    QTRY_VERIFY(cellEditor());
    FLineEdit* editor = cellEditor();
    QCOMPARE(editor->objectName(), QStringLiteral("w_Value_b_2"));
    QCOMPARE(editor->text(), QStringLiteral("b2"));
    QVERIFY(!editor->isReadOnly());
    QCOMPARE(editor->window()->focusWidget(), editor);
    // The editor sits in the table as the index widget of model index (2, 2), row 2 in B's
    // section, and has the window's focus.
    QCOMPARE(widget()->indexWidget(widget()->tableModel()->index(2, 2)), editor);
    // The ZRE moves the current cell: the editor moves with it and the old one goes.
    QPointer<FLineEdit> old = editor;
    // Moves the current cell to row 3, column 2 (C). The editor of C's value at that row, node
    // 303, replaces the old one.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{currentRow \"3\"} {currentColumn \"2\"}}}}\n"));
    QTRY_VERIFY(cellEditor() && cellEditor() != old);
    QCOMPARE(cellEditor()->text(), QStringLiteral("c3"));
    // QPointer becomes null once the old editor is deleted. Value 202 no longer holds an editor
    // either.
    QTRY_VERIFY(old.isNull());
    QVERIFY(!dynamic_cast<Value*>(m_App->node(202))->cellEditor());
    // The ZRE's value reaches the open editor.
    m_App->zre().sendCommand(QStringLiteral("om 2 {{un 303 {{value \"new\"}}}}\n"));
    QTRY_COMPARE(cellEditor()->text(), QStringLiteral("new"));
}

// Text typed into the cell editor travels in the same event as the action, and comes before it:
// B's value 200 with "xyz", and the cursor at 3 on column 11 (B).
void TestTable::typedTextGoesBeforeTheAction()
{
    QVERIFY(buildTable(inputTable()));
    QTRY_VERIFY(cellEditor());
    // Selecting all first makes the typed text replace "b0".
    cellEditor()->selectAll();
    QTest::keyClicks(cellEditor(), QStringLiteral("xyz"));
    QCOMPARE(cellEditor()->text(), QStringLiteral("xyz"));
    m_App->view().eventQueue().queueActionEvent(m_App->node(9));
    const QString sent = m_App->zre().readEvent();
    const qsizetype value = sent.indexOf(QStringLiteral("{ idRef \"200\" } { value \"xyz\" }"));
    const qsizetype cursor = sent.indexOf(QStringLiteral("{ idRef \"11\" } { cursor \"3\" }"));
    const qsizetype action = sent.indexOf(QStringLiteral("ActionEvent"));
    // indexOf returns -1 for a missing part, so each part is required and must come before
    // ActionEvent.
    QVERIFY2(value >= 0 && cursor >= 0 && action > value && action > cursor, qPrintable(sent));
}

// A color attribute sent for value 201 (B, row 1) becomes its cell's foreground colour and reaches
// the painted pixels.
void TestTable::cellColorFollowsValueColor()
{
    QVERIFY(buildTable(displayTable(QString())));
    FTableItem* item = itemOf(201);
    QVERIFY(item);
    const QString text = widget()->palette().color(QPalette::Text).name();
    // With no colour of its own, the item uses the table's text colour.
    QTRY_COMPARE(item->paletteForegroundColor(), text);
    for (const QString& color : {QStringLiteral("red"), QStringLiteral("blue")}) {
        m_App->zre().sendCommand(QStringLiteral("om 1 {{un 201 {{color \"%1\"}}}}\n").arg(color));
        // Only the colour changed: the cell is painted again by itself.
        QTRY_COMPARE(item->paletteForegroundColor(), foregroundColorFor(color).name());
    }
    // The shown pixels carry the colour.
    const QRect cell = widget()->visualRect(widget()->tableModel()->index(1, 2));
    const QImage shown = widget()->viewport()->grab(cell).toImage();
    bool blue = false;
    // Looks for any clearly blue pixel, so anti-aliased edges and the cell background do not
    // matter. The loops stop at the first match.
    for (int y = 0; y < shown.height() && !blue; ++y)
        for (int x = 0; x < shown.width() && !blue; ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            blue = pixel.blue() > 150 && pixel.red() < 100 && pixel.green() < 100;
        }
    QVERIFY(blue);
}

// A cell marked by a debug viewer is painted yellow on red even when it is selected. Without the
// mark, the selected cell shows the palette's highlight colour.
void TestTable::debugColoursWinOverSelection()
{
    QVERIFY(buildTable(displayTable(QString())));
    FTableItem* item = itemOf(201);
    QVERIFY(item);
    const QRect rect(0, 0, 80, 20);
    // Paints the item into an 80×20 image and collects every distinct pixel colour. The last
    // argument of paint asks for the selected look, which the highlight check in the unmarked case
    // confirms.
    const auto paintedColours = [item, &rect, this] {
        QImage image(rect.size(), QImage::Format_RGB32);
        QPainter painter(&image);
        item->paint(&painter, rect, widget()->palette(), true);
        painter.end();
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                colours.insert(image.pixel(x, y));
        return colours;
    };
    const QRgb red = QColor(Qt::red).rgb();
    const QRgb yellow = QColor(Qt::yellow).rgb();
    // Marked by a debug viewer, the cell is yellow on red even as the selected one.
    item->setDebug(true);
    const QSet<QRgb> marked = paintedColours();
    QVERIFY(marked.contains(red));
    QVERIFY(marked.contains(yellow));
    item->setDebug(false);
    const QSet<QRgb> plain = paintedColours();
    QVERIFY(plain.contains(widget()->palette().color(QPalette::Highlight).rgb()));
    QVERIFY(!plain.contains(red));
}

// Colours from a Style named "Table" reach the table's palette and its header's. The background
// also becomes the header's button colour, and the text colour its button text. A cell with no
// colours of its own is painted in the table's.
void TestTable::tableColorsReachTableAndHeader()
{
    const QString styles = QStringLiteral("{Style 40 {{name \"Table\"}} {"
                                          "{StyleAttribute 41 {{name \"backgroundColor\"} {value \"yellow\"}} {}} "
                                          "{StyleAttribute 42 {{name \"textColor\"} {value \"blue\"}} {}} "
                                          "{StyleAttribute 43 {{name \"highlightColor\"} {value \"green\"}} {}} "
                                          "{StyleAttribute 44 {{name \"highlightTextColor\"} {value \"red\"}} {}}}}");
    m_App = std::make_unique<FieldApplication>(*m_Client, iso);
    QVERIFY(m_App->isConnected());
    // fieldTree takes the style node as a second argument. buildTable has no way to pass it, so
    // the application is built and shown here directly.
    QVERIFY(m_App->build(fieldTree(displayTable(QString()), styles), 3));
    QVERIFY(waitShown());
    QTRY_COMPARE(widget()->palette().color(QPalette::Base), QColor::fromString("yellow"));
    QCOMPARE(widget()->palette().color(QPalette::Text), QColor::fromString("blue"));
    QCOMPARE(widget()->palette().color(QPalette::Active, QPalette::Highlight), QColor::fromString("green"));
    QCOMPARE(widget()->palette().color(QPalette::Active, QPalette::HighlightedText), QColor::fromString("red"));
    QCOMPARE(widget()->horizontalHeader()->palette().color(QPalette::Button), QColor::fromString("yellow"));
    QCOMPARE(widget()->horizontalHeader()->palette().color(QPalette::ButtonText), QColor::fromString("blue"));
    // A cell without colours of its own is painted in the table's.
    QTRY_COMPARE(itemOf(202)->paletteBackgroundColor(), QColor::fromString("yellow").name());
    QCOMPARE(itemOf(202)->paletteForegroundColor(), QColor::fromString("blue").name());
}

// Each row removes, while B's value 200 is being edited, one of: that Value, its ValueList 31, its
// column 11, or the whole table 3.
void TestTable::removingCellsWhileEditingIsSafe_data()
{
    QTest::addColumn<QString>("removal");
    QTest::addColumn<int>("gone");
    QTest::newRow("the edited Value") << QStringLiteral("{rn 200}") << 200;
    QTest::newRow("its ValueList") << QStringLiteral("{rn 31}") << 31;
    QTest::newRow("its column") << QStringLiteral("{rn 11}") << 11;
    QTest::newRow("the table") << QStringLiteral("{rn 3}") << 3;
}

void TestTable::removingCellsWhileEditingIsSafe()
{
    QFETCH(QString, removal);
    QFETCH(int, gone);
    QVERIFY(buildTable(inputTable()));
    QTRY_VERIFY(cellEditor());
    const QPointer<FLineEdit> editor = cellEditor();
    // An unsent change, so the removal meets an editor whose text differs from the value.
    QTest::keyClicks(editor, QStringLiteral("q"));
    m_App->zre().sendCommand(QStringLiteral("om 1 {%1}\n").arg(removal));
    // The node must be gone, and the editor must be deleted with it.
    QTRY_VERIFY(!m_App->node(gone));
    QTRY_VERIFY(editor.isNull());
    // When the table still stands, widening the columns and typing into it make it lay out its
    // cells again with the removed widgets gone.
    if (FTable* shown = widget()) {
        // The table kept no pointer to the widgets that went: laying out the cells again is safe.
        for (int column = 1; column < shown->columnCount(); ++column)
            shown->setColumnWidth(column, shown->columnWidth(column) + 5);
        QTest::keyClicks(shown, QStringLiteral("k"));
        QCoreApplication::processEvents();
    }
    // The action still goes out, but the typed "q" of the removed value 200 does not travel with
    // it.
    m_App->view().eventQueue().queueActionEvent(m_App->node(9));
    const QString sent = drainEvents();
    QVERIFY2(sent.contains(QStringLiteral("ActionEvent")), qPrintable(sent));
    QVERIFY2(!sent.contains(QStringLiteral("{ idRef \"200\" }")), qPrintable(sent));
}

// When the connection to the ZRE closes, the open cell editor is deleted.
void TestTable::peerLeavingWhileEditingIsSafe()
{
    QVERIFY(buildTable(inputTable()));
    QTRY_VERIFY(cellEditor());
    const QPointer<FLineEdit> editor = cellEditor();
    QTest::keyClicks(editor, QStringLiteral("q"));
    // Closes the ZRE's side of the socket.
    m_App->zre().socket().disconnectFromHost();
    QTRY_VERIFY(editor.isNull());
}

// Column B is decorated with an Image, so value 203 (B, row 3) is drawn by the table, scaled to
// fit its row.
void TestTable::pictureInCellTakesRowHeight()
{
    QList<TestColumn> columns = threeColumns();
    columns[1].decorationTag = QStringLiteral("Image");
    QVERIFY(buildTable(tableNode(QStringLiteral("{tabName \"t1\"} {active \"1\"} {dialogType \"DisplayArray\"} "
                                                "{size \"50\"} {offset \"0\"} {pageSize \"5\"} {currentRow \"0\"}"),
                                 columns, 7)));
    auto* value = dynamic_cast<Value*>(m_App->node(203));
    QVERIFY(value);
    auto* image = dynamic_cast<FImage*>(value->fieldWidget());
    QVERIFY(image);
    // Drawn by the table: no widget of its own.
    QVERIFY(!image->imageLabel());
    QVERIFY(!value->hasWidget() || !value->widget());
    // The height the table gives a picture: the row height minus 2.
    const int height = widget()->rowHeight(0) - 2;
    QPixmap tall(40, 200);
    tall.fill(Qt::magenta);
    value->setImage(tall, QStringLiteral("tall"), false);
    QCOMPARE(image->tableItem()->pixmap().height(), height);
    // A 40×200 picture is scaled down to that height, keeping its aspect. For a height of 28, the
    // width is 40 × 28 / 200 = 5.6, hence the tolerance of one pixel.
    QVERIFY(qAbs(image->tableItem()->pixmap().width() - 40 * height / 200) <= 1);
    QPixmap small(4, 4);
    small.fill(Qt::magenta);
    value->setImage(small, QStringLiteral("small"), false);
    // A 4×4 picture already fits, so it is kept at its own size and not scaled up.
    QCOMPARE(image->tableItem()->pixmap().size(), QSize(4, 4));
    // The picture is drawn in the middle of its cell.
    const QRect cell = widget()->visualRect(widget()->tableModel()->index(3, 2));
    const QImage shown = widget()->viewport()->grab(cell).toImage();
    QCOMPARE(shown.pixelColor(cell.width() / 2, cell.height() / 2), QColor(Qt::magenta));
    // An empty value clears it.
    value->attributeChanged(QStringLiteral("value"), QString());
    QVERIFY(image->tableItem()->pixmap().isNull());
}

// Section 1 (column A) has its own comment and shows it as the tooltip. Section 2 (column B) has
// none and shows the table's comment.
void TestTable::headerToolTipShowsComment()
{
    QList<TestColumn> columns = threeColumns();
    columns[0].decorationAttributes = QStringLiteral("{comment \"First column\"}");
    QVERIFY(buildTable(tableNode(QStringLiteral("{tabName \"t1\"} {active \"1\"} {size \"5\"} {offset \"0\"} "
                                                "{pageSize \"5\"} {currentRow \"0\"} {comment \"Whole table\"}"),
                                 columns, 5)));
    QHeaderView* header = widget()->horizontalHeader();
    for (const auto& [section, text] :
         {std::pair{1, QStringLiteral("First column")}, std::pair{2, QStringLiteral("Whole table")}}) {
        // A point 3 pixels into the section, halfway down the header, in viewport coordinates.
        const QPoint at(header->sectionViewportPosition(section) + 3, header->height() / 2);
        QHelpEvent help(QEvent::ToolTip, at, header->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(header->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), text);
    }
}

// Each rule is a direct call, without a table. In every row the resulting offset must be 0, and
// `row` is the expected current row.
void TestTable::negativeOffsetsAreNeverAsked_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("row");
    // Each rule would start the page before the first row here.
    QTest::newRow("row after a short matrix") << QStringLiteral("matrix step") << 2 << 0 << 10 << 3 << 1 << 3;
    QTest::newRow("first row of an empty table") << QStringLiteral("jump") << -1 << 0 << 10 << 0 << 0 << 0;
    // jumpFieldRow to row 5 of 3 rows with pages of 10 would start the page at 5 - 9 = -4.
    QTest::newRow("past a short grid of fields") << QStringLiteral("field jump") << 0 << 0 << 10 << 3 << 5 << 5;
    // An offset below 0 reaching the rules themselves (the lists read none).
    QTest::newRow("table step from below 0") << QStringLiteral("step") << 2 << -5 << 10 << 20 << 1 << 3;
    QTest::newRow("field step from below 0") << QStringLiteral("field step") << 2 << -5 << 10 << 20 << 1 << 3;
}

void TestTable::negativeOffsetsAreNeverAsked()
{
    QFETCH(QString, rule);
    QFETCH(int, current);
    QFETCH(int, offset);
    QFETCH(int, pageSize);
    QFETCH(int, size);
    QFETCH(int, target);
    QFETCH(int, row);
    const PagePosition position = at(current, offset, pageSize, size);
    RowMove move;
    // Dispatches on the rule name. Any unnamed rule, here "field jump", falls through to
    // jumpFieldRow.
    if (rule == QStringLiteral("step"))
        move = stepRows(position, target, false, RowBound::PastLast);
    else if (rule == QStringLiteral("matrix step"))
        move = stepRows(position, target, false, RowBound::PastLast, PastEndOffset::Fill);
    else if (rule == QStringLiteral("jump"))
        move = jumpToRow(position, target);
    else if (rule == QStringLiteral("field step"))
        move = stepFieldRows(position, target);
    else
        move = jumpFieldRow(position, target);
    QCOMPARE(move.row, qint64(row));
    QCOMPARE(move.offset, qint64(0));
}

// The table reads an offset of "-5" from the ZRE as 0. Row 3 is then still on page 0..4, so the
// next row goes out without an offset.
void TestTable::negativeOffsetFromThePeerReadsAsZero()
{
    QVERIFY(buildTable(displayTable(QString())));
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{offset \"-5\"} {currentRow \"2\"}}}}\n"));
    QTRY_COMPARE(table()->currentRow(), 2);
    QCOMPARE(table()->offset(), qint64(0));
    drainEvents();
    // The next row stands on the page that starts at row 0: no other offset is asked for.
    nodeRole<RowActionRole>(static_cast<Node*>(table()))->doRowAction(keyWords::nextrow);
    const QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(QStringLiteral("{ currentRow \"3\" }")), qPrintable(sent));
    QVERIFY2(!sent.contains(QStringLiteral("offset")), qPrintable(sent));
}

// Moves near the end of an int, on a table of top = 2147483647 rows, so the last row is top - 1.
// Sums such as offset + pageSize reach top + 1 here, beyond what an int holds, which is why every
// column is qint64.
void TestTable::rowMovesNearIntEnd_data()
{
    constexpr qint64 top = std::numeric_limits<int>::max();
    QTest::addColumn<qint64>("current");
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<qint64>("pageSize");
    QTest::addColumn<qint64>("step");
    QTest::addColumn<bool>("displayArray");
    QTest::addColumn<qint64>("row");
    QTest::addColumn<qint64>("newOffset");
    // An array as long as an int holds: "size" is the largest int.
    QTest::newRow("next page to the last row")
        << top - 5 << top - 9 << qint64(10) << qint64(10) << true << top - 1 << top - 9;
    // An input array may stand on row top, one past its last. The next row stays there, and offset
    // top - 4 already shows it.
    QTest::newRow("next row of an input array") << top << top - 4 << qint64(5) << qint64(1) << false << top << top - 4;
    QTest::newRow("next row of a display array")
        << top << top - 4 << qint64(5) << qint64(1) << true << top - 1 << top - 4;
    // From row top, the previous 5-row page ends at top - 5 + 1 = top - 4, which becomes the top
    // of the page.
    QTest::newRow("previous page") << top << top - 4 << qint64(5) << qint64(-5) << true << top - 4 << top - 4;
}

void TestTable::rowMovesNearIntEnd()
{
    QFETCH(qint64, current);
    QFETCH(qint64, offset);
    QFETCH(qint64, pageSize);
    QFETCH(qint64, step);
    QFETCH(bool, displayArray);
    QFETCH(qint64, row);
    QFETCH(qint64, newOffset);
    const RowMove move = stepRows(at(current, offset, pageSize, std::numeric_limits<int>::max()), step, false,
                                  displayArray ? RowBound::Last : RowBound::PastLast);
    QCOMPARE(move.row, row);
    QCOMPARE(move.offset, newOffset);
}

// With the current row at the largest int on a page starting four rows earlier, the client must
// neither correct the offset nor keep asking for one. Rows on the page are counted from that
// offset.
void TestTable::rowsNearIntEndStayInPlace()
{
    QVERIFY(buildTable(displayTable(QString())));
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{currentRow \"2147483647\"} {offset \"2147483643\"}}}}\n"));
    QTRY_COMPARE(table()->currentRow(), std::numeric_limits<int>::max());
    // The row stands on the page: the client asks for no other offset, once or over and over.
    const QString sent = drainEvents();
    QVERIFY2(!sent.contains(QStringLiteral("offset")), qPrintable(sent));
    // Row 2147483647 is place 4 of the page that starts at 2147483643.
    QTRY_COMPARE(widget()->selectedRow(), 4);
    // The known count reaches one past the current row, beyond the 50-row size, without
    // overflowing.
    QCOMPARE(table()->knownRowCount(), qint64(std::numeric_limits<int>::max()) + 1);
    // A click on the page's first row asks for that row, counted from the offset.
    table()->cellClicked(0, 1);
    const QString click = m_App->zre().readEvent();
    QVERIFY2(click.contains(QStringLiteral("{ currentRow \"2147483643\" }")), qPrintable(click));
}

// Wheel turns far past either end. From 0, 100 notches down, three lines each, would reach 300,
// but the offset stops at 45 (50 - 5). From 20, 100 notches up stops at 0.
void TestTable::scrollBarClampsTheOffset_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("notches");
    QTest::addColumn<QString>("offset");
    QTest::newRow("past the last page") << 0 << -100 << QStringLiteral("45");
    QTest::newRow("before the first row") << 20 << 100 << QStringLiteral("0");
}

void TestTable::scrollBarClampsTheOffset()
{
    QFETCH(int, start);
    QFETCH(int, notches);
    QFETCH(QString, offset);
    QApplication::setWheelScrollLines(3);
    QVERIFY(buildTable(displayTable(QString())));
    // Moves to the starting offset first, and drains the client's answer to that, so the next
    // event read is the wheel's.
    if (start != 0) {
        m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{offset \"%1\"} {currentRow \"%1\"}}}}\n").arg(start));
        QTRY_COMPARE(table()->offset(), qint64(start));
        drainEvents();
    }
    turnWheel(notches);
    const QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(QStringLiteral("{ offset \"%1\" }").arg(offset)), qPrintable(sent));
}

// A click on page row 4 of a display array with 3 rows of data asks for row 3, the first row after
// the data, not row 4.
void TestTable::displayArrayClickStopsAfterTheData()
{
    // Three rows of data on a page of five.
    QVERIFY(buildTable(displayTable(QString(), 3)));
    table()->cellClicked(4, 1);
    const QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(QStringLiteral("{ currentRow \"3\" }")), qPrintable(sent));
}

// A column's width is stored under its index as the key: section 1 (column A) under
// "0/pixelWidth". At the next build, a width found under "1/pixelWidth" goes to section 2 (column
// B).
void TestTable::columnWidthKeyIsPinned()
{
    QVERIFY(buildTable(displayTable(QString())));
    const int wide = widget()->columnWidth(1) + 30;
    widget()->horizontalHeader()->resizeSection(1, wide);
    m_App.reset();
    m_Client.reset();
    AppSettings* store = AppSettings::instance();
    QCOMPARE(store->readEntry(settingsKey + QStringLiteral("0/pixelWidth")), QString::number(wide));
    // A width stored under that key is the column's at the next build.
    store->writeEntry(settingsKey + QStringLiteral("1/pixelWidth"), QStringLiteral("77"));
    m_Client = std::make_unique<ClientHarness>();
    QVERIFY(buildTable(displayTable(QString())));
    QTRY_COMPARE(widget()->columnWidth(2), 77);
    // The width of A, stored at the first teardown, comes back as well.
    QCOMPARE(widget()->columnWidth(1), wide);
}

// B is hidden "2" and C hidden "1" by the application. After the teardown, A is stored visible and
// B invisible, and the visibility that an earlier run stored for C is removed.
void TestTable::applicationHiddenColumnIsNotStoredVisible()
{
    QList<TestColumn> columns = threeColumns();
    columns[1].columnAttributes = QStringLiteral("{hidden \"2\"}");
    columns[2].columnAttributes = QStringLiteral("{hidden \"1\"}");
    AppSettings* store = AppSettings::instance();
    // What an earlier run left: the user's visibility of the last column.
    store->writeEntry(settingsKey + QStringLiteral("2/visible"), QStringLiteral("true"));
    QVERIFY(buildTable(tableNode(QStringLiteral("{tabName \"t1\"} {active \"1\"} {dialogType \"DisplayArray\"} "
                                                "{size \"50\"} {offset \"0\"} {pageSize \"5\"} {currentRow \"0\"}"),
                                 columns, 7)));
    m_App.reset();
    m_Client.reset();
    QCOMPARE(store->readEntry(settingsKey + QStringLiteral("0/visible")), QStringLiteral("true"));
    QCOMPARE(store->readEntry(settingsKey + QStringLiteral("1/visible")), QStringLiteral("false"));
    bool found = true;
    // The found flag tells a missing entry from an empty one.
    store->readEntry(settingsKey + QStringLiteral("2/visible"), QString(), &found);
    QVERIFY(!found);
}

// The first run's sort is restored only when the second run's table has the same number of
// columns, page size, ZRE sort column and sort type, hidden columns and widths.
void TestTable::sortIsRestoredOnlyForTheSameShape_data()
{
    const QString sorted = QStringLiteral("{sortColumn \"0\"} {sortType \"asc\"}");
    const QString attributes = QStringLiteral("{tabName \"t1\"} {active \"1\"} {dialogType \"DisplayArray\"} "
                                              "{size \"50\"} {offset \"0\"} {pageSize \"5\"} {currentRow \"0\"} ")
                               + sorted;
    QList<TestColumn> four = threeColumns();
    // A fourth column D; the two empty fields are left at their defaults.
    four.append({QStringLiteral("D"), QStringLiteral("d"), QString(), QString()});
    QList<TestColumn> hidden = threeColumns();
    hidden[2].columnAttributes = QStringLiteral("{hidden \"1\"}");
    QTest::addColumn<QString>("secondRun");
    QTest::addColumn<bool>("restored");
    QTest::newRow("same shape") << displayTable(sorted) << true;
    QTest::newRow("a column more") << tableNode(attributes, four, 7) << false;
    QTest::newRow("a column fewer") << tableNode(attributes, threeColumns().mid(0, 2), 7) << false;
    QTest::newRow("another page size") << displayTable(sorted, 50, 6) << false;
    QTest::newRow("another sort column") << displayTable(QStringLiteral("{sortColumn \"2\"} {sortType \"asc\"}"))
                                         << false;
    QTest::newRow("another sort type") << displayTable(QStringLiteral("{sortColumn \"0\"} {sortType \"desc\"}"))
                                       << false;
    QTest::newRow("a column hidden") << tableNode(attributes, hidden, 7) << false;
    QTest::newRow("a column wider") << tableNode(attributes, threeColumns(QStringLiteral("{width \"7\"}")), 7) << false;
}

void TestTable::sortIsRestoredOnlyForTheSameShape()
{
    QFETCH(QString, secondRun);
    QFETCH(bool, restored);
    QVERIFY(buildTable(displayTable(QStringLiteral("{sortColumn \"0\"} {sortType \"asc\"}"))));
    // The user sorted by B, downwards.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{sortColumn \"1\"} {sortType \"desc\"}}}}\n"));
    QTRY_COMPARE(table()->attribute(QStringLiteral("sortColumn")), QStringLiteral("1"));
    m_App.reset();
    m_Client.reset();
    m_Client = std::make_unique<ClientHarness>();
    QString sent;
    QVERIFY(buildTable(secondRun, &sent));
    // The ZRE's sort column is never 1 here: it is sent exactly when the user's sort is restored.
    QCOMPARE(sent.contains(QStringLiteral("{ sortColumn \"1\" }")), restored);
    if (restored)
        QVERIFY2(sent.contains(QStringLiteral("{ sortColumn \"1\" } { sortType \"desc\" }")), qPrintable(sent));
}

// After column A (node 10) is removed, its section 0 is left with no label and no data, B and C
// move to indexes 0 and 1, and the current column and clicks use those new indexes.
void TestTable::removedColumnLeavesNoGhost()
{
    QVERIFY(buildTable(inputTable(2)));
    QTRY_VERIFY(cellEditor());
    m_App->zre().sendCommand(QStringLiteral("om 1 {{rn 10}}\n"));
    QTRY_VERIFY(!m_App->node(10));
    // The widget keeps three sections: the unlabelled section 0, then B and C.
    QCOMPARE(widget()->columnCount(), 3);
    QCOMPARE(widget()->columnLabels(), QStringLiteral("B,C"));
    QCOMPARE(widget()->columnLabel(0), QString());
    // Section 1 now shows B and section 2 shows C.
    QCOMPARE(widget()->cellCopyText(1, 1), QStringLiteral("b1"));
    QCOMPARE(widget()->cellCopyText(1, 2), QStringLiteral("c1"));
    // The indexes are the columns' places among the table's children again.
    QCOMPARE(table()->columnAt(0), dynamic_cast<TableColumnNode*>(m_App->node(11)));
    QCOMPARE(table()->columnAt(1), dynamic_cast<TableColumnNode*>(m_App->node(12)));
    QVERIFY(!table()->columnAt(2));
    QCOMPARE(table()->columnIndexAt(1), 1);
    // The ZRE makes C current under its new index: its cell is edited.
    m_App->zre().sendCommand(QStringLiteral("om 2 {{un 3 {{currentColumn \"1\"}}}}\n"));
    QTRY_VERIFY(cellEditor() && cellEditor()->text() == QStringLiteral("c2"));
    QCOMPARE(widget()->indexWidget(widget()->tableModel()->index(2, 2)), cellEditor());
    drainEvents();
    // A click in section 1 (B) reports column index 0.
    table()->cellClicked(3, 1);
    const QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(QStringLiteral("{ currentRow \"3\" }")), qPrintable(sent));
    QVERIFY2(sent.contains(QStringLiteral("{ currentColumn \"0\" }")), qPrintable(sent));
}

// A is removed while the order is C,A,B, with sections 1 and 3 set to 90 and 60 pixels.
void TestTable::removedColumnAfterAMove()
{
    QVERIFY(buildTable(displayTable(QString())));
    QHeaderView* header = widget()->horizontalHeader();
    header->moveSection(3, 1);
    QCOMPARE(widget()->columnLabels(), QStringLiteral("C,A,B"));
    header->resizeSection(1, 90);
    header->resizeSection(3, 60);
    m_App->zre().sendCommand(QStringLiteral("om 1 {{rn 10}}\n"));
    QTRY_VERIFY(!m_App->node(10));
    QCOMPARE(widget()->columnLabels(), QStringLiteral("C,B"));
    // The first place now shows C, whose index has become 1. The second shows B, now index 0.
    QCOMPARE(table()->columnIndexAt(0), 1);
    QCOMPARE(table()->columnIndexAt(1), 0);
    QCOMPARE(widget()->cellCopyText(0, 1), QStringLiteral("c0"));
    QCOMPARE(widget()->cellCopyText(0, 2), QStringLiteral("b0"));
    // Each column keeps its width.
    QCOMPARE(widget()->columnWidth(1), 90);
    QCOMPARE(widget()->columnWidth(2), 60);
}

// Column 13 (D), added under node 3 at run time, takes the next place, 3, after A, B and C. Its
// values 400 and 401 fill its section 4.
void TestTable::addedColumnTakesItsPlace()
{
    QVERIFY(buildTable(displayTable(QString())));
    m_App->zre().sendCommand(QStringLiteral("om 1 {%1}\n").arg(addedColumn));
    QTRY_COMPARE(widget()->columnLabels(), QStringLiteral("A,B,C,D"));
    // Section 0 stays unlabelled and zero-wide after the addition.
    QCOMPARE(widget()->columnLabel(0), QString());
    QCOMPARE(widget()->columnWidth(0), 0);
    QTRY_COMPARE(widget()->cellCopyText(1, 4), QStringLiteral("d1"));
    QVERIFY(widget()->columnWidth(4) > 0);
    QVERIFY(!widget()->isColumnHidden(4));
    QCOMPARE(table()->columnAt(3), dynamic_cast<TableColumnNode*>(m_App->node(13)));
    QCOMPARE(table()->columnIndexAt(3), 3);
    // The ZRE's value reaches the new column's cell.
    m_App->zre().sendCommand(QStringLiteral("om 2 {{un 400 {{value \"new\"}}}}\n"));
    QTRY_COMPARE(widget()->cellCopyText(0, 4), QStringLiteral("new"));
}

// After column A is removed, the settings stored at the teardown describe the table as it then
// stood. A later build of the same two-column table gets C's width back.
void TestTable::columnSettingsFollowTheTree()
{
    QVERIFY(buildTable(displayTable(QString())));
    // Section 3 is column C, widened by 30 pixels before A goes.
    const int wide = widget()->columnWidth(3) + 30;
    widget()->horizontalHeader()->resizeSection(3, wide);
    m_App->zre().sendCommand(QStringLiteral("om 1 {{rn 10}}\n"));
    QTRY_VERIFY(!m_App->node(10));
    m_App.reset();
    m_Client.reset();
    // Stored as the table stands: two columns, B and C under their new indexes.
    AppSettings* store = AppSettings::instance();
    // Both the column count and the ZRE's column count are 2. B is stored under key 0 and C under
    // key 1, and C's realColumn is 2.
    QCOMPARE(store->readEntry(settingsKey + QStringLiteral("numColumns")), QStringLiteral("2"));
    QCOMPARE(store->readEntry(settingsKey + QStringLiteral("ZRE_numColumns")), QStringLiteral("2"));
    QCOMPARE(store->readEntry(settingsKey + QStringLiteral("0/colName")), QStringLiteral("b"));
    QCOMPARE(store->readEntry(settingsKey + QStringLiteral("1/colName")), QStringLiteral("c"));
    QCOMPARE(store->readEntry(settingsKey + QStringLiteral("1/realColumn")), QStringLiteral("2"));
    // The ZRE defines the table as it stood: C gets its width back.
    QList<TestColumn> columns = threeColumns();
    // The second tree has only B and C, as the table stood at the teardown.
    columns.removeFirst();
    m_Client = std::make_unique<ClientHarness>();
    QVERIFY(buildTable(tableNode(QStringLiteral("{tabName \"t1\"} {active \"1\"} {dialogType \"DisplayArray\"} "
                                                "{size \"50\"} {offset \"0\"} {pageSize \"5\"} {currentRow \"0\"}"),
                                 columns, 7)));
    QTRY_COMPARE(widget()->columnWidth(2), wide);
}

// Column A is unmovable. It is pressed in the header, removed by the ZRE while the button is held,
// and then the pointer drags and releases. Only B and C must remain.
void TestTable::pressedHeaderColumnRemoved()
{
    QList<TestColumn> columns = threeColumns();
    columns[0].columnAttributes = QStringLiteral("{unmovable \"1\"}");
    QVERIFY(buildTable(tableNode(QStringLiteral("{tabName \"t1\"} {active \"1\"} {dialogType \"DisplayArray\"} "
                                                "{size \"50\"} {offset \"0\"} {pageSize \"5\"} {currentRow \"0\"}"),
                                 columns, 7)));
    QHeaderView* header = widget()->horizontalHeader();
    QWidget* viewport = header->viewport();
    const QPoint at(header->sectionViewportPosition(1) + 5, header->height() / 2);
    const auto send = [viewport](QEvent::Type type, const QPoint& position, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(position), viewport->mapToGlobal(QPointF(position)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    };
    // The press lands 5 pixels into section 1, which is column A's.
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    // The ZRE removes the pressed column while the button is held; the pointer then moves.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{rn 10}}\n"));
    QTRY_VERIFY(!m_App->node(10));
    // Three moves of 10 pixels each while the button is held, then a release with no button.
    for (int step = 1; step <= 3; ++step)
        send(QEvent::MouseMove, at + QPoint(10 * step, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at + QPoint(30, 0), Qt::NoButton);
    // Sorted before comparing, because the drag may have changed the order of B and C.
    QStringList labels = widget()->columnLabels().split(QLatin1Char(','));
    labels.sort();
    QCOMPARE(labels, (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
}

QTEST_MAIN(TestTable)
#include "tst_table.moc"
