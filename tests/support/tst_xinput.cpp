#include "tests/support/XInput.h"

#include <QLineEdit>
#include <QTest>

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
};

QTEST_MAIN(TestXInput)
#include "tst_xinput.moc"
