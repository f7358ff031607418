#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <xcb/xcb.h>

#include "core/net/Controller.h"
#include "core/tree/Node.h"
#include "core/tree/NodeFactory.h"
#include "core/tree/View.h"
#include "shell/monitor/MonitorView.h"
#include "shell/monitor/TrayIcon.h"
#include "shell/shortcuts/LocalSh.h"
#include "shell/shortcuts/Shortcut.h"
#include "shell/shortcuts/ShortcutRegistry.h"
#include "tests/support/FakeZre.h"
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

// An application busy with its work that builds a form: the user acts at its start, then it makes many
// labels. They lie on one another, so that its window stays small, in the screen's corner; each grid
// holds as many of them as a container shows.
QString busyForm(int labels)
{
    QString children;
    for (int first = 10; first < labels + 10; first += Node::maxChildWidgets) {
        QString grid;
        for (int id = first; id < qMin(first + Node::maxChildWidgets, labels + 10); ++id)
            grid += QStringLiteral("{Label %1 {{text \"L%1\"} {posX \"1\"} {posY \"1\"}} {}} ").arg(id);
        children += QStringLiteral("{Grid %1 {} {%2}} ").arg(100000 + first).arg(grid);
    }
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"busy\"} {runtimeStatus \"processing\"}} {{Window 1 "
                          "{{name \"w\"} {posX \"0\"} {posY \"0\"}} {{Form 2 {{name \"f\"}} {{UserActs 3 {} {}} "
                          "%1}}}}}}}\n")
        .arg(children);
}

// A node that a busy application's command makes before its many labels: the user acts as it is made,
// while the command runs. The input waits at the X server until the client takes it.
class UserActsNode : public Node
{
public:
    UserActsNode(Node* parent, const AttributeMap& attributes, View* view)
        : Node(parent, attributes, view)
    {
        // Not XInput: that would let the client take the input at once.
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), input());
        acted() = xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
    }

    static QStringList& input()
    {
        static QStringList arguments;
        return arguments;
    }
    static bool& acted()
    {
        static bool done = false;
        return done;
    }
};

const QString feinfoCall = QStringLiteral(
    "om 1 {{an 0 FunctionCall 50 {{moduleName \"standard\"} {name \"feinfo\"} {paramCount \"1\"} "
    "{returnCount \"1\"}} {{FunctionCallParameter 51 {{dataType \"STRING\"} {value \"fename\"}} {}}}}}\n");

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
    void boxOpenedWhileBusyHoldsNoOne_data();
    void boxOpenedWhileBusyHoldsNoOne();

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

void TestMonitorViewX11::boxOpenedWhileBusyHoldsNoOne_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::newRow("about box") << QStringList{QStringLiteral("click"), QStringLiteral("1")};
    QTest::newRow("font choice") << QStringList{QStringLiteral("key"), QStringLiteral("ctrl+alt+f")};
}

// While a busy application's long command runs, the user opens a box of
// the monitor window: it opens once the command is done, and while it is
// open the other applications are answered and a new runtime is let in.
void TestMonitorViewX11::boxOpenedWhileBusyHoldsNoOne()
{
    QFETCH(QStringList, input);
    const TemporaryEtc etc;
    MonitorArgs args;
    args.port = freePorts(1);
    args.admin = true;
    MonitorView view(nullptr, QString(), args);
    // Away from where the applications' windows appear.
    view.move(700, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QVERIFY(XInput::activate(&view));
    const auto* aboutButton = view.findChild<QPushButton*>(QStringLiteral("btnAbout"));
    const QPoint about = aboutButton->mapToGlobal(aboutButton->rect().center());
    QVERIFY(XInput::run({QStringLiteral("mousemove"), QString::number(about.x()), QString::number(about.y())}));
    const quint16 port = quint16(view.getMonitor().port());

    FakeZre other;
    QVERIFY(other.connectTo(port));
    QVERIFY(!other.handshake({}).isEmpty());
    other.sendCommand(QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"other\"} {runtimeStatus \"interactive\"}} "
                                     "{}}}\n"));
    QTRY_VERIFY(view.getMonitor().connections().size() == 1
                && view.getMonitor().connections().constFirst()->view().rootNode());
    FakeZre busy;
    QVERIFY(busy.connectTo(port));
    QVERIFY(!busy.handshake({}).isEmpty());

    // Whatever box opens is looked at from inside it, and closed.
    bool boxOpened = false;
    QString otherAnswer;
    QByteArray lateAnswer;
    qint64 heldFor = -1;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || !box->isVisible())
            return;
        poll.stop();
        boxOpened = true;
        QElapsedTimer clock;
        clock.start();
        other.sendCommand(feinfoCall);
        otherAnswer = other.readEvent(5000);
        FakeZre late;
        if (late.connectTo(port, 5000))
            lateAnswer = late.handshake({}, 5000);
        heldFor = clock.elapsed();
        box->close();
    });
    poll.start(20);

    UserActsNode::input() = input;
    UserActsNode::acted() = false;
    NodeFactory::registerClass(QStringLiteral("UserActs"), &NodeFactory::construct<UserActsNode>);
    busy.sendCommand(busyForm(16000));
    QVERIFY(QTest::qWaitFor([&] { return boxOpened && !QApplication::activeModalWidget(); }, 60000));
    poll.stop();
    QVERIFY(UserActsNode::acted());
    QVERIFY2(otherAnswer.contains(QLatin1String("KESTREL")), qPrintable(otherAnswer));
    QVERIFY2(lateAnswer.startsWith("client KESTREL "), lateAnswer.constData());
    QVERIFY2(heldFor < 4000, qPrintable(QString::number(heldFor)));
}

QTEST_MAIN(TestMonitorViewX11)
#include "tst_monitorview_x11.moc"
