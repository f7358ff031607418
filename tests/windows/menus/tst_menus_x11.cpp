// Menus on a real keyboard: a top menu opened by its mnemonic on the X
// server, an entry chosen with the arrow keys and Enter, reaches the ZRE as
// the action it names. A menu shown as a dialog box waits for its runtime's
// answer: once the application ended, the box goes, so that it holds no
// other dialog (a print dialog open under it) nor any other window.

#include <QApplication>
#include <QMenuBar>
#include <QPointer>
#include <QPrintDialog>
#include <QTest>
#include <QTimer>

#include "core/tree/NodeKind.h"
#include "tests/support/TestNodes.h"
#include "tests/support/XInput.h"
#include "tests/windows/WindowsTestSupport.h"

class TestMenusX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void mnemonicArrowAndEnter();
    void dialogMenuOfEndedApplicationGoes();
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

// The runtime raises a menu shown as a dialog box while the user's print dialog of its window is open, and
// ends before anyone answered: the box, which nobody can answer any more, goes, and Escape closes the print
// dialog under it.
void TestMenusX11::dialogMenuOfEndedApplicationGoes()
{
    ClientHarness client;
    TestApplication app(client);
    QVERIFY(app.isConnected());
    QVERIFY(app.build(QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {currentWindow \"1\"}} {"
                                     "{Window 1 {{name \"w\"} {text \"Window\"}} {{Form 2 {{name \"f\"}} {}}}}}}}\n"),
                      2));
    QWidget* window = app.node(1)->widget();
    QTRY_VERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    const QPointer<ControllerVM> controller = app.controller();
    QPointer<QPrintDialog> printDialog;
    QPointer<QWidget> box;
    bool boxGone = false;
    bool escapeClosed = false;
    // Runs inside the print dialog's own loop.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        printDialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!printDialog || !QTest::qWaitForWindowExposed(printDialog))
            return;
        watch.stop();
        app.zre().sendCommand(
            QStringLiteral("om 1 {{an 1 Menu 10 {{style \"dialog\"} {text \"Box\"} {comment \"Sure?\"} "
                           "{active \"1\"}} {{MenuAction 11 {{name \"yes\"} {text \"&yes\"} "
                           "{active \"1\"}} {}}}}}}\n"));
        // The box is shown over the print dialog, and takes the keys from it.
        if (QTest::qWaitFor([&] { return QApplication::activeModalWidget() != printDialog; }, FakeZre::defaultTimeout))
            box = QApplication::activeModalWidget();
        app.zre().socket().disconnectFromHost();
        boxGone = box && QTest::qWaitFor([&] { return !box || !box->isVisible(); }, FakeZre::defaultTimeout);
        // The person closes the print dialog with Escape; were the box still there, the test closes both.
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
    QVERIFY(box);
    QVERIFY(boxGone);
    QVERIFY(escapeClosed);
    // The print dialog closed, and the ended application's tree went with it.
    QTRY_VERIFY(!controller);
}

QTEST_MAIN(TestMenusX11)
#include "tst_menus_x11.moc"
