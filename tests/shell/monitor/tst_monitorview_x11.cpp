#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <xcb/xcb.h>

#include "shell/monitor/MonitorView.h"
#include "shell/monitor/TrayIcon.h"
#include "shell/shortcuts/LocalSh.h"
#include "shell/shortcuts/Shortcut.h"
#include "shell/shortcuts/ShortcutRegistry.h"
#include "tests/support/FreePorts.h"
#include "tests/support/TemporaryEtc.h"
#include "tests/support/XInput.h"

namespace {
QPoint middle(const QWidget* widget)
{
    return widget->rect().center();
}

xcb_atom_t internAtom(xcb_connection_t* connection, const QByteArray& name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// A system tray as a desktop has one: a window of another client that owns
// the tray selection of the screen. It docks nothing; that a tray is there
// is all the client asks.
class FakeTray
{
public:
    FakeTray()
        : m_Connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_Connection))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_Connection)).data;
        m_Window = xcb_generate_id(m_Connection);
        xcb_create_window(m_Connection, XCB_COPY_FROM_PARENT, m_Window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const xcb_atom_t selection = internAtom(m_Connection, "_NET_SYSTEM_TRAY_S0");
        xcb_set_selection_owner(m_Connection, m_Window, selection, XCB_CURRENT_TIME);
        // Owned before the client looks: the server has answered the question after it.
        free(xcb_get_selection_owner_reply(m_Connection, xcb_get_selection_owner(m_Connection, selection), nullptr));
    }
    ~FakeTray() { xcb_disconnect(m_Connection); }
    FakeTray(const FakeTray&) = delete;
    FakeTray& operator=(const FakeTray&) = delete;

private:
    xcb_connection_t* m_Connection;
    xcb_window_t m_Window = XCB_WINDOW_NONE;
};

// The top-level windows of the screen from the bottom up, as the X server stacks them.
QList<xcb_window_t> stacking()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr);
    QList<xcb_window_t> windows;
    if (!tree)
        return windows;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int index = 0; index < xcb_query_tree_children_length(tree); ++index)
        windows.append(children[index]);
    free(tree);
    return windows;
}

bool isAbove(const QWidget* upper, const QWidget* lower)
{
    const QList<xcb_window_t> windows = stacking();
    return windows.indexOf(xcb_window_t(upper->winId())) > windows.indexOf(xcb_window_t(lower->winId()));
}
} // namespace

// A person adds a shortcut through the Shortcuts tab with the pointer and the
// keyboard, then starts it from the list with a double click.
class TestMonitorViewX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void addAndStartWithPointer();
    void minimisedIntoTray();
    void handedOverShortcutRaisesWindow();

private:
    // Fills the wizard once it is open (its modal loop runs inside the click
    // that opened it).
    void fillWizardWhenOpen(const QString& name);

    QTemporaryDir m_Home;
    bool m_WizardFilled = false;
};

void TestMonitorViewX11::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_Home.filePath(QStringLiteral("config"))));
}

void TestMonitorViewX11::fillWizardWhenOpen(const QString& name)
{
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this, poll, name] {
        QWidget* wizard = QApplication::activeModalWidget();
        if (!wizard || wizard->objectName() != QLatin1String("ShortcutTemplate") || !wizard->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        if (!QTest::qWaitForWindowExposed(wizard) || !XInput::activate(wizard))
            return;
        auto* field = wizard->findChild<QLineEdit*>(QStringLiteral("txtName"));
        auto* local = wizard->findChild<QRadioButton*>(QStringLiteral("rbLocal"));
        auto* next = wizard->findChild<QPushButton*>(QStringLiteral("btnNext"));
        auto* program = wizard->findChild<QLineEdit*>(QStringLiteral("txtExec"));
        auto* finish = wizard->findChild<QPushButton*>(QStringLiteral("btnFinish"));
        m_WizardFilled = XInput::click(field, middle(field)) && XInput::type(name)
                         && XInput::click(local, QPoint(8, local->height() / 2)) && local->isChecked()
                         && XInput::click(next, middle(next)) && program->isVisible()
                         && XInput::click(program, middle(program)) && XInput::type(QStringLiteral("/bin/true"))
                         && XInput::click(next, middle(next)) && finish->isVisible()
                         && XInput::click(finish, middle(finish));
    });
    poll->start(50);
}

void TestMonitorViewX11::addAndStartWithPointer()
{
    const TemporaryEtc etc;
    MonitorArgs args;
    args.port = freePorts(1);
    args.admin = true;
    MonitorView view(nullptr, QString(), args);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(XInput::activate(&view));

    auto* add = view.findChild<QPushButton*>(QStringLiteral("btnAddShortcut"));
    QVERIFY(add->isVisible());
    fillWizardWhenOpen(QStringLiteral("Demo"));
    QVERIFY(XInput::click(add, middle(add)));
    QVERIFY(QTest::qWaitFor([this] { return m_WizardFilled; }));

    auto* list = view.findChild<QTreeWidget*>(QStringLiteral("lvShortcuts"));
    QVERIFY(QTest::qWaitFor([list] { return list->topLevelItemCount() == 1; }));
    QTreeWidgetItem* row = list->topLevelItem(0);
    QCOMPARE(row->text(0), QStringLiteral("Demo"));
    QCOMPARE(row->text(1), QStringLiteral("local"));
    const Shortcut* demo = view.registry()->findShortcut(QStringLiteral("Demo"));
    QVERIFY(demo);
    QVERIFY(!demo->view());

    QVERIFY(XInput::activate(&view));
    QVERIFY(XInput::click(list->viewport(), list->visualItemRect(row).center(), 1, 2));
    QVERIFY(QTest::qWaitFor([&] { return demo->view() == &view; }));
}

void TestMonitorViewX11::minimisedIntoTray()
{
    const TemporaryEtc etc;
    const FakeTray tray;
    QVERIFY(TrayIcon::isAvailable());
    MonitorArgs args;
    args.port = freePorts(1);
    MonitorView view(nullptr, QString(), args);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Minimised, the window lives in the tray.
    view.showMinimized();
    QTRY_VERIFY(!view.isVisible());
    // A double click on the tray icon brings it back.
    auto* icon = view.trayIcon()->findChild<QSystemTrayIcon*>();
    QVERIFY(icon);
    Q_EMIT icon->activated(QSystemTrayIcon::DoubleClick);
    QTRY_VERIFY(view.isVisible() && !view.isMinimized());
    QVERIFY(QTest::qWaitForWindowExposed(&view));
}

void TestMonitorViewX11::handedOverShortcutRaisesWindow()
{
    const TemporaryEtc etc;
    MonitorArgs args;
    args.port = freePorts(1);
    MonitorView view(nullptr, QString(), args);
    auto* local = new LocalSh;
    local->setParameter(QStringLiteral("name"), QStringLiteral("Main"));
    local->setParameter(QStringLiteral("connecType"), QStringLiteral("local"));
    // A program that starts, so that no box comes between the window and the test.
    local->setParameter(QStringLiteral("exec"), QStringLiteral("/bin/true"));
    view.registry()->addShortcut(local);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Another window comes over it and takes the focus. (Without a window
    // manager the server refuses a focus older than its last focus change:
    // the other window takes it the way the client itself does.)
    QWidget other;
    other.setWindowTitle(QStringLiteral("other"));
    other.setGeometry(view.geometry());
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    other.raise();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_VERIFY(isAbove(&other, &view));

    // A later start hands the shortcut over: the window comes forward for it.
    view.instanceMessage(QStringLiteral("shortcut\nMain\n\n\n\n"));
    QTRY_VERIFY(local->view() == &view);
    QTRY_VERIFY(isAbove(&view, &other));
    QTRY_COMPARE(QApplication::activeWindow(), &view);
}

QTEST_MAIN(TestMonitorViewX11)
#include "tst_monitorview_x11.moc"
