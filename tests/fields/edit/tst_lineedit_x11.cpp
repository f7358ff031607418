// Typing into a real field on an X server: keys typed faster than the client reads them, keypad keys,
// the middle button's paste of the selection and Ctrl+V all go by the field's rules, and what the field
// holds reaches the ZRE as its value before the action. The keys Qt's line edit handles itself (delete to
// the end, word moves) and clicks keep a picture and its block cursor.

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include "tests/fields/FieldsTestSupport.h"
#include "tests/support/TemporarySettings.h"
#include "tests/support/XInput.h"

namespace {
// An Input field with the decoration and value, current, with the keyboard focus from a real click.
FLineEdit* focusedField(FieldApplication& app, const QString& decoration, const QString& value = QString())
{
    const QString attributes = QStringLiteral("{active \"1\"} {dialogType \"Input\"} {value \"%1\"}").arg(value);
    if (!app.build(fieldTree(formField(3, QStringLiteral("c"), attributes, QStringLiteral("Edit"), decoration)), 3))
        return nullptr;
    FLineEdit* edit = app.lineEdit(QStringLiteral("w_FormField_c"));
    if (!edit || !QTest::qWaitFor([edit] { return edit->isVisible(); }) || !QTest::qWaitForWindowExposed(edit->window())
        || !XInput::activate(edit) || !XInput::click(edit, QPoint(4, edit->height() / 2)))
        return nullptr;
    return QTest::qWaitFor([edit] { return edit->hasFocus(); }) ? edit : nullptr;
}

// A point on the left half of the character at the position: a click there puts Qt's cursor before it.
QPoint onCharacter(FLineEdit* edit, int position)
{
    for (int x = 0; x < edit->width(); ++x)
        if (edit->positionAt(x) > position)
            return {x - 1, edit->height() / 2};
    return {edit->width() - 1, edit->height() / 2};
}
} // namespace

class TestLineEditX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void realInput_data();
    void realInput();
    void qtKeysKeepThePicture_data();
    void qtKeysKeepThePicture();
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
    // A character beyond the 16-bit plane is a surrogate pair: four bytes in UTF-8, and no picture position.
    QTest::newRow("surrogate pair past maxLength")
        << utf8 << QStringLiteral("{maxLength \"3\"}") << QStringLiteral("type") << QStringList{QStringLiteral("a😀b")}
        << QStringLiteral("ab");
    QTest::newRow("surrogate pair in a picture")
        << utf8 << QStringLiteral("{picture \"XXX\"}") << QStringLiteral("type") << QStringList{QStringLiteral("a😀b")}
        << QStringLiteral("ab ");
    QTest::newRow("shift up and maxLength count SS")
        << iso << QStringLiteral("{maxLength \"3\"} {shift \"up\"}") << QStringLiteral("type")
        << QStringList{QStringLiteral("abß")} << QStringLiteral("AB");
    QTest::newRow("ISO 8859-15 refuses what it lacks")
        << iso << QString() << QStringLiteral("type") << QStringList{QStringLiteral("a½b")} << QStringLiteral("ab");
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
    FLineEdit* edit = focusedField(app, decoration);
    QVERIFY(edit);

    if (how == QLatin1String("type")) {
        // A fast typist: every key waits in the window system's queue before the client reads the first.
        QVERIFY(XInput::mapCharacters(input.constFirst()));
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

// The keys Qt's line edit handles itself edit a picture by its rules too. Steps are xdotool keys ("key:"),
// typed text ("type:") or a click on the character at a position ("click:").
void TestLineEditX11::qtKeysKeepThePicture_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("block");
    QTest::newRow("Ctrl+K from the first position")
        << QStringList{QStringLiteral("key:Home ctrl+k")} << QStringLiteral("  /  ") << 0;
    QTest::newRow("Ctrl+K from the last position")
        << QStringList{QStringLiteral("key:End Left ctrl+k")} << QStringLiteral("12/3 ") << 4;
    QTest::newRow("Ctrl+U") << QStringList{QStringLiteral("key:End ctrl+u")} << QStringLiteral("  /  ") << 0;
    // Two words back from the end the cursor is on the slash: a letter fits no position after it.
    QTest::newRow("word moves, then a letter")
        << QStringList{QStringLiteral("key:End ctrl+Left ctrl+Left"), QStringLiteral("type:x")}
        << QStringLiteral("12/34") << -1;
    QTest::newRow("word moves, then a digit")
        << QStringList{QStringLiteral("key:End ctrl+Left ctrl+Left"), QStringLiteral("type:9")}
        << QStringLiteral("12/94") << 4;
    QTest::newRow("click on the slash") << QStringList{QStringLiteral("click:2")} << QStringLiteral("12/34") << 3;
    QTest::newRow("click on a digit") << QStringList{QStringLiteral("click:1")} << QStringLiteral("12/34") << 1;
}

void TestLineEditX11::qtKeysKeepThePicture()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, expected);
    QFETCH(int, block);
    TemporarySettings settings;
    ClientHarness client;
    FieldApplication app(client, QStringLiteral("ISO8859-15"));
    QVERIFY(app.isConnected());
    FLineEdit* edit = focusedField(app, QStringLiteral("{picture \"##/##\"}"), QStringLiteral("12/34"));
    QVERIFY(edit);
    for (const QString& step : std::as_const(steps)) {
        const QString argument = step.section(QLatin1Char(':'), 1);
        if (step.startsWith(QLatin1String("key:")))
            QVERIFY(XInput::keys(argument.split(QLatin1Char(' '))));
        else if (step.startsWith(QLatin1String("type:")))
            QVERIFY(XInput::type(argument));
        else
            QVERIFY(XInput::click(edit, onCharacter(edit, argument.toInt())));
    }
    XInput::settle();
    QCOMPARE(edit->text(), expected);
    // The block cursor: one character selected, reported as its own position.
    if (block >= 0) {
        QCOMPARE(edit->selectedText().size(), 1);
        QCOMPARE(edit->reportedCursor(), block);
    }
    app.view().eventQueue().queueActionEvent(app.node(9));
    const QString sent = app.zre().readEvent();
    if (expected != QLatin1String("12/34"))
        QVERIFY2(sent.contains(QStringLiteral("{ value \"%1\" }").arg(expected)), qPrintable(sent));
    else
        QVERIFY2(!sent.contains(QStringLiteral("value")), qPrintable(sent));
}

QTEST_MAIN(TestLineEditX11)
#include "tst_lineedit_x11.moc"
