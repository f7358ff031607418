// Menus end to end through the fake runtime system: ring-menu buttons in
// the window's frame with paging and mnemonics, pop-up menus, message boxes
// and menu windows, and Menus that the ZRE removes while they are open.

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "core/net/ControllerVM.h"
#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "core/tree/WidgetBudget.h"
#include "tests/support/TemporarySettings.h"
#include "tests/support/TestNodes.h"
#include "tests/windows/WindowsTestSupport.h"
#include "windows/actions/ActionFrame.h"
#include "windows/main/WindowNode.h"
#include "windows/menus/FMessageWindow.h"
#include "windows/menus/Menu.h"
#include "windows/menus/MenuAction.h"
#include "windows/menus/ToolBar.h"
#include "windows/menus/TopMenu.h"

namespace {
// Builds the exact event text the client sends when action id is triggered; tests compare it with
// nextEvents() as whole strings, so its spacing and the trailing space matter: actionEvent(12)
// gives { ActionEvent 0 { { idRef "12"} } } followed by one space.
QString actionEvent(int id)
{
    return QStringLiteral("{ ActionEvent 0 { { idRef \"%1\"} } } ").arg(id);
}

// The Dialog 4 whose "close" action 5 answers dismissed menus; its button
// shows in the action panel, a frame of its own on the left.
const QString closeDialog = QStringLiteral("{Dialog 4 {{active \"1\"}} {{Action 5 {{name \"close\"} {active "
                                           "\"1\"}} {}}}}");

// A root with Window 1 (styled by style), Form 2 and Label 3 holding the
// focus, the close dialog and the menu given.
QString menuTree(const QString& menu, const QString& style = QString())
{
    // The placeholders are filled in .arg order: %1 takes the style, or an action panel on the
    // left styled under id 90 when none is given; %2 takes the menu and %3 the close dialog, so
    // the dialog comes before the menu inside Window 1. A given style replaces the default
    // entirely.
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {text \"App\"} {currentWindow \"1\"} {focus "
                          "\"3\"}} {%1 {Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {{Label 3 {} {}}}} "
                          "%3 %2}}}}}\n")
        .arg(style.isEmpty() ? windowStyle(90, QStringLiteral("actionPanelPosition"), QStringLiteral("left")) : style,
             menu, closeDialog);
}

// Makes count MenuActions with consecutive ids from firstId, each named a<id> and titled Item<id>;
// ids listed in the comma-separated inactiveIds get active "0". For example, menuActions(11, 3,
// "12") gives 11 and 13 active and 12 inactive.
QString menuActions(int firstId, int count, const QString& inactiveIds = QString())
{
    QString actions;
    // An empty inactiveIds splits into a single empty string, which matches no id, so every action
    // stays active.
    const QStringList inactive = inactiveIds.split(QLatin1Char(','));
    for (int index = 0; index < count; ++index) {
        const int id = firstId + index;
        // Every %1 takes the id, and %2 the activity flag that the second arg() fills in.
        actions += QStringLiteral("{MenuAction %1 {{name \"a%1\"} {text \"Item%1\"} {active \"%2\"}} {}}")
                       .arg(id)
                       .arg(inactive.contains(QString::number(id)) ? 0 : 1);
    }
    return actions;
}
} // namespace

// init gives each test its own client harness and application; m_Answers numbers the round trips
// made by answer().
class TestMenus : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void ringButtonSendsAction();
    void toolBarFrameShowsEveryButton();
    void ringPagesAndWraps();
    void steppingWithNoActiveActionEnds();
    void mnemonicsTriggerAndCycle();
    void textEndingInAmpersandHasNoMnemonic();
    void arrowKeysStepThroughRing();
    void helpSetsRootFocus();
    void enableTextTogglesTexts();
    void popupChoiceSendsOnlyItsAction();
    void popupEscapeSendsCloseOnce();
    void messageBoxButtons_data();
    void messageBoxButtons();
    void messageBoxAnswerTriggersChild();
    void messageBoxTitleBarCloseTriggersClose();
    void menuWindowButtonSendsAction();
    void removedWhileOpen_data();
    void removedWhileOpen();
    void globalTopMenuAndToolBarInTwoWindows();
    void laterToolBarsDockFirst_data();
    void laterToolBarsDockFirst();
    void topMenuMnemonics();
    void hiddenToolBarItemStaysHidden();
    void entriesAreGivenBackWithTheirWindows_data();
    void entriesAreGivenBackWithTheirWindows();
    void commandBoundCountsEveryEntry();

private:
    // Node lookups go through the current application, so they are valid only between init and
    // cleanup.
    Node* node(int id) const { return m_App->node(id); }
    View& view() const { return m_App->view(); }
    // The application's total widget-budget weight, which the budget tests compare before and
    // after windows come and go.
    int weight() const { return m_App->view().widgetBudget().applicationWeight(); }
    // Window 1's ring-menu frame, as ringMenuOf finds it.
    ActionFrame* ring() const { return ringMenuOf(node(1)); }
    // Null when the node's widget is not a push button, so QTRY_VERIFY(button(id)) waits until the
    // button exists.
    QPushButton* button(int id) const { return qobject_cast<QPushButton*>(node(id)->widget()); }
    // lastId is the highest node id the build waits for. The helper fails if the build fails, or
    // if the controller still holds its token when qWaitFor times out.
    bool build(const QString& menu, int lastId, const QString& style = QString())
    {
        // The tree is built by menuTree around the given menu, with the default left action panel
        // unless style is given.
        if (!m_App->build(menuTree(menu, style), lastId))
            return false;
        return QTest::qWaitFor([this] { return !m_App->controller()->hasToken(); });
    }
    // Sends a command and waits until the client has run it.
    void answer(const QString& commands = QString())
    {
        // The count plus 100 serves both as the om number and as the value stamped on the root's
        // sequence attribute. The first call sends om 101 with {un 0 {{sequence "101"}}} placed
        // after the given commands, so seeing 101 on node 0 means the commands before it have run.
        ++m_Answers;
        m_App->zre().sendCommand(
            QStringLiteral("om %1 {%2 {un 0 {{sequence \"%1\"}}}}\n").arg(m_Answers + 100).arg(commands));
        QTRY_COMPARE(node(0)->attribute(QStringLiteral("sequence")), QString::number(m_Answers + 100));
    }
    QString nextEvents()
    {
        // One read returns one event text from the fake ZRE.
        const QString text = m_App->zre().readEvent();
        // The first {}{ marks where the event list begins.
        const qsizetype start = text.indexOf(QLatin1String("{}{"));
        // For HEADER{}{E}\n this returns E with the list's outer braces gone; a text without that
        // shape comes back whole, so a failing comparison prints the complete event.
        return start < 0 || !text.endsWith(QLatin1String("}\n")) ? text : text.mid(start + 3).chopped(2);
    }
    // Passes only if readAvailable(100) returns nothing, i.e. no event arrives during that wait.
    void expectNothing() { QVERIFY(m_App->zre().readAvailable(100).isEmpty()); }

    TemporarySettings m_Settings;
    // The harness is declared before the application, and cleanup resets the application first,
    // because the application is constructed from *m_Client.
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<TestApplication> m_App;
    // Reset in init, so each test's sequence numbers start again at 101.
    int m_Answers = 0;
};

void TestMenus::initTestCase()
{
    wireLayersOnce();
    // Lets trees use a Label tag of kind NodeKind::Label, which every menu tree puts in the form
    // to hold the focus.
    TestNode::registerTag(QStringLiteral("Label"), NodeKind::Label, true);
}

void TestMenus::init()
{
    m_Client = std::make_unique<ClientHarness>();
    m_App = std::make_unique<TestApplication>(*m_Client);
    QVERIFY(m_App->isConnected());
    m_Answers = 0;
}

void TestMenus::cleanup()
{
    // The application goes before the harness it was built from.
    m_App.reset();
    m_Client.reset();
}

void TestMenus::ringButtonSendsAction()
{
    // Menu 10 has two actions; with the default style its ring frame docks in Window 1, apart from
    // the left action panel.
    QVERIFY(build(QStringLiteral("{Menu 10 {{text \"Main\"} {active \"1\"}} {%1}}").arg(menuActions(11, 2)), 12));
    QVERIFY(ring());
    QVERIFY(ring()->isDocked());
    QCOMPARE(ring()->owner(), node(10));
    // The frame's container is named after the window's widget with the _ActionFrame suffix.
    QCOMPARE(ring()->container()->objectName(), node(1)->widget()->objectName() + QStringLiteral("_ActionFrame"));
    QVERIFY(ring() != actionPanelOf(node(10)));
    QVERIFY(button(12));
    // A text without an ampersand gets its first letter as mnemonic, so Item12 shows as &Item12.
    QCOMPARE(button(12)->text(), QStringLiteral("&Item12"));
    QCOMPARE(button(12)->parentWidget(), ring()->buttonParent());
    QTRY_VERIFY(node(1)->widget()->isVisible());
    QTRY_VERIFY(!button(11)->isHidden() && !button(12)->isHidden());
    button(12)->click();
    QCOMPARE(nextEvents(), actionEvent(12));
}

void TestMenus::toolBarFrameShowsEveryButton()
{
    // ringMenuPosition top moves the ring into a tool bar instead of a docked frame.
    QVERIFY(build(QStringLiteral("{Menu 10 {{active \"1\"}} {%1}}").arg(menuActions(11, 6)), 16,
                  windowStyle(90, QStringLiteral("ringMenuPosition"), QStringLiteral("top"))));
    QVERIFY(ring() && !ring()->isDocked());
    auto* bar = qobject_cast<QToolBar*>(ring()->container());
    QVERIFY(bar);
    QCOMPARE(bar->objectName(), node(1)->widget()->objectName() + QStringLiteral("_ActionFrame-Toolbar"));
    QVERIFY(!bar->isMovable());
    // All six are counted as shown even before the window widens.
    QTRY_COMPARE(ring()->shownCount(), 6);
    // The bar shows its buttons as it lays them out, those that do not fit in its extension's menu: with
    // room for all of them, all of them.
    node(1)->widget()->resize(1000, node(1)->widget()->height());
    // Each button is waited for in turn, because the bar lays buttons out after the resize.
    for (int id = 11; id <= 16; ++id)
        QTRY_VERIFY(!button(id)->isHidden());
}

void TestMenus::ringPagesAndWraps()
{
    // Ten actions, 11 to 20, with 11 inactive.
    QVERIFY(
        build(QStringLiteral("{Menu 10 {{active \"1\"}} {%1}}").arg(menuActions(11, 10, QStringLiteral("11"))), 20));
    QWidget* window = node(1)->widget();
    QTRY_VERIFY(window->isVisible());
    // Room for a few buttons only.
    const int buttonHeight = button(12)->sizeHint().height();
    // The frame's minimum height plus two button heights leaves room for fewer than ten buttons,
    // which forces paging.
    window->resize(window->width(), ring()->container()->minimumHeight() + 2 * buttonHeight);
    QTRY_VERIFY(ring()->isPagingShown());
    QVERIFY(ring()->shownCount() >= 1 && ring()->shownCount() < 10);
    // Collects the ids of buttons that are not hidden, i.e. the page currently shown.
    const auto visibleIds = [this] {
        QList<int> ids;
        for (int id = 11; id <= 20; ++id)
            if (!button(id)->isHidden())
                ids.append(id);
        return ids;
    };
    // The frame's own count must match the buttons it actually leaves unhidden.
    QCOMPARE(visibleIds().size(), ring()->shownCount());
    // The last active action: next wraps to the first active one, skipping the inactive 11.
    ring()->showPage(static_cast<ActionNode*>(node(20)), true);
    QVERIFY(visibleIds().contains(20));
    // From 20, the last action, goNext wraps past the inactive 11 and lands on 12.
    ring()->goNext();
    QCOMPARE(ring()->currentAction(), node(12));
    QVERIFY(visibleIds().contains(12));
    // And previous from the first active one wraps to the last.
    ring()->goPrevious();
    QCOMPARE(ring()->currentAction(), node(20));
    QVERIFY(visibleIds().contains(20));
}

void TestMenus::steppingWithNoActiveActionEnds()
{
    // All three actions are inactive, so stepping has nothing to land on. The test goes on only if
    // goNext and goPrevious return, and the focus calls report true while leaving the current
    // action as it was.
    QVERIFY(build(QStringLiteral("{Menu 10 {{active \"1\"}} {%1}}").arg(menuActions(11, 3, QStringLiteral("11,12,13"))),
                  13));
    QTRY_VERIFY(button(11));
    ring()->goNext();
    ring()->goPrevious();
    const Node* before = ring()->currentAction();
    QVERIFY(ring()->focusNext(static_cast<ActionNode*>(node(12))));
    QVERIFY(ring()->focusPrevious(static_cast<ActionNode*>(node(12))));
    QCOMPARE(ring()->currentAction(), before);
}

void TestMenus::mnemonicsTriggerAndCycle()
{
    // Open takes O from its first letter, E&xit names x explicitly, and Save and Send share S.
    QVERIFY(build(QStringLiteral("{Menu 10 {{active \"1\"}} {"
                                 "{MenuAction 11 {{name \"open\"} {text \"Open\"} {active \"1\"}} {}}"
                                 "{MenuAction 12 {{name \"exit\"} {text \"E&xit\"} {active \"1\"}} {}}"
                                 "{MenuAction 13 {{name \"sa\"} {text \"Save\"} {active \"1\"}} {}}"
                                 "{MenuAction 14 {{name \"se\"} {text \"Send\"} {active \"1\"}} {}}}}"),
                  14));
    QTRY_VERIFY(button(14));
    QCOMPARE(button(12)->text(), QStringLiteral("E&xit"));
    QTRY_VERIFY(node(1)->widget()->isVisible());
    // The window must be active for the key clicks to reach the ring.
    QApplication::setActiveWindow(node(1)->widget());
    QVERIFY(QTest::qWaitForWindowActive(node(1)->widget()));
    // Keys go to button 11 even when they name another action: the ring handles the letter for all
    // its buttons.
    QTest::keyClick(button(11), Qt::Key_O);
    QCOMPARE(nextEvents(), actionEvent(11));
    // Each action event is answered before the next key, completing the round trip the way the ZRE
    // would.
    answer();
    QTest::keyClick(button(11), Qt::Key_X);
    QCOMPARE(nextEvents(), actionEvent(12));
    answer();
    // Two actions under S: the letter moves between them and triggers neither.
    QTest::keyClick(button(11), Qt::Key_S);
    QTRY_VERIFY(button(13)->hasFocus());
    QTest::keyClick(button(13), Qt::Key_S);
    QTRY_VERIFY(button(14)->hasFocus());
    QTest::keyClick(button(14), Qt::Key_S);
    QTRY_VERIFY(button(13)->hasFocus());
    expectNothing();
}

void TestMenus::textEndingInAmpersandHasNoMnemonic()
{
    // A trailing or lone ampersand yields no mnemonic, an explicit one wins, and otherwise the
    // first letter is used as written (go gives g).
    QCOMPARE(menuMnemonic(QStringLiteral("Ok&")), QString());
    QCOMPARE(menuMnemonic(QStringLiteral("&")), QString());
    QCOMPARE(menuMnemonic(QStringLiteral("a&b")), QStringLiteral("b"));
    QCOMPARE(menuMnemonic(QStringLiteral("go")), QStringLiteral("g"));
    QVERIFY(build(QStringLiteral("{Menu 10 {{active \"1\"}} {"
                                 "{MenuAction 11 {{name \"ok\"} {text \"Ok&\"} {active \"1\"}} {}}"
                                 "{MenuAction 12 {{name \"go\"} {text \"Go\"} {active \"1\"}} {}}}}"),
                  12));
    QTRY_VERIFY(button(12));
    // Nothing is filed under an empty letter: typing a key that gives no text triggers nothing.
    static_cast<Menu*>(node(10))->handleMnemonic(QString());
    QTest::keyClick(button(12), Qt::Key_K);
    expectNothing();
}

void TestMenus::arrowKeysStepThroughRing()
{
    // Three actions with 12 inactive: Down from 11 skips to 13, Right from 13 wraps to 11, and Up
    // from 11 wraps back to 13, all without sending events.
    QVERIFY(build(QStringLiteral("{Menu 10 {{active \"1\"}} {%1}}").arg(menuActions(11, 3, QStringLiteral("12"))), 13));
    QTRY_VERIFY(button(13));
    ring()->setCurrentAction(static_cast<ActionNode*>(node(11)));
    QTest::keyClick(button(11), Qt::Key_Down);
    QCOMPARE(ring()->currentAction(), node(13));
    QTest::keyClick(button(13), Qt::Key_Right);
    QCOMPARE(ring()->currentAction(), node(11));
    QTest::keyClick(button(11), Qt::Key_Up);
    QCOMPARE(ring()->currentAction(), node(13));
    expectNothing();
}

void TestMenus::helpSetsRootFocus()
{
    QVERIFY(build(QStringLiteral("{Menu 10 {{active \"1\"}} {"
                                 "{MenuAction 11 {{name \"edit\"} {text \"Edit\"} {active \"1\"}} {}}"
                                 "{MenuAction 12 {{name \"help\"} {text \"Help\"} {active \"1\"}} {}}}}"),
                  12));
    QTRY_VERIFY(button(12));
    ring()->setCurrentAction(static_cast<ActionNode*>(node(11)));
    // Triggering the registry's help with no widget sends the ring's current action 11 as focus,
    // and then the action event of 12, the action named help.
    view().actionRegistry().triggerAction(QStringLiteral("help"), nullptr);
    const QString events = nextEvents();
    QVERIFY2(events.contains(QLatin1String("focus \"11\"")), qPrintable(events));
    QVERIFY(events.endsWith(actionEvent(12)));
}

void TestMenus::enableTextTogglesTexts()
{
    QVERIFY(build(QStringLiteral("{Menu 10 {{active \"1\"}} {%1}}").arg(menuActions(11, 2)), 12));
    QTRY_VERIFY(button(12));
    // The first call hides every button text, and the second brings back the texts with their
    // mnemonics.
    ring()->enableText();
    QVERIFY(ring()->isTextHidden());
    QVERIFY(button(11)->text().isEmpty());
    ring()->enableText();
    QCOMPARE(button(11)->text(), QStringLiteral("&Item11"));
}

void TestMenus::popupChoiceSendsOnlyItsAction()
{
    // The "type" makes it a pop-up whatever its "style" says: a choice sends no "close".
    QVERIFY(build(
        QStringLiteral("{Menu 10 {{type \"popup\"} {style \"dialog\"} {active \"1\"}} {%1}}").arg(menuActions(11, 2)),
        12));
    auto* menu = static_cast<Menu*>(node(10));
    // A pop-up style shows the menu as a popup, which is waited for until it appears.
    QTRY_VERIFY(menu->popup() && menu->popup()->isVisible());
    auto* second = static_cast<MenuAction*>(node(12))->popupItem();
    QVERIFY(second);
    // Pop-up items carry no shortcut.
    QVERIFY(second->shortcut().isEmpty());
    // The popup is hidden first, so the hide itself must not add a close to the choice's event.
    menu->popup()->hide();
    second->trigger();
    QCOMPARE(nextEvents(), actionEvent(12));
    answer();
    // After the answer, no close for action 5 follows.
    expectNothing();
}

void TestMenus::popupEscapeSendsCloseOnce()
{
    QVERIFY(build(
        QStringLiteral("{Menu 10 {{type \"popup\"} {style \"dialog\"} {active \"1\"}} {%1}}").arg(menuActions(11, 2)),
        12));
    auto* menu = static_cast<Menu*>(node(10));
    QTRY_VERIFY(menu->popup() && menu->popup()->isVisible());
    // Escape dismisses the pop-up, which sends the close dialog's action 5.
    QTest::keyClick(menu->popup(), Qt::Key_Escape);
    QTRY_VERIFY(!menu->popup()->isVisible());
    QCOMPARE(nextEvents(), actionEvent(5));
    answer();
    // A second hide and a hand-emitted aboutToHide after the answer must not send close again.
    menu->popup()->hide();
    menu->aboutToHide();
    expectNothing();
}

void TestMenus::messageBoxButtons_data()
{
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QList<int>>("buttons");
    QTest::addColumn<int>("icon");
    // The names differ in case (yes, No, CANCEL), and each still maps to its standard button.
    const QString yesNoCancel = QStringLiteral("{MenuAction 11 {{name \"yes\"} {active \"1\"}} {}}"
                                               "{MenuAction 12 {{name \"No\"} {active \"1\"}} {}}"
                                               "{MenuAction 13 {{name \"CANCEL\"} {active \"1\"}} {}}");
    QTest::newRow("three") << yesNoCancel << QStringLiteral("nofile")
                           << QList<int>{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}
                           << int(QMessageBox::NoIcon);
    // A fourth action gets no button: the box shows three at most. The image exclamation gives the
    // warning icon, while nofile gives none.
    QTest::newRow("fourth left out") << yesNoCancel
                                            + QStringLiteral("{MenuAction 14 {{name \"ok\"} {active \"1\"}} {}}")
                                     << QStringLiteral("exclamation")
                                     << QList<int>{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}
                                     << int(QMessageBox::Warning);
    // Only the first three actions get places. The unknown name maybe takes one but shows no
    // button, so retry and abort show and ignore is left out.
    QTest::newRow("unknown name uses a place")
        << QStringLiteral("{MenuAction 11 {{name \"maybe\"} {active \"1\"}} {}}"
                          "{MenuAction 12 {{name \"retry\"} {active \"1\"}} {}}"
                          "{MenuAction 13 {{name \"abort\"} {active \"1\"}} {}}"
                          "{MenuAction 14 {{name \"ignore\"} {active \"1\"}} {}}")
        << QStringLiteral("Information") << QList<int>{QMessageBox::Retry, QMessageBox::Abort}
        << int(QMessageBox::Information);
}

void TestMenus::messageBoxButtons()
{
    QFETCH(QString, actions);
    QFETCH(QString, image);
    QFETCH(QList<int>, buttons);
    QFETCH(int, icon);
    // The winmsg style makes a message box whose title is text, whose message is comment and whose
    // icon comes from image.
    QVERIFY(build(QStringLiteral("{Menu 10 {{style \"winmsg\"} {text \"Title\"} {comment \"Sure?\"} {image \"%1\"} "
                                 "{active \"1\"}} {%2}}")
                      .arg(image, actions),
                  13));
    auto* menu = static_cast<Menu*>(node(10));
    QTRY_VERIFY(menu->messageBox() && menu->messageBox()->isVisible());
    FMessageWindow* box = menu->messageBox();
    QCOMPARE(box->windowTitle(), QStringLiteral("Title"));
    QCOMPARE(box->text(), QStringLiteral("Sure?"));
    QCOMPARE(int(box->icon()), icon);
    QList<int> shown;
    // Each button is turned into its standard kind; both lists are sorted because the box's button
    // order is not checked.
    for (QAbstractButton* each : box->buttons())
        shown.append(int(box->standardButton(each)));
    std::sort(shown.begin(), shown.end());
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(shown, buttons);
}

void TestMenus::messageBoxAnswerTriggersChild()
{
    QVERIFY(build(QStringLiteral("{Menu 10 {{style \"winmsg\"} {active \"1\"}} {"
                                 "{MenuAction 11 {{name \"yes\"} {active \"1\"}} {}}"
                                 "{MenuAction 12 {{name \"no\"} {active \"1\"}} {}}}}"),
                  12));
    auto* menu = static_cast<Menu*>(node(10));
    QTRY_VERIFY(menu->messageBox() && menu->messageBox()->isVisible());
    // Answering No sends the action named no, and the box is then gone entirely, not just hidden.
    menu->messageBox()->button(QMessageBox::No)->click();
    QCOMPARE(nextEvents(), actionEvent(12));
    QTRY_VERIFY(!menu->messageBox());
}

void TestMenus::messageBoxTitleBarCloseTriggersClose()
{
    QVERIFY(build(QStringLiteral("{Menu 10 {{style \"winmsg\"} {active \"1\"}} {"
                                 "{MenuAction 11 {{name \"yes\"} {active \"1\"}} {}}"
                                 "{MenuAction 12 {{name \"Close\"} {active \"1\"}} {}}}}"),
                  12));
    auto* menu = static_cast<Menu*>(node(10));
    QTRY_VERIFY(menu->messageBox() && menu->messageBox()->isVisible());
    // Escape belongs to the application's keys: the box stays.
    QTest::keyClick(menu->messageBox(), Qt::Key_Escape);
    // The box must still be open after Escape.
    QVERIFY(menu->messageBox() && menu->messageBox()->isVisible());
    // close() stands in for the title bar's close button: it succeeds and sends the action named
    // Close, matched regardless of case.
    QVERIFY(menu->messageBox()->close());
    QCOMPARE(nextEvents(), actionEvent(12));
}

void TestMenus::menuWindowButtonSendsAction()
{
    // The dialog style opens a window of its own, titled by text, which holds the action buttons.
    QVERIFY(build(QStringLiteral("{Menu 10 {{style \"dialog\"} {text \"Pick\"} {comment \"Choose one\"} {active "
                                 "\"1\"}} {%1}}")
                      .arg(menuActions(11, 2)),
                  12));
    auto* menu = static_cast<Menu*>(node(10));
    QVERIFY(menu->menuWindow());
    QTRY_VERIFY(menu->menuWindow()->isVisible());
    QCOMPARE(menu->menuWindow()->windowTitle(), QStringLiteral("Pick"));
    QTRY_VERIFY(button(12));
    QCOMPARE(button(12)->window(), menu->menuWindow());
    QCOMPARE(button(12)->text(), QStringLiteral("&Item12"));
    button(12)->click();
    QCOMPARE(nextEvents(), actionEvent(12));
    // Deactivating Menu 10 in the answer hides its window.
    answer(QStringLiteral("{un 10 {{active \"0\"}}}"));
    QTRY_VERIFY(!menu->menuWindow()->isVisible());
}

void TestMenus::removedWhileOpen_data()
{
    QTest::addColumn<QString>("style");
    QTest::newRow("popup") << QStringLiteral("popup");
    QTest::newRow("winmsg") << QStringLiteral("winmsg");
    QTest::newRow("dialog") << QStringLiteral("dialog");
}

void TestMenus::removedWhileOpen()
{
    QFETCH(QString, style);
    QVERIFY(build(QStringLiteral("{Menu 10 {{style \"%1\"} {active \"1\"}} {"
                                 "{MenuAction 11 {{name \"yes\"} {active \"1\"}} {}}"
                                 "{MenuAction 12 {{name \"close\"} {active \"1\"}} {}}}}")
                      .arg(style),
                  12));
    auto* menu = static_cast<Menu*>(node(10));
    // The QPointer turns null if the open widget is deleted, so the check after removal works
    // whether the widget is deleted or only hidden.
    QPointer<QWidget> open;
    // The assignment repeats on each poll, picking whichever widget this style opened, until it
    // exists and is visible.
    QTRY_VERIFY((open = menu->popup()        ? static_cast<QWidget*>(menu->popup())
                        : menu->messageBox() ? static_cast<QWidget*>(menu->messageBox())
                                             : static_cast<QWidget*>(menu->menuWindow()))
                && open->isVisible());
    // The ZRE removes the menu while it is open.
    answer(QStringLiteral("{rn 10}"));
    QVERIFY(!node(10));
    QTRY_VERIFY(!open || !open->isVisible());
    // What is left of it answers nothing.
    expectNothing();
    // The removal must leave the connection up.
    QVERIFY(m_App->isConnected());
}

namespace {
// A root whose global top menu and tool bar name the action "save" of Window 1's
// dialog; Window 40 shows them too.
const QString decoratedTree =
    QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {currentWindow \"1\"}} {"
                   "{TopMenu 20 {} {"
                   " {TopMenuGroup 21 {{text \"File\"}} {"
                   "  {TopMenuCommand 22 {{name \"save\"} {text \"Save\"} {comment \"Saves\"}} {}}"
                   "  {TopMenuSeparator 23 {} {}}"
                   "  {TopMenuCommand 24 {{name \"open\"} {text \"Open\"}} {}}}}"
                   " {TopMenuGroup 25 {{text \"Format\"} {hidden \"1\"}} {"
                   "  {TopMenuCommand 26 {{name \"bold\"} {text \"Bold\"}} {}}}}}}"
                   "{ToolBar 30 {} {"
                   " {ToolBarItem 31 {{name \"save\"} {text \"Save\"}} {}}"
                   " {ToolBarSeparator 32 {} {}}"
                   " {ToolBarItem 33 {{name \"open\"} {text \"Open\"}} {}}}}"
                   "{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {{Label 3 {} {}}}}"
                   " {Dialog 4 {{active \"1\"}} {{Action 5 {{name \"close\"} {active \"1\"}} {}}"
                   "  {Action 6 {{name \"save\"} {active \"1\"}} {}}}}}}"
                   "{Window 40 {{name \"v\"}} {{Form 41 {{name \"g\"}} {{Label 42 {} {}}}}}}}}}\n");

// Looks in the window's first menu bar for the entry whose text, mnemonic included, equals label;
// returns null when there is no bar or no such entry.
QMenu* groupMenu(QWidget* window, const QString& label)
{
    QMenuBar* bar = window->findChild<QMenuBar*>();
    if (!bar)
        return nullptr;
    for (QAction* entry : bar->actions())
        if (entry->text() == label)
            return entry->menu();
    return nullptr;
}

// Matches an entry by the node id stored in its data, skipping separators; a null menu searches an
// empty list and returns null.
QAction* entryWithId(QMenu* menu, int id)
{
    for (QAction* entry : menu ? menu->actions() : QList<QAction*>())
        if (entry->data().toInt() == id && !entry->isSeparator())
            return entry;
    return nullptr;
}
} // namespace

void TestMenus::globalTopMenuAndToolBarInTwoWindows()
{
    QVERIFY(m_App->build(decoratedTree, 42));
    // Waits, as the build helper does, until the controller gives up its token.
    QTRY_VERIFY(!m_App->controller()->hasToken());
    for (const int windowId : {1, 40}) {
        QWidget* window = node(windowId)->widget();
        // File gets F as its mnemonic, so Format, whose F is taken, becomes F&ormat.
        QMenu* file = groupMenu(window, QStringLiteral("&File"));
        QVERIFY2(file, qPrintable(QString::number(windowId)));
        QAction* save = entryWithId(file, 22);
        QVERIFY(save);
        QCOMPARE(save->text(), QStringLiteral("&Save"));
        QVERIFY(save->shortcut().isEmpty());
        // The hidden group hides only its own entry.
        QMenu* format = groupMenu(window, QStringLiteral("F&ormat"));
        QVERIFY(format);
        QVERIFY(!format->menuAction()->isVisible());
        QVERIFY(file->menuAction()->isVisible());
        const QString prefix = node(windowId)->attribute(QStringLiteral("name"));
        // Tool buttons are named after their window's name, _ToolBarItem_ and the item's name, so
        // each window has its own.
        QVERIFY(window->findChild<QToolButton*>(prefix + QStringLiteral("_ToolBarItem_save")));
        QVERIFY(window->findChild<QAction*>(QStringLiteral("ToolBarSeparator_0")));
    }
    // Choosing the entry in either window sends the same action.
    entryWithId(groupMenu(node(40)->widget(), QStringLiteral("&File")), 22)->trigger();
    QCOMPARE(nextEvents(), actionEvent(6));
    answer();
    entryWithId(groupMenu(node(1)->widget(), QStringLiteral("&File")), 22)->trigger();
    QCOMPARE(nextEvents(), actionEvent(6));
    answer();
    // Tool buttons work in the current window only.
    auto* here = node(1)->widget()->findChild<QToolButton*>(QStringLiteral("w_ToolBarItem_save"));
    auto* there = node(40)->widget()->findChild<QToolButton*>(QStringLiteral("v_ToolBarItem_save"));
    QVERIFY(here->isEnabled());
    QVERIFY(!there->isEnabled());
    here->click();
    QCOMPARE(nextEvents(), actionEvent(6));
    // Making Window 40 current enables its button.
    answer(QStringLiteral("{un 0 {{currentWindow \"40\"}}}"));
    QTRY_VERIFY(there->isEnabled());
    there->click();
    QCOMPARE(nextEvents(), actionEvent(6));
    // Hiding separator 32 once hides its copy in both windows.
    answer(QStringLiteral("{un 32 {{hidden \"1\"}}}"));
    for (const int windowId : {1, 40})
        QVERIFY(!node(windowId)->widget()->findChild<QAction*>(QStringLiteral("ToolBarSeparator_0"))->isVisible());
    // Removing the decorations leaves both windows without them.
    answer(QStringLiteral("{rn 20} {rn 30}"));
    for (const int windowId : {1, 40}) {
        QVERIFY(!groupMenu(node(windowId)->widget(), QStringLiteral("&File")));
        QVERIFY(!node(windowId)->widget()->findChild<FToolBar*>());
    }
}

void TestMenus::laterToolBarsDockFirst_data()
{
    QTest::addColumn<QString>("position");
    QTest::newRow("top") << values::top;
    QTest::newRow("bottom") << values::bottom;
}

void TestMenus::laterToolBarsDockFirst()
{
    // Each bar docks on a line of its own before the bars already there: the ring menu's frame comes
    // with the window, the application's tool bar when the window registers, the window's own after it.
    QFETCH(QString, position);
    // Both the ring menu and the tool bars go to the same edge.
    const QString styles =
        windowStyles(90, {QStringLiteral("ringMenuPosition"), position, QStringLiteral("toolBarPosition"), position});
    QVERIFY(m_App->build(QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {currentWindow \"1\"}} {%1"
                                        "{ToolBar 30 {} {{ToolBarItem 31 {{name \"save\"} {text \"Save\"}} {}}}}"
                                        "{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {{Label 3 {} {}}}}"
                                        " {ToolBar 40 {} {{ToolBarItem 41 {{name \"own\"} {text \"Own\"}} {}}}}}}}}}\n")
                             .arg(styles),
                         41));
    QWidget* window = node(1)->widget();
    QTRY_VERIFY(window->isVisible());
    QVERIFY(ring() && !ring()->isDocked());
    // The list is ordered from the window's edge inwards: the window's own bar, then the
    // application's, then the ring frame.
    const QList<QWidget*> outwards{static_cast<ToolBar*>(node(40))->toolBarIn(node(1)),
                                   static_cast<ToolBar*>(node(30))->toolBarIn(node(1)), ring()->container()};
    QTRY_VERIFY(std::all_of(outwards.cbegin(), outwards.cend(), [](const QWidget* bar) { return bar->isVisible(); }));
    // From the window's edge inwards: the latest bar first.
    const int direction = position == values::top ? 1 : -1;
    for (qsizetype index = 1; index < outwards.size(); ++index)
        QVERIFY2(direction * (outwards.at(index)->y() - outwards.at(index - 1)->y())
                     >= outwards.at(index - 1)->height(),
                 qPrintable(outwards.at(index)->objectName()));
}

void TestMenus::topMenuMnemonics()
{
    // Mnemonics taken so far stay reserved until release.
    MenuMnemonics taken;
    QCOMPARE(taken.assign(QStringLiteral("Open")), QStringLiteral("&Open"));
    // O is taken by Open, so Options falls back to its next letter, p.
    QCOMPARE(taken.assign(QStringLiteral("Options")), QStringLiteral("O&ptions"));
    QCOMPARE(taken.assign(QStringLiteral("Close")), QStringLiteral("&Close"));
    QCOMPARE(taken.assign(QStringLiteral("Sa&ve")), QStringLiteral("Sa&ve"));
    // C, o and p are all taken, so Cop keeps its text without a mnemonic; End& keeps its trailing
    // ampersand unchanged.
    QCOMPARE(taken.assign(QStringLiteral("Cop")), QStringLiteral("Cop"));
    QCOMPARE(taken.assign(QStringLiteral("End&")), QStringLiteral("End&"));
    taken.release(QStringLiteral("&Close"));
    // Releasing &Close frees C for Cut.
    QCOMPARE(taken.assign(QStringLiteral("Cut")), QStringLiteral("&Cut"));
    // A space is never a mnemonic.
    QCOMPARE(taken.assign(QStringLiteral(" Quit")), QStringLiteral(" &Quit"));
    // O is taken and the spaces are skipped, so x is marked.
    QCOMPARE(taken.assign(QStringLiteral("O  x")), QStringLiteral("O  &x"));
}

// The bar lays out its items whenever they change: an item hidden by the runtime system stays hidden.
void TestMenus::hiddenToolBarItemStaysHidden()
{
    // Item save starts hidden while open shows.
    QVERIFY(m_App->build(QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {currentWindow \"1\"}} {"
                                        "{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {{Label 3 {} {}}}}"
                                        " {ToolBar 30 {} {{ToolBarItem 31 {{name \"save\"} {text \"Save\"} {hidden "
                                        "\"1\"}} {}} {ToolBarItem 32 {{name \"open\"} {text \"Open\"}} {}}}}}}}}}\n"),
                         32));
    QWidget* window = node(1)->widget();
    QTRY_VERIFY(window->isVisible());
    auto* save = window->findChild<QToolButton*>(QStringLiteral("w_ToolBarItem_save"));
    auto* open = window->findChild<QToolButton*>(QStringLiteral("w_ToolBarItem_open"));
    QVERIFY(save && open);
    QTRY_VERIFY(open->isVisible());
    // More items lay the bar out again.
    answer(QStringLiteral("{an 30 ToolBarItem 33 {{name \"print\"} {text \"Print\"}} {}}"));
    auto* print = window->findChild<QToolButton*>(QStringLiteral("w_ToolBarItem_print"));
    QVERIFY(print);
    QTRY_VERIFY(print->isVisible());
    QVERIFY(!save->isVisible());
    // The two items swap: save shows and open hides.
    answer(QStringLiteral("{un 31 {{hidden \"0\"}}} {un 32 {{hidden \"1\"}}}"));
    QTRY_VERIFY(save->isVisible());
    QTRY_VERIFY(!open->isVisible());
    // A further item must not undo the swap.
    answer(QStringLiteral("{an 30 ToolBarItem 34 {{name \"copy\"} {text \"Copy\"}} {}}"));
    QTRY_VERIFY(window->findChild<QToolButton*>(QStringLiteral("w_ToolBarItem_copy"))->isVisible());
    QVERIFY(!open->isVisible());
    QVERIFY(save->isVisible());
}

void TestMenus::entriesAreGivenBackWithTheirWindows_data()
{
    // perWindow is what one more window's copy of the decoration adds to the weight.
    QTest::addColumn<QString>("decoration");
    QTest::addColumn<QString>("styles");
    QTest::addColumn<int>("perWindow");
    QTest::newRow("menu bar") << QStringLiteral(
        "{TopMenu 20 {} {{TopMenuGroup 21 {{text \"File\"}} {{TopMenuCommand 22 {{name \"save\"}} {}}"
        " {TopMenuSeparator 23 {} {}} {TopMenuGroup 24 {{text \"More\"}} {{TopMenuCommand 25 {{name \"open\"}} "
        "{}}}}}}}}") << QString()
                              << 5;
    // The bar, two buttons and a separator.
    QTest::newRow("tool bar") << QStringLiteral("{ToolBar 20 {} {{ToolBarItem 21 {{name \"save\"}} {}} "
                                                "{ToolBarSeparator 22 {} {}} {ToolBarItem 23 {{name \"open\"}} {}}}}")
                              << QString() << 4;
    // The same start menu is shown in two ways, chosen by startMenuPosition under style id 90.
    const QString startMenu = QStringLiteral(
        "{StartMenu 20 {} {{StartMenuGroup 21 {{text \"Programs\"}} {{StartMenuCommand 22 {{text \"Edit\"}} {}}"
        " {StartMenuSeparator 23 {} {}} {StartMenuCommand 24 {{text \"Mail\"}} {}}}}}}");
    QTest::newRow("start menu in menu bars")
        << startMenu << windowStyle(90, QStringLiteral("startMenuPosition"), QStringLiteral("menu")) << 4;
    // The tree and an item for the group and each command.
    QTest::newRow("start menu in trees") << startMenu
                                         << windowStyle(90, QStringLiteral("startMenuPosition"), QStringLiteral("tree"))
                                         << 4;
}

// What every window shows of the application's menu bar, tool bar and start menu counts against the
// application's bound while it shows: a window that goes gives it back, however often windows come
// and go, and so does a decoration that goes.
void TestMenus::entriesAreGivenBackWithTheirWindows()
{
    QFETCH(QString, decoration);
    QFETCH(QString, styles);
    QFETCH(int, perWindow);
    QVERIFY(m_App->build(QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {currentWindow \"1\"}} {%1 %2 "
                                        "{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {{Label 3 {} {}}}}}}}}}\n")
                             .arg(styles, decoration),
                         3));
    const QString window = QStringLiteral("{an 0 Window 40 {{name \"v\"}} {{Form 41 {{name \"g\"}} {}}}}");
    // The weight with Window 1 and the decoration alone.
    const int shown = weight();
    answer(window);
    const int withWindow = weight();
    // Each round removes Window 40 and adds it back, and the weight must return to exactly the
    // same two values every time.
    for (int round = 0; round < 3; ++round) {
        answer(QStringLiteral("{rn 40}"));
        QCOMPARE(weight(), shown);
        answer(window);
        QCOMPARE(weight(), withWindow);
    }
    // A plain window weighs less by what the decoration shows in it.
    answer(QStringLiteral("{rn 40} {rn 20}"));
    // Without the decoration, adding the window costs only the window itself.
    const int plain = weight();
    answer(window);
    // For example, if Window 40 added 12 with the decoration and 7 without it, the decoration's
    // share per window is 5.
    QCOMPARE(withWindow - shown - (weight() - plain), perWindow);
    answer(QStringLiteral("{rn 40}"));
    QCOMPARE(weight(), plain);
}

// One command shows as many menu entries and files as many actions as its bound, and one more is
// refused in the command's own answer.
void TestMenus::commandBoundCountsEveryEntry()
{
    // Builds a root whose File group holds commands TopMenuCommands from id 100, plus an optional
    // separator 99, together with Window 1. A feinfo FunctionCall follows in the same command, so
    // its FunctionCallEvent shows that the command was answered.
    const auto menuBarOf = [](int commands, bool separator) {
        QString entries;
        for (int id = 100; id < 100 + commands; ++id)
            entries += QStringLiteral("{TopMenuCommand %1 {{name \"c%1\"}} {}}").arg(id);
        if (separator)
            entries += QStringLiteral("{TopMenuSeparator 99 {} {}}");
        return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {currentWindow \"1\"}} {{TopMenu 20 {} "
                              "{{TopMenuGroup 21 {{text \"File\"}} {%1}}}} {Window 1 {{name \"w\"}} {{Form 2 {{name "
                              "\"f\"}} {{Label 3 {} {}}}}}}}} {an 0 FunctionCall 4 {{moduleName \"standard\"} {name "
                              "\"feinfo\"} {paramCount \"1\"} {returnCount \"1\"}} {{FunctionCallParameter 5 "
                              "{{dataType \"STRING\"} {value \"fename\"}} {}}}}}\n")
            .arg(entries);
    };
    // A command's entry and its filing as a view of its action count one each.
    QVERIFY(m_App->build(menuBarOf(100, false), 3));
    QVERIFY(m_App->zre().readEvent().contains(QLatin1String("FunctionCallEvent")));
    // Per the comment above, each command weighs 2; whatever else the tree weighs is left in
    // others.
    const int others = weight() - 2 * 100;
    // The weight that menu entries can still use under one command's bound.
    const int room = WidgetBudget::maxCommandWeight - others;

    // A second application over the same harness, which starts from a budget of its own, as
    // full.view() shows.
    TestApplication full(*m_Client);
    QVERIFY(full.isConnected());
    // room / 2 commands use 2 each, and an odd unit goes to the separator. For example, a room of
    // 7 gives 3 commands and a separator, reaching the bound exactly.
    full.zre().sendCommand(menuBarOf(room / 2, room % 2 == 1));
    QVERIFY(full.zre().readEvent().contains(QLatin1String("FunctionCallEvent")));
    // A command that reaches the bound exactly is accepted.
    QCOMPARE(full.view().widgetBudget().applicationWeight(), WidgetBudget::maxCommandWeight);

    TestApplication over(*m_Client);
    QVERIFY(over.isConnected());
    // One more command puts the tree 1 or 2 over the bound.
    over.zre().sendCommand(menuBarOf(room / 2 + 1, false));
    const QString refused = over.zre().readEvent();
    // The refusal is a DestroyEvent with status -3 that names both limits, and no
    // FunctionCallEvent comes with it.
    QVERIFY2(
        refused.contains(QStringLiteral("{  DestroyEvent  0 { { status \"-3\" } { message \"Invalid AUI Tree: more "
                                        "than %1 widgets, menu entries and actions built by one command (a table, "
                                        "matrix or window counts as %2)\"} } }")
                             .arg(WidgetBudget::maxCommandWeight)
                             .arg(WidgetBudget::heavyWidgetWeight))
            && !refused.contains(QLatin1String("FunctionCallEvent")),
        qPrintable(refused.left(300)));
    // After refusing, the client drops that connection.
    QVERIFY(over.zre().waitForDisconnected());
}

QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
