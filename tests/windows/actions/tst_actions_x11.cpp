// Accelerators typed on a real keyboard: the X server's key presses, with
// Control, Shift and a function key, reach the ZRE as the action they name.

#include <QTest>

#include "core/net/ControllerVM.h"
#include "fields/FieldNodes.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/XInput.h"
#include "tests/windows/actions/ActionTestNodes.h"
#include "windows/WindowNodes.h"

// Each row builds its own client and tree, so nothing carries over between rows.
class TestActionsX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void controlShiftFunctionKey_data();
    void controlShiftFunctionKey();
};

void TestActionsX11::initTestCase()
{
    registerWindowNodeClasses();
    registerFieldNodeClasses();
    registerActionTestNodes();
}

void TestActionsX11::controlShiftFunctionKey_data()
{
    QTest::addColumn<QString>("acceleratorName");
    QTest::addColumn<QString>("pressed");
    // Case and order do not matter: "f12-shift-control" is the same accelerator as ctrl+shift+F12.
    QTest::newRow("as written") << QStringLiteral("CONTROL-SHIFT-F5") << QStringLiteral("ctrl+shift+F5");
    QTest::newRow("lower case, key first") << QStringLiteral("f12-shift-control") << QStringLiteral("ctrl+shift+F12");
}

void TestActionsX11::controlShiftFunctionKey()
{
    QFETCH(QString, acceleratorName);
    QFETCH(QString, pressed);
    ClientHarness client;
    FakeZre zre;
    ControllerVM* controller = client.connectWithHandshake(zre, FakeZre::Meta());
    QVERIFY(controller);
    // Field 5 has focus and action 11 "print" carries the row's accelerator.
    zre.sendCommand(QStringLiteral("om 0 {{an 0 UserInterface 0 {{runtimeStatus \"interactive\"} {currentWindow \"1\"} "
                                   "{focus \"5\"}} {{Window 1 {{name \"w\"}} {{FormField 5 {{value \"abc\"}} {}} "
                                   "{Dialog 10 {{active \"1\"}} {{Action 11 {{name \"print\"} {active \"1\"} "
                                   "{acceleratorName \"%1\"}} {}}}}}}}}}\n")
                        .arg(acceleratorName));
    QTRY_VERIFY(controller->view().nodeById(5) && controller->view().nodeById(5)->hasWidget());
    QWidget* field = controller->view().nodeById(5)->widget();
    // The window must be exposed and activated, and the field clicked, before the X server's key
    // presses reach it.
    QVERIFY(QTest::qWaitForWindowExposed(field->window()));
    QVERIFY(XInput::activate(field));
    QVERIFY(XInput::click(field, QPoint(5, 5)));
    QVERIFY(XInput::keys({pressed}));
    // readEvent gives the whole event text, header included, unlike nextEvents in the other test.
    QCOMPARE(zre.readEvent(), QStringLiteral("event _om 0{}{{ ActionEvent 0 { { idRef \"11\"} } } }\n"));
}

QTEST_MAIN(TestActionsX11)
#include "tst_actions_x11.moc"
