// Menus on a real keyboard: a top menu opened by its mnemonic on the X
// server, an entry chosen with the arrow keys and Enter, reaches the ZRE as
// the action it names. A menu shown as a dialog box waits for its runtime's
// answer. Raised while a box or dialog of the client is open (another
// application's error, a print dialog), it waits for that box: shown over
// it, it would block the box's answer. Once its application ended, it never
// shows.

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QPrintDialog>
#include <QTest>
#include <QTimer>

#include "core/monitor/Prompter.h"
#include "core/tree/NodeKind.h"
#include "tests/support/TestNodes.h"
#include "tests/support/XInput.h"
#include "tests/windows/WindowsTestSupport.h"

namespace {
// Notes whether a watched widget was ever shown.
class ShowWatch : public QObject
{
public:
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        seen = seen || event->type() == QEvent::Show;
        return QObject::eventFilter(watched, event);
    }
};

// Builds an application of one empty window and waits until the window is exposed; null when it is not.
QWidget* showOneWindow(TestApplication& app)
{
    if (!app.build(QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {currentWindow \"1\"}} {"
                                  "{Window 1 {{name \"w\"} {text \"Window\"}} {{Form 2 {{name \"f\"}} {}}}}}}}\n"),
                   2))
        return nullptr;
    QWidget* window = app.node(1)->widget();
    return QTest::qWaitFor([window] { return window->isVisible(); }) && QTest::qWaitForWindowExposed(window) ? window
                                                                                                             : nullptr;
}

// The runtime raises a menu (node 10) shown as a dialog box; its window once built, watched by `shown`, or null.
QWidget* raiseDialogMenu(TestApplication& app, ShowWatch& shown)
{
    app.zre().sendCommand(QStringLiteral("om 1 {{an 1 Menu 10 {{style \"dialog\"} {text \"Box\"} {comment \"Sure?\"} "
                                         "{active \"1\"}} {{MenuAction 11 {{name \"yes\"} {text \"&yes\"} "
                                         "{active \"1\"}} {}}}}}}\n"));
    if (!QTest::qWaitFor([&app] { return app.node(11) && app.node(11)->hasWidget(); }, FakeZre::defaultTimeout))
        return nullptr;
    QWidget* window = app.node(11)->widget()->window();
    window->installEventFilter(&shown);
    return window;
}
} // namespace

class TestMenusX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void mnemonicArrowAndEnter();
    void dialogMenuOfEndedApplicationGoes();
    void dialogMenuWaitsForAnOpenBox_data();
    void dialogMenuWaitsForAnOpenBox();
};

void TestMenusX11::initTestCase()
{
    wireLayersOnce();
    TestNode::registerTag(QStringLiteral("Label"), NodeKind::Label, true);
}

void TestMenusX11::mnemonicArrowAndEnter()
{
    ClientHarness client;
    TestApplication app(client);
    QVERIFY(app.isConnected());
    QVERIFY(
        app.build(QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {currentWindow \"1\"} {focus \"3\"}} {"
                                 "{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {{Label 3 {} {}}}}"
                                 " {TopMenu 20 {} {{TopMenuGroup 21 {{text \"File\"}} {"
                                 "  {TopMenuCommand 22 {{name \"save\"} {text \"Save\"}} {}}"
                                 "  {TopMenuSeparator 23 {} {}}"
                                 "  {TopMenuCommand 24 {{name \"open\"} {text \"Open\"}} {}}}}}}"
                                 " {Dialog 4 {{active \"1\"}} {{Action 5 {{name \"save\"} {active \"1\"}} {}}"
                                 "  {Action 6 {{name \"open\"} {active \"1\"}} {}}}}}}}}}\n"),
                  24));
    QTRY_VERIFY(!app.controller()->hasToken());
    QWidget* window = app.node(1)->widget();
    QTRY_VERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(window->findChild<QMenuBar*>());
    QVERIFY(XInput::activate(window));
    QVERIFY(XInput::keys({QStringLiteral("alt+f")}));
    QVERIFY(XInput::keys({QStringLiteral("Down"), QStringLiteral("Return")}));
    QCOMPARE(app.zre().readEvent(), QStringLiteral("event _om 0{}{{ ActionEvent 0 { { idRef \"6\"} } } }\n"));
}

// The runtime raises a menu shown as a dialog box while the user's print dialog of its window is open: the
// box waits for the dialog. The application ends before anyone could answer: Escape closes the print
// dialog, the box never shows, and the ended application's tree goes.
void TestMenusX11::dialogMenuOfEndedApplicationGoes()
{
    ClientHarness client;
    TestApplication app(client);
    QVERIFY(app.isConnected());
    QWidget* window = showOneWindow(app);
    QVERIFY(window);
    const QPointer<ControllerVM> controller = app.controller();
    QPointer<QPrintDialog> printDialog;
    QPointer<QWidget> box;
    ShowWatch boxShown;
    bool boxWaited = false;
    bool escapeClosed = false;
    // Runs inside the print dialog's own loop.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        printDialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!printDialog || !QTest::qWaitForWindowExposed(printDialog))
            return;
        watch.stop();
        box = raiseDialogMenu(app, boxShown);
        QTest::qWait(200);
        boxWaited = box && !box->isVisible() && QApplication::activeModalWidget() == printDialog;
        app.zre().socket().disconnectFromHost();
        // The person closes the print dialog with Escape; were a box over it, the test closes both.
        if (XInput::activate(printDialog))
            XInput::keys({QStringLiteral("Escape")});
        escapeClosed = QTest::qWaitFor([&] { return !printDialog || !printDialog->isVisible(); }, 2000);
        if (!escapeClosed) {
            if (box)
                box->hide();
            if (printDialog)
                printDialog->reject();
        }
    });
    watch.start(20);
    app.view().print();
    QTRY_VERIFY(!watch.isActive());
    QVERIFY(boxWaited);
    QVERIFY(escapeClosed);
    // The print dialog closed, and the ended application's tree went with it; its box never showed.
    QTRY_VERIFY(!controller);
    QVERIFY(!boxShown.seen);
}

// A box of the client is open (another application's error, say) when the runtime raises a menu shown as
// a dialog box: the menu waits, the person answers the box with Return, and the menu shows after it,
// unless the runtime took it back meanwhile.
void TestMenusX11::dialogMenuWaitsForAnOpenBox_data()
{
    QTest::addColumn<bool>("takenBack");
    QTest::newRow("shown after the box") << false;
    QTest::newRow("taken back while it waited") << true;
}

void TestMenusX11::dialogMenuWaitsForAnOpenBox()
{
    QFETCH(bool, takenBack);
    ClientHarness client;
    TestApplication app(client);
    QVERIFY(app.isConnected());
    QWidget* window = showOneWindow(app);
    QVERIFY(window);
    QPointer<QWidget> box;
    QPointer<QWidget> menuWindow;
    ShowWatch menuShown;
    bool menuWaited = false;
    bool tookBack = !takenBack;
    bool returnAnswered = false;
    // Runs inside the box's own loop.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        box = QApplication::activeModalWidget();
        if (!box || !QTest::qWaitForWindowExposed(box))
            return;
        watch.stop();
        menuWindow = raiseDialogMenu(app, menuShown);
        if (takenBack) {
            app.zre().sendCommand(QStringLiteral("om 2 {{un 10 {{active \"0\"}}}}\n"));
            tookBack = QTest::qWaitFor(
                [&] { return app.node(10)->attribute(QStringLiteral("active")) == QStringLiteral("0"); },
                FakeZre::defaultTimeout);
        }
        QTest::qWait(300);
        menuWaited = menuWindow && !menuShown.seen;
        if (XInput::activate(box))
            XInput::keys({QStringLiteral("Return")});
        returnAnswered = QTest::qWaitFor([&] { return !box || !box->isVisible(); }, 2000);
        // Were the box blocked, the test closes it.
        if (!returnAnswered && box)
            box->hide();
    });
    watch.start(20);
    // The harness answers boxes without a screen: this one is a real box.
    BoxPrompter prompter;
    prompter.inform(window, Prompter::Critical, QStringLiteral("Error"), QStringLiteral("Broken"));
    QVERIFY(!watch.isActive());
    QVERIFY(menuWaited);
    QVERIFY(tookBack);
    QVERIFY(returnAnswered);
    if (takenBack) {
        QTest::qWait(300);
        QVERIFY(!menuShown.seen);
    } else {
        QTRY_VERIFY(menuWindow->isVisible());
        QTRY_COMPARE(QApplication::activeModalWidget(), menuWindow.data());
    }
}

QTEST_MAIN(TestMenusX11)
#include "tst_menus_x11.moc"
