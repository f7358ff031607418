// Grids, groups and boxes built through the fake runtime system: children in
// the cells and order their attributes give, spacers taking the free room.

#include <QGridLayout>
#include <QMetaProperty>
#include <QSpacerItem>
#include <QTest>

#include "core/look/GridPlacement.h"
#include "core/tree/NodeKind.h"
#include "tests/support/TemporarySettings.h"
#include "tests/support/TestNodes.h"
#include "tests/windows/WindowsTestSupport.h"
#include "windows/layouts/BoxNodes.h"
#include "windows/layouts/FBoxLayout.h"
#include "windows/layouts/FGridLayout.h"
#include "windows/layouts/FGroupFrame.h"
#include "windows/layouts/GroupNode.h"
#include "windows/layouts/SpacerItemNode.h"

namespace {
// Window 1 > Form 2 > the container given, with its children.
QString formTree(const QString& container)
{
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {text \"App\"} {currentWindow \"1\"}} "
                          "{{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {{%1}}}}}}}}\n")
        .arg(container);
}

QString label(int id, const QString& attributes)
{
    return QStringLiteral("{Label %1 {%2} {}}").arg(id).arg(attributes);
}

// Labels from the id given on, all in one cell: painted, each lies over all the others.
QString stackedLabels(int firstId, int count)
{
    QString labels;
    for (int id = firstId; id < firstId + count; ++id)
        labels += label(id, QStringLiteral("{posX \"1\"} {posY \"1\"}"));
    return labels;
}

// Window 1 > Form 2 with the children given, and a front call behind them.
QString formWithCall(const QString& children)
{
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {text \"App\"} {currentWindow \"1\"}} "
                          "{{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {%1}}}}}} {an 0 FunctionCall 90000 "
                          "{{moduleName \"standard\"} {name \"feinfo\"} {paramCount \"1\"} {returnCount \"1\"}} "
                          "{{FunctionCallParameter 90001 {{dataType \"STRING\"} {value \"fename\"}} {}}}}}\n")
        .arg(children);
}

struct Cell
{
    int row, column, rowSpan, columnSpan;
};

Cell cellOf(QGridLayout* grid, QWidget* widget)
{
    Cell cell{-1, -1, -1, -1};
    const int index = grid->indexOf(widget);
    if (index >= 0)
        grid->getItemPosition(index, &cell.row, &cell.column, &cell.rowSpan, &cell.columnSpan);
    return cell;
}

// Counts the widgets that are hidden one by one when they are destroyed.
class HiddenAtDestroy : public QObject
{
public:
    int hidden = 0;
    int destroyed = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Destroy) {
            ++destroyed;
            hidden += static_cast<QWidget*>(watched)->isHidden() ? 1 : 0;
        }
        return false;
    }
};
} // namespace

class TestLayouts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void gridPlacesAtCells_data();
    void gridPlacesAtCells();
    void cellsGiveGeometry();
    void justify_data();
    void justify();
    void gridStretchSetsSpacersProperty();
    void weights();
    void groupsSideBySideGetSpacing();
    void groupChildrenInParentGrid();
    void groupChildrenInParentOnlyUnderGrids();
    void groupTitleShowsAmpersand();
    void hboxOrderAndStretch();
    void hboxOfGroupsSharesWidth();
    void spacerTakesFreeRoom();
    void vboxOrder();
    void boxSpans_data();
    void boxSpans();
    void groupExtentFollowsTree();
    void deepNestingHidesOnceOnRemoval();
    void hostileSpansStayWithinAForm_data();
    void hostileSpansStayWithinAForm();
    void containerShowsBoundedChildren_data();
    void containerShowsBoundedChildren();

private:
    Node* node(int id) const { return m_App->node(id); }
    bool build(const QString& container, int lastId)
    {
        const bool built = m_App->build(formTree(container), lastId);
        if (!built)
            qWarning() << m_Client->view().lines(Comment);
        return built;
    }

    TemporarySettings m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<TestApplication> m_App;
};

void TestLayouts::hostileSpansStayWithinAForm_data()
{
    // 2000000000 still fits in an int but lies far past any grid a form shows. It is used both as
    // a position and as a span.
    const QString huge = QStringLiteral("2000000000");
    const QString far = QStringLiteral("{posX \"%1\"} {posY \"%1\"} {gridWidth \"%1\"} {gridHeight \"%1\"}").arg(huge);
    // Groups at column and row 2147483647 that lay their children into the parent grid. Adding a
    // child's own position of 2000000000 to that offset would leave the int range unless the
    // values are clamped first.
    const QString top = QStringLiteral("{posX \"2147483647\"} {posY \"2147483647\"} {gridChildrenInParent \"1\"}");
    QTest::addColumn<QString>("container");
    QTest::addColumn<int>("lastId");
    QTest::newRow("group spans") << QStringLiteral(
                                        "Grid 3 {} {{Group 5 {{gridWidth \"%1\"} {gridHeight \"%1\"}} {%2}}}")
                                        .arg(huge, label(4, QString()))
                                 << 5;
    QTest::newRow("child far away") << QStringLiteral("Grid 3 {} {%1}").arg(label(4, far)) << 4;
    QTest::newRow("child far away in a group")
        << QStringLiteral("Grid 3 {} {{Group 5 {} {%1}}}").arg(label(4, far)) << 5;
    QTest::newRow("groups laid into the grid")
        << QStringLiteral("Grid 3 {} {{Group 5 {%1} {{Group 6 {%1} {%2}}}}}").arg(top, label(4, far)) << 6;
    // Two boxes, each with two far-placed children. Ids 7 to 9 follow the box ids, so lastId is 9.
    QTest::newRow("boxes of wide children") << QStringLiteral("Grid 3 {} {{HBox 5 {} {%1 %2}} {VBox 6 {} {%3 %4}}}")
                                                   .arg(label(4, far), label(7, far), label(8, far), label(9, far))
                                            << 9;
}

void TestLayouts::hostileSpansStayWithinAForm()
{
    QFETCH(QString, container);
    QFETCH(int, lastId);
    QVERIFY(build(container, lastId));
    // Waiting until the window is shown makes sure the layouts have been activated before their
    // sizes are read.
    QTRY_VERIFY(node(1)->widget()->isVisible());
    // Laying a grid out costs its rows times its columns: no grid grows past what a form shows, 1024 rows
    // and columns, with the stretch after them.
    const QList<QGridLayout*> grids = node(1)->widget()->findChildren<QGridLayout*>();
    QVERIFY(!grids.isEmpty());
    for (const QGridLayout* grid : grids) {
        QVERIFY2(
            grid->rowCount() <= 1025 && grid->columnCount() <= 1025,
            qPrintable(
                QStringLiteral("%1: %2 x %3").arg(grid->objectName()).arg(grid->rowCount()).arg(grid->columnCount())));
    }
}

void TestLayouts::containerShowsBoundedChildren_data()
{
    // The rows sit just at and just past Node::maxChildWidgets, so an off-by-one in the bound
    // fails one of them.
    const int bound = Node::maxChildWidgets;
    const QString laidIntoGrid = QStringLiteral("{gridChildrenInParent \"1\"}");
    QTest::addColumn<QString>("children");
    QTest::addColumn<bool>("shown");
    QTest::newRow("form at the bound") << stackedLabels(10, bound) << true;
    QTest::newRow("form past the bound") << stackedLabels(10, bound + 1) << false;
    QTest::newRow("form far past the bound") << stackedLabels(10, 32000) << false;
    QTest::newRow("grid past the bound") << QStringLiteral("{Grid 3 {} {%1}}").arg(stackedLabels(10, bound + 1))
                                         << false;
    QTest::newRow("box past the bound") << QStringLiteral("{VBox 3 {} {%1}}").arg(stackedLabels(10, bound + 1))
                                        << false;
    // The groups' frames and their children share the grid's widget.
    const auto groupsInGrid = [&](int labelsEach) {
        return QStringLiteral("{Grid 3 {} {{Group 4 {%1} {%2}} {Group 5 {%1} {%3}}}}")
            .arg(laidIntoGrid, stackedLabels(10, labelsEach), stackedLabels(10 + labelsEach, labelsEach));
    };
    // For a bound N, (N - 2) / 2 labels each gives at most 2 + N - 2 = N widgets. N / 2 each gives
    // at least N + 1 once the two frames are counted.
    QTest::newRow("groups laid into one grid at the bound") << groupsInGrid((bound - 2) / 2) << true;
    QTest::newRow("groups laid into one grid past the bound") << groupsInGrid(bound / 2) << false;
    // Containers that file a widget of their own inside the one they stand in: their frames and scroll
    // bars are children of the container all the same.
    const auto stacked = [](const QString& tag, const QString& attributes, int count) {
        QString children;
        for (int id = 10; id < 10 + count; ++id)
            children += QStringLiteral("{%1 %2 {{posX \"1\"} {posY \"1\"} %3} {}}").arg(tag).arg(id).arg(attributes);
        return QStringLiteral("{Grid 3 {} {%1}}").arg(children);
    };
    QTest::newRow("empty groups at the bound") << stacked(QStringLiteral("Group"), QString(), bound) << true;
    QTest::newRow("empty groups past the bound") << stacked(QStringLiteral("Group"), QString(), bound + 1) << false;
    QTest::newRow("empty groups laid into the grid past the bound")
        << stacked(QStringLiteral("Group"), laidIntoGrid, bound + 1) << false;
    QTest::newRow("scroll grids laid into the grid past the bound")
        << stacked(QStringLiteral("ScrollGrid"), laidIntoGrid, bound + 1) << false;
}

// A container shows a bounded number of children: painting more ends the client when they overlap.
// A command past the bound ends its application with the reason, and the client lives on.
void TestLayouts::containerShowsBoundedChildren()
{
    // A row marked shown expects the call to be answered. The other rows expect the tree to be
    // refused as a whole.
    QFETCH(QString, children);
    QFETCH(bool, shown);
    // Sent raw rather than through build(), because a refused tree never produces its nodes.
    m_App->zre().sendCommand(formWithCall(children));
    // Thousands of widgets are made before the answer: seconds on a busy machine.
    const QString answer = m_App->nextEvents(60000);
    // Within the bound, the FunctionCallEvent behind the tree proves that the whole command was
    // taken.
    if (shown) {
        QVERIFY2(answer.contains(QLatin1String("FunctionCallEvent")), qPrintable(answer));
        QTRY_VERIFY(node(1)->widget()->isVisible());
        // Every child painted over every other.
        QVERIFY(!node(1)->widget()->grab().isNull());
        return;
    }
    // The exact text matters, because contains compares characters, including the spacing and the
    // bound written into the message.
    QVERIFY2(answer.contains(QStringLiteral("{  DestroyEvent  0 { { status \"-3\" } { message \"Invalid AUI Tree: more "
                                            "than %1 children in one container\"} } }")
                                 .arg(Node::maxChildWidgets)),
             qPrintable(answer));
    // The refused application's connection is closed from the client side. The test waits for that
    // before checking the client still serves others.
    QVERIFY(m_App->zre().waitForDisconnected());
    // Another application is served as before.
    TestApplication other(*m_Client);
    QVERIFY(other.isConnected());
    other.zre().sendCommand(formWithCall(stackedLabels(10, 10)));
    QVERIFY(other.nextEvents().contains(QLatin1String("FunctionCallEvent")));
}

void TestLayouts::initTestCase()
{
    wireLayersOnce();
    // Fields stand in as plain widgets with their kinds.
    TestNode::registerTag(QStringLiteral("Label"), NodeKind::Label, true);
    TestNode::registerTag(QStringLiteral("FormField"), NodeKind::FormField, true);
}

void TestLayouts::init()
{
    // Each test gets a fresh harness and application. The application is made from the harness, so
    // the harness must exist first.
    m_Client = std::make_unique<ClientHarness>();
    m_App = std::make_unique<TestApplication>(*m_Client);
    QVERIFY(m_App->isConnected());
}

void TestLayouts::cleanup()
{
    // The application was built on *m_Client, so it is reset before the harness it refers to.
    m_App.reset();
    m_Client.reset();
}

void TestLayouts::gridPlacesAtCells_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("rowSpan");
    QTest::addColumn<int>("columnSpan");
    // posX is the column and posY the row. So posX 2, posY 1, gridWidth 3, gridHeight 2 gives row
    // 1, column 2, rowSpan 2, columnSpan 3.
    QTest::newRow("cells") << QStringLiteral("{posX \"2\"} {posY \"1\"} {gridWidth \"3\"} {gridHeight \"2\"}") << 1 << 2
                           << 2 << 3;
    QTest::newRow("no spans") << QStringLiteral("{posX \"4\"} {posY \"0\"}") << 0 << 4 << 1 << 1;
    // Spans of 0 or below become 1, so the child still takes its own cell.
    QTest::newRow("spans below 1") << QStringLiteral("{posX \"1\"} {posY \"1\"} {gridWidth \"0\"} {gridHeight \"-3\"}")
                                   << 1 << 1 << 1 << 1;
    // Hostile values are clamped where they enter the layout.
    QTest::newRow("negative") << QStringLiteral("{posX \"-5\"} {posY \"-2147483648\"}") << 0 << 0 << 1 << 1;
    // Column 2147483647 is pulled back to the last column, maxGridExtent - 1. The span is cut to
    // the one column left.
    QTest::newRow("huge") << QStringLiteral("{posX \"2147483647\"} {posY \"1\"} {gridWidth \"2147483647\"}") << 1
                          << maxGridExtent - 1 << 1 << 1;
    // Column 1000 is kept and only the span is cut. With span maxGridExtent - 1000, the item ends
    // exactly at maxGridExtent.
    QTest::newRow("span past the end") << QStringLiteral("{posX \"1000\"} {posY \"2\"} {gridWidth \"2147483647\"}") << 2
                                       << 1000 << 1 << maxGridExtent - 1000;
}

void TestLayouts::gridPlacesAtCells()
{
    QFETCH(QString, attributes);
    // The child is Label 4 inside Grid 3. The test then reads the label's position back from the
    // grid's QGridLayout.
    QVERIFY(build(QStringLiteral("Grid 3 {} {%1}").arg(label(4, attributes)), 4));
    QGridLayout* grid = node(3)->gridLayout();
    QVERIFY(grid);
    // The layout is named after the grid's widget with "_GridLayout" appended.
    QCOMPARE(grid->objectName(), node(3)->widgetName() + QStringLiteral("_GridLayout"));
    // cellOf returns all -1 if the label never entered the grid, so every comparison below then
    // fails.
    const Cell cell = cellOf(grid, node(4)->widget());
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, rowSpan);
    QFETCH(int, columnSpan);
    QCOMPARE(cell.row, row);
    QCOMPARE(cell.column, column);
    QCOMPARE(cell.rowSpan, rowSpan);
    QCOMPARE(cell.columnSpan, columnSpan);
}

void TestLayouts::cellsGiveGeometry()
{
    // Label 4 at 0,0, Label 5 at column 3 of row 0, and Label 6 in row 2, spanning four columns
    // from column 0.
    QVERIFY(build(QStringLiteral("Grid 3 {} {%1 %2 %3}")
                      .arg(label(4, QStringLiteral("{posX \"0\"} {posY \"0\"}")),
                           label(5, QStringLiteral("{posX \"3\"} {posY \"0\"}")),
                           label(6, QStringLiteral("{posX \"0\"} {posY \"2\"} {gridWidth \"4\"}"))),
                  6));
    QWidget* window = node(1)->widget();
    QTRY_VERIFY(window->isVisible());
    QGridLayout* grid = node(3)->gridLayout();
    // activate() lays the widgets out now, instead of on a later pass of the event loop, so the
    // geometries below are current.
    grid->activate();
    for (int id : {4, 5, 6}) {
        QWidget* widget = node(id)->widget();
        const Cell cell = cellOf(grid, widget);
        QVERIFY(widget->isVisible());
        // Each label starts at the top-left corner of its own cell.
        QCOMPARE(widget->geometry().topLeft(), grid->cellRect(cell.row, cell.column).topLeft());
    }
    QVERIFY(node(5)->widget()->x() > node(4)->widget()->x());
    QVERIFY(node(6)->widget()->y() > node(4)->widget()->y());
    // Label 6 starts in column 0 like Label 4, so both share the same x.
    QCOMPARE(node(6)->widget()->x(), node(4)->widget()->x());
}

void TestLayouts::justify_data()
{
    QTest::addColumn<QString>("child");
    QTest::addColumn<int>("alignment");
    // Label justify values map to Qt horizontal alignments.
    QTest::newRow("center") << label(4, QStringLiteral("{justify \"center\"}")) << int(Qt::AlignHCenter);
    QTest::newRow("right") << label(4, QStringLiteral("{justify \"right\"}")) << int(Qt::AlignRight);
    QTest::newRow("left") << label(4, QStringLiteral("{justify \"left\"}")) << int(Qt::AlignLeft);
    // An unknown value and no value both leave alignment 0, so the label fills its cell.
    QTest::newRow("other") << label(4, QStringLiteral("{justify \"middle\"}")) << 0;
    QTest::newRow("none") << label(4, QString()) << 0;
    // A FormField ignores justify, even a valid one.
    QTest::newRow("field") << QStringLiteral("{FormField 4 {{justify \"center\"}} {}}") << 0;
}

void TestLayouts::justify()
{
    QFETCH(QString, child);
    QFETCH(int, alignment);
    QVERIFY(build(QStringLiteral("Grid 3 {} {%1}").arg(child), 4));
    QGridLayout* grid = node(3)->gridLayout();
    // The alignment is stored on the layout item that wraps the widget, not on the widget itself,
    // so the item is fetched by the widget's index.
    QLayoutItem* item = grid->itemAt(grid->indexOf(node(4)->widget()));
    QVERIFY(item);
    QCOMPARE(int(item->alignment()), alignment);
}

void TestLayouts::gridStretchSetsSpacersProperty()
{
    QVERIFY(build(
        QStringLiteral("Grid 3 {} {%1 %2}").arg(label(4, QString()), label(5, QStringLiteral("{posX \"1\"}"))), 5));
    // qobject_cast yields null unless the grid layout really is an FGridLayout.
    auto* grid = qobject_cast<FGridLayout*>(node(3)->gridLayout());
    QVERIFY(grid);
    // A real property: the look code sets it by name.
    QVERIFY(grid->metaObject()->indexOfProperty("spacers") >= 0);
    QVERIFY(grid->getSpacers());
    QVERIFY(grid->setProperty("spacers", false));
    QVERIFY(!grid->getSpacers());
    // The read-only properties numCols and numRows follow the layout's own counts.
    QCOMPARE(grid->property("numCols").toInt(), grid->columnCount());
    QCOMPARE(grid->property("numRows").toInt(), grid->rowCount());
}

void TestLayouts::weights()
{
    QWidget holder;
    FGridLayout grid(&holder, QStringLiteral("g"), nullptr, 1, 2, 0, 3);
    grid.setColumnStretch(1, 12);
    // Every column is listed as "c<index>=<stretch> " with a trailing space. Column 0 was never
    // stretched, so it reads 0; column 1 reads 12. This layout reports one row and two columns.
    QCOMPARE(grid.getColWeights(), QStringLiteral("c0=0 c1=12 "));
    QCOMPARE(grid.getRowWeights(), QStringLiteral("r0=0 "));
    QCOMPARE(grid.property("colWeights").toString(), QStringLiteral("c0=0 c1=12 "));
}

void TestLayouts::groupsSideBySideGetSpacing()
{
    // The left group takes columns 0 to 9 and the right one columns 20 to 29, both in row 0.
    QVERIFY(build(QStringLiteral("Grid 3 {} {{Group 4 {{posX \"0\"} {gridWidth \"10\"}} {%1}} {Group 6 {{posX \"20\"} "
                                 "{gridWidth \"10\"}} {%2}}}")
                      .arg(label(5, QString()), label(7, QString())),
                  7));
    auto* left = static_cast<GroupNode*>(node(4))->frame();
    auto* right = static_cast<GroupNode*>(node(6))->frame();
    // Each frame's own grid has a column on either side of its box. Only the side facing the other
    // group gets a minimum width of 3: column 2 on the left group, column 0 on the right one.
    QCOMPARE(left->grid()->columnMinimumWidth(2), 3);
    QCOMPARE(left->grid()->columnMinimumWidth(0), 0);
    QCOMPARE(right->grid()->columnMinimumWidth(0), 3);
    QCOMPARE(right->grid()->columnMinimumWidth(2), 0);
    for (const FGroupFrame* frame : {left, right}) {
        // Side by side in one row, neither frame reserves room above or below.
        QCOMPARE(frame->grid()->rowMinimumHeight(0), 0);
        QCOMPARE(frame->grid()->rowMinimumHeight(2), 0);
    }
    // Both frames stand in the grid's row 0, side by side.
    QGridLayout* grid = node(3)->gridLayout();
    QCOMPARE(cellOf(grid, left).column, 0);
    QCOMPARE(cellOf(grid, right).column, 20);
}

void TestLayouts::groupChildrenInParentGrid()
{
    // The group sits at column 2, row 3. Its label sits at column 1, row 1 inside it.
    QVERIFY(build(QStringLiteral("Grid 3 {} {{Group 4 {{posX \"2\"} {posY \"3\"} {gridChildrenInParent \"1\"}} {%1}}}")
                      .arg(label(5, QStringLiteral("{posX \"1\"} {posY \"1\"}"))),
                  5));
    auto* group = static_cast<GroupNode*>(node(4));
    QVERIFY(group->gridChildrenInParent());
    // When it lays its children into the parent's grid, the group has no grid layout of its own.
    QVERIFY(!group->gridLayout());
    QGridLayout* grid = node(3)->gridLayout();
    // The child lands in the parent's grid, shifted by the group's position.
    const Cell cell = cellOf(grid, node(5)->widget());
    // Row 3 + 1 = 4 and column 2 + 1 = 3: the label's position is offset by the group's.
    QCOMPARE(cell.row, 4);
    QCOMPARE(cell.column, 3);
    QCOMPARE(cellOf(grid, group->frame()).row, 3);
}

void TestLayouts::groupChildrenInParentOnlyUnderGrids()
{
    // Under a VBox there is no parent grid, so gridChildrenInParent is dropped. The group keeps
    // its own grid, and the label lies in it.
    QVERIFY(
        build(QStringLiteral("VBox 3 {} {{Group 4 {{gridChildrenInParent \"1\"}} {%1}}}").arg(label(5, QString())), 5));
    auto* group = static_cast<GroupNode*>(node(4));
    QVERIFY(!group->gridChildrenInParent());
    QVERIFY(group->gridLayout());
    QVERIFY(group->gridLayout()->indexOf(node(5)->widget()) >= 0);
}

void TestLayouts::groupTitleShowsAmpersand()
{
    QVERIFY(build(QStringLiteral("Grid 3 {} {{Group 4 {{text \"Save & Exit\"}} {}}}"), 4));
    // The box is reached through the group's frame. Its object name is the node's widget name with
    // "_GroupBox" appended.
    FGroupBox* box = static_cast<GroupNode*>(node(4))->frame()->box();
    QCOMPARE(box->objectName(), node(4)->widgetName() + QStringLiteral("_GroupBox"));
    // QGroupBox reads a single & as a shortcut marker. The title doubles it so that "Save & Exit"
    // shows its ampersand.
    QCOMPARE(box->title(), QStringLiteral("Save && Exit"));
    // Updating the text to empty arrives asynchronously, hence QTRY_VERIFY below.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 4 {{text \"\"}}}}\n"));
    QTRY_VERIFY(box->title().isEmpty());
}

void TestLayouts::hboxOrderAndStretch()
{
    QVERIFY(build(QStringLiteral("HBox 3 {} {{Group 4 {} {}} {FormField 5 {} {}} %1}").arg(label(6, QString())), 6));
    QBoxLayout* box = node(3)->boxLayout();
    QWidget* frame = static_cast<GroupNode*>(node(4))->frame();
    // Children enter the box in tree order: the group's frame at 0, the field at 1, the label at
    // 2.
    QCOMPARE(box->indexOf(frame), 0);
    QCOMPARE(box->indexOf(node(5)->widget()), 1);
    QCOMPARE(box->indexOf(node(6)->widget()), 2);
    // Children before the first field share the width; fields keep their natural width.
    QCOMPARE(box->stretch(0), 1);
    QCOMPARE(box->stretch(1), 0);
    QCOMPARE(box->stretch(2), 0);
}

void TestLayouts::hboxOfGroupsSharesWidth()
{
    QVERIFY(build(QStringLiteral("HBox 3 {} {{Group 4 {} {}} {Group 5 {} {}}}"), 5));
    QBoxLayout* box = node(3)->boxLayout();
    QCOMPARE(box->stretch(0), 1);
    QCOMPARE(box->stretch(1), 1);
    // getNumItems counts both frames, so no extra item was added.
    QCOMPARE(qobject_cast<FBoxLayout*>(box)->getNumItems(), 2);
}

void TestLayouts::spacerTakesFreeRoom()
{
    // Visible Label 4, hidden Label 5, a SpacerItem, then Label 7.
    QVERIFY(build(QStringLiteral("HBox 3 {} {%1 {Label 5 {{hidden \"1\"}} {}} {SpacerItem 6 {} {}} %2}")
                      .arg(label(4, QString()), label(7, QString())),
                  7));
    QBoxLayout* box = node(3)->boxLayout();
    QSpacerItem* spacer = static_cast<SpacerItemNode*>(node(6))->spacer();
    QVERIFY(spacer);
    // In an HBox the spacer expands horizontally only.
    QCOMPARE(spacer->expandingDirections(), Qt::Horizontal);
    // Inserted at the number of visible siblings before it.
    QCOMPARE(box->indexOf(spacer), 1);
    QCOMPARE(box->indexOf(node(7)->widget()), 2);
    QWidget* hbox = node(3)->widget();
    QTRY_VERIFY(hbox->isVisible());
    // Widening the box to 400 pixels leaves free room that only the spacer takes.
    hbox->resize(400, hbox->height());
    box->activate();
    // The spacer pushes the last label to the right end.
    QCOMPARE(node(7)->widget()->geometry().right(), hbox->rect().right());
    QCOMPARE(node(4)->widget()->x(), 0);
    // The stretch list names the spacer with a trailing space, so contains matches "spacer ".
    QVERIFY(qobject_cast<FBoxLayout*>(box)->getStretchWidgets().contains(QStringLiteral("spacer ")));
}

void TestLayouts::vboxOrder()
{
    QVERIFY(build(
        QStringLiteral("VBox 3 {} {%1 %2 %3}").arg(label(4, QString()), label(5, QString()), label(6, QString())), 6));
    QBoxLayout* box = node(3)->boxLayout();
    QCOMPARE(box->direction(), QBoxLayout::TopToBottom);
    for (int id : {4, 5, 6}) {
        // Labels 4 to 6 sit at indexes 0 to 2 from top to bottom. Each has stretch 1, so they
        // share the height.
        QCOMPARE(box->indexOf(node(id)->widget()), id - 4);
        QCOMPARE(box->stretch(id - 4), 1);
    }
}

void TestLayouts::boxSpans_data()
{
    QTest::addColumn<QString>("container");
    QTest::addColumn<int>("gridWidth");
    QTest::addColumn<int>("gridHeight");
    // Three labels, each three columns wide.
    const QString three =
        QStringLiteral("%1 %2 %3")
            .arg(label(4, QStringLiteral("{gridWidth \"3\"}")), label(5, QStringLiteral("{gridWidth \"3\"}")),
                 label(6, QStringLiteral("{gridWidth \"3\"}")));
    // The HBox's own gridWidth of 4 is what comes back. Without it, the widths are summed: 3 + 3 +
    // 3 = 9. Both heights are 1.
    QTest::newRow("hbox attribute") << QStringLiteral("HBox 3 {{gridWidth \"4\"}} {%1}").arg(three) << 4 << 1;
    QTest::newRow("hbox sum") << QStringLiteral("HBox 3 {} {%1}").arg(three) << 9 << 1;
    // The VBox reports width 3, the widest child, and height 3, one line per child, although it
    // declares gridHeight 2.
    QTest::newRow("vbox sum") << QStringLiteral("VBox 3 {{gridHeight \"2\"}} {%1}").arg(three) << 3 << 3;
}

void TestLayouts::boxSpans()
{
    QFETCH(QString, container);
    QVERIFY(build(container, 6));
    QFETCH(int, gridWidth);
    QFETCH(int, gridHeight);
    QCOMPARE(node(3)->gridWidth(), gridWidth);
    QCOMPARE(node(3)->gridHeight(), gridHeight);
}

void TestLayouts::groupExtentFollowsTree()
{
    // The extents are asked for while the groups are built; later moves, arrivals and removals
    // below a group still reach it and the group around it.
    QVERIFY(build(QStringLiteral("Grid 3 {} {{Group 4 {} {{Group 5 {{posX \"1\"}} {%1}}}}}")
                      .arg(label(6, QStringLiteral("{posX \"2\"} {posY \"1\"} {gridWidth \"3\"}"))),
                  6));
    auto extents = [this] {
        return QList<int>{node(5)->gridWidth(), node(5)->gridHeight(), node(4)->gridWidth(), node(4)->gridHeight()};
    };
    // Label 6 ends at 2 + 3 = 5 and at row 1 + 1 = 2, which sets Group 5. Group 4 adds Group 5's
    // posX 1, giving width 6.
    QCOMPARE(extents(), QList<int>({5, 2, 6, 2}));
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 6 {{posX \"4\"}}}}\n"));
    // Moving the label to posX 4 makes Group 5 4 + 3 = 7 wide and Group 4 8 wide.
    QTRY_COMPARE(extents(), QList<int>({7, 2, 8, 2}));
    m_App->zre().sendCommand(QStringLiteral("om 2 {{an 5 Label 7 {{posY \"3\"}} {}}}\n"));
    // The added Label 7 at row 3 raises both heights to 3 + 1 = 4.
    QTRY_COMPARE(extents(), QList<int>({7, 4, 8, 4}));
    m_App->zre().sendCommand(QStringLiteral("om 3 {{rn 6}}\n"));
    // Once Label 6 is gone, only Label 7 at column 0 is left. Group 5 narrows to 1, and Group 4 to
    // 1 + 1 = 2.
    QTRY_COMPARE(extents(), QList<int>({1, 4, 2, 4}));
}

void TestLayouts::deepNestingHidesOnceOnRemoval()
{
    // A peer may nest groups as deep as the parser allows; removing such a
    // subtree must not walk the rest of it once per level.
    constexpr int depth = 64;
    constexpr int firstGroup = 4;
    QString groups;
    // Each level adds a group with empty attributes and opens its child list and the child's
    // braces.
    for (int level = 0; level < depth; ++level)
        groups += QStringLiteral("Group %1 {} {{").arg(firstGroup + level);
    // Dropping the last "{" leaves the innermost group, id 67, with an empty child list.
    groups.chop(1);
    // Each level opened two braces, minus the one dropped, so 127 braces close the nest.
    groups += QString(depth * 2 - 1, QLatin1Char('}'));
    QVERIFY(build(QStringLiteral("Grid 3 {} {{%1}}").arg(groups), firstGroup + depth - 1));
    // The innermost frame being visible means every level above it was built and shown.
    QTRY_VERIFY(static_cast<GroupNode*>(node(firstGroup + depth - 1))->frame()->isVisible());
    HiddenAtDestroy counter;
    for (int id = firstGroup; id < firstGroup + depth; ++id)
        static_cast<GroupNode*>(node(id))->frame()->installEventFilter(&counter);
    // Removing Group 4 takes the whole nest with it.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{rn %1}}\n").arg(firstGroup));
    // node() returns null once the removed id is gone from the tree.
    QTRY_VERIFY(!node(firstGroup));
    // All 64 frames were destroyed, so each one reached the filter.
    QCOMPARE(counter.destroyed, depth);
    // Only the outermost frame was hidden; the frames inside went with it.
    QCOMPARE(counter.hidden, 1);
}

// QTEST_MAIN creates the application object and runs every private slot in order, calling init and
// cleanup around each test.
QTEST_MAIN(TestLayouts)
#include "tst_layouts.moc"
