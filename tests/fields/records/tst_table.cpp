// The Table through the fake runtime system: paging by offset, page size and buffer size, row moves,
// sorting, the clipboard texts, and the per-user column settings across a restart of the client.

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "core/protocol/Names.h"
#include "core/settings/AppSettings.h"
#include "core/tree/NodeRoles.h"
#include "fields/records/FTable.h"
#include "fields/records/RowMoves.h"
#include "fields/records/Table.h"
#include "fields/records/TableColumnNode.h"
#include "fields/records/TableModel.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/fields/records/TableTestSupport.h"
#include "tests/support/TemporarySettings.h"

namespace {
const QString iso = QStringLiteral("ISO8859-15");
const QString settingsKey = QStringLiteral("/Forms/Table Columns/f.t1/");

QString displayTable(const QString& extra, int size = 50, int pageSize = 5, int rows = 7)
{
    return tableNode(QStringLiteral("{tabName \"t1\"} {active \"1\"} {dialogType \"DisplayArray\"} {size \"%1\"} "
                                    "{offset \"0\"} {pageSize \"%2\"} {currentRow \"0\"} {currentColumn \"0\"} %3")
                         .arg(size)
                         .arg(pageSize)
                         .arg(extra),
                     threeColumns(), rows);
}

PagePosition at(int current, int offset, int pageSize, int size)
{
    PagePosition position;
    position.current = current;
    position.offset = offset;
    position.pageSize = pageSize;
    position.size = size;
    return position;
}
} // namespace

class TestTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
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

private:
    // *sent receives what the client sent on its own once the table stood.
    bool buildTable(const QString& table, QString* sent = nullptr);
    Table* table() const;
    FTable* widget() const { return table() ? table()->table() : nullptr; }
    bool waitShown();
    // Reads what the client sends on its own (page size, offset corrections) and answers each.
    QString drainEvents();

    TemporarySettings m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<FieldApplication> m_App;
};

void TestTable::init()
{
    m_Client = std::make_unique<ClientHarness>();
}

void TestTable::cleanup()
{
    m_App.reset();
    m_Client.reset();
    AppSettings::instance()->removeTree(QStringLiteral("/Forms"));
}

bool TestTable::buildTable(const QString& tableText, QString* sent)
{
    m_App = std::make_unique<FieldApplication>(*m_Client, iso);
    if (!m_App->isConnected() || !m_App->build(fieldTree(tableText), 3) || !waitShown())
        return false;
    const QString drained = drainEvents();
    if (sent)
        *sent = drained;
    return true;
}

QString TestTable::drainEvents()
{
    QString all;
    for (int serial = 100;; ++serial) {
        const QString sent = m_App->zre().readEvent(300);
        if (sent.isEmpty())
            return all;
        all += sent;
        m_App->zre().sendCommand(QStringLiteral("om %1 {}\n").arg(serial));
    }
}

bool TestTable::waitShown()
{
    return QTest::qWaitFor([this] { return widget() && widget()->isVisible() && widget()->viewport()->height() > 0; },
                           FakeZre::defaultTimeout);
}

Table* TestTable::table() const
{
    return m_App ? dynamic_cast<Table*>(m_App->node(3)) : nullptr;
}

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
    QTest::newRow("next page to the page's last row") << 3 << 0 << 10 << 50 << 10 << true << 9 << 0;
    QTest::newRow("next page from the last row") << 9 << 0 << 10 << 50 << 10 << true << 18 << 9;
    QTest::newRow("next page of an input array past the data") << 11 << 2 << 10 << 12 << 10 << false << 12 << 3;
    QTest::newRow("next page of a display array stops at the last row") << 11 << 2 << 10 << 12 << 10 << true << 11 << 2;
    QTest::newRow("previous page from the offset") << 20 << 20 << 10 << 50 << -10 << true << 11 << 11;
    QTest::newRow("page size 1 moves one row") << 4 << 4 << 1 << 50 << 1 << true << 5 << 5;
    QTest::newRow("next row") << 4 << 0 << 5 << 20 << 1 << true << 5 << 1;
    QTest::newRow("previous row at the top") << 0 << 0 << 5 << 20 << -1 << true << 0 << 0;
    QTest::newRow("empty input array: no negative offset") << -1 << 0 << 10 << 0 << 10 << false << 0 << 0;
    QTest::newRow("empty display array: no negative row") << -1 << 0 << 10 << 0 << 1 << true << 0 << 0;
}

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
    QCOMPARE(move.row, row);
    QCOMPARE(move.offset, newOffset);
}

void TestTable::jumpMoves_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("newOffset");
    QTest::newRow("last row of 50") << 0 << 0 << 10 << 50 << 49 << 40;
    QTest::newRow("first row") << 30 << 25 << 10 << 50 << 0 << 0;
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
    QCOMPARE(move.row, row);
    QCOMPARE(move.offset, newOffset);
}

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
    m_App->zre().sendCommand(
        QStringLiteral("om 1 {{un 3 {{currentRow \"%1\"} {offset \"%2\"}}}}\n").arg(current).arg(offset));
    QTRY_COMPARE(table()->currentRow(), current);
    drainEvents();
    nodeRole<RowActionRole>(static_cast<Node*>(table()))->doRowAction(action);
    const QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(QStringLiteral("{ currentRow \"%1\" }").arg(row)), qPrintable(sent));
    QVERIFY2(sent.contains(QStringLiteral("{ offset \"%1\" }").arg(newOffset)), qPrintable(sent));
}

void TestTable::emptyDisplayArraySendsNoMove()
{
    QVERIFY(buildTable(displayTable(QStringLiteral("{currentRow \"-1\"}"), 0, 5, 0)));
    QCOMPARE(table()->currentRow(), -1);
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
    auto* bar = widget()->parentWidget()->findChild<QScrollBar*>(QStringLiteral("w_Table_t1_ScrollBar"));
    QVERIFY(bar);
    QTRY_VERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    const QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(QStringLiteral("{ offset \"45\" }")), qPrintable(sent));
}

void TestTable::wheelMovesThreeLines()
{
    QApplication::setWheelScrollLines(3);
    QVERIFY(buildTable(displayTable(QString())));
    QWidget* viewport = widget()->viewport();
    const QPointF centre(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent wheel(centre, viewport->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
    const QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(QStringLiteral("{ offset \"3\" }")), qPrintable(sent));
}

void TestTable::headerClickSorts_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("expected");
    QTest::newRow("sorted column desc") << QStringLiteral("{sortColumn \"1\"} {sortType \"desc\"}") << 2
                                        << QStringLiteral("{ idRef \"3\" } { sortType \"asc\" } ");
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
    QTRY_VERIFY(table()->attribute(QStringLiteral("sortColumn")) != QStringLiteral("-1")
                || !sort.contains(QStringLiteral("sortColumn")));
    QTRY_VERIFY(!sort.contains(QStringLiteral("Input"))
                || table()->attribute(QStringLiteral("dialogType")) == QStringLiteral("Input"));
    drainEvents();
    Q_EMIT widget()->horizontalHeader()->sectionClicked(section);
    m_App->view().eventQueue().queueActionEvent(m_App->node(9));
    const QString sent = m_App->zre().readEvent();
    if (expected.isEmpty())
        QVERIFY2(!sent.contains(QStringLiteral("sort")), qPrintable(sent));
    else
        QVERIFY2(sent.contains(expected), qPrintable(sent));
}

void TestTable::resizeSendsPageAndBufferSize()
{
    QVERIFY(buildTable(displayTable(QString())));
    QWidget* window = widget()->window();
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
    const QList<TestColumn> columns = threeColumns(QStringLiteral("{isPassword \"1\"}"));
    QVERIFY(buildTable(tableNode(QStringLiteral("{tabName \"t1\"} {active \"1\"} {size \"3\"} {offset \"0\"} "
                                                "{pageSize \"3\"} {currentRow \"0\"}"),
                                 columns, 3)));
    QCOMPARE(widget()->rowCopyText(0), QStringLiteral("a0\t*****\tc0\t"));
    QCOMPARE(widget()->cellCopyText(1, 3), QStringLiteral("c1"));
    QCOMPARE(widget()->columnCopyText(1).left(9), QStringLiteral("a0\na1\na2\n"));
    QVERIFY(widget()->tableCopyText().startsWith(QStringLiteral("a0\t*****\tc0\t\na1\t*****\tc1\t\n")));
    // The shown text masks the password as well.
    QVERIFY(!widget()->tableModel()->cellText(0, 2).contains(QStringLiteral("b0")));
}

void TestTable::hugePageSizeAllocatesNoRows()
{
    QVERIFY(buildTable(displayTable(QString())));
    for (const QString& size :
         {QStringLiteral("1000000"), QStringLiteral("2147483647"), QStringLiteral("-5"), QStringLiteral("abc")}) {
        m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{pageSize \"%1\"}}}}\n").arg(size));
        QTRY_COMPARE(table()->attribute(QStringLiteral("pageSize")), size);
        QVERIFY(widget()->rowCount() <= maxPageSize + 2);
    }
}

void TestTable::columnSettingsSurviveRestart()
{
    QVERIFY(buildTable(displayTable(QString())));
    QVERIFY(AppSettings::instance()->readEntry(settingsKey + QStringLiteral("ZRE_numColumns")) == QStringLiteral("3"));
    // The user hides B, moves C in front of A, widens A and sorts by A.
    QHeaderView* header = widget()->horizontalHeader();
    QMetaObject::invokeMethod(table(), "columnMenuClicked", Q_ARG(int, 2));
    QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(QStringLiteral("{ idRef \"11\" } { hidden \"2\" }")), qPrintable(sent));
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 11 {{hidden \"2\"}}}}\n"));
    QTRY_VERIFY(table()->columnAt(1)->attribute(QStringLiteral("hidden")) == QStringLiteral("2"));
    header->moveSection(3, 1);
    QCOMPARE(table()->columnIndexAt(0), 2);
    QCOMPARE(widget()->columnLabels(), QStringLiteral("C,A,B"));
    const int wide = widget()->columnWidth(2) + 40;
    header->resizeSection(2, wide);
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{sortColumn \"0\"} {sortType \"desc\"}}}}\n"));
    QTRY_COMPARE(table()->attribute(QStringLiteral("sortColumn")), QStringLiteral("0"));

    // A restart: the client goes, a new one builds the same table.
    m_App.reset();
    m_Client.reset();
    m_Client = std::make_unique<ClientHarness>();
    QVERIFY(buildTable(displayTable(QString()), &sent));
    QCOMPARE(widget()->columnLabels(), QStringLiteral("C,A,B"));
    QCOMPARE(table()->columnIndexAt(0), 2);
    QVERIFY(table()->columnAt(2)->isHidden());
    QCOMPARE(widget()->columnWidth(2), wide);
    QVERIFY2(sent.contains(QStringLiteral("{ idRef \"11\" } { hidden \"2\" }")), qPrintable(sent));
    QVERIFY2(sent.contains(QStringLiteral("{ sortColumn \"0\" } { sortType \"desc\" }")), qPrintable(sent));
}

void TestTable::resetToDefaultsRemovesSettings()
{
    QVERIFY(buildTable(displayTable(QString())));
    widget()->horizontalHeader()->moveSection(3, 1);
    m_App.reset();
    m_Client.reset();
    QVERIFY(!AppSettings::instance()->readEntry(settingsKey + QStringLiteral("2/realColumn")).isEmpty());
    m_Client = std::make_unique<ClientHarness>();
    QVERIFY(buildTable(displayTable(QString())));
    QCOMPARE(widget()->columnLabels(), QStringLiteral("C,A,B"));
    QMetaObject::invokeMethod(table(), "resetToDefaults");
    QCOMPARE(widget()->columnLabels(), QStringLiteral("A,B,C"));
    QVERIFY(AppSettings::instance()->readEntry(settingsKey + QStringLiteral("ZRE_numColumns")).isEmpty());
    QVERIFY(AppSettings::instance()->readEntry(settingsKey + QStringLiteral("2/realColumn")).isEmpty());
}

void TestTable::tamperedColumnOrderIsDropped_data()
{
    QTest::addColumn<QStringList>("realColumns");
    QTest::addColumn<QString>("pixelWidth");
    QTest::addColumn<QString>("labels");
    const QStringList valid{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1")};
    QTest::newRow("valid order") << valid << QStringLiteral("999999") << QStringLiteral("C,A,B");
    QTest::newRow("zero width") << valid << QStringLiteral("0") << QStringLiteral("C,A,B");
    QTest::newRow("zero") << QStringList{QStringLiteral("0"), QStringLiteral("3"), QStringLiteral("1")}
                          << QStringLiteral("999999") << QStringLiteral("A,B,C");
    QTest::newRow("beyond the columns") << QStringList{QStringLiteral("99"), QStringLiteral("3"), QStringLiteral("1")}
                                        << QStringLiteral("999999") << QStringLiteral("A,B,C");
    QTest::newRow("duplicates") << QStringList{QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("1")}
                                << QStringLiteral("999999") << QStringLiteral("A,B,C");
}

void TestTable::tamperedColumnOrderIsDropped()
{
    QFETCH(QStringList, realColumns);
    QFETCH(QString, pixelWidth);
    QFETCH(QString, labels);
    QVERIFY(buildTable(displayTable(QString())));
    m_App.reset();
    m_Client.reset();
    AppSettings* store = AppSettings::instance();
    for (int index = 0; index < realColumns.size(); ++index) {
        store->writeEntry(settingsKey + QString::number(index) + QStringLiteral("/realColumn"), realColumns.at(index));
        store->writeEntry(settingsKey + QString::number(index) + QStringLiteral("/pixelWidth"), pixelWidth);
    }
    m_Client = std::make_unique<ClientHarness>();
    QVERIFY(buildTable(displayTable(QString())));
    QCOMPARE(widget()->columnLabels(), labels);
    // A width no user can drag to must neither stretch a column past reason nor make it vanish.
    for (int column = 1; column <= 3; ++column) {
        QVERIFY(widget()->columnWidth(column) <= 10000);
        QVERIFY(widget()->columnWidth(column) > 0);
    }
}

void TestTable::keyPartsAreEscaped()
{
    QVERIFY(buildTable(
        displayTable(QString()).replace(QStringLiteral("{tabName \"t1\"}"), QStringLiteral("{tabName \"a/b\\\\c\"}"))));
    QCOMPARE(table()->attribute(QStringLiteral("tabName")), QStringLiteral("a/b\\c"));
    AppSettings* store = AppSettings::instance();
    QCOMPARE(store->readEntry(QStringLiteral("/Forms/Table Columns/f.a%2Fb%5Cc/ZRE_numColumns")), QStringLiteral("3"));
    QVERIFY(store->subkeyList(QStringLiteral("/Forms/Table Columns/f.a")).isEmpty());
}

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
    m_App->zre().sendCommand(QStringLiteral(
        "om 1 {{an 1 Dialog 60 {{active \"1\"}} {{Action 61 {{name \"accept\"} {active \"1\"}} {}}}}}\n"));
    QTRY_VERIFY(m_App->view().actionRegistry().findAction(keyWords::accept));
    drainEvents();
    QWidget* viewport = widget()->viewport();
    const QPoint cell = widget()->visualRect(widget()->tableModel()->index(1, 1)).center();
    const QPointF global = viewport->mapToGlobal(QPointF(cell));
    for (const QEvent::Type type :
         {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
        QMouseEvent event(type, QPointF(cell), global, Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &event);
    }
    const QString sent = drainEvents();
    QVERIFY2(sent.contains(QStringLiteral("{ currentRow \"1\" }")), qPrintable(sent));
    QVERIFY2(sent.contains(QStringLiteral("{ ActionEvent 0 { { idRef \"61\"} } }")), qPrintable(sent));
}

QTEST_MAIN(TestTable)
#include "tst_table.moc"
