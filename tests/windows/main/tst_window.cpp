// Windows and forms through the fake runtime system: where windows open
// (MDI child or top level, stored, centred, clamped), what they store, when
// they may be resized, how the focused field is kept in view, the margins of
// a form and the clean-up of a form's stored settings when its version changes.

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QMdiSubWindow>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <tuple>

#include "core/settings/AppSettings.h"
#include "tests/support/TemporarySettings.h"
#include "tests/windows/WindowsTestSupport.h"
#include "tests/windows/main/WindowTestNodes.h"
#include "windows/main/FMainWindow.h"
#include "windows/main/FScrollView.h"
#include "windows/main/FormNode.h"
#include "windows/main/StatusBar.h"
#include "windows/main/UserInterface.h"
#include "windows/main/WindowFocusTimer.h"
#include "windows/main/WindowNode.h"

namespace {
// A root of the given attributes with a Window 1 named by windowName ({} for none), styled by the
// styles, holding a Form 2 with the given content; Window 1 is current.
QString windowTree(const QString& rootAttributes, const QString& windowName, const QString& styles,
                   const QString& formContent = QString(), const QString& formAttributes = QString())
{
    // Each placeholder fills one slot, in argument order. Style nodes stand among the root's
    // children before Window 1, so one Style 10 (from windowStyle) reaches every window. Example:
    // windowTree(container(), named("w"), QString()) gives a root with {type "container"} and a
    // Window 1 named "w" holding an empty Form 2 named "f".
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {text \"App\"} {currentWindow \"1\"} %1} {%3 "
                          "{Window 1 {%2} {{Form 2 {{name \"f\"} %5} {%4}}}}}}}\n")
        .arg(rootAttributes, windowName, styles, formContent, formAttributes);
}

// The name is put into the om text as it stands, with no escaping, so a caller can pass names such
// as "x/w" or an already escaped backslash.
QString named(const QString& name)
{
    return QStringLiteral("{name \"%1\"}").arg(name);
}

// The root attribute that, as windowKinds shows, makes the application's plain windows MDI
// children of its main window.
QString container()
{
    return QStringLiteral("{type \"container\"}");
}

// A named window's geometry lives under this key plus its name, as "w/state", "w/posX" and
// "w/posY"; "app" is the root's name in every tree these tests build.
const QString windowsKey = QStringLiteral("/Application/app/Windows/");
// One entry per form name, holding the version that form last showed with.
const QString versionsKey = QStringLiteral("/Forms/Versions/");
// Subkeys are named form.table, and each holds per-column entries such as "0/width"; formVersions
// shows which of them a form's new version removes.
const QString columnsKey = QStringLiteral("/Forms/Table Columns/");

// Writes straight to the shared settings, so a test can prepare what the application will read
// when it builds its tree.
void store(const QString& key, const QString& value)
{
    AppSettings::instance()->writeEntry(key, value);
}

// Reads one entry back as text, to compare with what the application stored.
QString stored(const QString& key)
{
    return AppSettings::instance()->readEntry(key);
}
} // namespace

// Each test function, and each data row, gets a new client and application from init, which
// cleanup deletes again; the settings object lives across all of them.
class TestWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Done once for the whole run, because wiring and registering node types must not be repeated
    // for every test.
    void initTestCase();
    // Removes /Application and /Forms first, so stored geometry, versions and column widths from
    // one test cannot reach the next. Only then does it build the client and the application that
    // connects to it.
    void init();
    // Deletes the application before its client, since the application was built on a reference to
    // that client.
    void cleanup();
    void windowKinds_data();
    void windowKinds();
    void storedPosition_data();
    void storedPosition();
    void centredOnTheScreen();
    void unnamedWindowStoresNothing_data();
    void unnamedWindowStoresNothing();
    void positionStoredOnRemoval();
    void sizableAuto_data();
    void sizableAuto();
    void mdiChildFrameFollowsStyle_data();
    void mdiChildFrameFollowsStyle();
    void startMenuKey_data();
    void startMenuKey();
    void maximizedWorkspaceTakesChildMaximized();
    void closeOnlyTheCurrentWindow();
    void minimizingTakesTheSiblings();
    void removedWindowLeavesNoFocusReset();
    void formMargins_data();
    void formMargins();
    void noScrollForm();
    void formBesideDockedBarsScrolls();
    void focusedFieldScrolledIntoView();
    void currentRowOfDisplayArrayScrolledIntoView();
    void focusOutsideTheFormsWidgets_data();
    void focusOutsideTheFormsWidgets();
    void messageGoesBeforeItsWindow_data();
    void messageGoesBeforeItsWindow();
    void formVersions_data();
    void formVersions();
    void formNameOfNoKeyStoresNothing_data();
    void formNameOfNoKeyStoresNothing();

private:
    // Gives null once the node is gone, which the removal tests wait for with
    // QTRY_VERIFY(!node(1)).
    Node* node(int id) const { return m_App->node(id); }
    // These casts are unchecked: the caller must pass the id of a node of that kind in the tree it
    // built.
    WindowNode* window(int id = 1) const { return static_cast<WindowNode*>(node(id)); }
    FormNode* form(int id = 2) const { return static_cast<FormNode*>(node(id)); }
    FMainWindow* mainWindow(int id = 1) const { return window(id)->mainWindow(); }
    // Sends one om command the way the runtime system would; every test numbers its commands after
    // the build's om 0.
    void send(const QString& command) { m_App->zre().sendCommand(command); }
    // Gives the events the application has sent back, as one text that closeOnlyTheCurrentWindow
    // compares whole.
    QString nextEvents() { return m_App->nextEvents(); }

    // Lives as long as the test object; init empties its /Application and /Forms trees before each
    // test.
    TemporarySettings m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<TestApplication> m_App;
};

void TestWindow::initTestCase()
{
    wireLayersOnce();
    registerWindowTestNodes();
}

void TestWindow::init()
{
    AppSettings::instance()->removeTree(QStringLiteral("/Application"));
    AppSettings::instance()->removeTree(QStringLiteral("/Forms"));
    m_Client = std::make_unique<ClientHarness>();
    m_App = std::make_unique<TestApplication>(*m_Client);
    QVERIFY(m_App->isConnected());
    EntryField::entered().clear();
}

void TestWindow::cleanup()
{
    m_App.reset();
    m_Client.reset();
}

// Where windows open

void TestWindow::windowKinds_data()
{
    // The modal row shows that a window style overrides the container: that window opens at top
    // level even in a container application.
    QTest::addColumn<QString>("rootAttributes");
    QTest::addColumn<QString>("styles");
    QTest::addColumn<bool>("mdiChild");
    QTest::newRow("normal application") << QString() << QString() << false;
    QTest::newRow("container application") << container() << QString() << true;
    QTest::newRow("modal window of a container")
        << container() << windowStyle(10, QStringLiteral("windowType"), QStringLiteral("modal")) << false;
}

void TestWindow::windowKinds()
{
    QFETCH(QString, rootAttributes);
    QFETCH(QString, styles);
    QFETCH(bool, mdiChild);
    QVERIFY(m_App->build(windowTree(rootAttributes, named(QStringLiteral("w")), styles), 2));
    QTRY_VERIFY(mainWindow()->isVisible());
    QCOMPARE(window()->isMdiChild(), mdiChild);
    QCOMPARE(mainWindow()->isWindow(), !mdiChild);
    QCOMPARE(qobject_cast<QMdiSubWindow*>(mainWindow()->parentWidget()) != nullptr, mdiChild);
    // A container's MDI children show the container's status bar; other windows have their own.
    auto* root = static_cast<UserInterface*>(node(0));
    // A top-level application's root may have no status bar at all. Without the null check, a
    // window whose bar is also null would count as sharing one.
    const bool shared = root->statusBar() && window()->statusBar() == root->statusBar();
    QCOMPARE(shared, mdiChild);
    // The form's scroll view fills the window; noScrollForm shows the one case where the form's
    // own widget does so instead.
    QCOMPARE(mainWindow()->centralWidget(), form()->scrollView());
}

void TestWindow::storedPosition_data()
{
    // In the second row only y is used; the test picks an x near the screen's right edge.
    QTest::addColumn<QPoint>("stored");
    QTest::addColumn<bool>("clampedRight");
    QTest::newRow("on the screen") << QPoint(60, 40) << false;
    QTest::newRow("half off the right edge") << QPoint(0, 40) << true;
}

void TestWindow::storedPosition()
{
    QFETCH(QPoint, stored);
    QFETCH(bool, clampedRight);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // With a screen 1920 wide, right() is 1919 and x is 1879. Any window wider than 40 pixels
    // would reach past the edge, so its frame is moved back until the right edge is 1919.
    const QPoint position = clampedRight ? QPoint(screen.right() - 40, stored.y()) : stored;
    // Stored as text in the same form the application writes it, as positionStoredOnRemoval shows.
    store(windowsKey + QStringLiteral("w/state"), QStringLiteral("normal"));
    store(windowsKey + QStringLiteral("w/posX"), QString::number(position.x()));
    store(windowsKey + QStringLiteral("w/posY"), QString::number(position.y()));
    QVERIFY(m_App->build(windowTree(QString(), named(QStringLiteral("w")), QString()), 2));
    QTRY_VERIFY(mainWindow()->isVisible());
    // The frame geometry includes the title bar and borders, and its top-left is what must match
    // the stored position.
    const QRect frame = mainWindow()->frameGeometry();
    if (clampedRight) {
        // Its right edge lies on the screen's edge.
        QCOMPARE(frame.right(), screen.right());
    } else {
        QCOMPARE(frame.topLeft(), position);
    }
}

void TestWindow::centredOnTheScreen()
{
    // A stored position that the centre style must override.
    store(windowsKey + QStringLiteral("w/state"), QStringLiteral("normal"));
    store(windowsKey + QStringLiteral("w/posX"), QStringLiteral("3"));
    store(windowsKey + QStringLiteral("w/posY"), QStringLiteral("4"));
    QVERIFY(m_App->build(windowTree(QString(), named(QStringLiteral("w")),
                                    windowStyle(10, QStringLiteral("position"), QStringLiteral("center"))),
                         2));
    QTRY_VERIFY(mainWindow()->isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize size = mainWindow()->size();
    // Integer division: with a 1920 by 1080 screen at the origin and a 600 by 400 window, the
    // expected position is (660, 340).
    QCOMPARE(mainWindow()->pos(),
             QPoint((screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2) + screen.topLeft());
}

void TestWindow::unnamedWindowStoresNothing_data()
{
    // A name that is not one settings key is no name for the stored geometry.
    QTest::addColumn<QString>("name");
    QTest::newRow("no name") << QString();
    // The slash would split the key into a path, so the name no longer names one window.
    QTest::newRow("slash") << named(QStringLiteral("/"));
    QTest::newRow("inner slash") << named(QStringLiteral("x/w"));
}

void TestWindow::unnamedWindowStoresNothing()
{
    QFETCH(QString, name);
    // What an unnamed window would read and write if its name were left out of the key.
    store(windowsKey + QStringLiteral("state"), QStringLiteral("normal"));
    // The stored values an unnamed window could wrongly pick up.
    store(windowsKey + QStringLiteral("posX"), QStringLiteral("77"));
    store(windowsKey + QStringLiteral("posY"), QStringLiteral("66"));
    QVERIFY(m_App->build(windowTree(QString(), name, QString()), 2));
    QTRY_VERIFY(mainWindow()->isVisible());
    QVERIFY(mainWindow()->pos() != QPoint(77, 66));
    // Moving the window gives it something to store when it goes.
    mainWindow()->move(120, 110);
    // Removes Window 1, the point at which a named window stores its geometry.
    send(QStringLiteral("om 1 {{rn 1}}\n"));
    QTRY_VERIFY(!node(1));
    QCOMPARE(stored(windowsKey + QStringLiteral("posX")), QStringLiteral("77"));
    // No subtree at all appears: a name such as "x/w" would otherwise leave an "x" subkey here.
    QCOMPARE(AppSettings::instance()->subkeyList(windowsKey), QStringList());
}

void TestWindow::positionStoredOnRemoval()
{
    QVERIFY(m_App->build(windowTree(QString(), named(QStringLiteral("w")), QString()), 2));
    QTRY_VERIFY(mainWindow()->isVisible());
    // Moving the window is enough; its position is stored when Window 1 is removed.
    mainWindow()->move(130, 90);
    send(QStringLiteral("om 1 {{rn 1}}\n"));
    QTRY_VERIFY(!node(1));
    QCOMPARE(stored(windowsKey + QStringLiteral("w/state")), QStringLiteral("normal"));
    QCOMPARE(stored(windowsKey + QStringLiteral("w/posX")), QStringLiteral("130"));
    QCOMPARE(stored(windowsKey + QStringLiteral("w/posY")), QStringLiteral("90"));
}

void TestWindow::sizableAuto_data()
{
    // The content goes into Form 2; field takes a widget tag and its attributes, and image takes
    // its attributes.
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("sizable");
    const QString field = QStringLiteral("{FormField 3 {{name \"t.a\"}} {{%1 4 {%2} {}}}}");
    const QString table =
        QStringLiteral("{Table 3 {{tabName \"t\"} {size \"1\"} {pageSize \"1\"}} {{TableColumn 4 {{colName \"a\"}} "
                       "{{Edit 5 {} {}} {ValueList 6 {} {{Value 7 {} {}}}}}}}}");
    const QString image = QStringLiteral("{Image 3 {%1} {}}");
    const QString stretch = QStringLiteral("{stretch \"%1\"}");
    // A window with a form is sized by the form, unless something in it may grow.
    const QList<std::tuple<const char*, QString, bool>> rows{
        {"fields only", field.arg(QStringLiteral("Edit"), QString()), false},
        {"with a table", table, true},
        {"text edit stretching both ways", field.arg(QStringLiteral("TextEdit"), stretch.arg(QStringLiteral("both"))),
         true},
        {"text edit that does not stretch", field.arg(QStringLiteral("TextEdit"), QString()), false},
        {"image stretching across", image.arg(stretch.arg(QStringLiteral("x"))), true},
        {"image that does not stretch", image.arg(QString()), false},
    };
    // Each case runs twice, and the test reads from the tag's ending whether to build a container.
    for (const auto& [name, content, sizable] : rows) {
        QTest::addRow("%s, top level", name) << content << sizable;
        QTest::addRow("%s, MDI child", name) << content << sizable;
    }
}

void TestWindow::sizableAuto()
{
    QFETCH(QString, content);
    QFETCH(bool, sizable);
    // Depends on the row names built above ending exactly in "MDI child".
    const bool mdiChild = QByteArray(QTest::currentDataTag()).endsWith("MDI child");
    QVERIFY(m_App->build(windowTree(mdiChild ? container() : QString(), named(QStringLiteral("w")),
                                    windowStyle(10, QStringLiteral("sizable"), QStringLiteral("auto")), content),
                         3));
    QCOMPARE(window()->isMdiChild(), mdiChild);
    QCOMPARE(window()->isStretchable(), sizable);
    // An MDI child takes its style from its sub-window frame.
    QWidget* framed = mdiChild ? mainWindow()->parentWidget() : mainWindow();
    const Qt::WindowFlags flags = framed->windowFlags();
    QCOMPARE(!flags.testFlag(Qt::MSWindowsFixedSizeDialogHint), sizable);
    QCOMPARE(flags.testFlag(Qt::WindowMaximizeButtonHint), sizable);
    QCOMPARE(flags.testFlag(Qt::WindowMinimizeButtonHint), sizable);
    // A fixed MDI child is held by its layout's size constraint, while a top-level window shows
    // whether it may be resized through its status bar's size grip.
    if (mdiChild)
        QCOMPARE(mainWindow()->layout()->sizeConstraint() == QLayout::SetFixedSize, !sizable);
    else
        QCOMPARE(static_cast<StatusBar*>(window()->statusBar())->bar()->isSizeGripEnabled(), sizable);
}

void TestWindow::mdiChildFrameFollowsStyle_data()
{
    // The list is read as pairs of style name and value for windowStyles.
    QTest::addColumn<QStringList>("styles");
    QTest::addColumn<bool>("systemMenu");
    const QString sizable = QStringLiteral("sizable");
    const QString systemMenu = QStringLiteral("windowSystemMenu");
    QTest::newRow("sizable") << QStringList() << true;
    QTest::newRow("fixed size") << QStringList{sizable, values::no} << true;
    QTest::newRow("no system menu") << QStringList{systemMenu, values::no} << false;
    QTest::newRow("no system menu, fixed size") << QStringList{sizable, values::no, systemMenu, values::no} << false;
}

// An MDI child's frame has a system menu (and with it a close button) as the window's style says, whether
// the window may be resized or not.
void TestWindow::mdiChildFrameFollowsStyle()
{
    QFETCH(QStringList, styles);
    QFETCH(bool, systemMenu);
    // Used only to tell whether the row's styles name "sizable", which in these rows always comes
    // with the value no.
    const QString sizable = QStringLiteral("sizable");
    QVERIFY(m_App->build(windowTree(container(), named(QStringLiteral("w")), windowStyles(10, styles)), 2));
    QTRY_VERIFY(mainWindow()->isVisible());
    auto* frame = qobject_cast<QMdiSubWindow*>(mainWindow()->parentWidget());
    QVERIFY(frame);
    // The frame's system menu and its close button.
    QCOMPARE(frame->windowFlags().testFlag(Qt::WindowSystemMenuHint), systemMenu);
    // A window of fixed size keeps its dialog border all the same: the user cannot resize the frame.
    QCOMPARE(frame->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint), styles.contains(sizable));
}

void TestWindow::startMenuKey_data()
{
    QTest::addColumn<QString>("shortcut");
    // With no style the window takes the default key.
    QTest::newRow("default") << QString();
    QTest::newRow("same keys, other order and case") << QStringLiteral("shift-control-f12");
}

void TestWindow::startMenuKey()
{
    QFETCH(QString, shortcut);
    const QString style =
        shortcut.isEmpty() ? QString() : windowStyle(10, QStringLiteral("startMenuShortcut"), shortcut);
    QVERIFY(m_App->build(windowTree(QString(), named(QStringLiteral("w")), style), 2));
    // Both rows give the same text: the keys in upper case, ordered CONTROL, F12, SHIFT, each one
    // followed by a hyphen.
    QCOMPARE(window()->startMenuAccelerator(), QStringLiteral("CONTROL-F12-SHIFT-"));
}

void TestWindow::maximizedWorkspaceTakesChildMaximized()
{
    QVERIFY(m_App->build(windowTree(container(), named(QStringLiteral("w")), QString()), 2));
    QTRY_VERIFY(mainWindow()->isVisible());
    auto* first = qobject_cast<QMdiSubWindow*>(mainWindow()->parentWidget());
    // The first child is maximized by hand, as a user would do.
    first->showMaximized();
    QVERIFY(first->isMaximized());
    // Adds Window 5 to the root, after the tree is built.
    send(QStringLiteral("om 1 {{an 0 Window 5 {{name \"second\"}} {{Form 6 {{name \"g\"}} {}}}}}\n"));
    // Waits for node 6 so the whole new window has arrived before mainWindow(5) uses node 5.
    QTRY_VERIFY(node(6) && mainWindow(5)->isVisible());
    auto* second = qobject_cast<QMdiSubWindow*>(mainWindow(5)->parentWidget());
    QVERIFY(second);
    // The new child follows the workspace's maximized state without any style asking for it.
    QTRY_VERIFY(second->isMaximized());
}

void TestWindow::closeOnlyTheCurrentWindow()
{
    // An active dialog with an active "close" action, attached to Window 1 alone.
    const QString dialog =
        QStringLiteral("{Dialog 20 {{active \"1\"}} {{Action 21 {{name \"close\"} {active \"1\"}} {}}}}");
    QVERIFY(m_App->build(QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {currentWindow \"1\"}} {"
                                        "{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {}} %1}}"
                                        "{Window 5 {{name \"other\"}} {{Form 6 {{name \"g\"}} {}}}}}}}\n")
                             .arg(dialog),
                         6));
    QTRY_VERIFY(mainWindow()->isVisible() && mainWindow(5)->isVisible());
    // Not the current window: nothing is asked and the window stays.
    QVERIFY(!mainWindow(5)->close());
    QVERIFY(mainWindow(5)->isVisible());
    // The current window asks the ZRE, which decides; it stays meanwhile.
    QVERIFY(!mainWindow()->close());
    // The event names the close action's id, 21.
    QCOMPARE(nextEvents(), QStringLiteral("{ ActionEvent 0 { { idRef \"21\"} } } "));
    QVERIFY(mainWindow()->isVisible());
}

void TestWindow::minimizingTakesTheSiblings()
{
    QVERIFY(m_App->build(QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {type \"container\"} "
                                        "{currentWindow \"1\"}} {"
                                        "{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {}}}}"
                                        "{Window 5 {{name \"other\"}} {{Form 6 {{name \"g\"}} {}}}}}}}\n"),
                         6));
    QTRY_VERIFY(mainWindow()->isVisible() && mainWindow(5)->isVisible());
    // Minimizes the first child's sub-window, not the main window inside it.
    mainWindow()->parentWidget()->showMinimized();
    QTRY_VERIFY(mainWindow(5)->parentWidget()->isMinimized());
}

void TestWindow::removedWindowLeavesNoFocusReset()
{
    QVERIFY(m_App->build(windowTree(QString(), named(QStringLiteral("w")), QString()), 2));
    QTRY_VERIFY(mainWindow()->isVisible());
    // A delay of 0 still leaves the request pending until the event loop runs.
    WindowFocusTimer::instance().schedule(window(), WindowFocusTimer::Reset::Window, 0);
    QVERIFY(WindowFocusTimer::instance().isPending());
    // The window goes before the timer runs out: the request goes with it.
    m_App->view().deleteNode(node(1));
    QVERIFY(!WindowFocusTimer::instance().isPending());
    // Lets any leftover timer run; the root must still be there afterwards.
    QCoreApplication::processEvents();
    QVERIFY(node(0));
}

// Forms

namespace {
// A Style for every Window that docks the action panel and the ring menu.
QString frameStyles(const QString& panel, const QString& ring)
{
    // A style named "Window" that sets where the action panel and the ring menu dock.
    return QStringLiteral("{Style 10 {{name \"Window\"}} {{StyleAttribute 11 {{name \"actionPanelPosition\"} {value "
                          "\"%1\"}} {}} {StyleAttribute 12 {{name \"ringMenuPosition\"} {value \"%2\"}} {}}}}")
        .arg(panel, ring);
}
} // namespace

void TestWindow::formMargins_data()
{
    QTest::addColumn<QString>("rootAttributes");
    QTest::addColumn<QString>("styles");
    // In the order left, right, top, bottom.
    QTest::addColumn<QList<int>>("margins");
    // Left and right margins of the frame's grid, when a frame is docked at a side.
    QTest::addColumn<QList<int>>("frameMargins");
    // MDI child rows compare no frame margins, because such a window has no frames of its own.
    QTest::newRow("MDI child") << container() << QString() << QList<int>{8, 8, 8, 4} << QList<int>{};
    // A top-level window shows the application's tool bars at the top and its frames at the right unless
    // styled otherwise.
    QTest::newRow("top-level window") << QString() << QString() << QList<int>{8, 4, 3, 4} << QList<int>{6, 6};
    QTest::newRow("tool bars at the left")
        << QString() << windowStyle(10, QStringLiteral("toolBarPosition"), QStringLiteral("left"))
        << QList<int>{4, 4, 8, 4} << QList<int>{6, 6};
    QTest::newRow("no tool bars") << QString()
                                  << windowStyle(10, QStringLiteral("toolBarPosition"), QStringLiteral("none"))
                                  << QList<int>{8, 4, 8, 4} << QList<int>{6, 6};
    QTest::newRow("frames at the left") << QString() << frameStyles(QStringLiteral("left"), QStringLiteral("left"))
                                        << QList<int>{4, 8, 3, 4} << QList<int>{8, 4};
    QTest::newRow("no frames") << QString() << frameStyles(QStringLiteral("none"), QStringLiteral("none"))
                               << QList<int>{8, 8, 3, 4} << QList<int>{};
    QTest::newRow("frames at the bottom")
        << QString() << frameStyles(QStringLiteral("bottom"), QStringLiteral("bottom")) << QList<int>{8, 8, 3, 4}
        << QList<int>{};
}

// Margins are compared straight after the build, without waiting for the window to show.
void TestWindow::formMargins()
{
    QFETCH(QString, rootAttributes);
    QFETCH(QString, styles);
    QFETCH(QList<int>, margins);
    QFETCH(QList<int>, frameMargins);
    QVERIFY(m_App->build(windowTree(rootAttributes, named(QStringLiteral("w")), styles), 2));
    QCOMPARE((QList<int>{form()->leftMargin(), form()->rightMargin(), form()->topMargin(), form()->bottomMargin()}),
             margins);
    // An MDI child leaves the container's frames as they are.
    if (frameMargins.isEmpty())
        return;
    // In every row that compares frame margins, exactly one frame is docked at a side.
    const QList<ActionFrame*> sides = window()->frames().sideFrames();
    QCOMPARE(sides.size(), 1);
    // Found by object name inside the frame's container.
    const auto* grid = sides.first()->container()->findChild<QGridLayout*>(QStringLiteral("FGroupFrameGrid"));
    QVERIFY(grid);
    // Columns 0 and 2 are the left and right spacer columns around the frame's content.
    QCOMPARE((QList<int>{grid->columnMinimumWidth(0), grid->columnMinimumWidth(2)}), frameMargins);
    // In every row that gets here the form's top margin is 3, so row 0 must be at least 3 pixels
    // high.
    QCOMPARE(grid->rowMinimumHeight(0), qMax(3, form()->topMargin()));
}

void TestWindow::noScrollForm()
{
    QVERIFY(m_App->build(windowTree(QString(), named(QStringLiteral("w")),
                                    windowStyle(10, QStringLiteral("formNoScroll"), QStringLiteral("1")),
                                    QStringLiteral("{Entry 3 {} {}}")),
                         3));
    // With formNoScroll no scroll view is made at all.
    QVERIFY(!form()->scrollView());
    QCOMPARE(mainWindow()->centralWidget(), form()->widget());
    // Called with no scroll view to scroll; it passes as long as it returns.
    form()->ensureVisible(node(3));
}

void TestWindow::formBesideDockedBarsScrolls()
{
    // A form that leaves less room than the window's docked bars need scrolls rather than push its window
    // beyond the screen.
    QVERIFY(m_App->build(windowTree(QString(), named(QStringLiteral("w")),
                                    windowStyle(10, QStringLiteral("ringMenuPosition"), QStringLiteral("top")),
                                    QStringLiteral("{Entry 3 {} {}}")),
                         3));
    FMainWindow* main = mainWindow();
    QTRY_VERIFY(main->isVisible());
    QTRY_VERIFY(form()->scrollView()->isSettled());
    const QRect area = main->screen()->availableGeometry();
    const int title = main->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, main);
    const int status = main->statusBar()->sizeHint().height();
    // The ring menu docked at the top, found by the main window's object name plus a fixed suffix.
    const QWidget* ring = main->findChild<QWidget*>(main->objectName() + QStringLiteral("_ActionFrame-Toolbar"));
    QVERIFY(ring);
    // The height the docked bars need.
    const int bars = ring->sizeHint().height();
    auto* filler = new QWidget;
    // The filler alone leaves half the bars' height for the bars. Example: an area 1040 high, a
    // title bar of 30, a status bar of 20 and bars of 40 give 970; with the bars the total of 1030
    // exceeds the 1010 below the title, unless the form scrolls.
    filler->setMinimumHeight(area.height() - title - status - bars / 2);
    form()->gridLayout()->addWidget(filler, 1, 1);
    filler->show();
    // Lets the layouts take in the new widget before the size hint is read.
    QTest::qWait(0);
    QVERIFY2(main->minimumSizeHint().height() + title <= area.height(),
             qPrintable(QString::number(main->minimumSizeHint().height())));
}

void TestWindow::focusedFieldScrolledIntoView()
{
    QString fields;
    // Forty entries, ids 10 to 49, spaced 4 apart from y 0 to 156, which makes a form taller than
    // the screen.
    for (int row = 0; row < 40; ++row)
        fields +=
            QStringLiteral("{Entry %1 {{posY \"%2\"} {posX \"0\"} {width \"10\"}} {}}").arg(10 + row).arg(row * 4);
    const QString grid = QStringLiteral("{Grid 3 {} {%1}}").arg(fields);
    // The root's focus starts on the first field, at the top.
    QVERIFY(
        m_App->build(windowTree(QStringLiteral("{focus \"10\"}"), named(QStringLiteral("w")), QString(), grid), 49));
    QTRY_VERIFY(mainWindow()->isVisible());
    FScrollView* scrollView = form()->scrollView();
    // The form is taller than the screen: the window stays on it and the form scrolls.
    QTRY_VERIFY(scrollView->isSettled());
    QTRY_VERIFY(scrollView->verticalScrollBar()->isVisible());
    QVERIFY(mainWindow()->frameGeometry().bottom() <= QGuiApplication::primaryScreen()->geometry().bottom());
    // Maps the field into the viewport's coordinates and demands that the whole field lies inside.
    const auto inView = [this, scrollView](int id) {
        const QRect field(node(id)->widget()->mapTo(scrollView->viewport(), QPoint()), node(id)->widget()->size());
        return scrollView->viewport()->rect().contains(field);
    };
    // With focus on the top field, the last one lies below the view.
    QVERIFY(!inView(49));
    send(QStringLiteral("om 1 {{un 0 {{focus \"49\"}}}}\n"));
    QTRY_VERIFY(inView(49));
    // Going back to the first field scrolls the view up again.
    send(QStringLiteral("om 2 {{un 0 {{focus \"10\"}}}}\n"));
    QTRY_VERIFY(inView(10));
}

void TestWindow::currentRowOfDisplayArrayScrolledIntoView()
{
    QString fields;
    // Thirty entries, ids 10 to 39, reaching y 116; the table at y 130 starts below them.
    for (int row = 0; row < 30; ++row)
        fields +=
            QStringLiteral("{Entry %1 {{posY \"%2\"} {posX \"0\"} {width \"10\"}} {}}").arg(10 + row).arg(row * 4);
    // A display array below the fields, its current row on the page's second line.
    QString values;
    for (int row = 0; row < 3; ++row)
        values += QStringLiteral("{Value %1 {{value \"v%2\"}} {}}").arg(300 + row).arg(row);
    const QString table =
        QStringLiteral("{Table 200 {{tabName \"t\"} {active \"1\"} {dialogType \"DisplayArray\"} {posY \"130\"} "
                       "{size \"50\"} {offset \"0\"} {pageSize \"3\"} {currentRow \"1\"} {currentColumn \"0\"}} "
                       "{{TableColumn 201 {{colName \"a\"}} {{Edit 202 {{width \"5\"}} {}} {ValueList 203 {} {%1}}}}}}")
            .arg(values);
    const QString grid = QStringLiteral("{Grid 3 {} {%1 %2}}").arg(fields, table);
    QVERIFY(
        m_App->build(windowTree(QStringLiteral("{focus \"10\"}"), named(QStringLiteral("w")), QString(), grid), 302));
    QTRY_VERIFY(mainWindow()->isVisible());
    FScrollView* scrollView = form()->scrollView();
    QTRY_VERIFY(scrollView->isSettled());
    QTRY_VERIFY(scrollView->verticalScrollBar()->isVisible());
    // The row view that stands inside the table node's widget.
    auto* rows = qobject_cast<QTableView*>(node(200)->widget()->findChild<QTableView*>());
    QVERIFY(rows);
    // Only the row's left pixel column is tested, so a row wider than the viewport still counts
    // when its height fits.
    const auto rowInView = [scrollView, rows] {
        const QRect row = rows->visualRect(rows->model()->index(1, 0));
        const QPoint top = rows->viewport()->mapTo(scrollView->viewport(), row.topLeft());
        return scrollView->viewport()->rect().contains(QRect(top, QSize(1, row.height())));
    };
    // Focus starts on field 10, and the table's current row lies below the view.
    QVERIFY(!rowInView());
    // Focusing the table must bring its current row, not only its top, into view.
    send(QStringLiteral("om 1 {{un 0 {{focus \"200\"}}}}\n"));
    QTRY_VERIFY(rowInView());
}

void TestWindow::focusOutsideTheFormsWidgets_data()
{
    QTest::addColumn<QString>("tree");
    // The field and the table share id 102, so the test focuses the same id in every row.
    const QString field = QStringLiteral("{Entry 102 {{name \"t.c\"} {value \"\"}} {{Edit 103 {} {}}}}");
    const QString table = QStringLiteral(
        "{Table 102 {{tabName \"t\"} {active \"1\"} {size \"2\"} {offset \"0\"} {pageSize \"2\"} "
        "{currentRow \"0\"} {currentColumn \"0\"}} {{TableColumn 104 {{colName \"c\"}} {{Edit 105 {} {}} "
        "{ValueList 106 {} {{Value 107 {{value \"x\"}} {}} {Value 108 {{value \"y\"}} {}}}}}}}}");
    // Window 1 has no children; the form stands beside it under the root, inside a TopMenu.
    const auto tree = [](const QString& form) {
        return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {currentWindow \"1\"}} {{Window 1 {{name "
                              "\"w\"}} {}} %1}}}\n")
            .arg(form);
    };
    // A node of an unknown tag has no widget: what stands below it is built outside the form's widgets.
    QTest::newRow("field below an unknown node")
        << tree(QStringLiteral("{TopMenu 2 {} {{Form 11 {{name \"f\"}} {{Gadget 12 {} {%1}}}}}}").arg(field));
    QTest::newRow("table below an unknown node")
        << tree(QStringLiteral("{TopMenu 2 {} {{Form 11 {{name \"f\"}} {{Gadget 12 {} {%1}}}}}}").arg(table));
    // Here the form sits under a menu group and belongs to no window.
    QTest::newRow("table of a form outside any window")
        << tree(QStringLiteral("{TopMenu 2 {} {{TopMenuGroup 3 {} {{Form 11 {{name \"f\"}} {%1}}}}}}").arg(table));
}

void TestWindow::focusOutsideTheFormsWidgets()
{
    // Focusing such a node keeps nothing in view, and ends nothing (it crashed in mapping positions).
    QFETCH(QString, tree);
    // Builds a tree in which node 102 is one whose widget lies outside any form's widgets.
    QVERIFY(m_App->build(tree, 102));
    send(QStringLiteral("om 1 {{un 0 {{focus \"102\"}}}}\n"));
    // Moving focus away and back runs the keep-in-view path a second time.
    send(QStringLiteral("om 2 {{un 0 {{focus \"1\"}}}}\n"));
    send(QStringLiteral("om 3 {{un 0 {{focus \"102\"}}}}\n"));
    // The focus ends on node 102 as asked.
    QTRY_COMPARE(m_App->view().focusNode(), node(102));
}

void TestWindow::messageGoesBeforeItsWindow_data()
{
    QTest::addColumn<QString>("ending");
    // Node 0 is the root, so this removes the whole tree.
    QTest::newRow("tree removed") << QStringLiteral("om 2 {{rn 0}}\n");
    // Removes only the message and keeps its window.
    QTest::newRow("message removed") << QStringLiteral("om 2 {{rn 30}}\n");
}

void TestWindow::messageGoesBeforeItsWindow()
{
    // A message outside any window shows in the current one; it stands before that window among
    // the root's children, so a closing tree deletes it first (run under valgrind or the sanitizers).
    QFETCH(QString, ending);
    // The message, id 30, stands before Window 1 among the root's children.
    QVERIFY(m_App->build(QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {currentWindow \"1\"}} "
                                        "{{Message 30 {{text \"saved\"}} {}} {Window 1 {{name \"w\"}} {}}}}}\n"),
                         1));
    // Looks for the status bar's info label by the ending of its object name, with the message's
    // text.
    const auto shown = [this] {
        const QList<QLabel*> labels = mainWindow()->findChildren<QLabel*>();
        return std::any_of(labels.cbegin(), labels.cend(), [](const QLabel* label) {
            return label->objectName().endsWith(QLatin1String("STATUSBAR_INFO")) && label->text() == "saved";
        });
    };
    QTRY_VERIFY(shown());
    send(ending);
    // When the tree goes, the test ends once the view reports it empty.
    if (ending.contains(QLatin1String("rn 0"))) {
        QTRY_VERIFY(m_App->view().isTreeEmpty());
        return;
    }
    // The message is gone while its window stays.
    QTRY_VERIFY(!node(30));
    // The window no longer knows the message: it goes later without touching it.
    send(QStringLiteral("om 3 {{rn 1}}\n"));
    QTRY_VERIFY(!node(1));
}

void TestWindow::formVersions_data()
{
    QTest::addColumn<QString>("formAttributes");
    QTest::addColumn<QString>("styles");
    QTest::addColumn<QStringList>("remainingTables");
    QTest::addColumn<QString>("version");
    // f.orders belongs to form f. fx.orders belongs to another form whose name only begins with f,
    // and g.stock to form g.
    const QStringList all{QStringLiteral("f.orders"), QStringLiteral("fx.orders"), QStringLiteral("g.stock")};
    const QStringList others{QStringLiteral("fx.orders"), QStringLiteral("g.stock")};
    // A new version removes only form f's tables and stores 2.
    QTest::newRow("new version") << QStringLiteral("{version \"2\"}") << QString() << others << QStringLiteral("2");
    // The same version as stored leaves every table and the stored 1.
    QTest::newRow("same version") << QStringLiteral("{version \"1\"}") << QString() << all << QStringLiteral("1");
    // A form without a version changes nothing.
    QTest::newRow("no version") << QString() << QString() << all << QStringLiteral("1");
    // forceDefaultSettings keeps even a new version from clearing anything or replacing the stored
    // 1.
    QTest::newRow("forced defaults") << QStringLiteral("{version \"2\"}")
                                     << windowStyle(10, QStringLiteral("forceDefaultSettings"), QStringLiteral("1"))
                                     << all << QStringLiteral("1");
}

void TestWindow::formVersions()
{
    QFETCH(QString, formAttributes);
    QFETCH(QString, styles);
    QFETCH(QStringList, remainingTables);
    QFETCH(QString, version);
    // Form f showed last at version 1, and form g at 7.
    store(versionsKey + QStringLiteral("f"), QStringLiteral("1"));
    store(versionsKey + QStringLiteral("g"), QStringLiteral("7"));
    for (const QString& table : {QStringLiteral("f.orders"), QStringLiteral("fx.orders"), QStringLiteral("g.stock")})
        store(columnsKey + table + QStringLiteral("/0/width"), QStringLiteral("40"));
    QVERIFY(m_App->build(windowTree(QString(), named(QStringLiteral("w")), styles, QString(), formAttributes), 2));
    // Relies on the subkeys being listed in the same order as the expected lists.
    QCOMPARE(AppSettings::instance()->subkeyList(columnsKey), remainingTables);
    QCOMPARE(stored(versionsKey + QStringLiteral("f")), version);
    QCOMPARE(stored(versionsKey + QStringLiteral("g")), QStringLiteral("7"));
    // A form without a name touches no form's version or tables.
    send(QStringLiteral("om 1 {{an 1 Form 8 {{version \"9\"}} {}}}\n"));
    QTRY_VERIFY(node(8));
    QCOMPARE(AppSettings::instance()->subkeyList(columnsKey), remainingTables);
    QCOMPARE(stored(versionsKey + QStringLiteral("f")), version);
    QCOMPARE(stored(versionsKey + QStringLiteral("g")), QStringLiteral("7"));
}

void TestWindow::formNameOfNoKeyStoresNothing_data()
{
    // Names as the om text carries them.
    QTest::addColumn<QString>("name");
    QTest::newRow("slash") << QStringLiteral("/");
    QTest::newRow("two slashes") << QStringLiteral("//");
    QTest::newRow("leading slash") << QStringLiteral("/f");
    QTest::newRow("trailing slash") << QStringLiteral("f/");
    // The C++ literal puts two backslashes into the om text.
    QTest::newRow("backslash") << QStringLiteral("f\\\\x");
}

void TestWindow::formNameOfNoKeyStoresNothing()
{
    QFETCH(QString, name);
    const QStringList tables{QStringLiteral("f.orders"), QStringLiteral("g.stock")};
    store(versionsKey + QStringLiteral("f"), QStringLiteral("1"));
    store(versionsKey + QStringLiteral("g"), QStringLiteral("7"));
    for (const QString& table : tables)
        store(columnsKey + table + QStringLiteral("/0/width"), QStringLiteral("40"));
    // Form 2, named "f", shows with its stored version 1, so its tables stay.
    QVERIFY(m_App->build(
        windowTree(QString(), named(QStringLiteral("w")), QString(), QString(), QStringLiteral("{version \"1\"}")), 2));
    // Form 8 is added under Window 1 with the row's name and a version of 9.
    send(QStringLiteral("om 1 {{an 1 Form 8 {{name \"%1\"} {version \"9\"}} {}}}\n").arg(name));
    QTRY_VERIFY(node(8));
    // The name stores nothing and takes no other form's version.
    QCOMPARE(AppSettings::instance()->entryList(versionsKey), (QStringList{QStringLiteral("f"), QStringLiteral("g")}));
    // The key itself, with no name after it, holds no value either, as a name such as "/" could
    // otherwise leave.
    QVERIFY(AppSettings::instance()->readEntry(QStringLiteral("/Forms/Versions")).isEmpty());
    QCOMPARE(stored(versionsKey + QStringLiteral("g")), QStringLiteral("7"));
    // The next form shown with its stored version keeps its tables.
    send(QStringLiteral("om 2 {{an 1 Form 9 {{name \"g\"} {version \"7\"}} {}}}\n"));
    QTRY_VERIFY(node(9));
    // Both tables are still there, so form 8's name cleared neither of them.
    QCOMPARE(AppSettings::instance()->subkeyList(columnsKey), tables);
    // Form f's version is still 1, untouched by form 8's version 9.
    QCOMPARE(stored(versionsKey + QStringLiteral("f")), QStringLiteral("1"));
}

// Runs the slots in the order they are declared, every data row on its own, with init before each
// one and cleanup after it.
QTEST_MAIN(TestWindow)
#include "tst_window.moc"
