// The View after each command: widgets of new subtrees, windows shown from the
// event loop, focus, messages and the pointers it must forget.

#include <QApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QMenu>
#include <QPrintDialog>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "core/net/ControllerVM.h"
#include "core/protocol/Names.h"
#include "core/tree/NodeFactory.h"
#include "core/tree/NodeKind.h"
#include "core/tree/NodeRoles.h"
#include "core/tree/View.h"
#include "core/tree/WidgetBudget.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/CountingBeeper.h"
#include "tests/support/TestNodes.h"

namespace {
// Shared by every TestWindow: each status bar call appends one line here, init clears it before
// each test, and tests pick out their lines by prefix ("message", "error", "comment", "insert").
QStringList g_Bar;

// A window with a status bar that writes what it shows into g_Bar.
class TestWindow : public TestNode, public WindowRole, public StatusBarRole
{
public:
    using TestNode::TestNode;

    // The widget is only queued with the view here, never shown, so right after the command the
    // window exists but is hidden and windowsToShowCount is 1; the view shows it once the event
    // loop turns.
    void createWidget() override
    {
        TestNode::createWidget();
        view()->scheduleShowWindow(widget());
    }
    // A window is shown from the event loop, never inside the command.
    void show() override {}
    // The window is its own status bar, so every status bar call the view makes ends up in g_Bar;
    // the const_cast is needed only because this getter is const and the result is not.
    StatusBarRole* statusBar() const override { return const_cast<TestWindow*>(this); }
    // Fixed answers: this window never reports that it is being torn down or that it was hidden on
    // purpose.
    bool isBeingDestroyed() const override { return false; }
    bool isExplicitlyHidden() const override { return false; }
    // The flag is written as 0 or 1, so the view turning insert mode off shows up as "insert 0" in
    // insertModeShown.
    void setInsertMode(bool insert) override { g_Bar << QStringLiteral("insert %1").arg(insert); }
    void relayoutActionFrames() override {}
    QString startMenuAccelerator() const override { return QString(); }
    void attachStartMenu() override {}
    void detachStartMenu() override {}
    void setStretchable(bool) override {}
    void setComment(const QString& text) override { g_Bar << QStringLiteral("comment ") + text; }
    // Reads the message node's text attribute, so the node passed in must not be null; a Message
    // with text "hello" is recorded as "message hello".
    void setMessage(Node* message) override { g_Bar << QStringLiteral("message ") + message->attribute(attrs::text); }
    void setError(Node* message) override { g_Bar << QStringLiteral("error ") + message->attribute(attrs::text); }
    // Overwrite mode is recorded through setInsertMode, so it shows up in g_Bar as an "insert"
    // line.
    void setOverwriteMode(bool insertMode) override { setInsertMode(insertMode); }
};

// Hands itself to the view while it is being constructed, so each Message node a command adds is
// known to the view in the same command; messagesGoToStatusBar checks that they reach the status
// bar then and are not shown again by the next command.
class TestMessage : public TestNode
{
public:
    TestMessage(Node* parent, const AttributeMap& attributes, View* view)
        : TestNode(parent, attributes, view)
    {
        view->addMessage(this);
    }
};

// A start menu that holds the keyboard focus while its "focused" is "1".
class TestStartMenu : public TestNode, public StartMenuRole
{
public:
    using TestNode::TestNode;
    void createWidget() override
    {
        TestNode::createWidget();
        // The start menu makes itself known to the view only once its widget exists;
        // secondStartMenuIsInvalid expects a second StartMenu node in the tree to end the
        // connection.
        view()->setStartMenu(this);
    }
    // Only the exact text "1" counts; the "start menu holds the focus" row sets it on node 60 and
    // then expects no node to be told about the focus.
    bool hasFocus() const override { return attribute(QStringLiteral("focused")) == QLatin1String("1"); }
    void activate() override {}
    void addWindow(Node*) override {}
    void removeWindow(Node*) override {}
    void showAsMenu(Node*) override {}
    void showAsTree(Node*) override {}
    void hideFrom(Node*, const QString&) override {}
};

// A matrix or table as the focus logic sees it, told by plain attributes:
// "moved", "stepped", "current" (the id of the current value) and each
// value's "row".
class TestList : public TestNode, public RecordListRole
{
public:
    using TestNode::TestNode;
    // Rows that set "moved" to "1" on a display array or on a matrix with no current value expect
    // setFocus.
    bool positionChanged() const override { return attribute(QStringLiteral("moved")) == QLatin1String("1"); }
    Node* currentValueNode() const override
    {
        // Resolves the id through the view's node table, so an id that no longer exists gives
        // null, the same as having no "current" attribute; for example "current 21" gives Box 21,
        // whose row is 0.
        return hasAttribute(QStringLiteral("current")) ? view()->nodeById(intAttribute(QStringLiteral("current")))
                                                       : nullptr;
    }
    bool isValueAtRow(const Node* value, int row) const override
    {
        // Compares the value's own "row" with the row asked for: with current 21 (row 0) and
        // currentRow 0 the matrix keeps the focus in place, while with current 22 (row 1) it is
        // only moved.
        return value->intAttribute(QStringLiteral("row")) == row;
    }
    // Only the exact text "1" counts; the stepped matrix rows use it together with the node the
    // user just entered.
    bool isStepped() const override { return attribute(QStringLiteral("stepped")) == QLatin1String("1"); }
    int currentCursor() const override { return intAttribute(QStringLiteral("cursor")); }
    void syncPosition() override {}
    QWidget* currentEditorWidget() const override { return nullptr; }
};

// Every kind of focus node the after-command cycle tells apart.
const QString focusTree = QStringLiteral(
    "om 0 {{an 0 UserInterface 0 {{name \"app\"} {runtimeStatus \"interactive\"} {currentWindow \"1\"} {focus "
    "\"%1\"}} {{Window 1 {{name \"w\"}} {{FormField 10 {{value \"v\"}} {}} {FormField 11 {{cursor \"3\"}} {}} "
    "{Matrix 20 {{dialogType \"Input\"}} {{Box 21 {{row \"0\"}} {}} {Box 22 {{row \"1\"}} {}}}} {Matrix 25 "
    "{{dialogType \"DisplayArray\"}} {}} {Table 30 {{dialogType \"Input\"}} {{Box 31 {{row \"0\"}} {}}}} "
    "{MenuAction 40 {} {}} {MenuAction 41 {} {}} {Box 50 {} {}}}} {StartMenu 60 {} {}}}}}\n");

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject
{
public:
    // Keyed by the watched widget; value() gives 0 for a widget that was never painted.
    QHash<QObject*, int> paints;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[watched];
        // Returning false lets every event, paints included, go on to the widget, so counting does
        // not change what is drawn.
        return false;
    }
};

// A field widget for the context menu; counts its copies.
class TestField : public QWidget, public FieldWidgetRole
{
public:
    QWidget* innerEditWidget() const override { return nullptr; }
    bool isPassword() const override { return false; }
    // Counts how often the context menu's copy action reached this field.
    void copyToClipboard() override { ++copies; }
    int copies = 0;
};

// The tree most tests start from: window 1 holds Box 3 with a comment and a value and the empty
// Box 4, and the root puts the focus on 3, which is why "comment first" ends up in g_Bar.
const QString windowTree = QStringLiteral(
    "om 0 {{an 0 UserInterface 0 {{name \"app\"} {runtimeStatus \"interactive\"} {currentWindow \"1\"} {focus "
    "\"3\"}} {{Window 1 {{name \"w\"}} {{Box 3 {{comment \"first\"} {value \"v\"}} {}} {Box 4 {} {}}}}}}}\n");
} // namespace

class TestView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void windowShownOnNextTurn();
    void windowDestroyedBeforeShowing();
    void shownWindowPaintsEachWidgetOnce();
    void focusFollowsRoot();
    void deletedFocusNodeIsForgotten();
    void editedNodeShowsAnswer();
    void messagesGoToStatusBar();
    void insertModeShown();
    void errorMessageBeeps_data();
    void errorMessageBeeps();
    void identity_data();
    void identity();
    void procIdOfNewerViewSurvives();
    void changedProcIdLeavesNoStaleEntry();
    void secondStartMenuIsInvalid();
    void nativeWindowsCounted();
    void aliensNeverRunShort();
    void removedWidgetsLeaveTheirWindowsBound();
    void focusOutcome_data();
    void focusOutcome();
    void peerLeavesDuringContextMenu();
    void peerLeavesDuringPrintDialog();

private:
    // QVERIFY inside this helper returns from the helper only, so the calling test goes on after a
    // command that failed; the failure is still recorded.
    void run(const QString& command) { QVERIFY(m_Controller->commandProcessor().process(command)); }
    // Looks the id up in the current controller's view; ids never added or already removed give
    // null.
    Node* node(int id) const { return m_Controller->view().nodeById(id); }

    // Owns the connections; init replaces m_Controller before each test and cleanup removes it, so
    // a test that ends its connection must leave a live controller in m_Controller.
    ClientHarness m_Client;
    ControllerVM* m_Controller = nullptr;
};

// Runs once before all tests; the root class UserInterface gets the plain Node, so the core's own
// behaviour is what these tests see, while Matrix and Table share TestList.
void TestView::initTestCase()
{
    TestNode::registerTag(QStringLiteral("Box"), 0, true);
    // The core's behaviour, under a root that builds no window of its own.
    NodeFactory::registerClass(QStringLiteral("UserInterface"), &NodeFactory::construct<Node>);
    TestNode::registerTag(QStringLiteral("Window"), NodeKind::Window, true);
    TestNode::registerTag(QStringLiteral("Message"), NodeKind::Message, false);
    TestNode::registerTag(QStringLiteral("StartMenu"), NodeKind::StartMenu, false);
    TestNode::registerTag(QStringLiteral("AppRoot"), 0, true);
    NodeFactory::registerClass(QStringLiteral("Window"), &NodeFactory::construct<TestWindow>);
    NodeFactory::registerClass(QStringLiteral("Message"), &NodeFactory::construct<TestMessage>);
    NodeFactory::registerClass(QStringLiteral("StartMenu"), &NodeFactory::construct<TestStartMenu>);
    TestNode::registerTag(QStringLiteral("FormField"), NodeKind::FormField, true);
    TestNode::registerTag(QStringLiteral("MenuAction"), NodeKind::MenuAction, true);
    TestNode::registerTag(QStringLiteral("Matrix"), NodeKind::Matrix, true);
    TestNode::registerTag(QStringLiteral("Table"), NodeKind::Table, true);
    NodeFactory::registerClass(QStringLiteral("Matrix"), &NodeFactory::construct<TestList>);
    NodeFactory::registerClass(QStringLiteral("Table"), &NodeFactory::construct<TestList>);
}

// Every test starts on a fresh replayed connection with an empty status bar record and an empty
// node journal, so its checks see only what it caused.
void TestView::init()
{
    m_Controller = m_Client.replayConnection();
    g_Bar.clear();
    TestNode::journal().clear();
}

void TestView::cleanup()
{
    m_Client.remove(m_Controller);
}

void TestView::windowShownOnNextTurn()
{
    // After the command the widget exists but is hidden and queued; QTRY_VERIFY spins the event
    // loop until the view has shown it and emptied the queue.
    run(windowTree);
    QWidget* window = node(1)->widget();
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    QCOMPARE(m_Controller->view().windowsToShowCount(), 1);
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(m_Controller->view().windowsToShowCount(), 0);
}

void TestView::windowDestroyedBeforeShowing()
{
    run(windowTree);
    // The window is removed before the event loop turns, so its queued entry must be dropped at
    // once; the wait then lets the loop run to show that no removed widget is shown and no current
    // window is left.
    run(QStringLiteral("om 1 {{rn 1}}\n"));
    QCOMPARE(m_Controller->view().windowsToShowCount(), 0);
    QTest::qWait(10);
    QVERIFY(!m_Controller->view().currentWindow());
}

void TestView::shownWindowPaintsEachWidgetOnce()
{
    run(windowTree);
    PaintCounter counter;
    QWidget* window = node(1)->widget();
    // The filters go in before the window is shown, so even the first paint of each child is
    // counted.
    for (int id : {3, 4})
        node(id)->widget()->installEventFilter(&counter);
    QTRY_VERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // What the show left queued has run by now.
    QTest::qWait(50);
    // A count above 1 would mean the child was painted again after the window was shown.
    QCOMPARE(counter.paints.value(node(3)->widget()), 1);
    QCOMPARE(counter.paints.value(node(4)->widget()), 1);
}

void TestView::focusFollowsRoot()
{
    run(windowTree);
    View& view = m_Controller->view();
    // Right after the first command the focus and the previous focus are both node 3, the node the
    // root's "focus" names.
    QCOMPARE(view.focusNode(), node(3));
    QCOMPARE(view.previousFocusNode(), node(3));
    QVERIFY(g_Bar.contains(QStringLiteral("comment first")));
    // Neither id 99 nor id 42 is in the tree, so the focus falls back to the root and the current
    // window is cleared instead of pointing at nothing.
    run(QStringLiteral("om 1 {{un 0 {{focus \"99\"} {currentWindow \"42\"}}}}\n"));
    QCOMPARE(view.focusNode(), view.rootNode());
    QVERIFY(!view.currentWindow());
}

void TestView::deletedFocusNodeIsForgotten()
{
    run(windowTree);
    View& view = m_Controller->view();
    view.setFocusInNode(node(3));
    view.setEditedNode(node(3));
    view.setClickedButtonNode(node(3));
    QCOMPARE(view.previousFocusNode(), node(3));
    // Deleting the node clears all four references the view held to it and moves the focus back to
    // the root.
    view.deleteNode(node(3));
    QVERIFY(!view.previousFocusNode());
    QVERIFY(!view.focusInNode());
    QVERIFY(!view.editedNode());
    QVERIFY(!view.clickedButtonNode());
    QCOMPARE(view.focusNode(), view.rootNode());
    // A further command after the deletion must still go through with the references cleared.
    run(QStringLiteral("om 1 {}\n"));
}

void TestView::editedNodeShowsAnswer()
{
    run(windowTree);
    m_Controller->view().setEditedNode(node(3));
    TestNode::journal().clear();
    // The answer moves the focus away: the edited field shows the runtime system's value again.
    run(QStringLiteral("om 1 {{un 0 {{focus \"4\"}}}}\n"));
    // "v->v": the edited field is given the runtime system's value again even though the value did
    // not change.
    QVERIFY(TestNode::journal().contains(QStringLiteral("changed 3 value v->v")));
    QVERIFY(!m_Controller->view().editedNode());
    // Still focused: left as the user typed it.
    m_Controller->view().setEditedNode(node(4));
    TestNode::journal().clear();
    run(QStringLiteral("om 2 {}\n"));
    // Node 4 keeps the focus after this command, so its value is not set again.
    QVERIFY(TestNode::journal().filter(QStringLiteral("changed 4 value")).isEmpty());
}

void TestView::messagesGoToStatusBar()
{
    run(windowTree);
    g_Bar.clear();
    run(QStringLiteral("om 1 {{an 1 Message 10 {{type \"error\"} {text \"bad\"}} {}} {an 1 Message 11 {{text "
                       "\"hello\"}} {}}}\n"));
    // The plain message comes before the error here even though the error node comes first in the
    // command.
    QCOMPARE(g_Bar.filter(QRegularExpression(QStringLiteral("^(message|error)"))),
             QStringList({QStringLiteral("message hello"), QStringLiteral("error bad")}));
    g_Bar.clear();
    run(QStringLiteral("om 2 {}\n"));
    QVERIFY(g_Bar.filter(QRegularExpression(QStringLiteral("^(message|error)"))).isEmpty());
}

void TestView::errorMessageBeeps_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("noBeep");
    QTest::addColumn<int>("beeps");
    QTest::newRow("error") << "error"
                           << "bad" << false << 1;
    QTest::newRow("error without text") << "error"
                                        << "" << false << 0;
    QTest::newRow("silenced") << "error"
                              << "bad" << true << 0;
    QTest::newRow("plain message") << ""
                                   << "hello" << false << 0;
}

void TestView::errorMessageBeeps()
{
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(bool, noBeep);
    QFETCH(int, beeps);
    CountingBeeper beeper;
    // Both the presence and the value are kept, since a variable set to an empty value is not the
    // same as an unset one.
    const bool wasSet = qEnvironmentVariableIsSet("KESTRELNOBEEP");
    const QByteArray silenced = qgetenv("KESTRELNOBEEP");
    if (noBeep)
        qputenv("KESTRELNOBEEP", "1");
    else
        qunsetenv("KESTRELNOBEEP");
    run(windowTree);
    // The two-argument arg fills %1 with the type and %2 with the text; an empty type gives a
    // plain message.
    run(QStringLiteral("om 1 {{an 1 Message 10 {{type \"%1\"} {text \"%2\"}} {}}}\n").arg(type, text));
    // The variable is restored before any check, since a failing QCOMPARE returns at once and
    // would leave it changed for the following tests.
    if (wasSet)
        qputenv("KESTRELNOBEEP", silenced);
    else
        qunsetenv("KESTRELNOBEEP");
    // Only the "error" row with text and no silencing beeps once; an error with empty text, a
    // silenced error and a plain message never beep.
    QCOMPARE(beeper.beeps, beeps);
    // Every row, even the error with empty text, still puts exactly one message or error line in
    // the status bar.
    QCOMPARE(g_Bar.filter(QRegularExpression(QStringLiteral("^(message|error)"))).size(), 1);
}

void TestView::insertModeShown()
{
    run(windowTree);
    g_Bar.clear();
    m_Controller->view().toggleInsertMode();
    // Toggling from the starting mode turns insert mode off and tells the status bar once.
    QCOMPARE(g_Bar, QStringList{QStringLiteral("insert 0")});
    QVERIFY(!m_Controller->view().insertMode());
}

void TestView::identity_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("name");
    QTest::newRow("name") << QStringLiteral("{name \"app\"} {text \"Title\"}") << QStringLiteral("app");
    QTest::newRow("text") << QStringLiteral("{text \"Title\"}") << QStringLiteral("Title");
    QTest::newRow("empty") << QString() << QString();
}

void TestView::identity()
{
    QFETCH(QString, attributes);
    QFETCH(QString, name);
    run(QStringLiteral("om 0 {{an 0 UserInterface 0 {%1} {}}}\n").arg(attributes));
    // The "name" attribute wins over "text"; "text" is used when there is no name, and with
    // neither the name is empty, giving the prefix "/Application//".
    QCOMPARE(m_Controller->view().applicationName(), name);
    QCOMPARE(m_Controller->view().settingsPrefix(), QStringLiteral("/Application/%1/").arg(name));
    QCOMPARE(m_Controller->view().uiType(), UiType::Normal);
}

void TestView::procIdOfNewerViewSurvives()
{
    ControllerVM* older = m_Client.replayConnection();
    ControllerVM* newer = m_Client.replayConnection();
    older->view().setProcId(QStringLiteral("p1"));
    newer->view().setProcId(QStringLiteral("p1"));
    // Two views with the same proc id: the lookup finds the one that set it last.
    QCOMPARE(View::findByProcId(QStringLiteral("p1")), &newer->view());
    m_Client.remove(older);
    // Removing the older view must not drop the entry the newer view holds under the same id.
    QCOMPARE(View::findByProcId(QStringLiteral("p1")), &newer->view());
    m_Client.remove(newer);
    QVERIFY(!View::findByProcId(QStringLiteral("p1")));
}

void TestView::changedProcIdLeavesNoStaleEntry()
{
    ControllerVM* child = m_Client.replayConnection();
    child->view().setProcId(QStringLiteral("old"));
    // Setting a new id drops the entry under the old one, so no lookup can reach the view under
    // "old" after it is removed.
    child->view().setProcId(QStringLiteral("new"));
    QVERIFY(!View::findByProcId(QStringLiteral("old")));
    QCOMPARE(View::findByProcId(QStringLiteral("new")), &child->view());
    m_Client.remove(child);
    QVERIFY(!View::findByProcId(QStringLiteral("old")));
    QVERIFY(!View::findByProcId(QStringLiteral("new")));
}

void TestView::secondStartMenuIsInvalid()
{
    FakeZre zre;
    // A real handshake with FakeZre rather than a replay, so the event and the disconnect can be
    // read on the wire; the QPointer goes null once the controller is deleted.
    QPointer<ControllerVM> controller = m_Client.connectWithHandshake(zre, FakeZre::Meta());
    QVERIFY(controller);
    zre.sendCommand(QStringLiteral("om 0 {{an 0 UserInterface 0 {} {{StartMenu 1 {} {}}}}}\n"));
    // The start menu is only known to the view once the command has been processed from the event
    // loop.
    QTRY_VERIFY(controller->view().startMenu());
    QVERIFY(!controller->isClosed());
    zre.sendCommand(QStringLiteral("om 1 {{an 0 StartMenu 2 {} {}}}\n"));
    // The runtime system is told why, on the wire, and the connection ends.
    const QString event = zre.readEvent();
    QVERIFY2(event.contains(QStringLiteral("{  DestroyEvent  0 { { status \"-3\" } { message \"Invalid AUI Tree: "
                                           "Multiple Start Menu nodes\"} } } ")),
             qPrintable(event));
    QVERIFY(zre.waitForDisconnected());
    QTRY_VERIFY(controller.isNull());
}

void TestView::nativeWindowsCounted()
{
    // The count covers the whole process, so the checks compare against this baseline.
    const int before = View::countGuiResources();
    run(windowTree);
    // The window holds a window-system object once shown; its two children are drawn inside it.
    QTRY_COMPARE(View::countGuiResources(), before + 1);
    auto* tip = new QWidget(nullptr, Qt::ToolTip);
    tip->show();
    // A tooltip is a top-level widget of its own, so it adds one more window-system object, unlike
    // the window's children.
    QCOMPARE(View::countGuiResources(), before + 2);
    delete tip;
    run(QStringLiteral("om 1 {{rn 1}}\n"));
    // Removing the window frees its object within the same command, with no event loop turn
    // needed.
    QCOMPARE(View::countGuiResources(), before);
}

void TestView::aliensNeverRunShort()
{
    // Far more widgets than the 9999 user objects a process may hold, all inside two windows, in
    // containers that each hold no more than a container shows, and windows that hold no more than
    // the stack paints.
    constexpr int boxes = 10050;
    // 10050 boxes over 4 containers is 2512 per container, below the per-container limit checked
    // at compile time.
    constexpr int containers = 4;
    static_assert(boxes / containers < Node::maxChildWidgets);
    // Containers alternate between windows 1 and 2 (900 and 902 go to window 1, 901 and 903 to
    // window 2), so each window holds 5025 boxes plus its 2 containers.
    QVERIFY(boxes / 2 + 2 < WidgetBudget::windowWidgetsForStack());
    run(windowTree);
    QString command = QStringLiteral("om 1 {{an 0 Window 2 {{name \"w2\"}} {}} ");
    for (int i = 0; i < containers; ++i)
        command += QStringLiteral("{an %1 Box %2 {} {}} ").arg(1 + i % 2).arg(900 + i);
    for (int i = 0; i < boxes; ++i)
        command += QStringLiteral("{an %1 Box %2 {} {}} ").arg(900 + i % containers).arg(1000 + i);
    run(command + QStringLiteral("}\n"));
    QVERIFY(node(1000 + boxes - 1) && node(1000 + boxes - 1)->hasWidget());
    // Nothing ran short: no "-1000" ended the application.
    QVERIFY(!m_Controller->view().isClosing());
    QVERIFY(!m_Controller->view().isTreeEmpty());
    // Tens of thousands of widgets but fewer than 100 window-system objects: the boxes are drawn
    // inside their windows.
    QVERIFY(View::countGuiResources() < 100);
}

// Widgets that come and go again and again in a window hold its bound each time, never the sum.
void TestView::removedWidgetsLeaveTheirWindowsBound()
{
    // Each round adds two thirds of one window's bound; summed over three rounds that is twice the
    // bound, so the test fails if removed widgets keep counting against window 2.
    const int widgets = WidgetBudget::windowWidgetsForStack() * 2 / 3;
    constexpr int containers = 2;
    QVERIFY(widgets / containers < Node::maxChildWidgets);
    run(windowTree);
    run(QStringLiteral("om 1 {{an 0 Window 2 {{name \"w2\"}} {}}}\n"));
    for (int round = 0; round < 3; ++round) {
        QString command = QStringLiteral("om 1 {");
        for (int i = 0; i < containers; ++i)
            command += QStringLiteral("{an 2 Box %1 {} {}} ").arg(900 + i);
        for (int i = 0; i < widgets; ++i)
            command += QStringLiteral("{an %1 Box %2 {} {}} ").arg(900 + i % containers).arg(1000 + i);
        run(command + QStringLiteral("}\n"));
        QVERIFY2(!m_Controller->view().isTreeRefused(), qPrintable(QStringLiteral("round %1").arg(round)));
        // Removing the two containers takes every box of the round with them, freeing the window's
        // share before the next round.
        run(QStringLiteral("om 1 {{rn 900} {rn 901}}\n"));
    }
}

void TestView::focusOutcome_data()
{
    // The focus after the first command, the one the second command names,
    // the updates it brings, the node the user just entered (0: none) and
    // what the nodes are told. Raise is setFocus; in place is
    // setFocusInPlace with syncCursor; a move is setFocusInPlace alone
    // (setFocus with "fieldSelection", in place with an own cursor).
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("focus");
    QTest::addColumn<QString>("updates");
    QTest::addColumn<int>("focusIn");
    QTest::addColumn<QStringList>("told");
    // Journal lines the node records for an in-place focus: setFocusInPlace followed by syncCursor
    // on the same id.
    const auto inPlace = [](int id) {
        return QStringList{QStringLiteral("setFocusInPlace %1").arg(id), QStringLiteral("syncCursor %1").arg(id)};
    };
    const auto move = [](int id) { return QStringList{QStringLiteral("setFocusInPlace %1").arg(id)}; };
    const auto raise = [](int id) { return QStringList{QStringLiteral("setFocus %1").arg(id)}; };
    // Box 21 has row 0, so with currentRow 0 the current value sits at the current row.
    const QString current21 = QStringLiteral("{un 20 {{current \"21\"} {currentRow \"0\"}}}");
    QTest::newRow("same field moves") << 10 << 10 << QString() << 0 << move(10);
    QTest::newRow("same field, own cursor") << 11 << 11 << QString() << 0 << inPlace(11);
    QTest::newRow("same field, field selection")
        << 10 << 10 << QStringLiteral("{un 0 {{fieldSelection \"1\"}}}") << 0 << raise(10);
    QTest::newRow("display array in place") << 25 << 25 << QString() << 0 << inPlace(25);
    QTest::newRow("display array moved") << 25 << 25 << QStringLiteral("{un 25 {{moved \"1\"}}}") << 0 << raise(25);
    QTest::newRow("matrix, current value at row") << 20 << 20 << current21 << 0 << inPlace(20);
    QTest::newRow("matrix, current value elsewhere")
        << 20 << 20 << QStringLiteral("{un 20 {{current \"22\"} {currentRow \"0\"}}}") << 0 << move(20);
    QTest::newRow("stepped matrix, entered at row")
        << 20 << 20 << QStringLiteral("{un 20 {{stepped \"1\"} {currentRow \"3\"} {offset \"2\"}}}") << 22
        << inPlace(20);
    QTest::newRow("stepped matrix, entered elsewhere")
        << 20 << 20 << QStringLiteral("{un 20 {{stepped \"1\"}}}") << 22 << move(20);
    QTest::newRow("matrix without current value, moved")
        << 20 << 20 << QStringLiteral("{un 20 {{moved \"1\"}}}") << 0 << raise(20);
    QTest::newRow("matrix without current value") << 20 << 20 << QString() << 0 << move(20);
    QTest::newRow("table, current value at row")
        << 30 << 30 << QStringLiteral("{un 30 {{current \"31\"}}}") << 0 << inPlace(30);
    QTest::newRow("table, current value elsewhere")
        << 30 << 30 << QStringLiteral("{un 30 {{current \"31\"} {currentRow \"1\"}}}") << 0 << move(30);
    QTest::newRow("table without current value") << 30 << 30 << QString() << 0 << move(30);
    QTest::newRow("same other node") << 50 << 50 << QString() << 0 << inPlace(50);
    // The same menu action is told twice: once as a move and once in place.
    QTest::newRow("same menu action") << 40 << 40 << QString() << 0 << move(40) + inPlace(40);
    QTest::newRow("sibling menu action") << 40 << 41 << QString() << 0 << raise(41);
    QTest::newRow("hidden sibling menu action")
        << 40 << 41 << QStringLiteral("{un 41 {{hidden \"1\"}}}") << 0 << inPlace(41);
    // When the focus moves to another node, the old one is told clearFocus before the new one gets
    // the focus.
    QTest::newRow("new field") << 50 << 10 << QString() << 0 << QStringList{"clearFocus 50"} + move(10);
    QTest::newRow("new field the user entered")
        << 50 << 10 << QString() << 10 << QStringList{"clearFocus 50"} + raise(10);
    QTest::newRow("new matrix, current value elsewhere")
        << 50 << 20 << QStringLiteral("{un 20 {{current \"22\"}}}") << 0 << QStringList{"clearFocus 50"} + move(20);
    QTest::newRow("new matrix, current value at row")
        << 50 << 20 << current21 << 0 << QStringList{"clearFocus 50"} + raise(20);
    QTest::newRow("new other node") << 10 << 50 << QString() << 0 << QStringList{"clearFocus 10"} + raise(50);
    QTest::newRow("start menu holds the focus")
        << 10 << 10 << QStringLiteral("{un 60 {{focused \"1\"}}}") << 0 << QStringList();
}

void TestView::focusOutcome()
{
    QFETCH(int, previous);
    QFETCH(int, focus);
    QFETCH(QString, updates);
    QFETCH(int, focusIn);
    QFETCH(QStringList, told);
    // The first command puts the focus on "previous", which then becomes the view's previous focus
    // node.
    run(focusTree.arg(previous));
    View& view = m_Controller->view();
    QCOMPARE(view.previousFocusNode(), node(previous));
    if (focusIn)
        view.setFocusInNode(node(focusIn));
    TestNode::journal().clear();
    // The row's updates come before the root's focus update in the same command, so the focus
    // logic sees them already applied.
    run(QStringLiteral("om 1 {%1 {un 0 {{focus \"%2\"}}}}\n").arg(updates).arg(focus));
    // Only the focus calls are compared, in order, and only those of the second command, since the
    // journal was cleared just before it.
    QCOMPARE(TestNode::journal().filter(QRegularExpression(QStringLiteral("^(setFocus|syncCursor|clearFocus)"))), told);
    QCOMPARE(view.previousFocusNode(), node(focus));
}

void TestView::peerLeavesDuringContextMenu()
{
    run(windowTree);
    QPointer<ControllerVM> controller = m_Controller;
    QPointer<QWidget> field = new TestField;
    QMenu* menu = nullptr;
    bool aliveWhileOpen = false;
    // Runs once the menu's own event loop is spinning, since execContextMenu does not return while
    // the menu is open.
    QTimer::singleShot(0, this, [&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // The peer leaves; the event loop runs on while the menu is open.
        controller->closeConnection();
        QTest::qWait(50);
        // The controller must still exist while the menu is open, even though the connection has
        // already been closed.
        aliveWhileOpen = !controller.isNull();
        // The field goes too; then the user picks "Copy Field".
        delete field.data();
        if (menu) {
            for (QAction* action : menu->actions())
                if (action->text() == QLatin1String("Copy Field"))
                    action->trigger();
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    // dynamic_cast turns the plain widget pointer into the field role the context menu takes.
    m_Controller->view().execContextMenu(dynamic_cast<TestField*>(field.data()), &event);
    QVERIFY(menu);
    QVERIFY(aliveWhileOpen);
    QVERIFY(field.isNull());
    // Once the menu closed the connection ends.
    QTRY_VERIFY(controller.isNull());
    // The old controller is gone, so cleanup needs a new one to remove.
    m_Controller = m_Client.replayConnection();
}

void TestView::peerLeavesDuringPrintDialog()
{
    // AppRoot has no "name" or "focus", unlike windowTree; the window has no children.
    run(QStringLiteral("om 0 {{an 0 AppRoot 0 {{runtimeStatus \"interactive\"} {currentWindow \"1\"}} {{Window 1 "
                       "{{name \"w\"}} {}}}}}\n"));
    QPointer<ControllerVM> controller = m_Controller;
    QPointer<QWidget> dialog;
    bool seen = false;
    bool aliveWhileOpen = false;
    QTimer::singleShot(0, this, [&] {
        // slotPrint is expected to have opened a modal print dialog by the time the event loop
        // runs this.
        dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        seen = dialog;
        controller->closeConnection();
        QTest::qWait(50);
        aliveWhileOpen = !controller.isNull();
        // The root goes, and the dialog over its window is cancelled.
        if (controller)
            controller->commandProcessor().process(QStringLiteral("om 1 {{rn 0}}\n"));
        if (dialog)
            dialog->close();
    });
    m_Controller->view().slotPrint();
    QVERIFY(seen);
    QVERIFY(aliveWhileOpen);
    // The dialog must be deleted, not only closed, before slotPrint returns.
    QVERIFY(dialog.isNull());
    QTRY_VERIFY(controller.isNull());
    m_Controller = m_Client.replayConnection();
}

QTEST_MAIN(TestView)
#include "tst_view.moc"
