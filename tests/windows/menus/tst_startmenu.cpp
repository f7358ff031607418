// The start menu end to end through the fake runtime system: its pop tree,
// the trees docked in windows and the menus in menu bars built from one om
// command, choosing a command by click and by keyboard, hidden and disabled
// entries, entries removed while they are open, the sizes the trees keep
// across a restart of the client, and the start menus of a container and of
// its child application in the container's window.

#include <QApplication>
#include <QDockWidget>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>

#include "core/net/ControllerVM.h"
#include "core/protocol/Names.h"
#include "core/settings/AppSettings.h"
#include "core/tree/NodeKind.h"
#include "tests/support/TemporarySettings.h"
#include "tests/support/TestNodes.h"
#include "tests/windows/WindowsTestSupport.h"
#include "windows/main/UserInterface.h"
#include "windows/menus/StartMenu.h"
#include "windows/menus/StartMenuListView.h"

namespace {
// Builds the event text the client sends when a command is chosen, naming the command's node as
// idRef; actionEvent(14) gives "{ ActionEvent 0 { { idRef \"14\"} } } ". QCOMPARE matches it
// exactly, so the spacing and the trailing space must stay as written.
QString actionEvent(int id)
{
    return QStringLiteral("{ ActionEvent 0 { { idRef \"%1\"} } } ").arg(id);
}

// A Style node named name with one attribute.
QString style(int id, const QString& name, const QString& attribute, const QString& value)
{
    // Each style uses two ids: id for the Style and id + 1 for its one StyleAttribute. style(90,
    // ...) takes 90 and 91, so callers step by two: 90 and 92 here, 94 and 96 in the tests. The
    // two-argument arg() fills %4 and %5 together.
    return QStringLiteral("{Style %1 {{name \"%2\"}} {{StyleAttribute %3 {{name \"%4\"} {value \"%5\"}} {}}}}")
        .arg(id)
        .arg(name)
        .arg(id + 1)
        .arg(attribute, value);
}

// The start menu 10 "Programs": File 11 (Open 12, a separator 13, Save 14), Format 15 (Bold 16 and
// Colours 17 with Red 18), Fo 19 without entries, and the command 20 outside any group.
const QString startMenu = QStringLiteral(
    "{StartMenu 10 {{text \"Programs\"}} {"
    " {StartMenuGroup 11 {{text \"File\"}} {"
    "  {StartMenuCommand 12 {{text \"Open\"}} {}} {StartMenuSeparator 13 {} {}} {StartMenuCommand 14 {{text "
    "\"Save\"}} {}}}}"
    " {StartMenuGroup 15 {{text \"Format\"}} {"
    "  {StartMenuCommand 16 {{text \"Bold\"}} {}}"
    "  {StartMenuGroup 17 {{text \"Colours\"}} {{StartMenuCommand 18 {{text \"Red\"}} {}}}}}}"
    " {StartMenuGroup 19 {{text \"Fo\"}} {}}"
    " {StartMenuCommand 20 {{text \"Loose\"}} {}}}}");

// A root whose Window 1 "w" shows the start menu as a tree and Window 40 "v" as menus; Label 3 in
// Window 1 has the focus. styles come first, the start menu after the windows.
QString startMenuTree(const QString& styles = QString())
{
    // %1 and %2 are the window classes t (tree) and m (menu), which take ids 90 to 93. %3 is any
    // extra styles from the test, numbered from 94. %4 is the start menu, nodes 10 to 20. The
    // settings keys below rely on the root being named "app" and Window 1 "w".
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {currentWindow \"1\"} {focus \"3\"}} {"
                          "%1 %2 %3"
                          "{Window 1 {{name \"w\"} {style \"t\"}} {{Form 2 {{name \"f\"}} {{Label 3 {} {}}}}}}"
                          "{Window 40 {{name \"v\"} {style \"m\"}} {{Form 41 {{name \"g\"}} {{Label 42 {} {}}}}}}"
                          "%4}}}\n")
        .arg(style(90, QStringLiteral("Window.t"), QStringLiteral("startMenuPosition"), QStringLiteral("tree")),
             style(92, QStringLiteral("Window.m"), QStringLiteral("startMenuPosition"), QStringLiteral("menu")), styles,
             startMenu);
}

// Lists the column-0 texts of the item's direct children, in order. Deeper levels are not
// included, and an item without children gives an empty list.
QStringList texts(const QTreeWidgetItem* item)
{
    QStringList found;
    for (int index = 0; index < item->childCount(); ++index)
        found.append(item->child(index)->text(0));
    return found;
}

// Searches direct children only and returns the first whose text matches; null when none does.
QTreeWidgetItem* itemWithText(const QTreeWidgetItem* under, const QString& text)
{
    for (int index = 0; index < under->childCount(); ++index)
        if (under->child(index)->text(0) == text)
            return under->child(index);
    return nullptr;
}

// A null widget is treated as having no actions, so the result is null. groupMenu can then chain
// through a missing entry. Texts are compared with their & marks, so callers pass "&File", not
// "File".
QAction* entryWithText(const QWidget* menu, const QString& text)
{
    for (QAction* entry : menu ? menu->actions() : QList<QAction*>())
        if (entry->text() == text)
            return entry;
    return nullptr;
}

// The mouse events of a double click on the item, as the window system sends them.
void doubleClick(QTreeWidget* tree, const QTreeWidgetItem* item)
{
    // Being a widget, the viewport receives the events synchronously through sendEvent, so the
    // tree reacts before this returns.
    QWidget* viewport = tree->viewport();
    // visualItemRect is in viewport coordinates. The item must be visible, with its parent
    // expanded and the window exposed, or the rectangle is empty and the click misses.
    const QPoint point = tree->visualItemRect(item).center();
    // The order is press, release, double click, release, which is what a real double click
    // produces. Leaving out the first press and release would not give the view a real double
    // click.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                    QEvent::MouseButtonRelease}) {
        // The buttons still held: left during a press and the double click, none after a release.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, viewport->mapToGlobal(point), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
}

// The root of a container "box" or of its child "kid" with Window 1; every window shows the start
// menu at position, and the root has the start menu when withMenu is set.
QString containerTree(const QString& type, const QString& position, bool withMenu)
{
    // The child names the container it joins, "box", and has its own name "kid"; the container
    // only names itself "box".
    const QString joins = type == QLatin1String("child") ? QStringLiteral("{container \"box\"} {name \"kid\"}")
                                                         : QStringLiteral("{name \"box\"}");
    // windowStyle takes id 90, the start menu nodes 10 to 20, and Window 1 and Form 2 the rest.
    // Only the application built with withMenu set has node 20, which is why
    // showsInContainerWindow waits for it.
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{type \"%1\"} %2 {currentWindow \"1\"}} {%3 "
                          "{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {}}}} %4}}}\n")
        .arg(type, joins, windowStyle(90, QStringLiteral("startMenuPosition"), position),
             withMenu ? startMenu : QString());
}

// Settings keys of the application named "app" and of its window "w", as named in startMenuTree.
// Pop tree sizes are stored under the first and window tree sizes under the second.
const QString appKey = QStringLiteral("/Application/app/");
const QString windowKey = QStringLiteral("/Application/app/Windows/w/");
} // namespace

// Each test starts a client and an application of its own through start(), or builds them itself.
// init gives it fresh temporary settings, and cleanup stops the client before dropping those
// settings.
class TestStartMenu : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void treesBuiltFromCommand();
    void mnemonics();
    void menusChooseCommands();
    void treeChoosesByClickAndSpace();
    void hiddenAndDisabledEntries();
    void textChangeGivesLetterBack();
    void laterEntriesJoinEveryView();
    void removedWhileOpen();
    void windowRemovedLeavesItsTree();
    void startMenuKeyOpensPopTree();
    void escapeReturnsToField();
    void secondStartMenuBuildsNothing();
    void sizesPersistAcrossRestart();
    void defaultsStoreNothing_data();
    void defaultsStoreNothing();
    void badStoredSizesAreNotUsed_data();
    void badStoredSizesAreNotUsed();
    void showsInContainerWindow_data();
    void showsInContainerWindow();

private:
    Node* node(int id) const { return m_App->node(id); }
    // Node 10 is the start menu in every tree these tests build.
    StartMenu* menu() const { return static_cast<StartMenu*>(node(10)); }
    // A null window selects the pop tree; a window node selects the tree docked in that window.
    StartMenuListView* popTree() const { return menu()->tree(nullptr); }
    StartMenuListView* windowTree() const { return menu()->tree(node(1)); }
    // Window 40 has class m, so it shows the start menu as menus in its menu bar.
    QMenuBar* menuBar() const { return node(40)->widget()->findChild<QMenuBar*>(); }
    // Null when the menu bar has no entry with that text, or the entry has no menu.
    QMenu* groupMenu(const QString& label) const
    {
        QAction* entry = entryWithText(menuBar(), label);
        return entry ? entry->menu() : nullptr;
    }
    void start(const QString& styles = QString())
    {
        m_Client = std::make_unique<ClientHarness>();
        m_App = std::make_unique<TestApplication>(*m_Client);
        QVERIFY(m_App->isConnected());
        // The build's last node is 20, the command outside any group.
        QVERIFY(m_App->build(startMenuTree(styles), 20));
        // Polls until the controller no longer holds the token, before any test sends commands or
        // reads events.
        QTRY_VERIFY(!m_App->controller()->hasToken());
    }
    void stop()
    {
        // When the client ended the connection itself, the controller is not removed a second
        // time.
        if (m_App && m_App->controller() && !m_Ended)
            m_Client->remove(m_App->controller());
        // The application is built on a reference to the client, so it is destroyed first.
        m_App.reset();
        m_Client.reset();
    }
    // Sends a command and waits until the client has run it.
    void answer(const QString& commands = QString())
    {
        // Each call gets a new number: the first sends "om 101 {... {un 0 {{sequence \"101\"}}}}".
        // Numbering starts at 101, so the command numbers never equal the 0 and 1 the tests use.
        ++m_Answers;
        // The sequence update comes after the given commands in the same om command, so once the
        // root shows the new number, every command before it has run.
        m_App->zre().sendCommand(
            QStringLiteral("om %1 {%2 {un 0 {{sequence \"%1\"}}}}\n").arg(m_Answers + 100).arg(commands));
        // The number rises with each call, so a value left by an earlier answer cannot satisfy
        // this wait.
        QTRY_COMPARE(node(0)->attribute(QStringLiteral("sequence")), QString::number(m_Answers + 100));
    }
    // Fails when the runtime side has anything to read from the client, such as an action event
    // sent by mistake.
    void expectNothing() { QVERIFY(m_App->zre().readAvailable(100).isEmpty()); }

    // Created in init and reset in cleanup after stop(), so sizes the client stores when it stops
    // land in these temporary settings.
    std::unique_ptr<TemporarySettings> m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<TestApplication> m_App;
    int m_Answers = 0;
    // The client ended the connection itself.
    bool m_Ended = false;
};

void TestStartMenu::initTestCase()
{
    // Registers Label so the Label nodes used for focus can be built.
    wireLayersOnce();
    TestNode::registerTag(QStringLiteral("Label"), NodeKind::Label, true);
}

// The test object lives across all test functions, so per-test state is reset here.
void TestStartMenu::init()
{
    m_Settings = std::make_unique<TemporarySettings>();
    m_Answers = 0;
    // Clears the ended flag so the next test's stop() removes its controller again.
    m_Ended = false;
}

void TestStartMenu::cleanup()
{
    // Stops the client before its settings go, so writes made while stopping have somewhere to
    // land.
    stop();
    m_Settings.reset();
}

// A single om command builds three views at once: the pop tree, the tree docked in Window 1 (class
// t) and the menus in Window 40 (class m).
void TestStartMenu::treesBuiltFromCommand()
{
    start();
    QCOMPARE(node(10)->kind(), int(NodeKind::StartMenu));
    QCOMPARE(m_App->view().startMenu(), node(10));
    // The pop tree: a window of its own, not shown until asked for.
    FMainWindow* popWindow = menu()->popTreeWindow();
    QVERIFY(popWindow);
    QCOMPARE(popWindow->objectName(), QStringLiteral("STARTMENU"));
    QCOMPARE(popWindow->windowTitle(), QStringLiteral("Programs"));
    QVERIFY(popWindow->isWindow());
    QVERIFY(!popWindow->isVisible());
    QCOMPARE(popTree()->objectName(), QStringLiteral("STARTMENU_LIST"));
    QCOMPARE(popWindow->centralWidget(), popTree());
    QCOMPARE(node(10)->widget(), popTree());
    QVERIFY(popTree()->isHeaderHidden());
    QCOMPARE(popTree()->focusPolicy(), Qt::ClickFocus);
    // Window 1's tree, docked at its left.
    auto* dock = node(1)->widget()->findChild<QDockWidget*>(QStringLiteral("StartMenu_txt_Programs"));
    QVERIFY(dock);
    QCOMPARE(dock->widget(), windowTree());
    QCOMPARE(static_cast<QMainWindow*>(node(1)->widget())->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
    QCOMPARE(windowTree()->objectName(), QStringLiteral("w_Window_StartMenu_txt_Programs_ListView"));
    QCOMPARE(windowTree()->headerItem()->text(0), QStringLiteral("Programs"));
    QCOMPARE(m_App->view().nodeOfWidget(windowTree()), node(10));
    // Window 40 shows menus, so it gets no docked tree.
    QVERIFY(!node(40)->widget()->findChild<QDockWidget*>(dock->objectName()));
    // Both trees hold the groups; separators and the command outside a group show in none.
    for (StartMenuListView* tree : {popTree(), windowTree()}) {
        const QTreeWidgetItem* top = tree->invisibleRootItem();
        // The empty group Fo still shows as an item with no children; separator 13 and command 20
        // do not show.
        QCOMPARE(texts(top), QStringList({"File", "Format", "Fo"}));
        QCOMPARE(texts(top->child(0)), QStringList({"Open", "Save"}));
        QCOMPARE(texts(top->child(1)), QStringList({"Bold", "Colours"}));
        QCOMPARE(texts(top->child(1)->child(1)), QStringList({"Red"}));
        QCOMPARE(top->child(2)->childCount(), 0);
    }
    // Window 40's menu bar: the groups as menus, with their separator.
    QMenu* file = groupMenu(QStringLiteral("&File"));
    QVERIFY(file);
    QCOMPARE(file->objectName(), node(11)->widgetName());
    QCOMPARE(file->actions().size(), 3);
    QCOMPARE(file->actions().at(0)->text(), QStringLiteral("&Open"));
    QVERIFY(file->actions().at(1)->isSeparator());
    // The menu entry carries its command's node id, 14 for Save, and gets no keyboard shortcut.
    QCOMPARE(file->actions().at(2)->data().toInt(), 14);
    QVERIFY(file->actions().at(2)->shortcut().isEmpty());
    QMenu* format = groupMenu(QStringLiteral("F&ormat"));
    QVERIFY(format);
    QVERIFY(entryWithText(format, QStringLiteral("&Colours")));
    QVERIFY(entryWithText(format, QStringLiteral("&Colours"))->menu());
    // The command outside any group gets no entry in the menu bar either.
    QVERIFY(!entryWithText(menuBar(), QStringLiteral("&Loose")));
    // Window 1 shows a tree, so it has no menu for the group.
    QVERIFY(!node(1)->widget()->findChild<QMenu*>(node(11)->widgetName()));
}

void TestStartMenu::mnemonics()
{
    start();
    // File takes F. Open and Save take O and S even though Format holds O at the top, so letters
    // are counted among the entries of one group.
    QCOMPARE(node(11)->attribute(attrs::internalText), QStringLiteral("&File"));
    // Format cannot have F; Fo finds no free letter before its last and takes none.
    QCOMPARE(node(15)->attribute(attrs::internalText), QStringLiteral("F&ormat"));
    QCOMPARE(node(19)->attribute(attrs::internalText), QStringLiteral("F&o"));
    QCOMPARE(node(12)->attribute(attrs::internalText), QStringLiteral("&Open"));
    QCOMPARE(node(14)->attribute(attrs::internalText), QStringLiteral("&Save"));
    QCOMPARE(node(17)->attribute(attrs::internalText), QStringLiteral("&Colours"));
    // Format took O; a marked text keeps its mark and takes no letter.
    answer(QStringLiteral("{an 10 StartMenuGroup 21 {{text \"Options\"}} {}} {an 10 StartMenuGroup 22 {{text "
                          "\"Sa&ve\"}} {}} {an 10 StartMenuGroup 23 {{text \"End&\"}} {}} "
                          "{an 10 StartMenuGroup 24 {{text \"\"}} {}}"));
    // Options cannot take O, which Format holds, and takes P.
    QCOMPARE(node(21)->attribute(attrs::internalText), QStringLiteral("O&ptions"));
    QCOMPARE(node(22)->attribute(attrs::internalText), QStringLiteral("Sa&ve"));
    QCOMPARE(node(23)->attribute(attrs::internalText), QStringLiteral("End&"));
    // An empty text stays empty, with no mark.
    QCOMPARE(node(24)->attribute(attrs::internalText), QString());
    // The menu bar shows the trailing & as given.
    QVERIFY(entryWithText(menuBar(), QStringLiteral("End&")));
    // A text whose last letter is free marks it without taking it: the next text may still have it.
    answer(QStringLiteral("{an 10 StartMenuGroup 25 {{text \"Fx\"}} {}} {an 10 StartMenuGroup 26 {{text \"Xy\"}} {}}"));
    // F is taken and x is the last letter, so x is marked but not taken; Xy can still take X.
    QCOMPARE(node(25)->attribute(attrs::internalText), QStringLiteral("F&x"));
    QCOMPARE(node(26)->attribute(attrs::internalText), QStringLiteral("&Xy"));
}

// Each chosen command sends one action event with its node id; answer() syncs after each, and
// expectNothing confirms no second event followed.
void TestStartMenu::menusChooseCommands()
{
    start();
    entryWithText(groupMenu(QStringLiteral("&File")), QStringLiteral("&Save"))->trigger();
    QCOMPARE(m_App->nextEvents(), actionEvent(14));
    answer();
    // A command of a sub-menu.
    QMenu* colours = entryWithText(groupMenu(QStringLiteral("F&ormat")), QStringLiteral("&Colours"))->menu();
    entryWithText(colours, QStringLiteral("&Red"))->trigger();
    QCOMPARE(m_App->nextEvents(), actionEvent(18));
    answer();
    expectNothing();
}

void TestStartMenu::treeChoosesByClickAndSpace()
{
    start();
    // The window must be exposed before visualItemRect gives real rectangles for doubleClick.
    QWidget* window = node(1)->widget();
    QTRY_VERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    StartMenuListView* tree = windowTree();
    QTreeWidgetItem* file = itemWithText(tree->invisibleRootItem(), QStringLiteral("File"));
    // A double click on a group opens it and sends nothing.
    QVERIFY(!file->isExpanded());
    doubleClick(tree, file);
    QTRY_VERIFY(file->isExpanded());
    expectNothing();
    QTreeWidgetItem* open = itemWithText(file, QStringLiteral("Open"));
    doubleClick(tree, open);
    QCOMPARE(m_App->nextEvents(), actionEvent(12));
    // Syncs with the client so the event for Space below is read on its own.
    answer();
    // Space on the current command sends it once; on a group it opens or closes it.
    tree->setCurrentItem(itemWithText(file, QStringLiteral("Save")));
    QTest::keyClick(tree, Qt::Key_Space);
    QCOMPARE(m_App->nextEvents(), actionEvent(14));
    answer();
    tree->setCurrentItem(file);
    // File is expanded from the double click above, so Space closes it.
    QTest::keyClick(tree, Qt::Key_Space);
    QVERIFY(!file->isExpanded());
    expectNothing();
    // The pop tree answers double clicks too.
    QTreeWidgetItem* red = popTree()->topLevelItem(1)->child(1)->child(0);
    Q_EMIT popTree()->itemDoubleClicked(red, 0);
    QCOMPARE(m_App->nextEvents(), actionEvent(18));
    answer();
}

void TestStartMenu::hiddenAndDisabledEntries()
{
    start();
    // Hides Save (14) and Format (15); disables Open (12) with "2" and the File group (11) with
    // "1".
    answer(QStringLiteral("{un 14 {{hidden \"1\"}}} {un 12 {{disabled \"2\"}}} {un 15 {{hidden \"1\"}}} "
                          "{un 11 {{disabled \"1\"}}}"));
    QMenu* file = groupMenu(QStringLiteral("&File"));
    for (StartMenuListView* tree : {popTree(), windowTree()}) {
        QTreeWidgetItem* fileItem = tree->topLevelItem(0);
        // A hidden command hides everywhere; a hidden group hides its menu entry only.
        QVERIFY(itemWithText(fileItem, QStringLiteral("Save"))->isHidden());
        QVERIFY(!tree->topLevelItem(1)->isHidden());
        // Only "0" enables.
        QVERIFY(itemWithText(fileItem, QStringLiteral("Open"))->isDisabled());
        // Disabling a group disables its item as well as its menu.
        QVERIFY(fileItem->isDisabled());
    }
    QVERIFY(!entryWithText(file, QStringLiteral("&Save"))->isVisible());
    QVERIFY(!entryWithText(file, QStringLiteral("&Open"))->isEnabled());
    QVERIFY(!file->menuAction()->isEnabled());
    QVERIFY(!groupMenu(QStringLiteral("F&ormat"))->menuAction()->isVisible());
    // Fo was not touched and stays visible.
    QVERIFY(entryWithText(menuBar(), QStringLiteral("F&o"))->isVisible());
    // A disabled command sends nothing, whichever way it is chosen.
    entryWithText(file, QStringLiteral("&Open"))->trigger();
    StartMenuListView* tree = windowTree();
    tree->setCurrentItem(itemWithText(tree->topLevelItem(0), QStringLiteral("Open")));
    // Space on a disabled command in a tree, after the menu trigger above; neither may send an
    // event.
    QTest::keyClick(tree, Qt::Key_Space);
    expectNothing();
    // "0" shows and enables again.
    answer(QStringLiteral("{un 14 {{hidden \"0\"}}} {un 12 {{disabled \"0\"}}} {un 11 {{disabled \"0\"}}}"));
    QVERIFY(!itemWithText(tree->topLevelItem(0), QStringLiteral("Save"))->isHidden());
    QVERIFY(entryWithText(file, QStringLiteral("&Save"))->isVisible());
    entryWithText(file, QStringLiteral("&Open"))->trigger();
    QCOMPARE(m_App->nextEvents(), actionEvent(12));
    answer();
}

// File becomes Edit and takes E. That frees F, which Fun then takes.
void TestStartMenu::textChangeGivesLetterBack()
{
    start();
    answer(QStringLiteral("{un 11 {{text \"Edit\"}}}"));
    QCOMPARE(node(11)->attribute(attrs::internalText), QStringLiteral("&Edit"));
    QCOMPARE(popTree()->topLevelItem(0)->text(0), QStringLiteral("Edit"));
    QVERIFY(groupMenu(QStringLiteral("&Edit")));
    // F is free again.
    answer(QStringLiteral("{un 19 {{text \"Fun\"}}}"));
    QCOMPARE(node(19)->attribute(attrs::internalText), QStringLiteral("&Fun"));
    // A removed group gives its letter back too.
    answer(QStringLiteral("{rn 19} {an 10 StartMenuGroup 21 {{text \"Fax\"}} {}}"));
    QCOMPARE(node(21)->attribute(attrs::internalText), QStringLiteral("&Fax"));
    // A marked text took no letter: going, it gives back none, not the one another group holds.
    answer(QStringLiteral("{an 10 StartMenuGroup 22 {{text \"&Find\"}} {}}"));
    // Fax (21) holds F. Removing &Find must not free F, so Fig takes I.
    answer(QStringLiteral("{rn 22} {an 10 StartMenuGroup 23 {{text \"Fig\"}} {}}"));
    QCOMPARE(node(23)->attribute(attrs::internalText), QStringLiteral("F&ig"));
}

// Commands and groups added after the build show up in the pop tree, the docked tree and the menu
// bar.
void TestStartMenu::laterEntriesJoinEveryView()
{
    start();
    answer(
        QStringLiteral("{an 11 StartMenuCommand 21 {{text \"Print\"}} {}} {an 11 StartMenuSeparator 22 {} {}}"
                       " {an 10 StartMenuGroup 23 {{text \"Help\"}} {{StartMenuCommand 24 {{text \"About\"}} {}}}}"));
    for (StartMenuListView* tree : {popTree(), windowTree()}) {
        QCOMPARE(texts(tree->topLevelItem(0)), QStringList({"Open", "Save", "Print"}));
        QCOMPARE(texts(tree->invisibleRootItem()), QStringList({"File", "Format", "Fo", "Help"}));
        QCOMPARE(texts(tree->topLevelItem(3)), QStringList({"About"}));
    }
    QMenu* file = groupMenu(QStringLiteral("&File"));
    // The menu is Open, separator, Save, Print, separator; the trees leave both separators out.
    QCOMPARE(file->actions().size(), 5);
    QCOMPARE(file->actions().at(3)->text(), QStringLiteral("&Print"));
    QVERIFY(file->actions().at(4)->isSeparator());
    entryWithText(groupMenu(QStringLiteral("&Help")), QStringLiteral("&About"))->trigger();
    QCOMPARE(m_App->nextEvents(), actionEvent(24));
    answer();
}

// Removes a group while its menu, its Colours sub-menu and the pop tree, with Colours current, are
// all open.
void TestStartMenu::removedWhileOpen()
{
    start();
    QMenu* format = groupMenu(QStringLiteral("F&ormat"));
    format->popup(node(40)->widget()->mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(format->isVisible());
    QPointer<QMenu> open = entryWithText(format, QStringLiteral("&Colours"))->menu();
    open->popup(node(40)->widget()->mapToGlobal(QPoint(40, 40)));
    QTRY_VERIFY(open->isVisible());
    menu()->activate();
    QTRY_VERIFY(menu()->popTreeWindow()->isVisible());
    // Format, then Colours: the current item of the pop tree is inside the group removed next.
    popTree()->setCurrentItem(popTree()->topLevelItem(1)->child(1));
    answer(QStringLiteral("{rn 15}"));
    QVERIFY(!node(15));
    // The QPointer shows that the open sub-menu was destroyed.
    QVERIFY(!open);
    QCOMPARE(texts(popTree()->invisibleRootItem()), QStringList({"File", "Fo"}));
    QCOMPARE(texts(windowTree()->invisibleRootItem()), QStringList({"File", "Fo"}));
    QVERIFY(!groupMenu(QStringLiteral("F&ormat")));
    // A command goes from its menus and trees alike.
    answer(QStringLiteral("{rn 12}"));
    QCOMPARE(texts(popTree()->topLevelItem(0)), QStringList({"Save"}));
    // Only the separator and Save are left of File's three entries.
    QCOMPARE(groupMenu(QStringLiteral("&File"))->actions().size(), 2);
    expectNothing();
    // The start menu goes with every view of it while its pop tree is open.
    QPointer<FMainWindow> popWindow = menu()->popTreeWindow();
    answer(QStringLiteral("{rn 10}"));
    QVERIFY(!popWindow);
    QVERIFY(!node(1)->widget()->findChild<QDockWidget*>(QStringLiteral("StartMenu_txt_Programs")));
    QVERIFY(!entryWithText(menuBar(), QStringLiteral("&File")));
    QVERIFY(!m_App->view().startMenu());
    // Removing the start menu does not end the connection, unlike the second start menu below.
    QVERIFY(m_App->isConnected());
}

void TestStartMenu::windowRemovedLeavesItsTree()
{
    start();
    QPointer<StartMenuListView> tree = windowTree();
    answer(QStringLiteral("{rn 1}"));
    QVERIFY(!tree);
    // Entries that come later reach the views that are left.
    answer(QStringLiteral("{an 11 StartMenuCommand 21 {{text \"Print\"}} {}}"));
    // Only the null entry, the pop tree, is left; Window 1's tree went with the window.
    QCOMPARE(menu()->treeWindows(), QList<const Node*>({nullptr}));
    QCOMPARE(texts(popTree()->topLevelItem(0)), QStringList({"Open", "Save", "Print"}));
    // A new window of the same name gets a tree of its own.
    answer(QStringLiteral("{an 0 Window 50 {{name \"w\"} {style \"t\"}} {}}"));
    QVERIFY(menu()->tree(node(50)));
    QCOMPARE(texts(menu()->tree(node(50))->topLevelItem(0)), QStringList({"Open", "Save", "Print"}));
    answer(QStringLiteral("{rn 40}"));
    // Removing Window 40 leaves no window showing the start menu as menus.
    QVERIFY(menu()->menuWindows().isEmpty());
}

void TestStartMenu::startMenuKeyOpensPopTree()
{
    // Id 94 follows the two window classes. The class "Window" sets poptree for windows without a
    // class of their own, such as Window 50.
    start(style(94, QStringLiteral("Window"), QStringLiteral("startMenuPosition"), QStringLiteral("poptree")));
    // Window 1 has a class of its own: it keeps its tree; the current window with "poptree" is
    // made current.
    answer(QStringLiteral("{an 0 Window 50 {{name \"p\"}} {}} {un 0 {{currentWindow \"50\"}}}"));
    QWidget* window = node(50)->widget();
    QTRY_VERIFY(window->isVisible());
    FMainWindow* popWindow = menu()->popTreeWindow();
    QVERIFY(!popWindow->isVisible());
    // Ctrl+Shift+F12 in a poptree window shows the pop tree.
    QTest::keyClick(window, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(popWindow->isVisible());
    // Closing the pop tree only hides it.
    popWindow->close();
    QVERIFY(!popWindow->isVisible());
    // The window still exists after being closed; a second press shows it again.
    QVERIFY(menu()->popTreeWindow());
    QTest::keyClick(window, Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(popWindow->isVisible());
    expectNothing();
}

void TestStartMenu::escapeReturnsToField()
{
    start();
    QTRY_VERIFY(node(1)->widget()->isVisible());
    // Cleared first so only calls made after the key count.
    TestNode::journal().clear();
    QTest::keyClick(windowTree(), Qt::Key_Escape);
    // Escape in the tree gives focus back to Label 3, the root's focus, without sending any event.
    QVERIFY(TestNode::journal().contains(QStringLiteral("setFocusInPlace 3")));
    expectNothing();
}

void TestStartMenu::secondStartMenuBuildsNothing()
{
    start();
    // A second start menu under the same root.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{an 0 StartMenu 30 {} {{StartMenuGroup 31 {{text \"X\"}} {}}}}}\n"));
    // The client reports the error as an event and then closes the connection with the whole
    // application.
    QVERIFY(m_App->zre().readEvent().contains(QStringLiteral("Multiple Start Menu nodes")));
    // The connection ends with everything of the application.
    QVERIFY(m_App->zre().waitForDisconnected());
    // Prevents stop() from removing a controller that has already gone.
    m_Ended = true;
}

void TestStartMenu::sizesPersistAcrossRestart()
{
    start();
    QWidget* window = node(1)->widget();
    QTRY_VERIFY(window->isVisible());
    auto* dock = window->findChild<QDockWidget*>(QStringLiteral("StartMenu_txt_Programs"));
    // The window is enlarged first so the dock can reach 230 wide.
    window->resize(700, 500);
    static_cast<QMainWindow*>(window)->resizeDocks({dock}, {230}, Qt::Horizontal);
    popTree()->resize(170, 260);
    // As a user drags them.
    popTree()->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    popTree()->header()->resizeSection(0, 77);
    windowTree()->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    windowTree()->header()->resizeSection(0, 66);
    // Waits until the layout has applied the dock width before taking the size that should be
    // stored.
    QTRY_VERIFY(windowTree()->width() > 150);
    const QSize treeSize = windowTree()->size();
    // Stopping the client writes the sizes; they are read back below.
    stop();
    AppSettings* settings = AppSettings::instance();
    QCOMPARE(settings->readEntry(appKey + QStringLiteral("StartMenuPopTreeSizeX")), QStringLiteral("170"));
    QCOMPARE(settings->readEntry(appKey + QStringLiteral("StartMenuPopTreeSizeY")), QStringLiteral("260"));
    QCOMPARE(settings->readEntry(appKey + QStringLiteral("StartMenuColumnWidth")), QStringLiteral("77"));
    QCOMPARE(settings->readEntry(windowKey + QStringLiteral("StartMenuTreeSizeX")), QString::number(treeSize.width()));
    QCOMPARE(settings->readEntry(windowKey + QStringLiteral("StartMenuTreeSizeY")), QString::number(treeSize.height()));
    QCOMPARE(settings->readEntry(windowKey + QStringLiteral("StartMenuColumnWidth")), QStringLiteral("66"));
    // A new client reads them back.
    AppSettings::destroy();
    start();
    // A stored size comes back as the tree's size hint, and the stored width as its column width.
    QCOMPARE(popTree()->sizeHint(), QSize(170, 260));
    QCOMPARE(popTree()->header()->sectionSize(0), 77);
    QCOMPARE(windowTree()->sizeHint(), treeSize);
    QCOMPARE(windowTree()->header()->sectionSize(0), 66);
}

void TestStartMenu::defaultsStoreNothing_data()
{
    QTest::addColumn<bool>("ignored");
    QTest::newRow("forceDefaultSettings") << false;
    QTest::newRow("settings ignored") << true;
}

// With forceDefaultSettings on every class ("*") or with settings ignored, stored sizes are
// neither read nor overwritten.
void TestStartMenu::defaultsStoreNothing()
{
    QFETCH(bool, ignored);
    AppSettings::instance()->writeEntry(appKey + QStringLiteral("StartMenuPopTreeSizeX"), QStringLiteral("170"));
    AppSettings::instance()->writeEntry(appKey + QStringLiteral("StartMenuPopTreeSizeY"), QStringLiteral("260"));
    AppSettings::instance()->writeEntry(windowKey + QStringLiteral("StartMenuTreeSizeX"), QStringLiteral("210"));
    AppSettings::instance()->writeEntry(windowKey + QStringLiteral("StartMenuTreeSizeY"), QStringLiteral("300"));
    AppSettings::instance()->setIgnoreSettings(ignored);
    // ".t" is the class of Window 1, so only its tree gets the "large" size; id 96 leaves 94 for
    // the other style.
    const QString sizeStyle = style(96, QStringLiteral(".t"), QStringLiteral("startMenuSize"), QStringLiteral("large"));
    start(ignored ? sizeStyle
                  : style(94, QStringLiteral("*"), QStringLiteral("forceDefaultSettings"), QStringLiteral("1"))
                        + sizeStyle);
    // The pop tree takes the root's size word (none: the default), the window tree the window's.
    QCOMPARE(popTree()->sizeHint(), QSize(100, 160));
    // The "large" size is used instead of the stored 210 by 300.
    QCOMPARE(windowTree()->sizeHint(), QSize(120, 190));
    QCOMPARE(popTree()->header()->sectionResizeMode(0), QHeaderView::ResizeToContents);
    // A size change that, with settings in use, would be stored when the client stops.
    popTree()->resize(150, 150);
    stop();
    AppSettings* settings = AppSettings::instance();
    // Switched back so the reads below see what is stored.
    settings->setIgnoreSettings(false);
    QCOMPARE(settings->readEntry(appKey + QStringLiteral("StartMenuPopTreeSizeX")), QStringLiteral("170"));
    QCOMPARE(settings->readEntry(windowKey + QStringLiteral("StartMenuTreeSizeX")), QStringLiteral("210"));
    // Neither the pop tree nor the window tree wrote a column width.
    QVERIFY(settings->readEntry(appKey + QStringLiteral("StartMenuColumnWidth")).isNull());
    QVERIFY(settings->readEntry(windowKey + QStringLiteral("StartMenuColumnWidth")).isNull());
}

void TestStartMenu::badStoredSizesAreNotUsed_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("column");
    QTest::newRow("negative") << "-5"
                              << "200"
                              << "-1";
    QTest::newRow("zero") << "0"
                          << "200"
                          << "0";
    // The width is valid but the height is INT_MAX, so the whole size is dropped; the column width
    // is dropped too.
    QTest::newRow("huge") << "120"
                          << "2147483647"
                          << "99999999";
    QTest::newRow("not a number") << "wide"
                                  << "200"
                                  << "narrow";
    // A width with no height, and no column width.
    QTest::newRow("one missing") << "120" << QString() << QString();
}

void TestStartMenu::badStoredSizesAreNotUsed()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QString, column);
    AppSettings* settings = AppSettings::instance();
    settings->writeEntry(appKey + QStringLiteral("StartMenuPopTreeSizeX"), width);
    // A null height or column is not written, so the key stays absent in the "one missing" row.
    if (!height.isNull())
        settings->writeEntry(appKey + QStringLiteral("StartMenuPopTreeSizeY"), height);
    if (!column.isNull())
        settings->writeEntry(appKey + QStringLiteral("StartMenuColumnWidth"), column);
    start();
    // In every row the pop tree keeps its default size and its column follows its contents.
    QCOMPARE(popTree()->sizeHint(), QSize(100, 160));
    QCOMPARE(popTree()->header()->sectionResizeMode(0), QHeaderView::ResizeToContents);
}

// Each row sets where the start menu shows, and whether the child or the container owns it.
void TestStartMenu::showsInContainerWindow_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<bool>("childHasMenu");
    QTest::newRow("child's menu") << "menu" << true;
    QTest::newRow("child's tree") << "tree" << true;
    QTest::newRow("container's menu") << "menu" << false;
    QTest::newRow("container's tree") << "tree" << false;
}

void TestStartMenu::showsInContainerWindow()
{
    QFETCH(QString, position);
    QFETCH(bool, childHasMenu);
    // Builds the client directly instead of calling start(); stop() in cleanup still handles
    // m_App, the child.
    m_Client = std::make_unique<ClientHarness>();
    TestApplication container(*m_Client);
    QVERIFY(container.isConnected());
    // The container gets the start menu only when the child does not; the build waits for node 1.
    QVERIFY(container.build(containerTree(QStringLiteral("container"), position, !childHasMenu), 1));
    m_App = std::make_unique<TestApplication>(*m_Client);
    QVERIFY(m_App->isConnected());
    QVERIFY(m_App->build(containerTree(QStringLiteral("child"), position, childHasMenu), 1));
    // The owner is the application that has the start menu, nodes 10 to 20, and waits for its last
    // node.
    TestApplication& owner = childHasMenu ? *m_App : container;
    QTRY_VERIFY(owner.node(20));
    auto* ownerMenu = static_cast<StartMenu*>(owner.node(10));
    // The container root's main window, which holds the MDI windows of both applications.
    FMainWindow* window = static_cast<UserInterface*>(container.node(0))->mainWindow();
    QTRY_VERIFY(window->isVisible());
    const QString dockName = QStringLiteral("StartMenu_txt_Programs");
    // Only the container's own window shows it; the MDI windows of either application do not.
    for (const TestApplication* app : {&container, m_App.get()}) {
        QWidget* mdiWindow = app->node(1)->widget();
        // Each application's Window 1 sits inside the container's main window.
        QCOMPARE(mdiWindow->window(), window);
        QVERIFY(!mdiWindow->findChild<QDockWidget*>(dockName));
    }
    const bool asMenu = position == QLatin1String("menu");
    // As menus, the owner's root appears as the window showing them. As a tree, it appears next to
    // the pop tree's null entry.
    QCOMPARE(ownerMenu->menuWindows(), asMenu ? QList<const Node*>({owner.node(0)}) : QList<const Node*>());
    QCOMPARE(ownerMenu->treeWindows(),
             asMenu ? QList<const Node*>({nullptr}) : QList<const Node*>({nullptr, owner.node(0)}));
    if (asMenu) {
        QAction* file = entryWithText(window->menuBar(), QStringLiteral("&File"));
        QVERIFY(file && file->menu());
        entryWithText(file->menu(), QStringLiteral("&Save"))->trigger();
    } else {
        StartMenuListView* tree = ownerMenu->tree(owner.node(0));
        QVERIFY(tree);
        auto* dock = window->findChild<QDockWidget*>(dockName);
        QVERIFY(dock);
        QCOMPARE(dock->widget(), tree);
        QCOMPARE(window->dockWidgetArea(dock), Qt::LeftDockWidgetArea);
        QTreeWidgetItem* file = itemWithText(tree->invisibleRootItem(), QStringLiteral("File"));
        // Expanded first so Save has a rectangle for doubleClick.
        file->setExpanded(true);
        doubleClick(tree, itemWithText(file, QStringLiteral("Save")));
    }
    // The command's action goes to the application whose start menu it is.
    QCOMPARE(owner.nextEvents(), actionEvent(14));
    // The other application receives nothing.
    QVERIFY((childHasMenu ? container : *m_App).zre().readAvailable(100).isEmpty());
    if (!childHasMenu)
        return;
    // A child that ends takes its start menu out of the container's window.
    m_Client->remove(m_App->controller());
    m_Ended = true;
    QVERIFY(!window->findChild<QDockWidget*>(dockName));
    QVERIFY(!entryWithText(window->menuBar(), QStringLiteral("&File")));
}

QTEST_MAIN(TestStartMenu)
#include "tst_startmenu.moc"
