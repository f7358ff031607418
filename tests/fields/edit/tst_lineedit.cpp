// Typing into real fields through the fake runtime system: what the user types reaches the ZRE as the
// field's value and cursor before the action; pictures, shift and the maximum length in sent bytes hold
// for typed keys, pasted text (shortcut and menu) and dropped text alike; a character the connection
// cannot send is refused with a beep; the ZRE's cursor moves the field's only where it is not an echo.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include "core/tree/ControllerUI.h"
#include "fields/base/FormFieldNode.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/support/CountingBeeper.h"
#include "tests/support/TemporarySettings.h"

namespace {
const QString fieldName = QStringLiteral("w_FormField_c");

void dropText(QWidget* target, const QString& text)
{
    QMimeData data;
    data.setText(text);
    const QPoint point(1, target->height() / 2);
    // The window system announces a drop by entering the target first.
    QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// Counts the events of one type that reach an object.
class EventCount : public QObject
{
public:
    EventCount(QObject* target, QEvent::Type type)
        : m_Type(type)
    {
        target->installEventFilter(this);
    }
    int count() const { return m_Count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_Type)
            ++m_Count;
        return false;
    }

private:
    QEvent::Type m_Type;
    int m_Count = 0;
};

void pasteFromMenu(FLineEdit* target, const QString& text)
{
    QApplication::clipboard()->setText(text);
    std::unique_ptr<QMenu> menu(target->createPopupMenu());
    for (QAction* action : menu->actions())
        if (action->text().startsWith(QLineEdit::tr("&Paste")))
            action->trigger();
}
} // namespace

class TestLineEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void valueAndCursorGoBeforeTheAction();
    void rulesHoldOnEveryPath_data();
    void rulesHoldOnEveryPath();
    void pictureBackspaceSkipsFixedCharacters();
    void overwriteMode();
    void passwordFieldMenu();
    void valueFromTheZreIsNotTheUsers();
    void valueFromTheZreKeepsTheColours();
    void autoNextWhenFull_data();
    void autoNextWhenFull();
    void unsendableCharactersBeep_data();
    void unsendableCharactersBeep();
    void cursorFromTheZre_data();
    void cursorFromTheZre();
    void pictureCursorSentIsTheBlock();
    void lineBreaksNeverEnter_data();
    void lineBreaksNeverEnter();

private:
    bool buildField(const QString& encoding, const QString& decorationAttributes, const QString& fieldAttributes = {});
    void enter(const QString& path, const QString& input);
    FLineEdit* edit() const { return m_App->lineEdit(fieldName); }

    TemporarySettings m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<FieldApplication> m_App;
};

void TestLineEdit::init()
{
    m_Client = std::make_unique<ClientHarness>();
}

void TestLineEdit::cleanup()
{
    m_App.reset();
    m_Client.reset();
}

bool TestLineEdit::buildField(const QString& encoding, const QString& decorationAttributes,
                              const QString& fieldAttributes)
{
    m_App = std::make_unique<FieldApplication>(*m_Client, encoding);
    if (!m_App->isConnected())
        return false;
    const QString attributes = QStringLiteral("{active \"1\"} {dialogType \"Input\"} ") + fieldAttributes;
    // Dialog 10 brings the local actions, "nextfield" among them: it sends Tab.
    if (!m_App->build(
            fieldTree(formField(3, QStringLiteral("c"), attributes, QStringLiteral("Edit"), decorationAttributes),
                      QStringLiteral("{Dialog 10 {{active \"1\"}} {}}")),
            3))
        return false;
    return QTest::qWaitFor([this] { return edit() && edit()->isVisible(); }, FakeZre::defaultTimeout);
}

void TestLineEdit::valueAndCursorGoBeforeTheAction()
{
    QVERIFY(buildField(QStringLiteral("ISO8859-15"), QString(), QStringLiteral("{value \"old\"}")));
    QCOMPARE(edit()->text(), QStringLiteral("old"));
    QTest::keyClick(edit(), Qt::Key_End);
    typeText(edit(), QStringLiteral("er"));
    QCOMPARE(edit()->text(), QStringLiteral("older"));
    m_App->view().eventQueue().queueActionEvent(m_App->node(9));
    const QString sent = m_App->zre().readEvent();
    const qsizetype configure = sent.indexOf(QStringLiteral("ConfigureEvent"));
    QVERIFY2(configure >= 0, qPrintable(sent));
    QVERIFY2(sent.contains(QStringLiteral("{ value \"older\" }")), qPrintable(sent));
    QVERIFY2(sent.contains(QStringLiteral("{ cursor \"5\" }")), qPrintable(sent));
    QVERIFY2(configure < sent.indexOf(QStringLiteral("ActionEvent")), qPrintable(sent));

    // The ZRE takes the value; the next action sends the cursor alone.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{value \"older\"}}}}\n"));
    QTRY_COMPARE(m_App->node(3)->attribute(QStringLiteral("value")), QStringLiteral("older"));
    m_App->view().eventQueue().queueActionEvent(m_App->node(9));
    const QString again = m_App->zre().readEvent();
    QVERIFY2(!again.contains(QStringLiteral("value")), qPrintable(again));
    QVERIFY2(again.contains(QStringLiteral("cursor")), qPrintable(again));
}

void TestLineEdit::rulesHoldOnEveryPath_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("decoration");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    const QString iso = QStringLiteral("ISO8859-15");
    const QString utf8 = QStringLiteral("UTF-8");
    QTest::newRow("shift up") << iso << "{shift \"up\"}"
                              << "abc"
                              << "ABC";
    QTest::newRow("shift down") << iso << "{shift \"down\"}"
                                << "AbC"
                                << "abc";
    QTest::newRow("maxLength 5") << iso << "{maxLength \"5\"}"
                                 << "abcdefg"
                                 << "abcde";
    QTest::newRow("maxLength 0 is 32000") << iso << "{maxLength \"0\"}"
                                          << "abcdefg"
                                          << "abcdefg";
    QTest::newRow("maxLength in ISO bytes")
        << iso << "{maxLength \"4\"}" << QStringLiteral("äöüß") << QStringLiteral("äöüß");
    QTest::newRow("maxLength in UTF-8 bytes")
        << utf8 << "{maxLength \"4\"}" << QStringLiteral("äöü") << QStringLiteral("äö");
    QTest::newRow("UTF-8 cuts whole characters")
        << utf8 << "{maxLength \"3\"}" << QStringLiteral("abä") << QStringLiteral("ab");
    // A character beyond the 16-bit plane goes whole too: never half of a surrogate pair.
    QTest::newRow("UTF-8 cuts surrogate pairs whole")
        << utf8 << "{maxLength \"5\"}" << QStringLiteral("ab\U0001F600") << QStringLiteral("ab");
    // The capitals of ß are SS: the limit counts them, and a character goes whole or not at all.
    QTest::newRow("shift up counts what it adds")
        << iso << "{maxLength \"3\"} {shift \"up\"}" << QStringLiteral("abß") << QStringLiteral("AB");
    // ½ is not in ISO 8859-15: it would reach the ZRE as "?".
    QTest::newRow("ISO 8859-15 refuses what it lacks") << iso << "" << QStringLiteral("a½b€") << QStringLiteral("ab€");
    QTest::newRow("picture date") << iso << "{picture \"##/##/####\"}"
                                  << "12"
                                  << "12/  /    ";
    QTest::newRow("picture letters") << iso << "{picture \"AA-###\"} {shift \"up\"}"
                                     << "1x"
                                     << "X -   ";
    QTest::newRow("picture full") << iso << "{picture \"##/##/####\"}"
                                  << "12311999"
                                  << "12/31/1999";
}

void TestLineEdit::rulesHoldOnEveryPath()
{
    QFETCH(QString, encoding);
    QFETCH(QString, decoration);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    for (const QString& path :
         {QStringLiteral("typed"), QStringLiteral("Ctrl+V"), QStringLiteral("menu"), QStringLiteral("dropped")}) {
        QVERIFY(buildField(encoding, decoration));
        FLineEdit* field = edit();
        enter(path, input);
        // A pasted picture stops at the first character that does not fit.
        const bool letterPicture = decoration.contains(QLatin1String("AA-"));
        if (path != QLatin1String("typed") && letterPicture)
            QCOMPARE(field->text(), QStringLiteral("  -   "));
        else
            QVERIFY2(field->text() == expected, qPrintable(path + QStringLiteral(": ") + field->text()));
        m_App.reset();
    }
}

// Text reaches the field as the user would give it: typed, pasted with Ctrl+V or the menu, or dropped.
void TestLineEdit::enter(const QString& path, const QString& input)
{
    if (path == QLatin1String("typed")) {
        typeText(edit(), input);
    } else if (path == QLatin1String("Ctrl+V")) {
        QApplication::clipboard()->setText(input);
        QTest::keyClick(edit(), Qt::Key_V, Qt::ControlModifier);
    } else if (path == QLatin1String("menu")) {
        pasteFromMenu(edit(), input);
    } else if (path == QLatin1String("dropped")) {
        dropText(edit(), input);
    } else {
        m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{value \"%1\"}}}}\n").arg(input));
        QTRY_COMPARE(edit()->text(), input);
    }
}

void TestLineEdit::pictureBackspaceSkipsFixedCharacters()
{
    QVERIFY(buildField(QStringLiteral("ISO8859-15"), QStringLiteral("{picture \"##/##/####\"}")));
    typeText(edit(), QStringLiteral("12"));
    QCOMPARE(edit()->reportedCursor(), 3);
    QTest::keyClick(edit(), Qt::Key_Backspace);
    QCOMPARE(edit()->text(), QStringLiteral("1 /  /    "));
    QCOMPARE(edit()->reportedCursor(), 1);
}

void TestLineEdit::overwriteMode()
{
    QVERIFY(buildField(QStringLiteral("ISO8859-15"), QString(), QStringLiteral("{value \"abc\"}")));
    m_App->view().setInsertMode(false);
    QTest::keyClick(edit(), Qt::Key_Home);
    QTest::keyClick(edit(), Qt::Key_Right);
    typeText(edit(), QStringLiteral("x"));
    QCOMPARE(edit()->text(), QStringLiteral("axc"));
}

void TestLineEdit::passwordFieldMenu()
{
    QVERIFY(buildField(QStringLiteral("ISO8859-15"), QStringLiteral("{isPassword \"1\"}"),
                       QStringLiteral("{active \"0\"}")));
    QCOMPARE(edit()->echoMode(), QLineEdit::Password);
    std::unique_ptr<QMenu> menu(edit()->createPopupMenu());
    QVERIFY(!menu->actions().isEmpty());
    QVERIFY(!menu->actions().constLast()->isEnabled());
}

void TestLineEdit::valueFromTheZreIsNotTheUsers()
{
    QVERIFY(buildField(QStringLiteral("ISO8859-15"), QStringLiteral("{maxLength \"5\"}")));
    QSignalSpy changed(edit(), &QLineEdit::textChanged);
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{value \"abcde\"}}}}\n"));
    QTRY_COMPARE(edit()->text(), QStringLiteral("abcde"));
    QCOMPARE(changed.count(), 0);
}

// The colours were applied when the field was first shown: a new value repaints the text, not the palette.
void TestLineEdit::valueFromTheZreKeepsTheColours()
{
    QVERIFY(buildField(QStringLiteral("ISO8859-15"), QString()));
    const QPalette shown = edit()->palette();
    const EventCount paletteChanges(edit(), QEvent::PaletteChange);
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{value \"abc\"}}}}\n"));
    QTRY_COMPARE(edit()->text(), QStringLiteral("abc"));
    QCOMPARE(paletteChanges.count(), 0);
    QCOMPARE(edit()->palette(), shown);
}

void TestLineEdit::autoNextWhenFull_data()
{
    QTest::addColumn<QString>("decoration");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("next");
    const QString full = QStringLiteral("{maxLength \"5\"} {autoNext \"1\"}");
    for (const QString& path :
         {QStringLiteral("typed"), QStringLiteral("Ctrl+V"), QStringLiteral("menu"), QStringLiteral("dropped")}) {
        QTest::addRow("full, %s", qPrintable(path)) << full << path << QStringLiteral("abcde") << true;
        QTest::addRow("not full, %s", qPrintable(path)) << full << path << QStringLiteral("abcd") << false;
    }
    QTest::newRow("full, value from the ZRE") << full << QStringLiteral("zre") << QStringLiteral("abcde") << false;
    QTest::newRow("full without autoNext")
        << QStringLiteral("{maxLength \"5\"}") << QStringLiteral("typed") << QStringLiteral("abcde") << false;
    QTest::newRow("picture filled") << QStringLiteral("{picture \"##-##\"} {autoNext \"1\"}") << QStringLiteral("typed")
                                    << QStringLiteral("1234") << true;
    QTest::newRow("picture not filled") << QStringLiteral("{picture \"##-##\"} {autoNext \"1\"}")
                                        << QStringLiteral("typed") << QStringLiteral("123") << false;
}

void TestLineEdit::autoNextWhenFull()
{
    QFETCH(QString, decoration);
    QFETCH(QString, path);
    QFETCH(QString, input);
    QFETCH(bool, next);
    QVERIFY(buildField(QStringLiteral("ISO8859-15"), decoration));
    enter(path, input);
    // The next field is the Tab key, after the field's value.
    const QString sent = m_App->zre().readEvent(next ? FakeZre::defaultTimeout : 300);
    QVERIFY2(sent.contains(QStringLiteral("KeyEvent 0 { { keyName \"Tab\"")) == next, qPrintable(sent));
    if (next)
        QVERIFY2(sent.indexOf(QStringLiteral("ConfigureEvent")) < sent.indexOf(QStringLiteral("KeyEvent")),
                 qPrintable(sent));
}

void TestLineEdit::unsendableCharactersBeep_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("decoration");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("beeps");
    const QString iso = QStringLiteral("ISO8859-15");
    QTest::newRow("ISO 8859-15 lacks ½") << iso << QString() << QStringLiteral("a½b") << QStringLiteral("ab") << 1;
    QTest::newRow("ISO 8859-15 has €") << iso << QString() << QStringLiteral("€") << QStringLiteral("€") << 0;
    QTest::newRow("UTF-8 has ½") << QStringLiteral("UTF-8") << QString() << QStringLiteral("½") << QStringLiteral("½")
                                 << 0;
    QTest::newRow("picture") << iso << QStringLiteral("{picture \"XXX\"}") << QStringLiteral("a½b")
                             << QStringLiteral("ab ") << 1;
}

void TestLineEdit::unsendableCharactersBeep()
{
    QFETCH(QString, encoding);
    QFETCH(QString, decoration);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QFETCH(int, beeps);
    QVERIFY(buildField(encoding, decoration));
    CountingBeeper beeper;
    typeText(edit(), input);
    QCOMPARE(edit()->text(), expected);
    QCOMPARE(beeper.beeps, beeps);
}

void TestLineEdit::cursorFromTheZre_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("reported");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("cursor");
    // A positive cursor of the focused field is applied again when the focus stays; a cursor of 0 is left
    // to the field: it follows only a cursor that differs from this program's own last report.
    QTest::newRow("nothing reported") << int(Qt::Key_End) << false << QStringLiteral("{cursor \"0\"}") << 8;
    // An echo of the report is not applied again: the cursor stays where the new value left it.
    QTest::newRow("echo of the report") << int(Qt::Key_Home) << true
                                        << QStringLiteral("{value \"abcdefghij\"} {cursor \"0\"}") << 10;
    QTest::newRow("another cursor after a report") << int(Qt::Key_End) << true << QStringLiteral("{cursor \"0\"}") << 0;
}

void TestLineEdit::cursorFromTheZre()
{
    QFETCH(int, key);
    QFETCH(bool, reported);
    QFETCH(QString, answer);
    QFETCH(int, cursor);
    QVERIFY(buildField(QStringLiteral("ISO8859-15"), QString(), QStringLiteral("{value \"abcdefgh\"}")));
    // With the keyboard focus, a new value leaves the cursor at its end.
    edit()->window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(edit()->window()));
    QTRY_VERIFY(edit()->hasFocus());
    QTest::keyClick(edit(), Qt::Key(key));
    if (reported) {
        m_App->view().eventQueue().queueActionEvent(m_App->node(9));
        const QString sent = m_App->zre().readEvent();
        QVERIFY2(sent.contains(QStringLiteral("{ cursor \"%1\" }").arg(edit()->cursorPosition())), qPrintable(sent));
    }
    // The comment, last in the command, tells that the ZRE's answer was applied.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {%1 {comment \"answered\"}}}}\n").arg(answer));
    QTRY_COMPARE(m_App->node(3)->attribute(QStringLiteral("comment")), QStringLiteral("answered"));
    QTRY_VERIFY(!m_App->view().isWaitingForZRE());
    QCOMPARE(edit()->cursorPosition(), cursor);
}

// The block cursor of a picture stands on a character: the ZRE hears of that character's position.
void TestLineEdit::pictureCursorSentIsTheBlock()
{
    QVERIFY(buildField(QStringLiteral("ISO8859-15"), QStringLiteral("{picture \"##/##/####\"}")));
    typeText(edit(), QStringLiteral("12"));
    QCOMPARE(edit()->selectedText(), QStringLiteral(" "));
    QCOMPARE(edit()->cursorPosition(), 4);
    m_App->view().eventQueue().queueActionEvent(m_App->node(9));
    const QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(QStringLiteral("{ value \"12/  /    \" }")), qPrintable(sent));
    QVERIFY2(sent.contains(QStringLiteral("{ cursor \"3\" }")), qPrintable(sent));
}

void TestLineEdit::lineBreaksNeverEnter_data()
{
    QTest::addColumn<QString>("path");
    // Keys never carry a line break in: an input method's text is what the user types with one.
    for (const QString& path :
         {QStringLiteral("input method"), QStringLiteral("Ctrl+V"), QStringLiteral("menu"), QStringLiteral("dropped")})
        QTest::newRow(qPrintable(path)) << path;
}

void TestLineEdit::lineBreaksNeverEnter()
{
    QFETCH(QString, path);
    // The breaks go before the limit is counted: they take no room of the four.
    QVERIFY(buildField(QStringLiteral("ISO8859-15"), QStringLiteral("{maxLength \"4\"}")));
    const QString text = QStringLiteral("a\r\nb\rc\nd");
    if (path == QLatin1String("input method")) {
        QInputMethodEvent composed;
        composed.setCommitString(text);
        QApplication::sendEvent(edit(), &composed);
    } else {
        enter(path, text);
    }
    QCOMPARE(edit()->text(), QStringLiteral("abcd"));
}

QTEST_MAIN(TestLineEdit)
#include "tst_lineedit.moc"
