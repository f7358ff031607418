// Text edits through the fake runtime system: the absolute cursor to and from paragraphs, the maximum
// length in characters for typed and pasted text, Tab and Return by the decoration, data shown as plain
// text, a value the user did not edit going back as it came, and the size remembered per form.

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>

#include "core/settings/AppSettings.h"
#include "core/tree/ControllerUI.h"
#include "fields/base/FormElement.h"
#include "fields/edit/FMultiLineEdit.h"
#include "fields/edit/FTextEdit.h"
#include "fields/edit/PlainTextValue.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/support/CountingBeeper.h"
#include "tests/support/TemporarySettings.h"

namespace {
// Sets a selection that runs from `from` to `to`. The first setPosition moves both the anchor and
// the position, and the second moves only the position, so the cursor ends at `to`. textCursor()
// hands back a copy, so the result has to be set back on the editor.
void select(FMultiLineEdit* editor, int from, int to)
{
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
}
} // namespace

// Before each test function, init makes a new ClientHarness and a FieldApplication over it, and
// cleanup drops both afterwards. Tests that need another encoding replace m_App after init.
class TestTextEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cursorMapping_data();
    void cursorMapping();
    void maxLengthWithPasteOverSelection_data();
    void maxLengthWithPasteOverSelection();
    void shiftAppliesToTypedTextOnly();
    void returnAndTabByTheDecoration_data();
    void returnAndTabByTheDecoration();
    void markupStaysText();
    void sameValueKeepsCursorAndSelection();
    void valueFromZreSendsNothing();
    void valueNobodyEditedGoesBackAsItCame_data();
    void valueNobodyEditedGoesBackAsItCame();
    void enteredTextMustBeSendable_data();
    void enteredTextMustBeSendable();
    void editedValueKeepsTheRest_data();
    void editedValueKeepsTheRest();
    void settingsKey();
    void sizeRemembered();
    void negativeStoredSizeClamped();

private:
    FTextEdit* build(const QString& fieldAttributes, const QString& decorationAttributes = {});
    QString sendAction();

    TemporarySettings m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<FieldApplication> m_App;
};

void TestTextEdit::initTestCase()
{
    // initTestCase runs once, before the first test function, so this wiring is not repeated for
    // each test.
    wireLayersOnce();
}

void TestTextEdit::init()
{
    m_Client = std::make_unique<ClientHarness>();
    // Every test starts in ISO8859-15. The connection check stops a test before it talks to a peer
    // that did not answer.
    m_App = std::make_unique<FieldApplication>(*m_Client, QStringLiteral("ISO8859-15"));
    QVERIFY(m_App->isConnected());
}

void TestTextEdit::cleanup()
{
    // The application was built on a reference to the harness, so it goes first. Resetting the
    // client first would leave the application referring to a destroyed object.
    m_App.reset();
    m_Client.reset();
}

FTextEdit* TestTextEdit::build(const QString& fieldAttributes, const QString& decorationAttributes)
{
    // The field is node 3, named "notes", with a TextEdit decoration. Active set to 1 and a height
    // of 4 come first, and each test's own attributes are added after them.
    const QString field =
        formField(3, QStringLiteral("notes"), QStringLiteral("{active \"1\"} ") + fieldAttributes,
                  QStringLiteral("TextEdit"), QStringLiteral("{height \"4\"} ") + decorationAttributes);
    if (!m_App->build(fieldTree(field), 3))
        return nullptr;
    // Both casts are dynamic, so a node of another kind, or a field widget that is not an
    // FTextEdit, gives null, which callers catch with QVERIFY.
    auto* element = dynamic_cast<FormElement*>(m_App->node(3));
    auto* textEdit = element ? dynamic_cast<FTextEdit*>(element->fieldWidget()) : nullptr;
    // Waits until the editor is shown, so that key clicks and size hints act on a laid-out widget.
    // A timeout also gives null.
    if (!textEdit || !QTest::qWaitFor([textEdit] { return textEdit->editor()->isVisible(); }))
        return nullptr;
    return textEdit;
}

QString TestTextEdit::sendAction()
{
    // Node 9 is the action. The client sends its pending changes together with the action event,
    // and this whole event text is returned. The empty om reply lets the client send its next
    // event.
    m_App->view().eventQueue().queueActionEvent(m_App->node(9));
    const QString sent = m_App->zre().readEvent();
    m_App->zre().sendCommand(QStringLiteral("om 1 {}\n"));
    return sent;
}

void TestTextEdit::cursorMapping_data()
{
    QTest::addColumn<QString>("cursor");
    QTest::addColumn<int>("paragraph");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("reported");
    // The value "abc\ndefg" has 8 characters. Paragraph 0 covers offsets 0 to 3, with the break at
    // 3, and paragraph 1 starts at 4. So offset 7 is index 3 of paragraph 1, just after "def".
    QTest::newRow("7: after def") << "7" << 1 << 3 << "7";
    QTest::newRow("4: start of the second") << "4" << 1 << 0 << "4";
    QTest::newRow("3: end of the first") << "3" << 0 << 3 << "3";
    // 99 is clamped to the end, 8 = 3 + 1 + 4, which is index 4 of paragraph 1; that clamped
    // offset is also what gets reported back.
    QTest::newRow("past the end is the end") << "99" << 1 << 4 << "8";
    // A negative offset and a non-numeric one both fall back to 0.
    QTest::newRow("negative is the start") << "-5" << 0 << 0 << "0";
    QTest::newRow("junk is the start") << "x" << 0 << 0 << "0";
}

void TestTextEdit::cursorMapping()
{
    QFETCH(QString, cursor);
    QFETCH(int, paragraph);
    QFETCH(int, index);
    QFETCH(QString, reported);
    // The escaped backslash puts a literal \n into the om text, and the editor shows it as a line
    // break.
    FTextEdit* textEdit = build(QStringLiteral("{value \"abc\\ndefg\"}"));
    QVERIFY(textEdit);
    QCOMPARE(textEdit->editor()->toPlainText(), QStringLiteral("abc\ndefg"));
    // attributeChanged drives the widget the way an update from the ZRE would, without a round
    // trip.
    textEdit->attributeChanged(QStringLiteral("cursor"), cursor);
    QCOMPARE(textEdit->editor()->cursorParagraph(), QString::number(paragraph));
    QCOMPARE(textEdit->editor()->cursorPosition(), QString::number(index));
    const QString sent = sendAction();
    // The cursor goes back as an absolute offset, so the ZRE sees the clamped value, not the one
    // it asked for.
    QVERIFY2(sent.contains(QStringLiteral("{ cursor \"%1\" }").arg(reported)), qPrintable(sent));
}

void TestTextEdit::maxLengthWithPasteOverSelection_data()
{
    QTest::addColumn<QString>("fieldAttributes");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("result");
    // With "abcdefgh" and "cd" selected, maxLength 10 leaves room for 10 - (8 - 2) = 4 characters.
    // So "wxyz" fits whole, "vwxyz" loses its "z", and a Construct query keeps all five, eleven
    // characters in all.
    QTest::newRow("fits") << ""
                          << "wxyz"
                          << "abwxyzefgh";
    QTest::newRow("cut to the room") << ""
                                     << "vwxyz"
                                     << "abvwxyefgh";
    QTest::newRow("query is not cut") << "{dialogType \"Construct\"}"
                                      << "vwxyz"
                                      << "abvwxyzefgh";
}

void TestTextEdit::maxLengthWithPasteOverSelection()
{
    QFETCH(QString, fieldAttributes);
    QFETCH(QString, pasted);
    QFETCH(QString, result);
    FTextEdit* textEdit =
        build(QStringLiteral("{value \"abcdefgh\"} ") + fieldAttributes, QStringLiteral("{maxLength \"10\"}"));
    QVERIFY(textEdit);
    FMultiLineEdit* editor = textEdit->editor();
    // Both paths start from the same value and the same selection, so the second path is not
    // measured against what the first one left behind.
    for (const QString& path : {QStringLiteral("paste"), QStringLiteral("typed")}) {
        textEdit->attributeChanged(QStringLiteral("value"), QStringLiteral("abcdefgh"));
        select(editor, 2, 4);
        if (path == QLatin1String("paste")) {
            QApplication::clipboard()->setText(pasted);
            textEdit->paste();
        } else {
            typeText(editor, pasted);
        }
        // Typed letters each replace the selection only once; the room counts what is there.
        const QString expected = path == QLatin1String("typed") && !fieldAttributes.contains(QLatin1String("Construct"))
                                     ? QStringLiteral("ab") + pasted.left(4) + QStringLiteral("efgh")
                                     : result;
        QVERIFY2(editor->toPlainText() == expected, qPrintable(path + QStringLiteral(": ") + editor->toPlainText()));
    }
}

void TestTextEdit::shiftAppliesToTypedTextOnly()
{
    // The shift decoration changes only what the user enters. The ZRE's "ZRE text" keeps its lower
    // case, while typed " abc" and pasted " def" come out in upper case.
    FTextEdit* textEdit = build(QStringLiteral("{value \"ZRE text\"}"), QStringLiteral("{shift \"up\"}"));
    QVERIFY(textEdit);
    FMultiLineEdit* editor = textEdit->editor();
    QCOMPARE(editor->toPlainText(), QStringLiteral("ZRE text"));
    editor->moveCursor(QTextCursor::End);
    typeText(editor, QStringLiteral(" abc"));
    QApplication::clipboard()->setText(QStringLiteral(" def"));
    textEdit->paste();
    QCOMPARE(editor->toPlainText(), QStringLiteral("ZRE text ABC DEF"));
}

void TestTextEdit::returnAndTabByTheDecoration_data()
{
    QTest::addColumn<QString>("decoration");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("result");
    // Each row starts from "abcd" with the cursor at 2. With maxLength 4 the text is already full,
    // so Return adds nothing.
    QTest::newRow("Return breaks the line") << "{wantReturns \"1\"}" << int(Qt::Key_Return) << "ab\ncd";
    QTest::newRow("Return at maxLength inserts nothing")
        << "{wantReturns \"1\"} {maxLength \"4\"}" << int(Qt::Key_Return) << "abcd";
    // With wantReturns or wantTabs at 0, the key leaves the text as it was.
    QTest::newRow("Return is a key of the form") << "{wantReturns \"0\"}" << int(Qt::Key_Return) << "abcd";
    QTest::newRow("Tab inserts a tab") << "{wantTabs \"1\"}" << int(Qt::Key_Tab) << "ab\tcd";
    QTest::newRow("Tab never inserts without wantTabs") << "{wantTabs \"0\"}" << int(Qt::Key_Tab) << "abcd";
}

void TestTextEdit::returnAndTabByTheDecoration()
{
    QFETCH(QString, decoration);
    QFETCH(int, key);
    QFETCH(QString, result);
    FTextEdit* textEdit = build(QStringLiteral("{value \"abcd\"}"), decoration);
    QVERIFY(textEdit);
    // Offset 2 lies between "ab" and "cd", which is where an inserted break or tab shows up in the
    // expected text.
    textEdit->attributeChanged(QStringLiteral("cursor"), QStringLiteral("2"));
    QTest::keyClick(textEdit->editor(), Qt::Key(key));
    QCOMPARE(textEdit->editor()->toPlainText(), result);
}

void TestTextEdit::markupStaysText()
{
    // The tags are shown as plain characters, with no bold, and the typed "<i>" stays characters
    // too. The action then sends the text exactly as shown.
    FTextEdit* textEdit = build(QStringLiteral("{value \"<b>bold</b>\"}"));
    QVERIFY(textEdit);
    FMultiLineEdit* editor = textEdit->editor();
    QVERIFY(!editor->isRichText());
    QCOMPARE(editor->toPlainText(), QStringLiteral("<b>bold</b>"));
    editor->moveCursor(QTextCursor::End);
    typeText(editor, QStringLiteral("<i>"));
    QCOMPARE(editor->toPlainText(), QStringLiteral("<b>bold</b><i>"));
    const QString sent = sendAction();
    QVERIFY2(sent.contains(QStringLiteral("{ value \"<b>bold</b><i>\" }")), qPrintable(sent));
}

void TestTextEdit::sameValueKeepsCursorAndSelection()
{
    FTextEdit* textEdit = build(QStringLiteral("{value \"hello world\"}"));
    QVERIFY(textEdit);
    select(textEdit->editor(), 2, 5);
    // Setting the value that is already shown must not move the cursor, so the selection from 2 to
    // 5 still holds "llo".
    textEdit->attributeChanged(QStringLiteral("value"), QStringLiteral("hello world"));
    QCOMPARE(textEdit->editor()->textCursor().selectedText(), QStringLiteral("llo"));
}

void TestTextEdit::valueFromZreSendsNothing()
{
    FTextEdit* textEdit = build(QStringLiteral("{value \"one\"}"));
    QVERIFY(textEdit);
    // An un command sets the value as the ZRE would, and QTRY waits until it has been handled. A
    // value that came from the ZRE is not a user change, so the next action carries no value.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{value \"two\"}}}}\n"));
    QTRY_COMPARE(textEdit->editor()->toPlainText(), QStringLiteral("two"));
    const QString sent = sendAction();
    QVERIFY2(!sent.contains(QStringLiteral("value")), qPrintable(sent));
}

void TestTextEdit::valueNobodyEditedGoesBackAsItCame_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    const QString iso = QStringLiteral("ISO8859-15");
    // A CR LF pair and a lone CR each become one paragraph break, so the value shows as "a\nb\nc".
    QTest::newRow("CR LF and a lone CR") << iso << QStringLiteral("a\r\nb\rc") << QStringLiteral("a\nb\nc");
    // toPlainText gives a no-break space back as an ordinary space.
    QTest::newRow("no-break space") << iso << QStringLiteral("a\u00a0b") << QStringLiteral("a b");
    // The line separator row runs in UTF-8, and toPlainText shows that character as \n.
    QTest::newRow("line separator") << QStringLiteral("UTF-8") << QStringLiteral("a\u2028b") << QStringLiteral("a\nb");
}

// The editor keeps paragraphs, not line-break characters, and its plain text changes a few more: the ZRE's
// value goes back only when the user changed it, and then with the rest as the ZRE wrote it.
void TestTextEdit::valueNobodyEditedGoesBackAsItCame()
{
    QFETCH(QString, encoding);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    // Replaces the application that init built with one in this row's encoding; the harness stays
    // the same.
    m_App = std::make_unique<FieldApplication>(*m_Client, encoding);
    QVERIFY(m_App->isConnected());
    // Escapes line breaks for the om text. For UTF-8 it also puts each byte of the encoding into
    // one QChar, which is the form that received is turned back from. CRs are left as they are.
    const auto onTheWire = [&encoding](QString text) {
        text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        return encoding == QLatin1String("UTF-8") ? QString::fromLatin1(text.toUtf8()) : text;
    };
    FTextEdit* textEdit = build(QStringLiteral("{value \"%1\"}").arg(onTheWire(value)));
    QVERIFY(textEdit);
    FMultiLineEdit* editor = textEdit->editor();
    QCOMPARE(editor->toPlainText(), shown);
    // Nothing has been edited yet, so no value goes with the action, even though the shown text
    // differs from the value.
    QString sent = sendAction();
    QVERIFY2(!sent.contains(QStringLiteral("value")), qPrintable(sent));

    // The same value again leaves the cursor where the user put it.
    editor->moveCursor(QTextCursor::End);
    // The offset after the last character, for example 5 for "a\nb\nc".
    const int end = editor->textCursor().position();
    m_App->zre().sendCommand(
        QStringLiteral("om 2 {{un 3 {{value \"%1\"} {comment \"again\"}}}}\n").arg(onTheWire(value)));
    // The comment arrives in the same update as the value, so seeing the comment means the value
    // was handled too.
    QTRY_COMPARE(m_App->node(3)->attribute(QStringLiteral("comment")), QStringLiteral("again"));
    QCOMPARE(editor->textCursor().position(), end);

    // Typed at the end: the rest goes back as it came.
    typeText(editor, QStringLiteral("X"));
    // The typed X is the first edit, so from now on the value goes back.
    sent = sendAction();
    const QString received = encoding == QLatin1String("UTF-8") ? QString::fromUtf8(sent.toLatin1()) : sent;
    // Only \n is escaped here. In the first row the CRs go back unchanged, and only its LF is
    // written as \n.
    QString expected = value + QLatin1Char('X');
    expected.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    QVERIFY2(received.contains(QStringLiteral("{ value \"%1\" }").arg(expected)), qPrintable(received));
    // The ZRE takes it: the editor shows it already, and the cursor stays.
    m_App->zre().sendCommand(QStringLiteral("om 3 {{un 3 {{value \"%1\"} {comment \"taken\"}}}}\n")
                                 .arg(onTheWire(value + QLatin1Char('X'))));
    QTRY_COMPARE(m_App->node(3)->attribute(QStringLiteral("comment")), QStringLiteral("taken"));
    // The echoed value equals what the editor already holds, so the cursor stays one past the old
    // end, and the next action sends no value.
    QCOMPARE(editor->textCursor().position(), end + 1);
    sent = sendAction();
    QVERIFY2(!sent.contains(QStringLiteral("value")), qPrintable(sent));
}

void TestTextEdit::enteredTextMustBeSendable_data()
{
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("decoration");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    // In ISO 8859-15, "a½b€" loses only the ½, with one beep, and the € stays.
    QTest::addColumn<int>("beeps");
    // ½ is not in ISO 8859-15: it would reach the ZRE as "?".
    QTest::newRow("ISO 8859-15 lacks ½") << "ISO8859-15"
                                         << "" << QStringLiteral("a½b€") << QStringLiteral("ab€") << 1;
    // In UTF-8 the ½ is kept. In the last row, "ab" uses 2 of the 3 characters that maxLength
    // allows, and the emoji needs 2 more, so it is dropped whole and only "ab" remains, with no
    // beep.
    QTest::newRow("UTF-8 has ½") << "UTF-8"
                                 << "" << QStringLiteral("a½b") << QStringLiteral("a½b") << 0;
    // A character beyond the 16-bit plane counts 2 and goes whole or not at all.
    QTest::newRow("no half surrogate pair")
        << "UTF-8"
        << "{maxLength \"3\"}" << QStringLiteral("ab😀") << QStringLiteral("ab") << 0;
}

void TestTextEdit::enteredTextMustBeSendable()
{
    QFETCH(QString, encoding);
    QFETCH(QString, decoration);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(int, beeps);
    m_App = std::make_unique<FieldApplication>(*m_Client, encoding);
    QVERIFY(m_App->isConnected());
    FTextEdit* textEdit = build(QString(), decoration);
    QVERIFY(textEdit);
    // Both paths start from an empty value with a new CountingBeeper, so each path's beeps are
    // counted on their own.
    for (const QString& path : {QStringLiteral("typed"), QStringLiteral("pasted")}) {
        textEdit->attributeChanged(QStringLiteral("value"), QString());
        CountingBeeper beeper;
        if (path == QLatin1String("typed")) {
            typeText(textEdit->editor(), typed);
        } else {
            QApplication::clipboard()->setText(typed);
            textEdit->paste();
        }
        QVERIFY2(textEdit->editor()->toPlainText() == expected,
                 qPrintable(path + QStringLiteral(": ") + textEdit->editor()->toPlainText()));
        QCOMPARE(beeper.beeps, beeps);
    }
}

void TestTextEdit::editedValueKeepsTheRest_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("result");
    const QChar paragraph = QChar::ParagraphSeparator;
    const QChar line = QChar::LineSeparator;
    // The edited column writes paragraph breaks as U+2029 and a line break inside a paragraph as
    // U+2028. Where the paragraphs match the value, fromEditor puts back the value's own break, CR
    // LF or lone CR, around the typed text.
    QTest::newRow("unchanged") << "a\r\nb\rc" << QStringLiteral("a%1b%1c").arg(paragraph) << "a\r\nb\rc";
    QTest::newRow("typed at the end") << "a\r\nb\rc" << QStringLiteral("a%1b%1cX").arg(paragraph) << "a\r\nb\rcX";
    QTest::newRow("typed between") << "a\r\nb\r\nc" << QStringLiteral("a%1bY%1c").arg(paragraph) << "a\r\nbY\r\nc";
    // A break the value did not have, whether from Return or from Shift+Return, comes out as a
    // plain \n.
    QTest::newRow("Return") << "ab" << QStringLiteral("a%1b").arg(paragraph) << "a\nb";
    QTest::newRow("Shift+Return") << "ab" << QStringLiteral("a%1b").arg(line) << "a\nb";
    // A break that was removed is gone from the result.
    QTest::newRow("line break removed") << "a\r\nb"
                                        << "ab"
                                        << "ab";
    // A no-break space, or a line separator the value already had, stays as it was and is not
    // turned into a space or a \n.
    QTest::newRow("no-break space kept") << QStringLiteral("a\u00a0b") << QStringLiteral("a\u00a0bc")
                                         << QStringLiteral("a\u00a0bc");
    QTest::newRow("line separator kept") << QStringLiteral("a%1b").arg(line) << QStringLiteral("a%1bc").arg(line)
                                         << QStringLiteral("a%1bc").arg(line);
}

void TestTextEdit::editedValueKeepsTheRest()
{
    QFETCH(QString, value);
    QFETCH(QString, edited);
    QFETCH(QString, result);
    // fromEditor is called directly, with no widget; the application from init plays no part.
    QCOMPARE(PlainTextValue::fromEditor(value, edited), result);
}

void TestTextEdit::settingsKey()
{
    FTextEdit* textEdit = build(QString());
    QVERIFY(textEdit);
    // This key is the path below /Forms/TextEdits where sizeRemembered and
    // negativeStoredSizeClamped find the field's size.
    QCOMPARE(textEdit->settingsKey(), QStringLiteral("f.notes"));
}

void TestTextEdit::sizeRemembered()
{
    // Removes any size stored earlier, so this build starts without one.
    AppSettings::instance()->removeTree(QStringLiteral("/Forms/TextEdits"));
    FTextEdit* textEdit = build(QString(), QStringLiteral("{stretch \"both\"}"));
    QVERIFY(textEdit);
    const QSize first = textEdit->editor()->initialSizeHint();
    QVERIFY(!textEdit->hasStoredSize());
    // The form closes unresized: the first size hint is kept, not the size the layout gave.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{rn 3}}\n"));
    QTRY_VERIFY(!m_App->node(3));
    AppSettings* settings = AppSettings::instance();
    QCOMPARE(settings->readEntry(QStringLiteral("/Forms/TextEdits/f.notes/width")).toInt(), first.width());
    QCOMPARE(settings->readEntry(QStringLiteral("/Forms/TextEdits/f.notes/height")).toInt(), first.height());
    // The next time the field opens, the remembered size is its minimum.
    settings->writeEntry(QStringLiteral("/Forms/TextEdits/f.notes/width"), QStringLiteral("640"));
    settings->writeEntry(QStringLiteral("/Forms/TextEdits/f.notes/height"), QStringLiteral("480"));
    // cleanup and init give a new application, so the field is built again and reads the stored
    // entries.
    cleanup();
    init();
    textEdit = build(QString(), QStringLiteral("{stretch \"both\"}"));
    QVERIFY(textEdit);
    QVERIFY(textEdit->hasStoredSize());
    // The stored 640 by 480 becomes the editor's minimum size hint.
    QCOMPARE(textEdit->editor()->minimumSizeHint(), QSize(640, 480));
}

void TestTextEdit::negativeStoredSizeClamped()
{
    AppSettings* settings = AppSettings::instance();
    // Negative entries are read back as 0 by 0. The editor's minimum height is still above zero,
    // so the field keeps some height.
    settings->writeEntry(QStringLiteral("/Forms/TextEdits/f.notes/width"), QStringLiteral("-300"));
    settings->writeEntry(QStringLiteral("/Forms/TextEdits/f.notes/height"), QStringLiteral("-20"));
    FTextEdit* textEdit = build(QString(), QStringLiteral("{stretch \"both\"}"));
    QVERIFY(textEdit);
    QCOMPARE(textEdit->storedSize(), QSize(0, 0));
    const QSize minimum = textEdit->editor()->minimumSizeHint();
    QVERIFY(minimum.width() >= 0);
    QVERIFY(minimum.height() > 0);
}

QTEST_MAIN(TestTextEdit)
#include "tst_textedit.moc"
