// The start menu on a real keyboard and mouse: the window's start-menu key
// opens the pop tree with the focus in it, the arrow keys and Space choose a
// command, and the window manager's close button only hides the pop tree.

#include <QTest>

#include "core/tree/NodeKind.h"
#include "tests/support/TemporarySettings.h"
#include "tests/support/TestNodes.h"
#include "tests/support/XInput.h"
#include "tests/windows/WindowsTestSupport.h"
#include "windows/menus/StartMenu.h"
#include "windows/menus/StartMenuListView.h"

namespace {
// The event text of the sequence number with the action of the command id.
QString actionEvent(int sequence, int id)
{
    return QStringLiteral("event _om %1{}{{ ActionEvent 0 { { idRef \"%2\"} } } }\n").arg(sequence).arg(id);
}

// Window 1 opens the pop tree with its start-menu key; Window 40 shows the start menu as a tree.
const QString tree = QStringLiteral(
    "om 0 {{an 0 UserInterface 0 {{name \"app\"} {currentWindow \"1\"} {focus \"3\"}} {"
    "{Style 90 {{name \"Window\"}} {{StyleAttribute 91 {{name \"startMenuPosition\"} {value \"poptree\"}} {}}}}"
    "{Style 92 {{name \"Window.t\"}} {{StyleAttribute 93 {{name \"startMenuPosition\"} {value \"tree\"}} {}}}}"
    "{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {{Label 3 {} {}}}}}}"
    "{Window 40 {{name \"v\"} {style \"t\"}} {{Form 41 {{name \"g\"}} {{Label 42 {} {}}}}}}"
    "{StartMenu 10 {} {"
    " {StartMenuGroup 11 {{text \"File\"}} {"
    "  {StartMenuCommand 12 {{text \"Open\"}} {}} {StartMenuCommand 14 {{text \"Save\"}} {}}}}}}}}}\n");
} // namespace

class TestStartMenuX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void keyArrowsAndSpace();
};

void TestStartMenuX11::initTestCase()
{
    wireLayersOnce();
    TestNode::registerTag(QStringLiteral("Label"), NodeKind::Label, true);
}

void TestStartMenuX11::keyArrowsAndSpace()
{
    TemporarySettings settings;
    ClientHarness client;
    TestApplication app(client);
    QVERIFY(app.isConnected());
    QVERIFY(app.build(tree, 14));
    QTRY_VERIFY(!app.controller()->hasToken());
    QWidget* window = app.node(1)->widget();
    QTRY_VERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto* menu = static_cast<StartMenu*>(app.node(10));
    QWidget* popWindow = menu->popTreeWindow();
    QVERIFY(!popWindow->isVisible());
    QVERIFY(XInput::activate(window));
    QVERIFY(XInput::keys({QStringLiteral("ctrl+shift+F12")}));
    QTRY_VERIFY(popWindow->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(popWindow));
    QTRY_VERIFY(menu->tree(nullptr)->hasFocus());
    // Down to the group, Right opens it, Down to its second command, Space chooses it.
    QVERIFY(XInput::keys({QStringLiteral("Down"), QStringLiteral("Right"), QStringLiteral("Down"),
                          QStringLiteral("Down"), QStringLiteral("space")}));
    QCOMPARE(app.zre().readEvent(), actionEvent(0, 14));
    app.zre().sendCommand(QStringLiteral("om 1 {}\n"));
    // The window manager's close button hides the pop tree; the start menu stays.
    QVERIFY(XInput::closeByWindowManager(popWindow));
    QTRY_VERIFY(!popWindow->isVisible());
    QCOMPARE(menu->popTreeWindow(), popWindow);
}

QTEST_MAIN(TestStartMenuX11)
#include "tst_startmenu_x11.moc"
