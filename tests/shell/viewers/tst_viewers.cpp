// The debug viewers offscreen: the node viewer opened by the debug click, its rows, attributes,
// caption, context actions and blink; the widget viewer's rows, properties and clipboard lines; and
// nodes, widgets or whole applications that go while a viewer marks them.

#include <QClipboard>
#include <QMenu>
#include <QTest>

#include "core/net/ControllerVM.h"
#include "core/settings/AppSettings.h"
#include "core/tree/Node.h"
#include "core/tree/UiHooks.h"
#include "fields/base/FWidget.h"
#include "fields/base/Value.h"
#include "fields/display/FLabel.h"
#include "fields/records/FTableItem.h"
#include "tests/fields/records/TableTestSupport.h"
#include "tests/shell/viewers/ViewerTestSupport.h"
#include "tests/support/TemporarySettings.h"
#include "windows/layouts/FBoxLayout.h"

namespace {
// Upper bound in milliseconds for every wait on a blink step or on a blink's end; the QTRY waits
// poll until the condition holds, so a slow machine only makes a test take longer.
constexpr int blinkTimeout = 10000;

// A right-button press with the modifiers on the widget, as the debug gestures are made.
void debugClick(QWidget* widget, Qt::KeyboardModifiers modifiers)
{
    // Only a press is sent, with no release, at local point (2, 2), so the press lands on this
    // widget itself; the right button plus the given modifiers is what the viewers react to.
    QTest::mousePress(widget, Qt::RightButton, modifiers, QPoint(2, 2));
}

// The debug click on a field; on other nodes what that click calls.
ModelTreeViewer* openNodeViewer(TestApplication& app, int id)
{
    // Only form elements have a field widget to press on; for other nodes, such as the root, a
    // table or a button, the command processor's tree viewer is asked to show the node by its id
    // as text.
    if (dynamic_cast<FormElement*>(app.node(id)))
        debugClick(fieldWidget(app, id), Qt::ControlModifier);
    else
        app.controller()->commandProcessor().treeViewer()->showNode(QString::number(id));
    // Whichever ModelTreeViewer window is visible, whatever opened it; null when neither the press
    // nor the call showed one.
    return shownViewer<ModelTreeViewer>();
}

// The application of the viewer fields, with the node viewer opened on the node.
ModelTreeViewer* fieldsWithNodeViewer(TestApplication& app, int id)
{
    // A failed build yields null, so a caller's single QVERIFY(viewer) covers both the build and
    // the opening.
    return app.build(fieldTree(viewerFields()), 6) ? openNodeViewer(app, id) : nullptr;
}

// Chooses the object's row in the widget viewer anew, as clicks on another row and back do.
bool chooseRow(WidgetTreeView* viewer, const QObject* object)
{
    // The widget viewer's tree, whose column 1 holds object names; with duplicate names the
    // recursive search returns the first match.
    QTreeWidget* tree = viewerList(viewer, 0);
    QTreeWidgetItem* row = rowWith(tree, object->objectName(), 1);
    if (!row)
        return false;
    // Setting the current item to the row it already is changes nothing, so the first top-level
    // row is chosen in between; only the change back refreshes the property list and starts a new
    // blink. If the object's row is that top row and already current, neither call changes the
    // choice.
    tree->setCurrentItem(tree->topLevelItem(0));
    tree->setCurrentItem(row);
    return true;
}

// True only when both the Base and the Window roles are pure red; a widget red in only one role
// counts as not red.
bool isRed(const QWidget* widget)
{
    return widget->palette().color(QPalette::Base) == QColor(Qt::red)
           && widget->palette().color(QPalette::Window) == QColor(Qt::red);
}

// What a blink may change on a widget.
struct WidgetState
{
    // Snapshot taken before a blink and compared with one taken after it; WA_SetPalette is
    // recorded apart from the colours, so a palette left set explicitly differs even when every
    // colour matches.
    explicit WidgetState(const QWidget* widget)
        : palette(widget->palette())
        , ownPalette(widget->testAttribute(Qt::WA_SetPalette))
        , autoFill(widget->autoFillBackground())
        , enabled(widget->isEnabled())
    {}
    // The defaulted comparison checks the palette with QPalette's operator== and then the three
    // flags.
    bool operator==(const WidgetState& other) const = default;

    QPalette palette;
    bool ownPalette;
    bool autoFill;
    bool enabled;
};

// The cell's table item reached through the Value node's field widget; null when the id names no
// Value node or that node has no field widget.
FTableItem* cellItem(TestApplication& app, int id)
{
    auto* value = dynamic_cast<Value*>(app.node(id));
    return value && value->fieldWidget() ? value->fieldWidget()->tableItem() : nullptr;
}
} // namespace

// Each test builds its own ViewerSession, so settings, client and application are fresh every
// time; only Node's debug mode, set once in initTestCase, carries over between tests.
class TestViewers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void debugClickOpensTheNodeViewer_data();
    void debugClickOpensTheNodeViewer();
    void nodeRowsAndAttributes();
    void refreshKeepsTheChosenNode();
    void toggleVisibility_data();
    void toggleVisibility();
    void copyNodeString();
    void blinkEndsAsItBegan_data();
    void blinkEndsAsItBegan();
    void colourFromTheRuntimeDuringABlinkStays();
    void choosingAgainDuringABlinkEndsUnmarked();
    void cellBlinkPutsBackItsAttributes();
    void nodeRemovedDuringABlink_data();
    void nodeRemovedDuringABlink();
    void applicationEndsWithViewersOpen();
    void labelDebugTintsTheWindowsLabels();
    void boxLayoutGetsDebugFrames();
    void widgetViewerRowsAndProperties();
    void copyLines_data();
    void copyLines();
    void widgetRemovedDuringABlink();
    void positionIsStored();
};

void TestViewers::initTestCase()
{
    // Switched on once for the whole run; no test turns it off.
    Node::setDebugMode(true);
}

// The plain row expects the base caption; enabling encapsulation or naming a compression each adds
// its own suffix to it.
void TestViewers::debugClickOpensTheNodeViewer_data()
{
    QTest::addColumn<bool>("encapsulation");
    QTest::addColumn<QString>("compression");
    QTest::addColumn<QString>("caption");
    QTest::newRow("plain") << false << QString() << QStringLiteral("Debug Tree, encoding: ISO-8859-15");
    QTest::newRow("encapsulated") << true << QString()
                                  << QStringLiteral("Debug Tree, encoding: ISO-8859-15, Encapsulation enabled");
    QTest::newRow("compressed") << false << QStringLiteral("zlib")
                                << QStringLiteral("Debug Tree, encoding: ISO-8859-15, Compression enabled");
}

void TestViewers::debugClickOpensTheNodeViewer()
{
    QFETCH(bool, encapsulation);
    QFETCH(QString, compression);
    QFETCH(QString, caption);
    FakeZre::Meta meta;
    meta.encapsulation = encapsulation;
    meta.compression = compression;
    // The meta goes to the fake runtime system, whose settings the viewer reports in its caption.
    ViewerSession session(meta);
    TestApplication& app = session.app;

    ModelTreeViewer* viewer = fieldsWithNodeViewer(app, 4);
    QVERIFY(viewer);
    QCOMPARE(viewer->windowTitle(), caption);
    QCOMPARE(viewer->objectName(), QStringLiteral("ModelTreeViewer"));
    QVERIFY(viewer->findChild<QWidget*>(QStringLiteral("lists")));
    QVERIFY(viewer->findChild<QWidget*>(QStringLiteral("split")));
    QCOMPARE(viewer->findChildren<QTreeWidget*>(QStringLiteral("TreeView")).size(), 2);
    // The viewer opens at 800 by 600 whatever the fields' size.
    QCOMPARE(viewer->size(), QSize(800, 600));
    QTreeWidget* tree = viewerList(viewer, 0);
    QCOMPARE(tree->headerItem()->text(0), QStringLiteral("Node"));
    QCOMPARE(tree->headerItem()->text(1), QStringLiteral("IdRef"));
    QVERIFY(tree->currentItem());
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("FormField"));
    QCOMPARE(tree->currentItem()->text(1), QStringLiteral("4"));
    // Walks up from the chosen row to the root; every ancestor is expanded, which is what keeps
    // the chosen row visible.
    for (const QTreeWidgetItem* above = tree->currentItem()->parent(); above; above = above->parent())
        QVERIFY(above->isExpanded());
    // A plain click is the field's own.
    viewer->hide();
    // A press without Ctrl on field 3 brings no viewer back, so only the modified press is the
    // debug gesture.
    debugClick(fieldWidget(app, 3), Qt::NoModifier);
    QVERIFY(!shownViewer<ModelTreeViewer>());
}

void TestViewers::nodeRowsAndAttributes()
{
    ViewerSession session;
    TestApplication& app = session.app;
    ModelTreeViewer* viewer = fieldsWithNodeViewer(app, 4);
    QVERIFY(viewer);

    // Depth first in child order, from the root.
    QTreeWidget* tree = viewerList(viewer, 0);
    // A single top-level row for the root node 0; window 1 and the row with IdRef 9 are both its
    // children, the window first, as in the node tree's child order.
    QCOMPARE(tree->topLevelItemCount(), 1);
    const QTreeWidgetItem* root = tree->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("UserInterface"));
    QCOMPARE(root->text(1), QStringLiteral("0"));
    QTreeWidgetItem* window = rowWith(tree, QStringLiteral("1"), 1);
    QTreeWidgetItem* action = rowWith(tree, QStringLiteral("9"), 1);
    QCOMPARE(window->text(0), QStringLiteral("Window"));
    QCOMPARE(window->parent(), root);
    QCOMPARE(action->parent(), root);
    QVERIFY(root->indexOfChild(window) < root->indexOfChild(action));
    // Node 103's row sits under field 3's row.
    QCOMPARE(rowWith(tree, QStringLiteral("103"), 1)->parent()->text(1), QStringLiteral("3"));

    QTreeWidget* attributes = viewerList(viewer, 1);
    QCOMPARE(attributes->headerItem()->text(0), QStringLiteral("Attribute Name"));
    QCOMPARE(attributes->headerItem()->text(1), QStringLiteral("Attribute Value"));
    QCOMPARE(attributes->headerItem()->text(2), QStringLiteral("Attribute Value with spaces"));
    QStringList names;
    for (int i = 0; i < attributes->topLevelItemCount(); ++i)
        names.append(attributes->topLevelItem(i)->text(0));
    // Exactly these four names in this order.
    QCOMPARE(names, (QStringList{QStringLiteral("active"), QStringLiteral("colName"), QStringLiteral("idRef"),
                                 QStringLiteral("value")}));
    const QTreeWidgetItem* value = rowWith(attributes, QStringLiteral("value"), 0);
    // Column 1 shows the value unescaped: a "b"  \c.
    QCOMPARE(value->text(1), QStringLiteral("a \"b\"  \\c"));
    // Column 2 wraps the value in quotes and writes each space as an underscore, so the two spaces
    // after "b" become "__", giving "a_"b"__\c".
    QCOMPARE(value->text(2), QStringLiteral("\"a_\"b\"__\\c\""));
}

void TestViewers::refreshKeepsTheChosenNode()
{
    ViewerSession session;
    TestApplication& app = session.app;
    ModelTreeViewer* viewer = fieldsWithNodeViewer(app, 4);
    QVERIFY(viewer);

    // One message adds field 7 with its Edit 107 and changes field 4's value; the tree is rebuilt,
    // yet the chosen row stays on node 4 and its list shows the new value.
    app.zre().sendCommand(QStringLiteral("om 10 {{an 5 FormField 7 {{colName \"e\"}} {{Edit 107 {} {}}}} "
                                         "{un 4 {{value \"changed\"}}}}\n"));
    QTreeWidget* tree = viewerList(viewer, 0);
    // QTRY because the command reaches the application through the event loop.
    QTRY_VERIFY(rowWith(tree, QStringLiteral("7"), 1));
    QCOMPARE(tree->currentItem()->text(1), QStringLiteral("4"));
    QCOMPARE(listedValue(viewer, QStringLiteral("value")), QStringLiteral("changed"));

    // A chosen node that goes leaves nothing chosen.
    app.zre().sendCommand(QStringLiteral("om 11 {{rn 4}}\n"));
    // Removing the chosen node removes its row and empties the attribute list rather than leaving
    // its old values.
    QTRY_VERIFY(!rowWith(tree, QStringLiteral("4"), 1));
    QCOMPARE(viewerList(viewer, 1)->topLevelItemCount(), 0);
}

void TestViewers::toggleVisibility_data()
{
    QTest::addColumn<QString>("hidden");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("visible");
    QTest::newRow("without hidden") << QString() << QStringLiteral("1") << false;
    QTest::newRow("hidden 1") << QStringLiteral("{hidden \"1\"}") << QStringLiteral("0") << true;
    // Traced through the rows: no hidden attribute becomes "1" and hides field 8, "1" becomes "0"
    // and shows it, and "2" becomes "1" and hides it.
    QTest::newRow("hidden 2") << QStringLiteral("{hidden \"2\"}") << QStringLiteral("1") << false;
}

void TestViewers::toggleVisibility()
{
    QFETCH(QString, hidden);
    QFETCH(QString, expected);
    QFETCH(bool, visible);
    ViewerSession session;
    TestApplication& app = session.app;
    // Field 8 comes fourth, with the row's hidden attribute, which is empty for the first row.
    const QString fields =
        viewerFields() + formField(8, QStringLiteral("h"), hidden, QStringLiteral("Edit"), QString(), 3);
    QVERIFY(app.build(fieldTree(fields), 8));
    // The window is shown first, so the visibility compared after the toggle starts from a window
    // on screen.
    QTRY_VERIFY(fieldWidget(app, 3)->isVisible());
    ModelTreeViewer* viewer = openNodeViewer(app, 3);
    QVERIFY(viewer);
    // The viewer is opened on field 3, then field 8 is chosen so the key acts on field 8.
    QVERIFY(chooseNode(viewer, 8));

    // Ctrl+V on the tree toggles the chosen node's hidden attribute; the node and the attribute
    // list show it at once, while the widget's visibility is polled.
    QTest::keyClick(viewerList(viewer, 0), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(app.node(8)->attribute(QStringLiteral("hidden")), expected);
    QCOMPARE(listedValue(viewer, QStringLiteral("hidden")), expected);
    QTRY_COMPARE(app.node(8)->widget()->isVisible(), visible);
    // Only the screen changes: the runtime system hears nothing of it.
    QCOMPARE(app.zre().readAvailable(300), QByteArray());
}

void TestViewers::copyNodeString()
{
    ViewerSession session;
    TestApplication& app = session.app;
    ModelTreeViewer* viewer = fieldsWithNodeViewer(app, 4);
    QVERIFY(viewer);
    // Cleared first, so text left from earlier cannot pass the comparison.
    QApplication::clipboard()->clear();
    QTest::keyClick(viewerList(viewer, 0), Qt::Key_C, Qt::ControlModifier);
    // The line is the chosen node's id, a space and its class name.
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("4 FormField"));
}

void TestViewers::blinkEndsAsItBegan_data()
{
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("edit field") << viewerFields() << 4 << true;
    // A button with active "0" has a disabled widget; its blink enables it on red steps and has to
    // leave it disabled again.
    QTest::newRow("inactive button") << viewerFields()
                                            + QStringLiteral("{Button 7 {{text \"Go\"} {posY \"4\"} {posX \"0\"} "
                                                             "{active \"0\"}} {}}")
                                     << 7 << false;
}

void TestViewers::blinkEndsAsItBegan()
{
    QFETCH(QString, fields);
    QFETCH(int, id);
    QFETCH(bool, enabled);
    ViewerSession session;
    TestApplication& app = session.app;
    QVERIFY(app.build(fieldTree(fields), id));
    Node* node = app.node(id);
    auto* element = dynamic_cast<FormElement*>(node);
    // A form element is seen through fieldWidget; the button through its node's own widget.
    QWidget* shown = element ? fieldWidget(app, id) : node->widget();
    QVERIFY(shown);
    QTRY_VERIFY(shown->isVisible());
    QCOMPARE(node->widget()->isEnabled(), enabled);
    const WidgetState before(shown);
    // The node widget's enabled flag is kept apart, because for a field the seen widget can differ
    // from the node's widget.
    const bool outerEnabled = node->widget()->isEnabled();

    ModelTreeViewer* viewer = openNodeViewer(app, 3);
    QVERIFY(viewer);
    QVERIFY(chooseNode(viewer, id));
    // Choosing the row starts the blink at once: it reports blinking before any event is
    // processed.
    QVERIFY(viewer->isBlinking());
    // Red and enabled on odd steps.
    QTRY_VERIFY_WITH_TIMEOUT(isRed(shown) && node->widget()->isEnabled(), blinkTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->isBlinking(), blinkTimeout);
    // At the end palette, own-palette attribute, background fill and enabled state all equal the
    // snapshot.
    QVERIFY(WidgetState(shown) == before);
    QCOMPARE(node->widget()->isEnabled(), outerEnabled);
}

void TestViewers::colourFromTheRuntimeDuringABlinkStays()
{
    ViewerSession session;
    TestApplication& app = session.app;
    QVERIFY(app.build(fieldTree(viewerFields()), 6));
    QWidget* shown = fieldWidget(app, 4);
    ModelTreeViewer* viewer = openNodeViewer(app, 4);
    QVERIFY(viewer);
    QTRY_VERIFY_WITH_TIMEOUT(isRed(shown), blinkTimeout);
    // The update arrives while field 4 is red, asking for a blue, reversed look.
    app.zre().sendCommand(QStringLiteral("om 10 {{un 4 {{color \"blue\"} {reverse \"1\"}}}}\n"));
    QTRY_VERIFY(app.node(4)->attribute(QStringLiteral("reverse")) == QLatin1String("1"));
    // The Base colour right after the update; it is not the blink's red, and the blink's end
    // leaves it as it is.
    const QColor reversed = shown->palette().color(QPalette::Base);
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->isBlinking(), blinkTimeout);
    QVERIFY(reversed != QColor(Qt::red));
    QCOMPARE(shown->palette().color(QPalette::Base), reversed);
}

void TestViewers::choosingAgainDuringABlinkEndsUnmarked()
{
    ViewerSession session;
    TestApplication& app = session.app;
    QVERIFY(app.build(fieldTree(viewerFields()), 6));
    QWidget* first = fieldWidget(app, 3);
    QWidget* second = fieldWidget(app, 4);
    QTRY_VERIFY(first->isVisible() && second->isVisible());
    const WidgetState firstBefore(first);
    const WidgetState secondBefore(second);
    ModelTreeViewer* viewer = openNodeViewer(app, 3);
    QVERIFY(viewer);
    // Rows chosen while the last one is red: every blink but the last ends at once, unmarked.
    for (int round = 0; round < 3; ++round) {
        QTRY_VERIFY_WITH_TIMEOUT(isRed(first), blinkTimeout);
        QVERIFY(chooseNode(viewer, 4));
        // Choosing another row ends the previous blink within the call: the earlier field is no
        // longer red.
        QVERIFY(!isRed(first));
        QTRY_VERIFY_WITH_TIMEOUT(isRed(second), blinkTimeout);
        QVERIFY(chooseNode(viewer, 3));
        QVERIFY(!isRed(second));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->isBlinking(), blinkTimeout);
    // Both fields match their snapshots, though each blink was cut off on a red step.
    QVERIFY(WidgetState(first) == firstBefore);
    QVERIFY(WidgetState(second) == secondBefore);
}

void TestViewers::cellBlinkPutsBackItsAttributes()
{
    ViewerSession session;
    TestApplication& app = session.app;
    QVERIFY(app.build(fieldTree(tableNode(QString(), threeColumns(QStringLiteral("{color \"green\"}")), 3)), 3));
    // Column b's decoration is green; row 2 of column a has its own colour.
    app.zre().sendCommand(QStringLiteral("om 10 {{un 102 {{color \"blue\"}}}}\n"));
    QTRY_COMPARE(app.node(102)->attribute(QStringLiteral("color")), QStringLiteral("blue"));
    drainEvents(app.zre());
    ModelTreeViewer* viewer = openNodeViewer(app, 3);
    QVERIFY(viewer);
    QVERIFY(chooseNode(viewer, 3));
    Node* plain = app.node(201);
    Node* coloured = app.node(102);
    QVERIFY(cellItem(app, 201));
    // During the blink the cells carry color "red" and reverse "1" as node attributes, both the
    // plain cell and the coloured one.
    QTRY_VERIFY_WITH_TIMEOUT(plain->attribute(QStringLiteral("color")) == QLatin1String("red"), blinkTimeout);
    QCOMPARE(plain->attribute(QStringLiteral("reverse")), QStringLiteral("1"));
    QCOMPARE(coloured->attribute(QStringLiteral("color")), QStringLiteral("red"));
    // The cell item's debug flag is set during the blink as well.
    QVERIFY(cellItem(app, 201)->getDebug());
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->isBlinking(), blinkTimeout);
    // What was absent is absent again, so the decoration's colour shows as before.
    QVERIFY(!plain->hasAttribute(QStringLiteral("color")));
    QVERIFY(!plain->hasAttribute(QStringLiteral("reverse")));
    // Cell 102 gets its own blue back.
    QCOMPARE(coloured->attribute(QStringLiteral("color")), QStringLiteral("blue"));
    QVERIFY(!coloured->hasAttribute(QStringLiteral("reverse")));
    QVERIFY(!cellItem(app, 201)->getDebug());
    // Marking cells sends nothing to the runtime system.
    QCOMPARE(app.zre().readAvailable(300), QByteArray());
}

void TestViewers::nodeRemovedDuringABlink_data()
{
    QTest::addColumn<bool>("table");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("removed");
    QTest::addColumn<int>("survivor");
    QTest::newRow("field") << false << 4 << 4 << -1;
    QTest::newRow("cell of a chosen column") << true << 11 << 201 << 202;
    // Chosen and removed nodes: field 4 itself; cell 201 while its column 11 is chosen, where cell
    // 202 must end unmarked; the chosen table 3. A survivor of -1 means there is no cell to check.
    QTest::newRow("chosen table") << true << 3 << 3 << -1;
}

void TestViewers::nodeRemovedDuringABlink()
{
    QFETCH(bool, table);
    QFETCH(int, chosen);
    QFETCH(int, removed);
    QFETCH(int, survivor);
    ViewerSession session;
    TestApplication& app = session.app;
    QVERIFY(app.build(fieldTree(table ? tableNode(QString(), threeColumns(), 3) : viewerFields()), 3));
    ModelTreeViewer* viewer = openNodeViewer(app, 3);
    QVERIFY(viewer);
    QVERIFY(chooseNode(viewer, chosen));
    // Waits for a marked step, so the removal hits a node the blink has changed.
    QTRY_VERIFY_WITH_TIMEOUT(viewer->isBlinking() && viewer->isMarked(), blinkTimeout);
    app.zre().sendCommand(QStringLiteral("om 10 {{rn %1}}\n").arg(removed));
    QTRY_VERIFY(!app.node(removed));
    // The blink still ends with its node gone.
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->isBlinking(), blinkTimeout);
    if (survivor >= 0) {
        // The surviving cell of the same column keeps no red and no debug flag.
        QVERIFY(!app.node(survivor)->hasAttribute(QStringLiteral("color")));
        QVERIFY(!cellItem(app, survivor)->getDebug());
    }
}

void TestViewers::applicationEndsWithViewersOpen()
{
    ViewerSession session;
    TestApplication& app = session.app;
    QVERIFY(app.build(fieldTree(tableNode(QString(), threeColumns(), 3)), 3));
    ModelTreeViewer* viewer = openNodeViewer(app, 3);
    QVERIFY(viewer);
    QVERIFY(chooseNode(viewer, 3));
    debugClick(viewer, Qt::NoModifier);
    QWidget* table = app.node(3)->widget();
    // Ctrl+Shift on the table widget opens the widget viewer next to the node viewer.
    debugClick(table, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(shownViewer<WidgetTreeView>());
    // Waits for a marked step, so the application ends in the middle of a blink.
    QTRY_VERIFY_WITH_TIMEOUT(viewer->isMarked(), blinkTimeout);
    // A position to look for in the settings afterwards.
    viewer->move(123, 45);
    // Removing the controller ends the application: both viewers close, and the node viewer's
    // position is written under the two settings keys.
    session.client.remove(app.controller());
    QVERIFY(!shownViewer<ModelTreeViewer>());
    QVERIFY(!shownViewer<WidgetTreeView>());
    QCOMPARE(AppSettings::instance()->readValue(QStringLiteral("/debugTreePosX"), -1).toInt(), 123);
    QCOMPARE(AppSettings::instance()->readValue(QStringLiteral("/debugTreePosy"), -1).toInt(), 45);
}

void TestViewers::labelDebugTintsTheWindowsLabels()
{
    ViewerSession session;
    TestApplication& app = session.app;
    QVERIFY(app.build(fieldTree(viewerFields()), 6));
    // Window 1 holds Label field 6, found as an FLabelImp child.
    auto* label = app.node(1)->widget()->findChild<FLabelImp*>();
    QVERIFY(label);
    const QColor before = label->shownBackground();
    ModelTreeViewer* viewer = openNodeViewer(app, 4);
    QVERIFY(viewer);
    // The opening blink has ended first, so it does not touch the label's colours.
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->isBlinking(), blinkTimeout);
    // Ctrl+L tints the window's labels with debugTint; the next Ctrl+L puts back the colour seen
    // before.
    QTest::keyClick(viewerList(viewer, 0), Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(label->palette().color(label->backgroundRole()), FLabelImp::debugTint);
    QTest::keyClick(viewerList(viewer, 0), Qt::Key_L, Qt::ControlModifier);
    QCOMPARE(label->palette().color(label->backgroundRole()), before);
    // At the root there is no window to walk to: nothing is tinted.
    QVERIFY(chooseNode(viewer, 0));
    QTest::keyClick(viewerList(viewer, 0), Qt::Key_L, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->isBlinking(), blinkTimeout);
    QCOMPARE(label->palette().color(label->backgroundRole()), before);
}

void TestViewers::boxLayoutGetsDebugFrames()
{
    ViewerSession session;
    TestApplication& app = session.app;
    // An HBox 12 at posY 5 holding a single Edit field 13.
    const QString box = QStringLiteral("{HBox 12 {{posY \"5\"}} {%1}}")
                            .arg(formField(13, QStringLiteral("x"), QString(), QStringLiteral("Edit"), QString()));
    QVERIFY(app.build(fieldTree(viewerFields() + box), 13));
    auto* layout = qobject_cast<FBoxLayout*>(app.node(12)->boxLayout());
    QVERIFY(layout);
    ModelTreeViewer* viewer = openNodeViewer(app, 4);
    QVERIFY(viewer);
    QVERIFY(chooseNode(viewer, 12));
    // Choosing the box's row sets its layout's debug flag.
    QVERIFY(layout->getDebug());
    QTest::keyClick(viewerList(viewer, 0), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(chooseNode(viewer, 4));
    // After Ctrl+Z and a choice of field 4, the layout's flag is off.
    QVERIFY(!layout->getDebug());
}

void TestViewers::widgetViewerRowsAndProperties()
{
    ViewerSession session;
    TestApplication& app = session.app;
    QVERIFY(app.build(fieldTree(viewerFields()), 6));
    QWidget* field = fieldWidget(app, 4);
    // Ctrl+Shift opens the widget viewer only; the node viewer stays closed.
    debugClick(field, Qt::ControlModifier | Qt::ShiftModifier);
    auto* viewer = shownViewer<WidgetTreeView>();
    QVERIFY(viewer);
    QVERIFY(!shownViewer<ModelTreeViewer>());
    QCOMPARE(viewer->minimumSize(), QSize(640, 480));
    QCOMPARE(viewer->size(), QSize(800, 600));
    QTreeWidget* tree = viewerList(viewer, 0);
    QCOMPARE(tree->headerItem()->text(0), QStringLiteral("QWidget"));
    QCOMPARE(tree->headerItem()->text(1), QStringLiteral("Name"));
    // The top row is the root node's widget, by object name.
    QCOMPARE(tree->topLevelItem(0)->text(1), app.node(0)->widget()->objectName());
    QVERIFY(tree->currentItem());
    // The chosen row is the pressed line edit: class name in column 0, object name in column 1.
    QCOMPARE(tree->currentItem()->text(0), QString::fromLatin1(field->metaObject()->className()));
    QCOMPARE(tree->currentItem()->text(1), field->objectName());
    QCOMPARE(listedValue(viewer, QStringLiteral("objectName")), field->objectName());
    field->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Ignored);
    // The property list is filled when a row is chosen, so after the size policy changes the row
    // is chosen anew.
    QVERIFY(chooseRow(viewer, field));
    // sizePolicy reads horizontal:vertical policy names; sizeHint reads width:height.
    QCOMPARE(listedValue(viewer, QStringLiteral("sizePolicy")), QStringLiteral("MinimumExpanding:Ignored"));
    QCOMPARE(listedValue(viewer, QStringLiteral("sizeHint")),
             QStringLiteral("%1:%2").arg(field->sizeHint().width()).arg(field->sizeHint().height()));
    QCOMPARE(listedValue(viewer, QStringLiteral("text")), QStringLiteral("a \"b\"  \\c"));
    // Blinks, then shows its own colours again (the click entered the field: its look settles first).
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->isBlinking(), blinkTimeout);
    // Snapshot taken once the first blink has ended and the press's focus change has settled.
    const WidgetState before(field);
    QVERIFY(chooseRow(viewer, field));
    QTRY_VERIFY_WITH_TIMEOUT(isRed(field), blinkTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->isBlinking(), blinkTimeout);
    QVERIFY(WidgetState(field) == before);

    // Toggle visibility from the tree's key.
    QTest::keyClick(tree, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(field->isHidden());
    QTest::keyClick(tree, Qt::Key_V, Qt::ControlModifier);
    QVERIFY(!field->isHidden());
}

void TestViewers::copyLines_data()
{
    QTest::addColumn<QString>("windowName");
    QTest::addColumn<QString>("menuText");
    QTest::addColumn<QString>("expected");
    QTest::newRow("check") << QStringLiteral("w") << QStringLiteral("Copy qa_check... to clipboard")
                           << QStringLiteral("CALL qa_checkClientAttrOfObj(\"w_FormField_d\",\"text\","
                                             "\"a \\\"b\\\"  \\\\c\")");
    QTest::newRow("get") << QStringLiteral("w") << QStringLiteral("Copy qa_getcl... to clipboard")
                         << QStringLiteral("CALL qa_getClientAttrOfObj(\"w_FormField_d\",\"text\")");
    QTest::newRow("quote and backslash in the name")
        << QStringLiteral("a\\\"b\\\\") << QStringLiteral("Copy qa_getcl... to clipboard")
        << QStringLiteral("CALL qa_getClientAttrOfObj(\"a\\\"b\\\\_FormField_d\",\"text\")");
    QTest::newRow("object name") << QStringLiteral("a\\\"b\\\\") << QStringLiteral("Copy object name to clipboard")
                                 << QStringLiteral("a\"b\\_FormField_d");
}

void TestViewers::copyLines()
{
    QFETCH(QString, windowName);
    QFETCH(QString, menuText);
    QFETCH(QString, expected);
    ViewerSession session;
    TestApplication& app = session.app;
    QString tree = fieldTree(viewerFields());
    tree.replace(QStringLiteral("{name \"w\"}"), QStringLiteral("{name \"%1\"}").arg(windowName));
    QVERIFY(app.build(tree, 6));
    QWidget* field = fieldWidget(app, 4);
    debugClick(field, Qt::ControlModifier | Qt::ShiftModifier);
    auto* viewer = shownViewer<WidgetTreeView>();
    QVERIFY(viewer);
    QTreeWidget* attributes = viewerList(viewer, 1);
    // The text row is made current, so the copy entries act on it.
    attributes->setCurrentItem(rowWith(attributes, QStringLiteral("text"), 0));
    QApplication::clipboard()->clear();
    // Every menu child of the viewer is searched and the matching action triggered without the
    // menu being shown; if none matches, the clipboard stays empty and the comparison fails.
    const QList<QMenu*> menus = viewer->findChildren<QMenu*>();
    for (QMenu* menu : menus) {
        for (QAction* action : menu->actions()) {
            if (action->text() == menuText)
                action->trigger();
        }
    }
    QCOMPARE(QApplication::clipboard()->text(), expected);
}

void TestViewers::widgetRemovedDuringABlink()
{
    ViewerSession session;
    TestApplication& app = session.app;
    QVERIFY(app.build(fieldTree(viewerFields()), 6));
    debugClick(fieldWidget(app, 4), Qt::ControlModifier | Qt::ShiftModifier);
    auto* viewer = shownViewer<WidgetTreeView>();
    QVERIFY(viewer);
    // Waits for a marked step, so the widget goes mid-blink.
    QTRY_VERIFY_WITH_TIMEOUT(viewer->isMarked(), blinkTimeout);
    app.zre().sendCommand(QStringLiteral("om 10 {{rn 4}}\n"));
    QTRY_VERIFY(!app.node(4));
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->isBlinking(), blinkTimeout);
    // The gone widget's row does nothing.
    QTest::keyClick(viewerList(viewer, 0), Qt::Key_V, Qt::ControlModifier);
}

void TestViewers::positionIsStored()
{
    TemporarySettings settings;
    // Stored before the viewer opens; it opens at exactly this point.
    AppSettings::instance()->writeValue(QStringLiteral("/debugTreePosX"), 210);
    AppSettings::instance()->writeValue(QStringLiteral("/debugTreePosy"), 120);
    {
        ClientHarness client;
        TestApplication app(client);
        ModelTreeViewer* viewer = fieldsWithNodeViewer(app, 4);
        QVERIFY(viewer);
        QCOMPARE(viewer->pos(), QPoint(210, 120));
    }
    // Ignored settings: neither read nor written.
    AppSettings::instance()->setIgnoreSettings(true);
    {
        ClientHarness client;
        TestApplication app(client);
        ModelTreeViewer* viewer = fieldsWithNodeViewer(app, 4);
        QVERIFY(viewer);
        QVERIFY(viewer->pos() != QPoint(210, 120));
        viewer->move(7, 8);
        client.remove(app.controller());
    }
    AppSettings::instance()->setIgnoreSettings(false);
    // Still the value written at the start, once settings are honoured again.
    QCOMPARE(AppSettings::instance()->readValue(QStringLiteral("/debugTreePosX"), -1).toInt(), 210);
}

// QTEST_MAIN creates the QApplication the widgets need and runs each private slot, the data-driven
// ones once per row.
QTEST_MAIN(TestViewers)
#include "tst_viewers.moc"
