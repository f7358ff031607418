#include "tests/support/XInput.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

namespace {
// Counts the presses of each button that reach it.
class PressCounter : public QWidget
{
public:
    QList<Qt::MouseButton> pressed;

protected:
    void mousePressEvent(QMouseEvent* event) override { pressed.append(event->button()); }
};
} // namespace

// The x11 tests' own ground: real key presses and clicks reach a widget through the X server.
class TestXInput : public QObject
{
    Q_OBJECT

private slots:
    void typedKeysArriveInOrder()
    {
        QLineEdit edit;
        edit.resize(200, 30);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        QVERIFY(XInput::activate(&edit));
        QVERIFY(XInput::click(&edit, QPoint(10, 10)));
        QVERIFY(XInput::type(QStringLiteral("ab12")));
        QVERIFY(XInput::keys({QStringLiteral("BackSpace"), QStringLiteral("KP_5")}));
        QCOMPARE(edit.text(), QStringLiteral("ab15"));
        const QImage pixels = XInput::grab(&edit);
        QCOMPARE(pixels.size(), edit.size());
    }

    // Another program's windows are found on the screen, named and placed as it shows them, and get the
    // pointer's buttons where they are.
    void windowsOfTheScreen()
    {
        PressCounter window;
        window.setWindowTitle(QStringLiteral("listed \u00e9"));
        window.setGeometry(100, 120, 200, 150);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        XInput::settle();
        XInput::TopLevel listed;
        for (const XInput::TopLevel& topLevel : XInput::topLevels())
            if (topLevel.id == window.winId())
                listed = topLevel;
        QCOMPARE(listed.title, window.windowTitle());
        QCOMPARE(listed.pid, QCoreApplication::applicationPid());
        QVERIFY(listed.geometry.contains(window.mapToGlobal(QPoint(10, 10))));
        QVERIFY(XInput::clickAt(listed.geometry.center(), 3));
        QVERIFY(XInput::dragAt(listed.geometry.center(), listed.geometry.center() + QPoint(20, 10), 2));
        QTRY_COMPARE(window.pressed, QList<Qt::MouseButton>({Qt::RightButton, Qt::MiddleButton}));
        window.hide();
        XInput::settle();
        for (const XInput::TopLevel& topLevel : XInput::topLevels())
            QVERIFY(topLevel.id != window.winId());
    }
};

QTEST_MAIN(TestXInput)
#include "tst_xinput.moc"
