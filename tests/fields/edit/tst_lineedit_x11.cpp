// Typing into a real field on an X server: keys typed faster than the client reads them, keypad keys,
// the middle button's paste of the selection and Ctrl+V all go by the field's rules, and what the field
// holds reaches the ZRE as its value before the action.

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "tests/fields/FieldsTestSupport.h"
#include "tests/support/TemporarySettings.h"
#include "tests/support/XInput.h"

class TestLineEditX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void realInput_data();
    void realInput();
};

void TestLineEditX11::realInput_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("decoration");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QString>("expected");
    const QString iso = QStringLiteral("ISO8859-15");
    const QString utf8 = QStringLiteral("UTF-8");
    QTest::newRow("fast typing, shift and maxLength")
        << iso << QStringLiteral("{maxLength \"5\"} {shift \"up\"}") << QStringLiteral("type")
        << QStringList{QStringLiteral("abcdefgh")} << QStringLiteral("ABCDE");
    QTest::newRow("fast typing into a picture")
        << iso << QStringLiteral("{picture \"##/##/####\"}") << QStringLiteral("type")
        << QStringList{QStringLiteral("12x311999")} << QStringLiteral("12/31/1999");
    QTest::newRow("keypad digits into a picture")
        << iso << QStringLiteral("{picture \"###-#\"}") << QStringLiteral("keys")
        << QStringList{QStringLiteral("KP_1"), QStringLiteral("KP_2"), QStringLiteral("KP_3"), QStringLiteral("KP_4")}
        << QStringLiteral("123-4");
    QTest::newRow("keypad digits and maxLength")
        << iso << QStringLiteral("{maxLength \"2\"}") << QStringLiteral("keys")
        << QStringList{QStringLiteral("KP_7"), QStringLiteral("KP_8"), QStringLiteral("KP_9")} << QStringLiteral("78");
    QTest::newRow("middle button, UTF-8 bytes")
        << utf8 << QStringLiteral("{maxLength \"4\"}") << QStringLiteral("middle") << QStringList{QStringLiteral("äöü")}
        << QStringLiteral("äö");
    QTest::newRow("middle button, line break dropped")
        << iso << QString() << QStringLiteral("middle") << QStringList{QStringLiteral("ab\ncd")}
        << QStringLiteral("abcd");
    QTest::newRow("Ctrl+V, maxLength") << iso << QStringLiteral("{maxLength \"5\"}") << QStringLiteral("ctrl+v")
                                       << QStringList{QStringLiteral("abcdefg")} << QStringLiteral("abcde");
    QTest::newRow("Ctrl+V into a picture")
        << iso << QStringLiteral("{picture \"AA-###\"} {shift \"up\"}") << QStringLiteral("ctrl+v")
        << QStringList{QStringLiteral("xy-123")} << QStringLiteral("XY-123");
}

void TestLineEditX11::realInput()
{
    QFETCH(QString, encoding);
    QFETCH(QString, decoration);
    QFETCH(QString, how);
    QFETCH(QStringList, input);
    QFETCH(QString, expected);
    TemporarySettings settings;
    ClientHarness client;
    FieldApplication app(client, encoding);
    QVERIFY(app.isConnected());
    QVERIFY(
        app.build(fieldTree(formField(3, QStringLiteral("c"), QStringLiteral("{active \"1\"} {dialogType \"Input\"}"),
                                      QStringLiteral("Edit"), decoration)),
                  3));
    FLineEdit* edit = app.lineEdit(QStringLiteral("w_FormField_c"));
    QVERIFY(edit);
    QTRY_VERIFY(edit->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(edit->window()));
    QVERIFY(XInput::activate(edit));
    QVERIFY(XInput::click(edit, QPoint(4, edit->height() / 2)));
    QTRY_VERIFY(edit->hasFocus());

    if (how == QLatin1String("type")) {
        // A fast typist: every key waits in the window system's queue before the client reads the first.
        QVERIFY(XInput::type(input.constFirst(), 0));
    } else if (how == QLatin1String("keys")) {
        QVERIFY(XInput::keys(input, 0));
    } else if (how == QLatin1String("middle")) {
        QApplication::clipboard()->setText(input.constFirst(), QClipboard::Selection);
        QVERIFY(XInput::click(edit, QPoint(4, edit->height() / 2), 2));
    } else {
        QApplication::clipboard()->setText(input.constFirst());
        QVERIFY(XInput::keys({QStringLiteral("ctrl+v")}));
    }
    XInput::settle();
    QCOMPARE(edit->text(), expected);

    app.view().eventQueue().queueActionEvent(app.node(9));
    const QString sent = app.zre().readEvent();
    // The connection's character set carries the value: read it back as the ZRE would.
    const QString value = QStringLiteral("{ value \"%1\" }").arg(expected);
    const QString received = encoding == QLatin1String("UTF-8") ? QString::fromUtf8(sent.toLatin1()) : sent;
    QVERIFY2(received.contains(value), qPrintable(received));
    QVERIFY2(received.indexOf(value) < received.indexOf(QStringLiteral("ActionEvent")), qPrintable(received));
}

QTEST_MAIN(TestLineEditX11)
#include "tst_lineedit_x11.moc"
