// The ScrollGrid through the fake runtime system: a grid of fields paged by offset, its scroll bar and
// wheel, the row actions queued on the focused field, and a grid that lays its fields into the
// enclosing grid.

#include <QApplication>
#include <QGridLayout>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "core/tree/NodeRoles.h"
#include "fields/records/ScrollGrid.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/fields/records/TableTestSupport.h"
#include "tests/support/TemporarySettings.h"

namespace {
// Builds ScrollGrid node 6 through a FieldApplication over a ClientHarness and drives it two ways:
// by ZRE commands that set node 6's attributes, and by user input on its scroll bar, the mouse
// wheel or the grid's row actions. It then checks the widgets and the event texts read back from
// the fake ZRE. Every test first calls build, which waits until the bar shows and drains the
// events the start-up produced, so later reads see only what the test triggered. iso is the
// encoding string handed to each FieldApplication.
const QString iso = QStringLiteral("ISO8859-15");

// The focused field 3 at row 0 and field 4 at row 1, one above the other.
QString twoFields()
{
    return formField(3, QStringLiteral("a"), QString(), QStringLiteral("Edit"), QString(), 0)
           + formField(4, QStringLiteral("b"), QString(), QStringLiteral("Edit"), QString(), 1);
}

// ScrollGrid 6 with the given attributes holding the given children.
QString scrollGrid(const QString& attributes, const QString& children)
{
    // The id 6 here must match the one grid() looks up.
    return QStringLiteral("{ScrollGrid 6 {%1} {%2}}").arg(attributes, children);
}

// A null size leaves the size attribute out, which the "lastrow without a size" row relies on;
// active "1" is why the bar starts enabled.
QString paged(int current, int offset, int pageSize, const QString& size)
{
    QString attributes = QStringLiteral("{active \"1\"} {currentRow \"%1\"} {offset \"%2\"} {pageSize \"%3\"}")
                             .arg(current)
                             .arg(offset)
                             .arg(pageSize);
    if (!size.isNull())
        attributes += QStringLiteral(" {size \"%1\"}").arg(size);
    return attributes;
}
} // namespace

class TestScrollGrid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void scrollBarShowsThePage();
    void zrePagesWithoutEvents();
    void scrollBarEndSendsOffset();
    void wheelMovesByLines_data();
    void wheelMovesByLines();
    void rowActionsGoToTheFocusedField_data();
    void rowActionsGoToTheFocusedField();
    void rowActionOnCurrentRowSendsNothing();
    void hiddenAndActive();
    void fieldsInTheEnclosingGrid();
    void sidewaysMatrixScrollsSideways_data();
    void sidewaysMatrixScrollsSideways();

private:
    bool build(const QString& gridAttributes, const QString& children = twoFields());
    // dynamic_cast gives null once node 6 is gone or is not a ScrollGrid, so bar() and the waits
    // in build stay usable after the grid is removed.
    ScrollGrid* grid() const { return m_App ? dynamic_cast<ScrollGrid*>(m_App->node(6)) : nullptr; }
    QScrollBar* bar() const { return grid() ? grid()->scrollBar() : nullptr; }
    void update(const QString& attributes);
    // The next event text, once the action the test queues behind whatever was queued before it.
    QString sentWithAction();
    void drainEvents();

    TemporarySettings m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<FieldApplication> m_App;
    // Serial number for the next "om" command sent to the ZRE; each send takes one and init resets
    // it to 1.
    int m_Serial = 1;
};

void TestScrollGrid::init()
{
    m_Client = std::make_unique<ClientHarness>();
    m_Serial = 1;
}

void TestScrollGrid::cleanup()
{
    // The application was made from *m_Client, so it is released first.
    m_App.reset();
    m_Client.reset();
}

bool TestScrollGrid::build(const QString& gridAttributes, const QString& children)
{
    m_App = std::make_unique<FieldApplication>(*m_Client, iso);
    // Each failing stage returns false, so QVERIFY(build(...)) fails the test at that point.
    if (!m_App->isConnected() || !m_App->build(fieldTree(scrollGrid(gridAttributes, children)), 6))
        return false;
    // The bar existing and visible is taken as the sign that the tree is built and shown; this
    // waits at most FakeZre::defaultTimeout.
    if (!QTest::qWaitFor([this] { return bar() && bar()->isVisible(); }, FakeZre::defaultTimeout))
        return false;
    // Clears the events the start-up produced, so each test's first read is its own.
    drainEvents();
    return true;
}

void TestScrollGrid::update(const QString& attributes)
{
    // Sends node 6's new attributes under the next serial. Callers use QTRY_ because the change
    // arrives asynchronously.
    m_App->zre().sendCommand(QStringLiteral("om %1 {{un 6 {%2}}}\n").arg(m_Serial++).arg(attributes));
}

void TestScrollGrid::drainEvents()
{
    // Answers each event with an empty "om" under a fresh serial and stops at the first read that
    // stays empty for 300 ms.
    while (!m_App->zre().readEvent(300).isEmpty())
        m_App->zre().sendCommand(QStringLiteral("om %1 {}\n").arg(m_Serial++));
}

QString TestScrollGrid::sentWithAction()
{
    // The action goes to node 9 after whatever attribute changes are already queued, so the text
    // read back holds those changes too.
    m_App->view().eventQueue().queueActionEvent(m_App->node(9));
    return m_App->zre().readEvent();
}

void TestScrollGrid::scrollBarShowsThePage()
{
    QVERIFY(build(paged(0, 4, 3, QStringLiteral("50"))));
    QCOMPARE(grid()->kind(), int(NodeKind::ScrollGrid));
    QCOMPARE(bar()->objectName(), grid()->widgetName() + QStringLiteral("_ScrollBar"));
    QCOMPARE(bar()->orientation(), Qt::Vertical);
    // The maximum is size minus pageSize: 50 - 3 = 47, so the last page starts at row 47.
    QCOMPARE(bar()->maximum(), 47);
    QCOMPARE(bar()->pageStep(), 3);
    QCOMPARE(bar()->value(), 4);
    // With tracking off, QScrollBar emits valueChanged only when the slider is released, not while
    // it is dragged.
    QVERIFY(!bar()->hasTracking());
    // The fields stand in the grid's own widget, the scroll bar beside them.
    auto* layout = grid()->gridLayout();
    QVERIFY(layout);
    QCOMPARE(layout->objectName(), grid()->widgetName() + QStringLiteral("_Layout"));
    QCOMPARE(m_App->node(4)->widget()->parentWidget(), grid()->widget());
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    layout->getItemPosition(layout->indexOf(bar()), &row, &column, &rowSpan, &columnSpan);
    // The bar sits in row 0, in the column just past the fields, and spans the two rows of fields
    // 3 and 4.
    QCOMPARE((QList<int>{row, column, rowSpan}), (QList<int>{0, grid()->columnExtent(), 2}));
}

void TestScrollGrid::zrePagesWithoutEvents()
{
    QVERIFY(build(paged(0, 0, 3, QStringLiteral("50"))));
    update(QStringLiteral("{offset \"12\"} {currentRow \"13\"}"));
    // A value set by the ZRE moves the bar without echoing an event back.
    QTRY_COMPARE(bar()->value(), 12);
    // An offset beyond the array widens the range rather than being cut back.
    update(QStringLiteral("{offset \"49\"}"));
    QTRY_COMPARE(bar()->value(), 49);
    // The maximum grows to the offset (49) instead of the value being clamped to 47.
    QCOMPARE(bar()->maximum(), 49);
    // Nothing queued an offset, so the event carries none.
    const QString sent = sentWithAction();
    QVERIFY2(!sent.contains(QStringLiteral("offset")), qPrintable(sent));
}

void TestScrollGrid::scrollBarEndSendsOffset()
{
    QVERIFY(build(paged(0, 0, 3, QStringLiteral("50"))));
    // Moving the bar to its maximum sends the new offset 47 as an attribute of node 6.
    bar()->setValue(bar()->maximum());
    const QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(QStringLiteral("{ idRef \"6\" } { offset \"47\" }")), qPrintable(sent));
}

void TestScrollGrid::wheelMovesByLines_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QString>("expected");
    // With three lines to a notch, a delta of -120 (down) adds 3 to the offset: 0 + 3 = 3.
    QTest::newRow("one notch down") << 0 << QStringLiteral("50") << -120 << QStringLiteral("3");
    // Two notches up subtract 6: 20 - 6 = 14.
    QTest::newRow("two notches up") << 20 << QStringLiteral("50") << 240 << QStringLiteral("14");
    // 1 - 3 would be -2; it is cut to 0.
    QTest::newRow("up stops at 0") << 1 << QStringLiteral("50") << 120 << QStringLiteral("0");
    // 46 + 3 = 49 is past the last page, so it is cut to 50 - 3 = 47.
    QTest::newRow("down stops at the last page") << 46 << QStringLiteral("50") << -120 << QStringLiteral("47");
    // Half a notch moves nothing, and the expected text is null, meaning no offset is sent.
    QTest::newRow("less than a notch") << 10 << QStringLiteral("50") << -60 << QString();
    // Size 2 is below pageSize 3, leaving no room to scroll.
    QTest::newRow("array shorter than a page") << 0 << QStringLiteral("2") << -120 << QString();
}

void TestScrollGrid::wheelMovesByLines()
{
    QFETCH(int, offset);
    QFETCH(QString, size);
    QFETCH(int, delta);
    QFETCH(QString, expected);
    // Three wheel lines per notch match the three-row page used in the data rows.
    QApplication::setWheelScrollLines(3);
    QVERIFY(build(paged(0, offset, 3, size)));
    // The centre in the bar's own coordinates; mapToGlobal gives the matching screen point for the
    // event.
    const QPointF centre(bar()->width() / 2.0, bar()->height() / 2.0);
    QWheelEvent wheel(centre, bar()->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QVERIFY(QCoreApplication::sendEvent(bar(), &wheel));
    // The wheel never moves the bar itself: the ZRE's answer does.
    QCOMPARE(bar()->value(), offset);
    const QString sent = sentWithAction();
    // A null expected value means no offset may appear in the event.
    if (expected.isNull())
        QVERIFY2(!sent.contains(QStringLiteral("offset")), qPrintable(sent));
    else
        QVERIFY2(sent.contains(QStringLiteral("{ idRef \"6\" } { offset \"%1\" }").arg(expected)), qPrintable(sent));
}

void TestScrollGrid::rowActionsGoToTheFocusedField_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("newOffset");
    const QString fifty = QStringLiteral("50");
    // From row 0 a page down is row 3. That lies below the page 0..2, so the offset becomes 3 - 3
    // + 1 = 1, making row 3 the page's last row.
    QTest::newRow("nextpage") << keyWords::nextpage << 0 << 0 << fifty << 3 << 1;
    // 49 + 3 is capped at 50, one past the data, with offset 50 - 3 + 1 = 48.
    QTest::newRow("nextpage at the end stops after the data") << keyWords::nextpage << 49 << 47 << fifty << 50 << 48;
    // Row 7 is above the page that starts at 9, so the offset becomes the row itself.
    QTest::newRow("prevpage") << keyWords::prevpage << 10 << 9 << fifty << 7 << 7;
    QTest::newRow("nextrow below the page") << keyWords::nextrow << 2 << 0 << fifty << 3 << 1;
    // Row 4 is still on the page 4..6, so the offset stays at 4.
    QTest::newRow("prevrow on the page") << keyWords::prevrow << 5 << 4 << fifty << 4 << 4;
    QTest::newRow("firstrow") << keyWords::firstrow << 10 << 9 << fifty << 0 << 0;
    // The last row is reported as size 50, with offset 50 - 3 + 1 = 48.
    QTest::newRow("lastrow") << keyWords::lastrow << 0 << 0 << fifty << 50 << 48;
    // With no size given, 10000000 is the last row, giving offset 10000000 - 3 + 1.
    QTest::newRow("lastrow without a size") << keyWords::lastrow << 0 << 0 << QString() << 10000000 << 9999998;
    // Size 1 would give offset 1 - 3 + 1 = -1; it is held at 0.
    QTest::newRow("lastrow of an array shorter than a page: no negative offset")
        << keyWords::lastrow << 0 << 0 << QStringLiteral("1") << 1 << 0;
}

void TestScrollGrid::rowActionsGoToTheFocusedField()
{
    QFETCH(QString, action);
    QFETCH(int, current);
    QFETCH(int, offset);
    QFETCH(QString, size);
    QFETCH(int, row);
    QFETCH(int, newOffset);
    QVERIFY(build(paged(current, offset, 3, size)));
    // Row actions are sent as attributes of the focused field, so the test first checks that field
    // 3 has focus after build.
    QCOMPARE(m_App->view().focusNode(), m_App->node(3));
    nodeRole<RowActionRole>(static_cast<Node*>(grid()))->doRowAction(action);
    const QString sent = sentWithAction();
    // Both go as attributes of the focused field, none of the grid.
    const qsizetype field = sent.indexOf(QStringLiteral("{ idRef \"3\" }"));
    QVERIFY2(field >= 0, qPrintable(sent));
    // Cuts the text from field 3's idRef up to the next "}}", so the checks below see only that
    // field's attributes.
    const QString fieldEvent = sent.mid(field, sent.indexOf(QStringLiteral("}}"), field) - field);
    QVERIFY2(fieldEvent.contains(QStringLiteral("{ currentRow \"%1\" }").arg(row)), qPrintable(sent));
    QVERIFY2(fieldEvent.contains(QStringLiteral("{ offset \"%1\" }").arg(newOffset)), qPrintable(sent));
    QVERIFY2(!sent.contains(QStringLiteral("{ idRef \"6\" }")), qPrintable(sent));
}

void TestScrollGrid::rowActionOnCurrentRowSendsNothing()
{
    QVERIFY(build(paged(0, 0, 3, QStringLiteral("50"))));
    auto* rows = nodeRole<RowActionRole>(static_cast<Node*>(grid()));
    // At row 0, prevrow and firstrow both leave the row where it is, so neither queues a
    // currentRow.
    rows->doRowAction(keyWords::prevrow);
    rows->doRowAction(keyWords::firstrow);
    const QString sent = sentWithAction();
    QVERIFY2(!sent.contains(QStringLiteral("currentRow")), qPrintable(sent));
}

void TestScrollGrid::hiddenAndActive()
{
    QVERIFY(build(paged(0, 0, 3, QStringLiteral("50"))));
    QVERIFY(bar()->isEnabled());
    update(QStringLiteral("{active \"0\"}"));
    // active "0" disables the bar.
    QTRY_VERIFY(!bar()->isEnabled());
    update(QStringLiteral("{hidden \"1\"}"));
    QTRY_VERIFY(!bar()->isVisible());
    // Hiding the grid hides its fields along with its bar.
    QVERIFY(!m_App->node(4)->widget()->isVisible());
    update(QStringLiteral("{hidden \"0\"}"));
    QTRY_VERIFY(bar()->isVisible());
    QVERIFY(m_App->node(4)->widget()->isVisible());
}

void TestScrollGrid::fieldsInTheEnclosingGrid()
{
    QVERIFY(build(paged(0, 0, 3, QStringLiteral("50"))
                  + QStringLiteral(" {gridChildrenInParent \"1\"} {posX \"2\"} "
                                   "{posY \"1\"}")));
    // Node 5 is the node that encloses the grid in the built tree.
    Node* enclosing = m_App->node(5);
    QGridLayout* layout = enclosing->gridLayout();
    // With gridChildrenInParent the grid has no layout of its own and uses the enclosing node's
    // widget.
    QVERIFY(!grid()->gridLayout());
    QCOMPARE(grid()->widget(), enclosing->widget());
    QCOMPARE(bar()->parentWidget(), enclosing->widget());
    const auto cell = [layout](QWidget* widget) {
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        layout->getItemPosition(layout->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
        return QList<int>{row, column, rowSpan};
    };
    // The fields at their rows shifted by the grid's position, the bar after the grid's last column.
    QCOMPARE(cell(m_App->node(3)->widget()), (QList<int>{1, 2, 1}));
    QCOMPARE(cell(m_App->node(4)->widget()), (QList<int>{2, 2, 1}));
    // The bar starts at row posY 1 and spans both field rows.
    QCOMPARE(cell(bar()), (QList<int>{1, 2 + grid()->columnExtent(), 2}));

    // The QPointer turns null when the bar is destroyed, which the last check relies on.
    const QPointer<QScrollBar> scrollBar = bar();
    // Asks the ZRE to remove node 6, then waits until the node can no longer be found.
    m_App->zre().sendCommand(QStringLiteral("om %1 {{rn 6}}\n").arg(m_Serial++));
    QTRY_VERIFY(!m_App->node(6));
    // The enclosing widget stays, shown and filed under its own node; the bar went with the grid.
    QVERIFY(enclosing->widget());
    QVERIFY(enclosing->widget()->isVisible());
    QCOMPARE(m_App->view().nodeOfWidget(enclosing->widget()), enclosing);
    QVERIFY(!scrollBar);
}

void TestScrollGrid::sidewaysMatrixScrollsSideways_data()
{
    QTest::addColumn<bool>("inParent");
    QTest::newRow("own grid") << false;
    QTest::newRow("enclosing grid") << true;
}

void TestScrollGrid::sidewaysMatrixScrollsSideways()
{
    QFETCH(bool, inParent);
    // A Matrix that steps its rows sideways, one row to a column.
    const QString sideways =
        matrixNode(QStringLiteral("{stepX \"10\"} {stepY \"0\"} {columnCount \"3\"} {active \"1\"} "
                                  "{dialogType \"Input\"} {size \"20\"} {offset \"0\"} {pageSize \"3\"} "
                                  "{currentRow \"0\"}"),
                   3);
    // posX 2 and posY 1 shift where the grid's cells land in the enclosing layout.
    const QString placed =
        inParent ? QStringLiteral(" {gridChildrenInParent \"1\"} {posX \"2\"} {posY \"1\"}") : QString();
    QVERIFY(build(paged(0, 0, 3, QStringLiteral("20")) + placed, sideways));
    // A matrix whose stepY is 0 lays its rows out sideways, so the bar turns horizontal.
    QCOMPARE(bar()->orientation(), Qt::Horizontal);
    QGridLayout* layout = inParent ? m_App->node(5)->gridLayout() : grid()->gridLayout();
    QVERIFY(layout);
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    layout->getItemPosition(layout->indexOf(bar()), &row, &column, &rowSpan, &columnSpan);
    // Below the grid's rows: across its columns in the enclosing grid, from the second column in its own.
    const int rows = grid()->rowExtent();
    const int columns = grid()->columnExtent();
    // The own-grid case spans columns - 1, so the matrix must be wider than two columns for that
    // span to be checked meaningfully.
    QVERIFY(columns > 2);
    if (inParent)
        QCOMPARE((QList<int>{row, column, rowSpan, columnSpan}), (QList<int>{1 + rows, 2, 1, columns}));
    else
        QCOMPARE((QList<int>{row, column, rowSpan, columnSpan}), (QList<int>{rows, 1, 1, columns - 1}));
    // 20 rows with a page of 3 give a maximum of 20 - 3 = 17.
    QCOMPARE(bar()->maximum(), 17);
    QCOMPARE(bar()->pageStep(), 3);
}

QTEST_MAIN(TestScrollGrid)
#include "tst_scrollgrid.moc"
