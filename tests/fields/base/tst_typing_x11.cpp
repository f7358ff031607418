// What people type reaches the ZRE exactly, in every kind of field, on a real X server with real keys:
// Tab and Shift+Tab go to the ZRE and never move the keyboard by themselves, and everything a field
// takes while the ZRE is busy (keys, the middle button's paste, a drop, an input method's text) waits
// in order behind the keys typed before it. Any field kind joins by a row of the tables below.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include "core/tree/ControllerUI.h"
#include "fields/base/FWidget.h"
#include "fields/base/FormElement.h"
#include "fields/edit/FCalendar.h"
#include "fields/edit/FDateEdit.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/support/TemporarySettings.h"
#include "tests/support/XInput.h"

namespace {
// One kind of field: its decoration's tag and attributes, the field's own attributes, the decoration's
// children (the Items of a choice).
struct FieldKind
{
    // The element name of the field's decoration node; fieldOf writes it as the decoration's tag,
    // with an id 100 above the field's own.
    QString tag;
    // Extra attributes of the decoration, placed after posY, posX and width in its attribute list;
    // empty for the plain editors.
    QString decoration;
    // Extra attributes of the FormField node itself, placed after colName, active and dialogType.
    QString field;
    // Child nodes of the decoration, written inside its last brace pair; only the choice kinds
    // fill it.
    QString children;
};

// Three Items named a, b and c. The choice kinds start at "a", so one Down lands on "b" and two
// land on "c". Their ids 200 to 202 are fixed, so one tree can hold only one field that uses these
// children.
const QString items = QStringLiteral("{Item 200 {{name \"a\"} {text \"Apple\"}} {}} "
                                     "{Item 201 {{name \"b\"} {text \"Banana\"}} {}} "
                                     "{Item 202 {{name \"c\"} {text \"Cherry\"}} {}}");

FieldKind lineEdit()
{
    return {QStringLiteral("Edit"), QString(), QString(), QString()};
}

FieldKind dateEdit()
{
    // The format is ten characters long, so "24.12.2006" fills it exactly; the autoNext test
    // relies on this together with maxLength 10.
    return {QStringLiteral("DateEdit"), QStringLiteral("{format \"dd.mm.yyyy\"}"), QString(), QString()};
}

FieldKind buttonEdit()
{
    return {QStringLiteral("ButtonEdit"), QString(), QString(), QString()};
}

FieldKind textEdit()
{
    // With wantTabs the editor keeps Tab as text. This is why the text-edit row expects a tab
    // character in the value and no key event.
    return {QStringLiteral("TextEdit"), QStringLiteral("{wantTabs \"1\"} {height \"3\"}"), QString(), QString()};
}

FieldKind comboBox()
{
    // notNull with the start value "a" gives the combo a selected row from the first moment, so
    // Down moves from a known place.
    return {QStringLiteral("ComboBox"), QString(), QStringLiteral("{notNull \"1\"} {value \"a\"}"), items};
}

FieldKind radioGroup()
{
    return {QStringLiteral("RadioGroup"), QString(), QStringLiteral("{notNull \"1\"} {value \"a\"}"), items};
}

FieldKind checkBox()
{
    // The box starts at "N" and each Space flips between the two values. Three Spaces go N, Y, N,
    // Y and end at "Y".
    return {QStringLiteral("CheckBox"), QStringLiteral("{valueChecked \"Y\"} {valueUnchecked \"N\"} {text \"ok\"}"),
            QStringLiteral("{notNull \"1\"} {value \"N\"}"), QString()};
}

// Each chained arg call fills the lowest placeholders still left: id goes to %1, field and tag to
// %2 and %3, id + 100 to %4, posY to %5, and decoration and children to %6 and %7. So fieldOf(3,
// lineEdit(), 0) yields FormField 3 with colName "c3", holding Edit 103 at row 0. Later arg calls
// also scan text already substituted, so a kind's strings must not contain a percent sign followed
// by a digit.
QString fieldOf(int id, const FieldKind& kind, int posY)
{
    return QStringLiteral("{FormField %1 {{colName \"c%1\"} {active \"1\"} {dialogType \"Input\"} %2} "
                          "{{%3 %4 {{posY \"%5\"} {posX \"0\"} {width \"12\"} %6} {%7}}}}")
        .arg(id)
        .arg(kind.field, kind.tag)
        .arg(id + 100)
        .arg(posY)
        .arg(kind.decoration, kind.children);
}

// Window 1 with the fields in Form 2 and Dialog 10, which brings the local actions ("nextfield" on TAB,
// "prevfield" on SHIFT-TAB) and the given children; focus on field 3; Action 9 for the tests' events.
QString treeOf(const QString& fields, const QString& dialogChildren = QString())
{
    // The tree itself takes ids 0, 1, 2, 5, 9 and 10, so fields and dialog children must use other
    // ids. Fields land in Grid 5 and dialogChildren in Dialog 10. The closing newline ends the
    // command, as it does in every command these tests send.
    return QStringLiteral(
               "om 0 {{an 0 UserInterface 0 {{name \"app\"} {runtimeStatus \"interactive\"} "
               "{currentWindow \"1\"} {focus \"3\"}} {{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} "
               "{{Grid 5 {} {%1}}}} {Dialog 10 {{active \"1\"}} {%2}}}} {Action 9 {{name \"accept\"}} {}}}}}\n")
        .arg(fields, dialogChildren);
}
} // namespace

// Lets QTest columns and QFETCH carry a FieldKind by value.
Q_DECLARE_METATYPE(FieldKind)

class TestTypingX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void tabGoesToTheZre_data();
    void tabGoesToTheZre();
    void inputWaitsWhileTheZreIsBusy_data();
    void inputWaitsWhileTheZreIsBusy();
    void checkBoxSpacesWithOnChange();
    void dateEditMovesOnOnlyWhenTyped_data();
    void dateEditMovesOnOnlyWhenTyped();
    void windowKeysBelongToTheRegistry_data();
    void windowKeysBelongToTheRegistry();
    void buttonSwitchedOffStaysOff();

private:
    // Builds the fields (focus on field 3) and waits until field 3's widget has the keyboard.
    bool start(FieldApplication& app, const QString& tree, int lastId);
    // Takes the FormField id (3 or 4 here), not the decoration's id. It yields null when that node
    // is absent or is no FormElement.
    static FWidget* field(FieldApplication& app, int id)
    {
        auto* element = dynamic_cast<FormElement*>(app.node(id));
        return element ? element->fieldWidget() : nullptr;
    }
    // Sends the action event of Action 9 and answers it: what the ZRE read.
    static QString actionAnswered(FieldApplication& app, int command);

    // Kept as a member so it lives for the whole run, across every test function and data row.
    TemporarySettings m_Settings;
};

void TestTypingX11::initTestCase()
{
    wireLayersOnce();
    // Widgets created after this format numbers and dates in the C locale, so typed values do not
    // depend on the machine's settings.
    QLocale::setDefault(QLocale::c());
}

// Returns false at the first step that fails, so callers wrap it in QVERIFY; lastId is passed to
// build unchanged.
bool TestTypingX11::start(FieldApplication& app, const QString& tree, int lastId)
{
    if (!app.isConnected() || !app.build(tree, lastId))
        return false;
    // Node 1 is the Window that treeOf always builds.
    QWidget* window = app.node(1)->widget();
    // New windows show once the command is done.
    if (!QTest::qWaitFor([window] { return window->isVisible(); }, FakeZre::defaultTimeout)
        || !QTest::qWaitForWindowExposed(window) || !XInput::activate(window))
        return false;
    // Focus counts as arrived when the view's focus widget holds the keyboard itself or contains
    // the widget that does, since a field may put the keyboard into an inner child.
    return QTest::qWaitFor(
        [&app] {
            QWidget* focus = app.view().focusWidget();
            return focus && (focus->hasFocus() || focus->isAncestorOf(QApplication::focusWidget()));
        },
        FakeZre::defaultTimeout);
}

// readEvent takes the next unread event, so nothing else may be waiting unread. command must be
// the serial after the last command sent, which is why the tests pass 2 after "om 1".
QString TestTypingX11::actionAnswered(FieldApplication& app, int command)
{
    app.view().eventQueue().queueActionEvent(app.node(9));
    // The text read carries the field values sent along with the action event; callers search it
    // for the value they expect.
    const QString sent = app.zre().readEvent();
    app.zre().sendCommand(QStringLiteral("om %1 {}\n").arg(command));
    return sent;
}

void TestTypingX11::tabGoesToTheZre_data()
{
    QTest::addColumn<FieldKind>("kind");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    const QString tab = QStringLiteral("Tab");
    const QString backtab = QStringLiteral("shift+Tab");
    // Two digits typed into the field reach the ZRE as one ConfigureEvent with the whole value and
    // the cursor after it. That event goes together with the Tab, not key by key.
    const QString typedText =
        QStringLiteral("{ ConfigureEvent 0 { { idRef \"3\" } { cursor \"2\" } { value \"12\" } } }");
    // A Down in the combo moves from "a" to "b"; a choice reports no cursor.
    const QString chosen = QStringLiteral("{ ConfigureEvent 0 { { idRef \"3\" } { value \"b\" } } }");
    // The trailing space is part of the exact text nextEvents returns, because each row compares
    // the concatenation whole.
    const QString nextField = QStringLiteral("{ KeyEvent 0 { { keyName \"Tab\"} } } ");
    const QString previousField = QStringLiteral("{ KeyEvent 0 { { keyName \"Shift-Tab\"} } } ");
    const QStringList digits{QStringLiteral("1"), QStringLiteral("2")};
    const QStringList down{QStringLiteral("Down")};
    QTest::newRow("line edit, Tab") << lineEdit() << digits << tab << typedText + nextField;
    QTest::newRow("line edit, Shift+Tab") << lineEdit() << digits << backtab << typedText + previousField;
    QTest::newRow("date edit, Tab") << dateEdit() << digits << tab << typedText + nextField;
    QTest::newRow("date edit, Shift+Tab") << dateEdit() << digits << backtab << typedText + previousField;
    QTest::newRow("button edit, Tab") << buttonEdit() << digits << tab << typedText + nextField;
    QTest::newRow("combo box, Tab") << comboBox() << down << tab << chosen + nextField;
    QTest::newRow("combo box, Shift+Tab") << comboBox() << down << backtab << chosen + previousField;
}

void TestTypingX11::tabGoesToTheZre()
{
    QFETCH(FieldKind, kind);
    QFETCH(QStringList, typed);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    ClientHarness client;
    FieldApplication app(client, QStringLiteral("ISO8859-15"));
    // Two fields give decorations 103 and 104, hence lastId 104.
    QVERIFY(start(app, treeOf(fieldOf(3, kind, 0) + fieldOf(4, lineEdit(), 1)), 104));
    QWidget* first = app.view().focusWidget();
    // Field 4 is a line edit, so both its widget and its lineEdit exist.
    FLineEdit* second = field(app, 4)->lineEdit();

    // Typed into field 3, then the key, then more keys while the ZRE has not answered yet.
    QVERIFY(XInput::keys(typed + QStringList{key, QStringLiteral("z"), QStringLiteral("z")}));
    XInput::settle();
    // The comparison is exact: had either "z" been sent, it would appear after the key event.
    QCOMPARE(app.nextEvents(), expected);
    // The keyboard did not move by itself, and the keys after the Tab wait for the ZRE.
    QVERIFY(first->hasFocus());
    QVERIFY(second->text().isEmpty());

    // The ZRE moves to field 4: the waiting keys go there.
    app.zre().sendCommand(QStringLiteral("om 1 {{un 0 {{focus \"4\"}}}}\n"));
    QTRY_COMPARE(second->text(), QStringLiteral("zz"));
    QVERIFY(second->hasFocus());
    const QString sent = actionAnswered(app, 2);
    // Cursor 2 with value "zz" shows that both held keys went into field 4 in order and that field
    // 3 kept none.
    QVERIFY2(sent.contains(QStringLiteral("{ idRef \"4\" } { cursor \"2\" } { value \"zz\" }")), qPrintable(sent));
}

void TestTypingX11::inputWaitsWhileTheZreIsBusy_data()
{
    QTest::addColumn<FieldKind>("kind");
    // xdotool key names; "@middle", "@drop" and "@input method" give "XYZ" by that way instead.
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QString>("expected");
    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    const QStringList downTwice{QStringLiteral("Down"), QStringLiteral("Down")};
    QTest::newRow("line edit") << lineEdit() << abc << QStringLiteral("abc");
    // Two digits stay well short of the ten-character format, so the date edit simply takes them
    // as text.
    QTest::newRow("date edit") << dateEdit() << QStringList{QStringLiteral("2"), QStringLiteral("4")}
                               << QStringLiteral("24");
    QTest::newRow("button edit") << buttonEdit() << abc << QStringLiteral("abc");
    // Return and Tab land in the text as a newline and a tab because this kind sets wantTabs.
    QTest::newRow("text edit, Return and Tab taken by the editor")
        << textEdit()
        << QStringList{QStringLiteral("x"), QStringLiteral("Return"), QStringLiteral("y"), QStringLiteral("Tab"),
                       QStringLiteral("z")}
        << QStringLiteral("x\ny\tz");
    // From "a", two Downs pass "b" and stop at "c"; the radio group row expects the same.
    QTest::newRow("combo box") << comboBox() << downTwice << QStringLiteral("c");
    QTest::newRow("radio group") << radioGroup() << downTwice << QStringLiteral("c");
    QTest::newRow("check box, three Spaces")
        << checkBox() << QStringList{QStringLiteral("space"), QStringLiteral("space"), QStringLiteral("space")}
        << QStringLiteral("Y");
    // The middle click pastes the selection, which the test sets to "XYZ", after the three held
    // letters.
    QTest::newRow("line edit, middle button after keys")
        << lineEdit() << abc + QStringList{QStringLiteral("@middle")} << QStringLiteral("abcXYZ");
    QTest::newRow("line edit, drop after keys")
        << lineEdit() << abc + QStringList{QStringLiteral("@drop")} << QStringLiteral("abcXYZ");
    QTest::newRow("line edit, input method after keys")
        << lineEdit() << abc + QStringList{QStringLiteral("@input method")} << QStringLiteral("abcXYZ");
    QTest::newRow("text edit, drop after keys")
        << textEdit() << abc + QStringList{QStringLiteral("@drop")} << QStringLiteral("abcXYZ");
    QTest::newRow("text edit, input method after keys")
        << textEdit() << abc + QStringList{QStringLiteral("@input method")} << QStringLiteral("abcXYZ");
}

void TestTypingX11::inputWaitsWhileTheZreIsBusy()
{
    QFETCH(FieldKind, kind);
    QFETCH(QStringList, input);
    QFETCH(QString, expected);
    ClientHarness client;
    FieldApplication app(client, QStringLiteral("ISO8859-15"));
    // One field gives decoration 103, hence lastId 103.
    QVERIFY(start(app, treeOf(fieldOf(3, kind, 0)), 103));
    QWidget* target = app.view().focusWidget();

    // The ZRE holds the token: it has an event it did not answer yet.
    app.view().eventQueue().queueActionEvent(app.node(9));
    app.zre().readEvent();
    // The middle button pastes from the selection, not the ordinary clipboard, so the text is set
    // there.
    QApplication::clipboard()->setText(QStringLiteral("XYZ"), QClipboard::Selection);
    // Inside the text, to its right: where the text ends once the keys before are in.
    const QPoint right(target->width() - 6, target->height() / 2);
    for (const QString& step : std::as_const(input)) {
        if (step == QLatin1String("@middle")) {
            // Button 2 is the middle button.
            QVERIFY(XInput::click(target, right, 2));
        } else if (step == QLatin1String("@drop")) {
            QMimeData data;
            data.setText(QStringLiteral("XYZ"));
            // The drop goes to the widget that takes input: the focus proxy when there is one. For
            // a scroll area such as the text edit it goes to the viewport, where Qt delivers a
            // scroll area's drop events.
            QWidget* receiver = target->focusProxy() ? target->focusProxy() : target;
            if (auto* area = qobject_cast<QAbstractScrollArea*>(receiver))
                receiver = area->viewport();
            // Six pixels in from the bottom right corner, so the drop lands after "abc" and not
            // before it.
            const QPoint point(receiver->width() - 6, receiver->height() - 6);
            // The window system announces a drop by entering the target first.
            QDragEnterEvent enter(point, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(receiver, &enter);
            QDropEvent drop(QPointF(point), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(receiver, &drop);
        } else if (step == QLatin1String("@input method")) {
            // A bare commit string, like an input method that finishes its text in one step.
            QInputMethodEvent composed;
            composed.setCommitString(QStringLiteral("XYZ"));
            QApplication::sendEvent(target, &composed);
        } else {
            // Each key goes in its own call, so the loop keeps keys and other steps in their
            // order.
            QVERIFY(XInput::keys({step}, 0));
        }
    }
    XInput::settle();
    // More than zero held items proves the input waited instead of reaching the field at once.
    QVERIFY(app.view().eventQueue().typeAheadCount() > 0);

    // Answering the action event hands the token back. The held input then drains in order, which
    // the count falling to zero shows.
    app.zre().sendCommand(QStringLiteral("om 1 {}\n"));
    QTRY_COMPARE(app.view().eventQueue().typeAheadCount(), 0);
    const QString sent = actionAnswered(app, 2);
    // escapeEventValue puts the expected value in the event's escaped form, so values holding a
    // newline or tab, such as "x\ny\tz", match what the ZRE reads.
    const QString value = QStringLiteral("{ value \"%1\" }").arg(escapeEventValue(expected));
    QVERIFY2(sent.contains(value), qPrintable(sent));
}

void TestTypingX11::checkBoxSpacesWithOnChange()
{
    ClientHarness client;
    FieldApplication app(client, QStringLiteral("ISO8859-15"));
    // The dialog info ties an OnChange dialog event to node 3, so a change of the box goes to the
    // ZRE at once. Its ids end at 16, the lastId passed below.
    const QString onChange = QStringLiteral("{DialogInfo 14 {} {{FieldInfo 15 {{nodeIdRef \"3\"}} "
                                            "{{DialogEvent 16 {{dialogEventType \"OnChange\"}} {}}}}}}");
    QVERIFY(start(app, treeOf(fieldOf(3, checkBox(), 0), onChange), 16));
    // Two quick Spaces (not so quick that the window system takes the second for an auto-repeat): the
    // first change goes at once, the second waits for the answer and goes then.
    QVERIFY(XInput::keys({QStringLiteral("space"), QStringLiteral("space")}));
    // Only the first Space's change has gone out; the second waits behind it.
    QCOMPARE(app.nextEvents(), QStringLiteral("{ ConfigureEvent 0 { { idRef \"3\" } { value \"Y\" } } }"));
    // The answer confirms "Y"; the held second Space then flips the box back and sends "N".
    app.zre().sendCommand(QStringLiteral("om 1 {{un 3 {{value \"Y\"}}}}\n"));
    QCOMPARE(app.nextEvents(), QStringLiteral("{ ConfigureEvent 0 { { idRef \"3\" } { value \"N\" } } }"));
}

void TestTypingX11::dateEditMovesOnOnlyWhenTyped_data()
{
    QTest::addColumn<QString>("how");
    // Whether the ZRE should see a Tab key event, i.e. whether autoNext moved on.
    QTest::addColumn<bool>("next");
    QTest::newRow("typed to its full length") << QStringLiteral("typed") << true;
    QTest::newRow("a full-length value from the ZRE") << QStringLiteral("zre") << false;
    QTest::newRow("a day chosen by key in the calendar") << QStringLiteral("calendar") << false;
    QTest::newRow("Escape in the calendar") << QStringLiteral("escape") << false;
}

void TestTypingX11::dateEditMovesOnOnlyWhenTyped()
{
    QFETCH(QString, how);
    QFETCH(bool, next);
    ClientHarness client;
    FieldApplication app(client, QStringLiteral("ISO8859-15"));
    FieldKind kind = dateEdit();
    // maxLength 10 equals the format's length, so autoNext fires once a typed value reaches ten
    // characters.
    kind.decoration += QStringLiteral(" {autoNext \"1\"} {maxLength \"10\"}");
    QVERIFY(start(app, treeOf(fieldOf(3, kind, 0)), 103));
    auto* date = dynamic_cast<FDateEdit*>(field(app, 3));
    QVERIFY(date);
    if (how == QLatin1String("typed")) {
        QVERIFY(XInput::type(QStringLiteral("24.12.2006")));
    } else if (how == QLatin1String("zre")) {
        // A value set by the ZRE reaches full length without being typed, and it must not move on.
        app.zre().sendCommand(QStringLiteral("om 1 {{un 3 {{value \"24.12.2006\"}}}}\n"));
        QTRY_COMPARE(date->lineEdit()->text(), QStringLiteral("24.12.2006"));
    } else {
        // Nine characters stay one short of full length, so typing alone does not move on; the
        // calendar then makes the last change.
        QVERIFY(XInput::type(QStringLiteral("24.12.200")));
        QTRY_COMPARE(date->lineEdit()->text(), QStringLiteral("24.12.200"));
        // alt+Down opens the calendar popup.
        QVERIFY(XInput::keys({QStringLiteral("alt+Down")}));
        QTRY_VERIFY(date->popup() && date->popup()->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(date->popup()));
        // A click on one day label, then Right moves the choice by one day; Return takes it, or
        // Escape closes without it.
        QVERIFY(XInput::click(date->popup()->calendar()->dayLabel(20), QPoint(3, 3)));
        QVERIFY(XInput::keys({QStringLiteral("Right"),
                              how == QLatin1String("escape") ? QStringLiteral("Escape") : QStringLiteral("Return")}));
        // popup() returns null once the calendar has closed.
        QTRY_VERIFY(!date->popup());
    }
    XInput::settle();
    // The text the ZRE reads with the action event is searched for a Tab key event, which must be
    // there exactly when next is true.
    const QString sent = actionAnswered(app, 2);
    QVERIFY2(sent.contains(QStringLiteral("KeyEvent 0 { { keyName \"Tab\"")) == next, qPrintable(sent));
}

void TestTypingX11::windowKeysBelongToTheRegistry_data()
{
    QTest::addColumn<QString>("accelerator");
    QTest::addColumn<QString>("key");
    // The registry's accelerator form comes first, the xdotool key name second.
    QTest::newRow("Ctrl+Alt+P") << QStringLiteral("CONTROL-ALT-P") << QStringLiteral("ctrl+alt+p");
    QTest::newRow("Ctrl+Alt+F") << QStringLiteral("CONTROL-ALT-F") << QStringLiteral("ctrl+alt+f");
}

void TestTypingX11::windowKeysBelongToTheRegistry()
{
    QFETCH(QString, accelerator);
    QFETCH(QString, key);
    ClientHarness client;
    FieldApplication app(client, QStringLiteral("ISO8859-15"));
    // An active action in Dialog 10 with the row's accelerator; id 11 is the highest id, hence
    // lastId 11.
    const QString action =
        QStringLiteral("{Action 11 {{name \"print\"} {active \"1\"} {acceleratorName \"%1\"}} {}}").arg(accelerator);
    QVERIFY(start(app, treeOf(fieldOf(3, lineEdit(), 0), action), 11));
    QVERIFY(XInput::keys({key}));
    const QString sent = app.nextEvents();
    // The key pressed in the line edit must end up as the action's event and not stay with the
    // field; other events may come before it.
    QVERIFY2(sent.endsWith(QStringLiteral("{ ActionEvent 0 { { idRef \"11\"} } } ")), qPrintable(sent));
}

void TestTypingX11::buttonSwitchedOffStaysOff()
{
    ClientHarness client;
    FieldApplication app(client, QStringLiteral("ISO8859-15"));
    const QString fields = fieldOf(3, lineEdit(), 0)
                           + QStringLiteral("{Button 20 {{name \"go\"} {text \"Go\"} {value \"*\"} {posY \"1\"} "
                                            "{posX \"0\"} {width \"6\"}} {}}");
    // The action shares the name "go" with Button 20, and the click's event later names Action 11.
    QVERIFY(start(app, treeOf(fields, QStringLiteral("{Action 11 {{name \"go\"} {active \"1\"}} {}}")), 20));
    auto* button = qobject_cast<QPushButton*>(app.node(20)->widget());
    QVERIFY(button);
    // The action is active, so the registry tells the button "_Active" "1" after every command.
    QVERIFY(!button->isEnabled());
    // A click on a disabled button must send nothing.
    QVERIFY(XInput::click(button, button->rect().center()));
    app.zre().sendCommand(QStringLiteral("om 1 {}\n"));
    XInput::settle();
    QVERIFY(!button->isEnabled());
    // No bytes within 300 ms of the command's answer proves the click sent no event.
    QCOMPARE(app.zre().readAvailable(300), QByteArray());

    // Value "!" in command 2 enables the button.
    app.zre().sendCommand(QStringLiteral("om 2 {{un 20 {{value \"!\"}}}}\n"));
    QTRY_VERIFY(button->isEnabled());
    QVERIFY(XInput::click(button, button->rect().center()));
    // The enabled button's click now reaches the ZRE as the event of Action 11.
    const QString sent = app.nextEvents();
    QVERIFY2(sent.endsWith(QStringLiteral("{ ActionEvent 0 { { idRef \"11\"} } } ")), qPrintable(sent));
}

QTEST_MAIN(TestTypingX11)
#include "tst_typing_x11.moc"
