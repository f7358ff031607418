// The node base: geometry, the order of attribute changes, widget states,
// hiding, destruction order and the names of widgets.

#include <QGridLayout>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "core/net/ControllerVM.h"
#include "core/tree/Node.h"
#include "core/tree/NodeFactory.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/TestNodes.h"

namespace {
// A container that lays its children out on a grid of its own.
class GridNode : public TestNode
{
public:
    using TestNode::TestNode;
    void createWidget() override
    {
        TestNode::createWidget();
        // Built on the widget the base creates, so gridLayout() is null until createWidget has
        // run.
        m_Grid = new QGridLayout(widget());
    }
    QGridLayout* gridLayout() const override { return m_Grid; }

private:
    QGridLayout* m_Grid = nullptr;
};

// An HBox that puts its children on its parent's grid when "grid" is "1".
class GriddedHBox : public TestNode
{
public:
    using TestNode::TestNode;

protected:
    // Only the exact string "1" counts; any other value or a missing attribute leaves the children
    // off the grid.
    bool placesChildrenOnGrid() const override { return attribute(QStringLiteral("grid")) == QLatin1String("1"); }
};
} // namespace

class TestNodeBase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void geometry_data();
    void geometry();
    void updateOrder();
    void styleStoredBeforeLook();
    void hidden();
    void deletionOrder();
    void childrenKeepArrivalOrder_data();
    void childrenKeepArrivalOrder();
    void escapedAttribute();
    void widgetName_data();
    void widgetName();
    void formName_data();
    void formName();
    void verticalMatrices_data();
    void verticalMatrices();
    void debugClick();
    void widgetsRegistered();
    void setFocusBringsPagesForward_data();
    void setFocusBringsPagesForward();
    void parentGridLayout_data();
    void parentGridLayout();
    void negativePlaceStaysInGrid();

private:
    Node* node(int id) const { return m_Controller->view().nodeById(id); }
    void run(const QString& command) { QVERIFY(m_Controller->commandProcessor().process(command)); }

    ClientHarness m_Client;
    ControllerVM* m_Controller = nullptr;
};

// These registrations last for the whole test case. Grid and HBox are registered again after
// registerTag so that GridNode and GriddedHBox are the classes made, which parentGridLayout needs.
void TestNodeBase::initTestCase()
{
    TestNode::registerTag(QStringLiteral("Box"), 0, true);
    // The core's behaviour, under a root that builds no window of its own.
    NodeFactory::registerClass(QStringLiteral("UserInterface"), &NodeFactory::construct<Node>);
    TestNode::registerTag(QStringLiteral("Window"), NodeKind::Window, true);
    TestNode::registerTag(QStringLiteral("Form"), NodeKind::Form, true);
    TestNode::registerTag(QStringLiteral("Matrix"), NodeKind::Matrix, false);
    TestNode::registerTag(QStringLiteral("Group"), NodeKind::Group, true);
    TestNode::registerTag(QStringLiteral("Page"), NodeKind::Page, true);
    TestNode::registerTag(QStringLiteral("VBox"), NodeKind::VBox, true);
    TestNode::registerTag(QStringLiteral("HBox"), NodeKind::HBox, true);
    TestNode::registerTag(QStringLiteral("Grid"), NodeKind::Grid, true);
    NodeFactory::registerClass(QStringLiteral("Grid"), &NodeFactory::construct<GridNode>);
    NodeFactory::registerClass(QStringLiteral("HBox"), &NodeFactory::construct<GriddedHBox>);
}

void TestNodeBase::init()
{
    // Each test gets a new controller and an empty journal, so journal checks see only that test's
    // entries.
    m_Controller = m_Client.replayConnection();
    TestNode::journal().clear();
}

void TestNodeBase::cleanup()
{
    // Removes the controller so no nodes or widgets carry over into the next test.
    m_Client.remove(m_Controller);
}

void TestNodeBase::geometry_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QList<int>>("expected"); // posX posY width height gridWidth gridHeight
    // Without attributes, positions are 0 and every span and size is 1.
    QTest::newRow("nothing") << QString() << QList<int>{0, 0, 1, 1, 1, 1};
    QTest::newRow("grid sizes") << QStringLiteral("{posX \"3\"} {posY \"4\"} {gridWidth \"5\"} {gridHeight \"6\"}")
                                << QList<int>{3, 4, 5, 6, 5, 6};
    // Spans of zero or less fall back to 1.
    QTest::newRow("zero and negative spans")
        << QStringLiteral("{gridWidth \"0\"} {gridHeight \"-3\"}") << QList<int>{0, 0, 1, 1, 1, 1};
    // A zero width falls back to 1 instead of taking gridWidth, while an unset width takes
    // gridWidth, as the "grid sizes" row shows with 5.
    QTest::newRow("width zero is not gridWidth")
        << QStringLiteral("{width \"0\"} {gridWidth \"7\"}") << QList<int>{0, 0, 1, 1, 7, 1};
    QTest::newRow("width wins") << QStringLiteral("{width \"9\"} {height \"8\"} {gridWidth \"7\"}")
                                << QList<int>{0, 0, 9, 8, 7, 1};
    // Negative positions and text that is not a whole number fall back to the defaults.
    QTest::newRow("negative positions") << QStringLiteral("{posX \"-2\"} {posY \"-3\"}")
                                        << QList<int>{0, 0, 1, 1, 1, 1};
    QTest::newRow("not numbers") << QStringLiteral("{posX \"x\"} {gridWidth \"2x\"}") << QList<int>{0, 0, 1, 1, 1, 1};
}

void TestNodeBase::geometry()
{
    QFETCH(QString, attributes);
    QFETCH(QList<int>, expected);
    // The Label under test is node 1.
    run(QStringLiteral("om 0 {{an 0 UserInterface 0 {} {{Label 1 {%1} {}}}}}\n").arg(attributes));
    const Node* label = node(1);
    QCOMPARE((QList<int>{label->posX(), label->posY(), label->width(), label->height(), label->gridWidth(),
                         label->gridHeight()}),
             expected);
}

void TestNodeBase::updateOrder()
{
    run(QStringLiteral("om 0 {{an 0 UserInterface 0 {} {{Box 1 {{text \"old\"}} {}}}}}\n"));
    TestNode::journal().clear();
    // Two values for the same attribute in one "un" command apply in the order given, each logged
    // with its old and new value, and then endUpdate runs once.
    run(QStringLiteral("om 1 {{un 1 {{text \"new\"} {text \"newer\"}}}}\n"));
    QCOMPARE(TestNode::journal(),
             QStringList({QStringLiteral("changed 1 text old->new"), QStringLiteral("changed 1 text new->newer"),
                          QStringLiteral("endUpdate 1")}));
    QCOMPARE(node(1)->attribute(QStringLiteral("text")), QStringLiteral("newer"));
}

void TestNodeBase::styleStoredBeforeLook()
{
    run(QStringLiteral("om 0 {{an 0 UserInterface 0 {} {{Box 1 {{style \"a\"}} {}}}}}\n"));
    TestNode::journal().clear();
    run(QStringLiteral("om 1 {{un 1 {{style \"b\"}}}}\n"));
    // A style change logs a single look entry that already sees the new value, and no "changed"
    // entry.
    QCOMPARE(TestNode::journal(), QStringList({QStringLiteral("look 1 style=b"), QStringLiteral("endUpdate 1")}));
}

void TestNodeBase::hidden()
{
    // hidden "2" at build time hides Box 2.
    run(QStringLiteral("om 0 {{an 0 UserInterface 0 {} {{Box 1 {} {{Box 2 {{hidden \"2\"}} {}}}}}}}\n"));
    QWidget* widget = node(2)->widget();
    QVERIFY(widget);
    QVERIFY(widget->isHidden());
    run(QStringLiteral("om 1 {{un 2 {{hidden \"1\"}}}}\n"));
    QVERIFY(widget->isHidden());
    // A later "2" shows the widget again: only "1" hides after the build.
    run(QStringLiteral("om 2 {{un 2 {{hidden \"2\"}}}}\n"));
    QVERIFY(!widget->isHidden());
    // The node still reports itself hidden even though its widget is showing.
    QVERIFY(node(2)->isHidden());
}

void TestNodeBase::deletionOrder()
{
    // Tree: 1 holds 2, 3 and 4, and 2 holds 5.
    run(QStringLiteral("om 0 {{an 0 UserInterface 0 {} {{Box 1 {} {{Box 2 {} {{Box 5 {} {}}}} {Box 3 {} {}} {Box 4 "
                       "{} {}}}}}}}\n"));
    TestNode::journal().clear();
    run(QStringLiteral("om 1 {{rn 1}}\n"));
    // Each child's subtree is deleted before the next sibling, and the parent last: 5, 2, 3, 4,
    // then 1.
    QCOMPARE(TestNode::journal(),
             QStringList({QStringLiteral("delete 5"), QStringLiteral("delete 2"), QStringLiteral("delete 3"),
                          QStringLiteral("delete 4"), QStringLiteral("delete 1")}));
    QVERIFY(m_Controller->view().rootNode()->children().isEmpty());
    // Only the root is left, and it has no widget, so no widgets remain registered.
    QCOMPARE(m_Controller->view().nodeCount(), 1);
    QCOMPARE(m_Controller->view().widgetCount(), 0);
}

void TestNodeBase::childrenKeepArrivalOrder_data()
{
    // Box 1 starts with the children 10 to 21. A positive step appends a child of that id, a negative one
    // removes the child -step, and 0 reads the children.
    QTest::addColumn<QList<int>>("steps");
    // Each 0 step checks the order in the middle of the removals.
    QTest::newRow("first to last") << QList<int>{-10, -11, -12, 0, -13, -14, -15, -16, -17, 0, -18, -19, -20, -21};
    QTest::newRow("last to first") << QList<int>{-21, -20, -19, 0, -18, -17, -16, -15, -14, 0, -13, -12, -11, -10};
    QTest::newRow("scattered") << QList<int>{-15, -12, -18, -11, -20, -14, -16, 0, -13, -19, -17, 0, -10, -21};
    QTest::newRow("appended between removals")
        << QList<int>{-15, 30, -12, -18, 31, -11, -30, -20, 0, -14, 32, -16, -31, -13, -19, 33, -17, -21};
    QTest::newRow("ends after gaps") << QList<int>{-11, -12, -13, -10, -20, -19, -18, -21, 0, 34, -14, -34};
}

void TestNodeBase::childrenKeepArrivalOrder()
{
    QFETCH(QList<int>, steps);
    QList<int> expected;
    QString boxes;
    for (int id = 10; id <= 21; ++id) {
        expected.append(id);
        boxes += QStringLiteral("{Box %1 {} {}}").arg(id);
    }
    run(QStringLiteral("om 0 {{an 0 UserInterface 0 {} {{Box 1 {} {%1}}}}}\n").arg(boxes));
    auto childIds = [this] {
        QList<int> ids;
        for (const Node* child : node(1)->children())
            ids.append(child->id());
        return ids;
    };
    // Serials start at 1 because the build used "om 0".
    int serial = 1;
    for (int step : std::as_const(steps)) {
        if (step > 0) {
            run(QStringLiteral("om %1 {{an 1 Box %2 {} {}}}\n").arg(serial++).arg(step));
            expected.append(step);
        } else if (step < 0) {
            run(QStringLiteral("om %1 {{rn %2}}\n").arg(serial++).arg(-step));
            expected.removeOne(-step);
            QVERIFY(!node(-step));
        } else {
            QCOMPARE(childIds(), expected);
        }
    }
    // After "ends after gaps", for example, the children are 15, 16 and 17.
    QCOMPARE(childIds(), expected);
    // Whatever was taken out before, the parent deletes the rest first to last.
    run(QStringLiteral("om 0 {{an 1 Box 40 {} {}} {an 1 Box 41 {} {}}}\n"));
    expected << 40 << 41;
    TestNode::journal().clear();
    // Continuing that example, the journal reads delete 15, 16, 17, 40, 41, then delete 1.
    run(QStringLiteral("om %1 {{rn 1}}\n").arg(serial));
    QStringList deletions;
    for (int id : std::as_const(expected))
        deletions.append(QStringLiteral("delete %1").arg(id));
    deletions.append(QStringLiteral("delete 1"));
    QCOMPARE(TestNode::journal(), deletions);
    QCOMPARE(m_Controller->view().nodeCount(), 1);
}

void TestNodeBase::escapedAttribute()
{
    // The wire text escapes a brace, a quote, a dollar sign, a backslash and a newline.
    // attribute() returns them unescaped, and escapedAttribute() gives back the wire form.
    run(QStringLiteral("om 0 {{an 0 UserInterface 0 {{text \"\\{\\\"\\$\\\\\\n\"}} {}}}\n"));
    QCOMPARE(node(0)->attribute(QStringLiteral("text")), QStringLiteral("{\"$\\\n"));
    QCOMPARE(node(0)->escapedAttribute(QStringLiteral("text")), QStringLiteral("\\{\\\"\\$\\\\\\n"));
}

void TestNodeBase::widgetName_data()
{
    // The base rule; a Button names its widget by its action (tested with the actions).
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("name");
    // The name is the window's name, then the tag, then one suffix with spaces turned into
    // underscores: "Save all" becomes w1_Box_txt_Save_all.
    QTest::newRow("text") << QStringLiteral("{text \"Save all\"}") << QStringLiteral("w1_Box_txt_Save_all");
    QTest::newRow("tag wins") << QStringLiteral("{text \"Save all\"} {tag \"ok\"}") << QStringLiteral("w1_Box_tag_ok");
    // An empty tag still takes precedence, so neither name nor text adds a suffix.
    QTest::newRow("empty tag adds nothing")
        << QStringLiteral("{text \"t\"} {tag \"\"} {name \"n\"}") << QStringLiteral("w1_Box");
    QTest::newRow("name before text") << QStringLiteral("{text \"t\"} {name \"my name\"}")
                                      << QStringLiteral("w1_Box_name_my_name");
    QTest::newRow("nothing") << QString() << QStringLiteral("w1_Box");
}

void TestNodeBase::widgetName()
{
    QFETCH(QString, attributes);
    QFETCH(QString, name);
    // The "w1" prefix comes from the enclosing Window, node 1.
    run(QStringLiteral("om 0 {{an 0 UserInterface 0 {} {{Window 1 {{name \"w1\"}} {{Box 2 {%1} {}}}}}}}\n")
            .arg(attributes));
    QCOMPARE(node(2)->widgetName(), name);
}

void TestNodeBase::formName_data()
{
    QTest::addColumn<QString>("rootAttributes");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    // Label 3 sits inside Form f1. Label 4 is outside every form and falls back to the root's
    // name, or to "_notfound_" when the root has none.
    QTest::newRow("inside a form") << QStringLiteral("{name \"app\"}") << 3 << QStringLiteral("f1");
    QTest::newRow("outside every form") << QStringLiteral("{name \"app\"}") << 4 << QStringLiteral("app");
    QTest::newRow("root without name") << QString() << 4 << QStringLiteral("_notfound_");
}

void TestNodeBase::formName()
{
    QFETCH(QString, rootAttributes);
    QFETCH(int, id);
    QFETCH(QString, name);
    run(QStringLiteral("om 0 {{an 0 UserInterface 0 {%1} {{Window 1 {} {{Form 2 {{name \"f1\"}} {{Label 3 {} "
                       "{}}}} {Label 4 {} {}}}}}}}\n")
            .arg(rootAttributes));
    QCOMPARE(node(id)->formName(), name);
}

void TestNodeBase::verticalMatrices_data()
{
    QTest::addColumn<QString>("children");
    QTest::addColumn<bool>("vertical");
    // A Box with no children counts as having only vertical matrices.
    QTest::newRow("no children") << QString() << true;
    // A Matrix counts as vertical only with stepX 0 and stepY 1, even when nested in a Group; a
    // missing stepY means not vertical.
    QTest::newRow("stepX 1") << QStringLiteral("{Matrix 2 {{stepX \"1\"} {stepY \"1\"}} {}}") << false;
    QTest::newRow("vertical in a group") << QStringLiteral("{Group 3 {} {{Matrix 2 {{stepX \"0\"} {stepY \"1\"}} {}}}}")
                                         << true;
    QTest::newRow("no step") << QStringLiteral("{Matrix 2 {{stepX \"0\"}} {}}") << false;
}

void TestNodeBase::verticalMatrices()
{
    QFETCH(QString, children);
    QFETCH(bool, vertical);
    run(QStringLiteral("om 0 {{an 0 UserInterface 0 {} {{Box 1 {} {%1}}}}}\n").arg(children));
    QCOMPARE(node(1)->hasOnlyVerticalMatrices(), vertical);
}

void TestNodeBase::debugClick()
{
    run(QStringLiteral("om 0 {{an 0 UserInterface 0 {} {{Box 1 {} {}}}}}\n"));
    QWidget* widget = node(1)->widget();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::RightButton, Qt::RightButton,
                      Qt::ControlModifier);
    // A Control plus right-button press is taken only in debug mode, and a left-button press never
    // is.
    QVERIFY(!node(1)->handleDebugClick(widget, &press));
    Node::setDebugMode(true);
    QVERIFY(node(1)->handleDebugClick(widget, &press));
    QMouseEvent left(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                     Qt::ControlModifier);
    QVERIFY(!node(1)->handleDebugClick(widget, &left));
    // Debug mode is global, so it is switched off again for later tests.
    Node::setDebugMode(false);
}

void TestNodeBase::widgetsRegistered()
{
    run(QStringLiteral("om 0 {{an 0 UserInterface 0 {} {{Box 1 {} {{Item 2 {} {}}}}}}}\n"));
    const View& view = m_Controller->view();
    // Only Box 1 gets a widget, registered under its id as text; Item 2 and the root have none.
    QCOMPARE(view.nodeIdOfWidget(node(1)->widget()), QStringLiteral("1"));
    QVERIFY(node(2)->hasNoWidget());
    QVERIFY(node(0)->hasNoWidget());
    QCOMPARE(view.widgetCount(), 1);
}

void TestNodeBase::setFocusBringsPagesForward_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::addColumn<QStringList>("focused");
    // setFocus brings each enclosing Page forward from the field outward (3, then 2, then 1).
    // Group 4 logs no focus entry, and in place only the field itself is focused.
    QTest::newRow("raise") << false << QStringList{"setFocus 3", "setFocus 2", "setFocus 1"};
    QTest::newRow("in place") << true << QStringList{"setFocusInPlace 3"};
}

void TestNodeBase::setFocusBringsPagesForward()
{
    QFETCH(bool, inPlace);
    QFETCH(QStringList, focused);
    // A field on a page inside a group on another page.
    run(QStringLiteral("om 0 {{an 0 UserInterface 0 {} {{Page 1 {} {{Group 4 {} {{Page 2 {} {{Box 3 {} "
                       "{}}}}}}}}}}}\n"));
    TestNode::journal().clear();
    if (inPlace)
        node(3)->setFocusInPlace();
    else
        node(3)->setFocus();
    QStringList seen = TestNode::journal().filter(QStringLiteral("Focus"));
    // removeDuplicates keeps the first of each entry, so only the order of distinct entries is
    // compared.
    seen.removeDuplicates();
    QCOMPARE(seen, focused);
}

void TestNodeBase::parentGridLayout_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<bool>("onGrid");
    QTest::newRow("group in grid") << QStringLiteral("Group 2 {}") << true;
    QTest::newRow("vbox") << QStringLiteral("VBox 2 {}") << false;
    QTest::newRow("hbox") << QStringLiteral("HBox 2 {}") << false;
    QTest::newRow("hbox on the grid") << QStringLiteral("HBox 2 {{grid \"1\"}}") << true;
}

void TestNodeBase::parentGridLayout()
{
    QFETCH(QString, parent);
    QFETCH(bool, onGrid);
    // Box 3 sits in container 2, which sits in Grid 1.
    run(QStringLiteral("om 0 {{an 0 UserInterface 0 {} {{Grid 1 {} {{%1 {{Box 3 {} {}}}}}}}}}\n").arg(parent));
    QGridLayout* grid = node(1)->gridLayout();
    QVERIFY(grid);
    // Box 3 is on the grid only when container 2 is a Group, or an HBox with grid "1".
    QCOMPARE(node(3)->parentGridLayout(), onGrid ? grid : nullptr);
    // The container itself always stands on the grid.
    QCOMPARE(node(2)->parentGridLayout(), grid);
}

void TestNodeBase::negativePlaceStaysInGrid()
{
    // The negative position and the spans of zero or less fall back to row 0, column 0 and spans
    // of 1.
    run(QStringLiteral("om 0 {{an 0 UserInterface 0 {} {{Grid 1 {} {{Box 2 {{posX \"-2\"} {posY \"-3\"} "
                       "{gridWidth \"-1\"} {gridHeight \"0\"}} {}}}}}}}\n"));
    QGridLayout* grid = node(1)->gridLayout();
    QWidget* box = node(2)->widget();
    box->resize(40, 25);
    node(1)->reserveGridSpace(node(2), true, true, false);
    // With the 40x25 widget, the stretch goes to row 0 (the height, 25) and column 0 (the width,
    // 40), not to negative indexes.
    QCOMPARE(grid->rowStretch(0), 25);
    QCOMPARE(grid->columnStretch(0), 40);
}

QTEST_MAIN(TestNodeBase)
#include "tst_node.moc"
