// The Matrix through the fake runtime system: stepped in the parent's grid or drawn as a one-column table,
// paging by offset and current row the way a Table does, the wheel, clicks and typing into rows, and the
// peer's bad numbers.

#include <QApplication>
#include <QGridLayout>
#include <QRegularExpression>
#include <QTest>
#include <QWheelEvent>

#include "core/look/GridPlacement.h"
#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "core/tree/NodeRoles.h"
#include "fields/base/Decoration.h"
#include "fields/base/FWidget.h"
#include "fields/base/Value.h"
#include "fields/choice/FRadioGroup.h"
#include "fields/records/FTable.h"
#include "fields/records/Matrix.h"
#include "fields/records/RowMoves.h"
#include "fields/records/Table.h"
#include "fields/records/TableModel.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/fields/records/TableTestSupport.h"

namespace {
// The encoding of every application this file builds.
const QString iso = QStringLiteral("ISO8859-15");

// Attribute text for a paged list: size rows in all, pageSize rows shown from offset 0, the
// currentRow, then any extra attributes. For example, paged("Input", 20, 3, 0) describes 20 rows,
// of which rows 0 to 2 are shown, with row 0 current.
QString paged(const QString& type, int size, int pageSize, int current, const QString& extra = QString())
{
    return QStringLiteral("{active \"1\"} {dialogType \"%1\"} {size \"%2\"} {offset \"0\"} {pageSize \"%3\"} "
                          "{currentRow \"%4\"} %5")
        .arg(type)
        .arg(size)
        .arg(pageSize)
        .arg(current)
        .arg(extra);
}

// A stepY of 2 makes the Matrix stepped, with its rows two grid rows apart.
const QString stepped = QStringLiteral("{stepY \"2\"}");

// The grid row where the layout placed the widget, -1 when it is not in the layout.
int gridRowOf(QGridLayout* layout, QWidget* widget)
{
    const int index = layout->indexOf(widget);
    int row = -1;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    // getItemPosition runs only for a widget found in the layout, so row stays -1 otherwise.
    if (index >= 0)
        layout->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    return row;
}
} // namespace

// init makes only the harness. Each test builds its own application, through buildMatrix or
// directly, and some tests build several in one run, resetting m_App between them.
class TestMatrix : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void modeFollowsSteps_data();
    void modeFollowsSteps();
    void steppedGeometry();
    void steppedRowsStandInTheParentGrid();
    void hostileStepsStayInTheGrid();
    void rowActionsPageAsTheTableDoes_data();
    void rowActionsPageAsTheTableDoes();
    void rowActionMoves_data();
    void rowActionMoves();
    void wheelAsksForOffset_data();
    void wheelAsksForOffset();
    void typedValueGoesBeforeTheAction_data();
    void typedValueGoesBeforeTheAction();
    void clickIntoRowSendsRowAndClickCursor();
    void tableClickSendsRowOnce();
    void cellMoveOutsideRowsSendsNothing();
    void radioPickInOtherRowWaitsForRow();
    void badNumbersFromPeer_data();
    void badNumbersFromPeer();
    void missingDecorationFallsBackToCheckBoxes();
    void removingSteppedMatrixKeepsParent();
    void rowsArrivingLaterAreLaidOut();
    void tableRowIsEditedInItsCellEditor();

private:
    bool buildMatrix(const QString& matrix);
    Matrix* matrix() const { return m_App ? dynamic_cast<Matrix*>(m_App->node(3)) : nullptr; }
    Value* value(int row) const { return m_App ? dynamic_cast<Value*>(m_App->node(100 + row)) : nullptr; }
    // Reads what the client sends on its own and answers each, so the next event may go.
    QString drainEvents();
    QString sendAction();

    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<FieldApplication> m_App;
};

void TestMatrix::init()
{
    // Three lines per wheel step, so one notch down asks to scroll by three rows.
    QApplication::setWheelScrollLines(3);
    m_Client = std::make_unique<ClientHarness>();
}

void TestMatrix::cleanup()
{
    m_App.reset();
    m_Client.reset();
}

bool TestMatrix::buildMatrix(const QString& matrixText)
{
    m_App = std::make_unique<FieldApplication>(*m_Client, iso);
    // Node 3 is the Matrix or Table under test, built from the given text.
    if (!m_App->isConnected() || !m_App->build(fieldTree(matrixText), 3))
        return false;
    // Node 1 is the window. Waiting for it to show lets the layout run before a test looks at
    // geometry.
    QWidget* window = m_App->node(1)->widget();
    if (!QTest::qWaitFor([window] { return window->isVisible(); }, FakeZre::defaultTimeout))
        return false;
    // Answers what the client sends on its own after the build, so each test starts with nothing
    // queued.
    drainEvents();
    return true;
}

QString TestMatrix::drainEvents()
{
    // The qualified name reaches the free function from TableTestSupport.h, which this member of
    // the same name hides.
    return ::drainEvents(m_App->zre());
}

QString TestMatrix::sendAction()
{
    // The action event carries the pending changes; the om reply lets the next event go.
    m_App->view().eventQueue().queueActionEvent(m_App->node(9));
    const QString sent = m_App->zre().readEvent();
    m_App->zre().sendCommand(QStringLiteral("om 1 {}\n"));
    return sent;
}

void TestMatrix::modeFollowsSteps_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("isStepped");
    // Without steps, or with stepY 1 and stepX 0, the Matrix is a one-column table. A stepY of 2
    // or a stepX of 20 makes it stepped.
    QTest::newRow("no steps") << QString() << false;
    QTest::newRow("stepY 1, stepX 0") << QStringLiteral("{stepY \"1\"} {stepX \"0\"}") << false;
    QTest::newRow("stepY 2") << QStringLiteral("{stepY \"2\"}") << true;
    QTest::newRow("stepX 20") << QStringLiteral("{stepX \"20\"}") << true;
}

void TestMatrix::modeFollowsSteps()
{
    QFETCH(QString, steps);
    QFETCH(bool, isStepped);
    QVERIFY(buildMatrix(matrixNode(paged(QStringLiteral("Input"), 20, 3, 0, steps), 3)));
    QCOMPARE(matrix()->isStepped(), isStepped);
    QCOMPARE(matrix()->table() != nullptr, !isStepped);
    // A row is a table cell only in table mode; in stepped mode it has a field widget of its own.
    QCOMPARE(value(0)->isTableCell(), !isStepped);
    if (isStepped) {
        // Each row has a field widget of its own in the parent's widget.
        QCOMPARE(matrix()->widget(), m_App->node(5)->widget());
        QVERIFY(value(2)->hasWidget());
        QCOMPARE(value(2)->widget()->parentWidget(), m_App->node(5)->widget());
    } else {
        QCOMPARE(matrix()->table()->rowCount(), 3);
        // In the model, row 2, column 1 holds that row's value "m2".
        QCOMPARE(matrix()->table()->tableModel()->cellText(2, 1), QStringLiteral("m2"));
    }
    // A later step does not switch the mode.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{stepY \"5\"} {stepX \"0\"}}}}\n"));
    // The mode is fixed when the Matrix is built. The attribute takes the new step, but the mode
    // stays.
    QTRY_COMPARE(matrix()->attribute(attrs::stepY), QStringLiteral("5"));
    QCOMPARE(matrix()->isStepped(), isStepped);
}

void TestMatrix::steppedGeometry()
{
    QVERIFY(buildMatrix(matrixNode(
        paged(QStringLiteral("Input"), 20, 10, 0, QStringLiteral("{columnCount \"2\"} {stepY \"1\"} {stepX \"20\"}")),
        4)));
    // The width of 30 matches one step of 20 plus the decoration's width of 10.
    QCOMPARE(matrix()->gridWidth(), 30);
    QCOMPARE(matrix()->gridHeight(), 5);
    // Row 3 of two columns stands one step right and one step down.
    QCOMPARE(value(3)->posX(), 20);
    QCOMPARE(value(3)->posY(), 2);
    QCOMPARE(value(0)->posX(), 0);
    QCOMPARE(value(0)->posY(), 1);
}

void TestMatrix::steppedRowsStandInTheParentGrid()
{
    QVERIFY(buildMatrix(matrixNode(paged(QStringLiteral("Input"), 20, 3, 0, stepped), 3)));
    // The stepped rows are placed in node 5's grid layout.
    const QWidget* grid = m_App->node(5)->widget();
    auto* layout = qobject_cast<QGridLayout*>(grid->layout());
    QVERIFY(layout);
    // Starting from the decoration's posY 1, with stepY 2, rows 0, 1 and 2 stand at grid rows 1, 3
    // and 5.
    for (int row = 0; row < 3; ++row)
        QCOMPARE(gridRowOf(layout, value(row)->widget()), 1 + 2 * row);
    // The parent's widget is still known as the parent's.
    QCOMPARE(m_App->view().nodeOfWidget(grid), m_App->node(5));
}

void TestMatrix::hostileStepsStayInTheGrid()
{
    // Steps of two billion: row 6 of three columns lies two lines down, and 1 + 2 × 2000000000 is
    // beyond the range of int.
    const QString steps = QStringLiteral("{stepY \"2000000000\"} {stepX \"2000000000\"} {columnCount \"3\"}");
    QVERIFY(buildMatrix(matrixNode(paged(QStringLiteral("Input"), 20, 9, 0, steps), 9)));
    auto* layout = qobject_cast<QGridLayout*>(m_App->node(5)->widget()->layout());
    QVERIFY(layout);
    // Rows two steps away stand at the grid's last row or column: none wraps back to the start.
    QCOMPARE(gridRowOf(layout, value(0)->widget()), 1);
    // Such positions are clamped to maxGridExtent - 1 instead of overflowing. Row 2, two columns
    // to the right, likewise stands at the last column.
    QCOMPARE(gridRowOf(layout, value(6)->widget()), maxGridExtent - 1);
    QCOMPARE(value(2)->posX(), maxGridExtent - 1);
    // Its span reaches the grid's end, as far as a grid goes.
    QCOMPARE(matrix()->gridWidth(), maxGridExtent);
    QCOMPARE(matrix()->gridHeight(), maxGridExtent);
    // The layout's row and column counts stay within maxGridExtent + 1.
    QVERIFY(layout->rowCount() <= maxGridExtent + 1 && layout->columnCount() <= maxGridExtent + 1);
}

void TestMatrix::rowActionsPageAsTheTableDoes_data()
{
    QTest::addColumn<bool>("table");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("newOffset");
    for (const bool table : {true, false}) {
        const char* list = table ? "table" : "matrix";
        // With 20 rows and a page of 5, nextrow from row 4 at offset 0 goes to row 5, just below
        // the page, so the offset becomes 1.
        QTest::addRow("%s nextrow", list) << table << QStringLiteral("nextrow") << 4 << 0 << 5 << 1;
        // A page moves by pageSize - 1, so one row appears on both pages. From row 4 at offset 0,
        // nextpage gives row 8 at offset 4, and prevpage from row 20 at offset 20 gives row 16 at
        // offset 16.
        QTest::addRow("%s nextpage", list) << table << QStringLiteral("nextpage") << 4 << 0 << 8 << 4;
        QTest::addRow("%s prevpage", list) << table << QStringLiteral("prevpage") << 20 << 20 << 16 << 16;
        // lastrow goes to row 19, and the page ends on it at offset 20 - 5 = 15.
        QTest::addRow("%s lastrow", list) << table << QStringLiteral("lastrow") << 0 << 0 << 19 << 15;
        QTest::addRow("%s firstrow", list) << table << QStringLiteral("firstrow") << 12 << 10 << 0 << 0;
    }
}

void TestMatrix::rowActionsPageAsTheTableDoes()
{
    QFETCH(bool, table);
    QFETCH(QString, action);
    QFETCH(int, current);
    QFETCH(int, offset);
    QFETCH(int, row);
    QFETCH(int, newOffset);
    const QString attributes = paged(QStringLiteral("DisplayArray"), 20, 5, 0, QStringLiteral("{tabName \"t1\"}"));
    // The same attributes build a three-column Table or a Matrix, each with 5 rows, and both must
    // answer the row action with the same numbers.
    QVERIFY(buildMatrix(table ? tableNode(attributes, threeColumns(), 5) : matrixNode(attributes, 5)));
    // Sets the position the row action starts from; waiting for currentRow shows that the update
    // was handled.
    m_App->zre().sendCommand(
        QStringLiteral("om 1 {{un 3 {{currentRow \"%1\"} {offset \"%2\"}}}}\n").arg(current).arg(offset));
    QTRY_COMPARE(m_App->node(3)->attribute(attrs::currentRow), QString::number(current));
    drainEvents();
    // The action goes through the node's RowActionRole, which both kinds provide. The move is sent
    // at once, so the event is read without an action.
    nodeRole<RowActionRole>(m_App->node(3))->doRowAction(action);
    const QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(QStringLiteral("{ currentRow \"%1\" }").arg(row)), qPrintable(sent));
    QVERIFY2(sent.contains(QStringLiteral("{ offset \"%1\" }").arg(newOffset)), qPrintable(sent));
}

void TestMatrix::rowActionMoves_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("expected");
    const QString input = QStringLiteral("Input");
    const QString display = QStringLiteral("DisplayArray");
    // Row 19 is the last of 20. An Input matrix may ask for row 20, the row after the data, while
    // a DisplayArray stays where it is and sends nothing.
    QTest::newRow("nextrow on the last row of an input matrix asks for the row after it")
        << input << QStringLiteral("nextrow") << 19 << 15 << 5 << 20 << QStringLiteral("{ currentRow \"20\" }");
    QTest::newRow("nextrow on the last row of a display array stays")
        << display << QStringLiteral("nextrow") << 19 << 15 << 5 << 20 << QString();
    QTest::newRow("nextpage from row 4 of 20") << input << QStringLiteral("nextpage") << 4 << 0 << 5 << 20
                                               << QStringLiteral("{ currentRow \"8\" } { offset \"4\" }");
    // Row 11 plus a page step of 9 would be row 20. With 12 rows, an Input matrix goes no further
    // than row 12, the row after the data. The offset becomes 3, so the page of 10, rows 3 to 12,
    // ends on it.
    QTest::newRow("nextpage past the data ends the page with the new row")
        << input << QStringLiteral("nextpage") << 11 << 10 << 10 << 12
        << QStringLiteral("{ currentRow \"12\" } { offset \"3\" }");
    // With no rows, the last row would be -1, so lastrow sends no move. An empty DisplayArray with
    // currentRow -1 has no row for nextpage either.
    QTest::newRow("lastrow of an empty input matrix asks for no row -1")
        << input << QStringLiteral("lastrow") << 0 << 0 << 5 << 0 << QString();
    QTest::newRow("an empty display array has no row to move to")
        << display << QStringLiteral("nextpage") << -1 << 0 << 5 << 0 << QString();
}

void TestMatrix::rowActionMoves()
{
    QFETCH(QString, type);
    QFETCH(QString, action);
    QFETCH(int, current);
    QFETCH(int, offset);
    QFETCH(int, pageSize);
    QFETCH(int, size);
    QFETCH(QString, expected);
    // Builds one Value for each row of the page.
    QVERIFY(buildMatrix(matrixNode(paged(type, size, pageSize, current), pageSize)));
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{offset \"%1\"}}}}\n").arg(offset));
    QTRY_COMPARE(matrix()->attribute(attrs::offset), QString::number(offset));
    drainEvents();
    matrix()->doRowAction(action);
    // The cursor of the row being edited may go along; the moves are what counts here.
    const QString sent = sendAction().remove(QRegularExpression(QStringLiteral(" \\{ cursor \"\\d+\" \\}")));
    // The expected moves must follow node 3's idRef directly, with currentRow coming before
    // offset.
    if (expected.isEmpty())
        QVERIFY2(!sent.contains(QStringLiteral("currentRow")) && !sent.contains(QStringLiteral("offset")),
                 qPrintable(sent));
    else
        QVERIFY2(sent.contains(QStringLiteral("{ idRef \"3\" } ") + expected), qPrintable(sent));
}

void TestMatrix::wheelAsksForOffset_data()
{
    QTest::addColumn<bool>("isStepped");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("offset");
    for (const bool steps : {false, true}) {
        const char* mode = steps ? "stepped" : "table";
        // With a page of 10 and one notch of 3 rows, 20 rows give offset 3, and 12 rows stop at 12
        // - 10 = 2. With 8 rows nothing scrolls, and no offset is sent.
        QTest::addRow("%s: 10 rows of 20", mode) << steps << 20 << 3;
        QTest::addRow("%s: 10 rows of 12", mode) << steps << 12 << 2;
        QTest::addRow("%s: shorter than a page", mode) << steps << 8 << -1;
    }
}

void TestMatrix::wheelAsksForOffset()
{
    QFETCH(bool, isStepped);
    QFETCH(int, size);
    QFETCH(int, offset);
    QVERIFY(buildMatrix(matrixNode(paged(QStringLiteral("Input"), size, 10, 0, isStepped ? stepped : QString()), 10)));
    // In stepped mode the wheel goes to one row's own widget, in table mode to the table's
    // viewport; both paths must end in the Matrix's offset.
    QWidget* target = isStepped ? value(1)->widget() : matrix()->table()->viewport();
    const QPointF centre(target->width() / 2.0, target->height() / 2.0);
    // An angle delta of -120 is one notch down.
    QWheelEvent wheel(centre, target->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(target, &wheel);
    // The event is accepted in every row, also when there is nothing to scroll.
    QVERIFY(wheel.isAccepted());
    const QString sent = sendAction();
    if (offset < 0)
        QVERIFY2(!sent.contains(QStringLiteral("offset")), qPrintable(sent));
    else
        QVERIFY2(sent.contains(QStringLiteral("{ idRef \"3\" }"))
                     && sent.contains(QStringLiteral("{ offset \"%1\" }").arg(offset)),
                 qPrintable(sent));
}

void TestMatrix::typedValueGoesBeforeTheAction_data()
{
    QTest::addColumn<QString>("steps");
    // Typed into the row's own field, or into the editor that the table opened on the row's cell.
    QTest::newRow("stepped") << stepped;
    QTest::newRow("table") << QString();
}

void TestMatrix::typedValueGoesBeforeTheAction()
{
    QFETCH(QString, steps);
    // Current row 1, so the edit named for column "m" and row 1 is the one that takes the text.
    QVERIFY(buildMatrix(matrixNode(paged(QStringLiteral("Input"), 20, 3, 1, steps), 3)));
    QTRY_VERIFY(value(1)->isCurrent());
    // The edit has to be there before the test can type into it, hence the wait.
    QTRY_VERIFY(m_App->lineEdit(QStringLiteral("w_Value_m_1")));
    FLineEdit* edit = m_App->lineEdit(QStringLiteral("w_Value_m_1"));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("abc"));
    const QString sent = sendAction();
    const qsizetype valueAt = sent.indexOf(QStringLiteral("{ idRef \"101\" } { value \"abc\" }"));
    const qsizetype actionAt = sent.indexOf(QStringLiteral("ActionEvent"));
    // The value of Value 101 must come before the ActionEvent in the same event text.
    QVERIFY2(valueAt >= 0 && actionAt > valueAt, qPrintable(sent));
    // The Matrix also sends the cursor, which is 3, after the typed "abc".
    QVERIFY2(sent.contains(QStringLiteral("{ idRef \"3\" } { cursor \"3\" }")), qPrintable(sent));
}

void TestMatrix::clickIntoRowSendsRowAndClickCursor()
{
    QVERIFY(buildMatrix(matrixNode(paged(QStringLiteral("Input"), 20, 3, 0, stepped), 3)));
    // Offset 10 with currentRow 10 makes page row 0 current. Value 102, page row 2, gets the text
    // to click into.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{offset \"10\"} {currentRow \"10\"}}} "
                                            "{un 102 {{value \"abcdef\"}}}}\n"));
    QTRY_COMPARE(matrix()->attribute(attrs::offset), QStringLiteral("10"));
    QTRY_VERIFY(value(0)->isCurrent());
    drainEvents();
    FLineEdit* edit = m_App->lineEdit(QStringLiteral("w_Value_m_2"));
    QVERIFY(edit);
    QTRY_COMPARE(edit->text(), QStringLiteral("abcdef"));
    // A press behind the fourth character.
    const int x = 4 + edit->fontMetrics().horizontalAdvance(QStringLiteral("abcd"));
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(x, edit->height() / 2));
    const QString sent = m_App->zre().readEvent();
    // A click into page row 2 asks for row 12, offset 10 plus 2. The click's cursor goes in the
    // same event, without an action.
    QVERIFY2(sent.contains(
                 QStringLiteral("{ idRef \"3\" } { currentRow \"12\" } { cursor \"%1\" }").arg(edit->positionAt(x))),
             qPrintable(sent));
    // The cursor is past 0, so what went out is the click position, not the start of the text.
    QVERIFY(edit->positionAt(x) > 0);
}

void TestMatrix::tableClickSendsRowOnce()
{
    QVERIFY(buildMatrix(matrixNode(paged(QStringLiteral("Input"), 60, 3, 0), 3)));
    // Of 60 rows, the page starts at 40 and row 41 is current, which is page row 1.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{offset \"40\"} {currentRow \"41\"}}}}\n"));
    QTRY_VERIFY(value(1)->isCurrent());
    drainEvents();
    // Entering the row that is already current sends nothing.
    value(1)->userEntered(0);
    QString sent = sendAction();
    QVERIFY2(!sent.contains(QStringLiteral("currentRow")), qPrintable(sent));
    // A click on a row asks for it (offset + row), once.
    FTable* table = matrix()->table();
    // Page row 2's cell in column 1; clicking it asks for row 40 + 2 = 42.
    const QPoint cell = table->visualRect(table->tableModel()->index(2, 1)).center();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell);
    sent = m_App->zre().readEvent();
    // Exactly one currentRow goes out for the click.
    QCOMPARE(sent.count(QStringLiteral("currentRow")), 1);
    QVERIFY2(sent.contains(QStringLiteral("{ idRef \"3\" } { currentRow \"42\" }")), qPrintable(sent));
}

void TestMatrix::cellMoveOutsideRowsSendsNothing()
{
    QVERIFY(buildMatrix(matrixNode(paged(QStringLiteral("Input"), 20, 3, 0), 3)));
    // A negative row or column lies outside the rows and moves nothing.
    matrix()->cellClicked(-1, 1);
    matrix()->cellClicked(1, -1);
    QString sent = sendAction();
    QVERIFY2(!sent.contains(QStringLiteral("currentRow")), qPrintable(sent));
    // Without a current row the rows wait for the ZRE's next update: a click then is no move.
    m_App->zre().sendCommand(QStringLiteral("om 2 {{un 3 {{currentRow \"-1\"}}}}\n"));
    QTRY_COMPARE(matrix()->currentRow(), -1);
    FTable* table = matrix()->table();
    // After currentRow -1, a click into row 1 sends no move.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->tableModel()->index(1, 1)).center());
    sent = sendAction();
    QVERIFY2(!sent.contains(QStringLiteral("currentRow")), qPrintable(sent));
}

void TestMatrix::radioPickInOtherRowWaitsForRow()
{
    const QString items =
        QStringLiteral("{Item 200 {{name \"a\"} {text \"Apple\"}} {}} {Item 201 {{name \"b\"} {text \"Banana\"}} {}}");
    const QString matrixText = matrixNode(paged(QStringLiteral("Input"), 20, 3, 0, stepped), 3,
                                          QStringLiteral("RadioGroup"), QString(), items);
    // The window's active Dialog asks for the Matrix's changes at once.
    const QString tree =
        QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {runtimeStatus \"interactive\"} "
                       "{currentWindow \"1\"} {focus \"3\"}} {{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} "
                       "{{Grid 5 {} {%1}}}} {Dialog 10 {{active \"1\"}} {{DialogInfo 14 {} {{FieldInfo 15 "
                       "{{nodeIdRef \"3\"}} {{DialogEvent 16 {{dialogEventType \"OnChange\"}} {}}}}}}}}}} "
                       "{Action 9 {{name \"accept\"}} {}}}}}\n")
            .arg(matrixText);
    m_App = std::make_unique<FieldApplication>(*m_Client, iso);
    QVERIFY(m_App->isConnected());
    // The build waits on node 16, the DialogEvent, which is the last node of the tree.
    QVERIFY(m_App->build(tree, 16));
    // currentRow 0 makes page row 0 current, so row 2's radio group is picked while its row is not
    // current.
    QTRY_VERIFY(value(0)->isCurrent());
    drainEvents();
    auto* group = dynamic_cast<FRadioGroup*>(value(2)->fieldWidget());
    QVERIFY(group);
    QTest::mouseClick(group->button(QStringLiteral("b")), Qt::LeftButton);
    const QString asked = m_App->zre().readEvent();
    // The pick in row 2 first asks for that row. The value waits, so Value 102 is not in this
    // event.
    QVERIFY2(asked.contains(QStringLiteral("{ idRef \"3\" } { currentRow \"2\" }")), qPrintable(asked));
    QVERIFY2(!asked.contains(QStringLiteral("{ idRef \"102\" } { value")), qPrintable(asked));
    // The ZRE makes the row current: the pick goes in, and the dialog's OnChange sends it at once.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{currentRow \"2\"}}}}\n"));
    const QString sent = m_App->zre().readEvent();
    // Read without an action: OnChange sends the value as soon as its row is current.
    QVERIFY2(sent.contains(QStringLiteral("{ idRef \"102\" } { value \"b\" }")), qPrintable(sent));
    QVERIFY(group->button(QStringLiteral("b"))->isChecked());
}

void TestMatrix::badNumbersFromPeer_data()
{
    QTest::addColumn<QString>("attributes");
    // Each row holds a bad number from the ZRE. In both modes, grid height, row positions, table
    // size and offsets stay within range.
    QTest::newRow("huge page") << QStringLiteral("{pageSize \"2147483647\"}");
    QTest::newRow("negative page") << QStringLiteral("{pageSize \"-5\"}");
    QTest::newRow("page that is no number") << QStringLiteral("{pageSize \"abc\"}");
    QTest::newRow("no columns") << QStringLiteral("{columnCount \"0\"}");
    QTest::newRow("negative columns") << QStringLiteral("{columnCount \"-3\"}");
    QTest::newRow("row far off") << QStringLiteral("{currentRow \"99999999\"} {offset \"-4\"}");
}

void TestMatrix::badNumbersFromPeer()
{
    QFETCH(QString, attributes);
    for (const QString& steps : {QString(), stepped}) {
        QVERIFY(buildMatrix(matrixNode(paged(QStringLiteral("Input"), 20, 3, 0, steps), 3)));
        m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {%1}}}\n").arg(attributes));
        // Waits until the row's first attribute is present on the Matrix. For "{pageSize \"-5\"}",
        // indexOf(' ') is 9, and mid(1, 8) gives "pageSize".
        QTRY_VERIFY(matrix()->attributes().contains(attributes.mid(1, attributes.indexOf(QLatin1Char(' ')) - 1)));
        QVERIFY(matrix()->gridHeight() >= 1 && matrix()->gridHeight() <= maxPageSize + 1);
        QVERIFY(value(2)->posY() >= 0);
        if (FTable* table = matrix()->table())
            QVERIFY(table->rowCount() <= maxPageSize);
        matrix()->doRowAction(QStringLiteral("nextpage"));
        const QString sent = sendAction();
        // nextpage after a bad number sends no negative offset.
        QVERIFY2(!sent.contains(QStringLiteral("offset \"-")), qPrintable(sent));
        // Each mode gets a new application, so the second build does not meet the first one's
        // nodes.
        m_App.reset();
    }
}

void TestMatrix::missingDecorationFallsBackToCheckBoxes()
{
    // A Matrix with a ValueList of two Values but no decoration.
    const QString text = QStringLiteral("{Matrix 3 {{active \"1\"} {size \"2\"} {pageSize \"2\"} {currentRow \"0\"} "
                                        "%1} {{ValueList 30 {} {{Value 100 {} {}} {Value 101 {} {}}}}}}");
    for (const QString& steps : {QString(), stepped}) {
        m_App = std::make_unique<FieldApplication>(*m_Client, iso);
        QVERIFY(m_App->isConnected());
        m_App->zre().sendCommand(fieldTree(text.arg(steps)));
        // The ZRE hears of the fault, once, while the rows are built as check boxes.
        const QString sent = m_App->zre().readEvent();
        // The fault is reported once for the Matrix, not once for each row.
        QCOMPARE(sent.count(QStringLiteral("no valid decoration for 3,Matrix")), 1);
    }
}

void TestMatrix::removingSteppedMatrixKeepsParent()
{
    QVERIFY(buildMatrix(matrixNode(paged(QStringLiteral("Input"), 20, 3, 0, stepped), 3)));
    // A QPointer turns null when its widget is destroyed. That separates the grid, which must
    // survive, from the row widget, which must go.
    QPointer<QWidget> grid = m_App->node(5)->widget();
    QPointer<QWidget> row = value(1)->widget();
    m_App->zre().sendCommand(QStringLiteral("om 1 {{rn 3}}\n"));
    QTRY_VERIFY(!m_App->node(3));
    QVERIFY(grid);
    QVERIFY(grid->isVisible());
    QVERIFY(!row);
    // Node 5 still maps to its grid after the Matrix that shared it is gone.
    QCOMPARE(m_App->view().nodeOfWidget(grid), m_App->node(5));
}

void TestMatrix::rowsArrivingLaterAreLaidOut()
{
    for (const QString& steps : {QString(), stepped}) {
        m_App = std::make_unique<FieldApplication>(*m_Client, iso);
        QVERIFY(m_App->isConnected());
        // The Matrix comes with a decoration but no ValueList; its rows arrive later through an
        // "an" command.
        const QString text = QStringLiteral("{Matrix 3 {{colName \"m\"} %1} {{Edit 20 {{posY \"1\"} {posX \"0\"} "
                                            "{width \"10\"}} {}}}}")
                                 .arg(paged(QStringLiteral("DisplayArray"), 20, 3, 1, steps));
        QVERIFY(m_App->build(fieldTree(text), 3));
        m_App->zre().sendCommand(QStringLiteral("om 1 {{an 3 ValueList 30 {} {{Value 100 {{value \"x\"}} {}} "
                                                "{Value 101 {{value \"y\"}} {}}}}}\n"));
        // Waits until row 1 has its widget. currentRow 1 must then show as the selected table row,
        // or in stepped mode as the highlighted field.
        QTRY_VERIFY(value(1) && !value(1)->isWidgetPending());
        // The current row of the display array is shown as such.
        if (steps.isEmpty())
            QTRY_COMPARE(matrix()->table()->selectedRow(), 1);
        else
            QTRY_VERIFY(value(1)->fieldWidget()->isHighlighted());
        m_App.reset();
    }
}

void TestMatrix::tableRowIsEditedInItsCellEditor()
{
    // Beside the Matrix an edit field (4) that the ZRE moves the focus to.
    QVERIFY(buildMatrix(matrixNode(paged(QStringLiteral("Input"), 20, 3, 1), 3)
                        + formField(4, QStringLiteral("e"), QString(), QStringLiteral("Edit"), QString(), 5)));
    FTable* table = matrix()->table();
    // Entering the current row opens its editor on the cell, with the text selected so that typing replaces it
    // (what is typed there goes to the ZRE as typedValueGoesBeforeTheAction shows).
    QTRY_VERIFY(value(1)->cellEditor());
    // The QPointer lets the test see when this editor is destroyed.
    QPointer<FLineEdit> editor = qobject_cast<FLineEdit*>(matrix()->currentEditorWidget());
    QVERIFY(editor);
    // The editor is the index widget of page row 1, column 1.
    QCOMPARE(table->indexWidget(table->tableModel()->index(1, 1)), editor.data());
    QCOMPARE(editor->window()->focusWidget(), editor.data());
    // "m1" is selected, so typing replaces it.
    QCOMPARE(editor->selectedText(), QStringLiteral("m1"));
    // The ZRE moves the current row: the edit moves with it.
    m_App->zre().sendCommand(QStringLiteral("om 2 {{un 3 {{currentRow \"2\"}}}}\n"));
    // The new current row, 2, gets its own cell editor.
    QTRY_VERIFY(value(2)->cellEditor());
    // The old editor is destroyed, not reused. The new one shows row 2's "m2" and takes the focus.
    QTRY_VERIFY(editor.isNull());
    editor = qobject_cast<FLineEdit*>(matrix()->currentEditorWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("m2"));
    QCOMPARE(editor->window()->focusWidget(), editor.data());
    // Leaving the Matrix ends the edit.
    m_App->zre().sendCommand(QStringLiteral("om 3 {{un 0 {{focus \"4\"}}}}\n"));
    // The un 0 command moved the UserInterface's focus to field 4, and that ends the table's edit.
    QTRY_VERIFY(!table->isEditing());
    QTRY_VERIFY(editor.isNull());
    QVERIFY(!value(2)->cellEditor());
}

QTEST_MAIN(TestMatrix)
#include "tst_matrix.moc"
