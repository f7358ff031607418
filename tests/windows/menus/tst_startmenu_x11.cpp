// The start menu on a real keyboard and mouse: the window's start-menu key
// opens the pop tree with the focus in it, the arrow keys and Space choose a
// command, the window manager's close button only hides the pop tree, and a
// double click in a window's docked tree or a click in its menu bar chooses a
// command.

#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "core/tree/NodeKind.h"
#include "tests/support/TemporarySettings.h"
#include "tests/support/TestNodes.h"
#include "tests/support/XInput.h"
#include "tests/windows/WindowsTestSupport.h"
#include "windows/main/FMainWindow.h"
#include "windows/menus/StartMenu.h"
#include "windows/menus/StartMenuListView.h"

namespace {
// The event text of the sequence number with the action of the command id.
QString actionEvent(int sequence, int id)
{
    return QStringLiteral("event _om %1{}{{ ActionEvent 0 { { idRef \"%2\"} } } }\n").arg(sequence).arg(id);
}

// Window 1 opens the pop tree with its start-menu key; Window 40 shows the start menu as a tree,
// Window 50 as menus. %1 is the current Window, %2 the Label with the focus.
const QString treeCommand = QStringLiteral(
    "om 0 {{an 0 UserInterface 0 {{name \"app\"} {currentWindow \"%1\"} {focus \"%2\"}} {"
    "{Style 90 {{name \"Window\"}} {{StyleAttribute 91 {{name \"startMenuPosition\"} {value \"poptree\"}} {}}}}"
    "{Style 92 {{name \"Window.t\"}} {{StyleAttribute 93 {{name \"startMenuPosition\"} {value \"tree\"}} {}}}}"
    "{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {{Label 3 {} {}}}}}}"
    "{Style 94 {{name \"Window.m\"}} {{StyleAttribute 95 {{name \"startMenuPosition\"} {value \"menu\"}} {}}}}"
    "{Window 40 {{name \"v\"} {style \"t\"}} {{Form 41 {{name \"g\"}} {{Label 42 {} {}}}}}}"
    "{Window 50 {{name \"m\"} {style \"m\"}} {{Form 51 {{name \"h\"}} {{Label 52 {} {}}}}}}"
    "{StartMenu 10 {} {"
    " {StartMenuGroup 11 {{text \"File\"}} {"
    "  {StartMenuCommand 12 {{text \"Open\"}} {}} {StartMenuCommand 14 {{text \"Save\"}} {}}}}}}}}}\n");

QString tree(int currentWindow, int focus)
{
    return treeCommand.arg(currentWindow).arg(focus);
}
} // namespace

class TestStartMenuX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void keyArrowsAndSpace();
    void doubleClickInDockedTree();
    void clickInMenuBar();

private:
    // Builds the tree with that current Window and focus and waits until the window is shown and active.
    bool start(int currentWindow, int focus);
    Node* node(int id) const { return m_App->node(id); }
    StartMenu* menu() const { return static_cast<StartMenu*>(node(10)); }

    std::unique_ptr<TemporarySettings> m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<TestApplication> m_App;
};

void TestStartMenuX11::initTestCase()
{
    wireLayersOnce();
    TestNode::registerTag(QStringLiteral("Label"), NodeKind::Label, true);
}

void TestStartMenuX11::cleanup()
{
    m_App.reset();
    m_Client.reset();
    m_Settings.reset();
}

bool TestStartMenuX11::start(int currentWindow, int focus)
{
    m_Settings = std::make_unique<TemporarySettings>();
    m_Client = std::make_unique<ClientHarness>();
    m_App = std::make_unique<TestApplication>(*m_Client);
    if (!m_App->isConnected() || !m_App->build(tree(currentWindow, focus), 14))
        return false;
    QWidget* window = node(currentWindow)->widget();
    return QTest::qWaitFor([this] { return !m_App->controller()->hasToken(); })
           && QTest::qWaitFor([window] { return window->isVisible(); }) && QTest::qWaitForWindowExposed(window)
           && XInput::activate(window);
}

void TestStartMenuX11::keyArrowsAndSpace()
{
    QVERIFY(start(1, 3));
    QWidget* popWindow = menu()->popTreeWindow();
    QVERIFY(!popWindow->isVisible());
    QVERIFY(XInput::keys({QStringLiteral("ctrl+shift+F12")}));
    QTRY_VERIFY(popWindow->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(popWindow));
    QTRY_VERIFY(menu()->tree(nullptr)->hasFocus());
    // Down to the group, Right opens it, Down to its second command, Space chooses it.
    QVERIFY(XInput::keys({QStringLiteral("Down"), QStringLiteral("Right"), QStringLiteral("Down"),
                          QStringLiteral("Down"), QStringLiteral("space")}));
    QCOMPARE(m_App->zre().readEvent(), actionEvent(0, 14));
    m_App->zre().sendCommand(QStringLiteral("om 1 {}\n"));
    // The window manager's close button hides the pop tree; the start menu stays.
    QVERIFY(XInput::closeByWindowManager(popWindow));
    QTRY_VERIFY(!popWindow->isVisible());
    QCOMPARE(menu()->popTreeWindow(), popWindow);
}

void TestStartMenuX11::doubleClickInDockedTree()
{
    // The tree of the current window: any other window is covered by it.
    QVERIFY(start(40, 42));
    StartMenuListView* list = menu()->tree(node(40));
    QVERIFY(list);
    QTreeWidgetItem* file = list->topLevelItem(0);
    // A double click on the group opens it and sends nothing.
    QVERIFY(XInput::click(list->viewport(), list->visualItemRect(file).center(), 1, 2));
    QTRY_VERIFY(file->isExpanded());
    QVERIFY(m_App->zre().readAvailable(100).isEmpty());
    // One on a command sends its action.
    QVERIFY(XInput::click(list->viewport(), list->visualItemRect(file->child(1)).center(), 1, 2));
    QCOMPARE(m_App->zre().readEvent(), actionEvent(0, 14));
}

void TestStartMenuX11::clickInMenuBar()
{
    QVERIFY(start(50, 52));
    QMenuBar* bar = static_cast<FMainWindow*>(node(50)->widget())->menuBar();
    QAction* file = bar->actions().value(0);
    QVERIFY(file && file->menu());
    QVERIFY(XInput::click(bar, bar->actionGeometry(file).center()));
    QMenu* popup = file->menu();
    QTRY_VERIFY(popup->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    QVERIFY(XInput::click(popup, popup->actionGeometry(popup->actions().value(1)).center()));
    QCOMPARE(m_App->zre().readEvent(), actionEvent(0, 14));
}

QTEST_MAIN(TestStartMenuX11)
#include "tst_startmenu_x11.moc"
