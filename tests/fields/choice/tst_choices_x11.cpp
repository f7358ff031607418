// Dates, combo boxes and radio groups on a real X server: a date typed and one picked in the
// calendar, a combo entry chosen by typing its first letters and a radio button clicked each reach
// the ZRE as the field's value before the action.

#include <QLabel>
#include <QTest>

#include "core/tree/ControllerUI.h"
#include "fields/base/FormElement.h"
#include "fields/choice/FComboBox.h"
#include "fields/choice/FRadioGroup.h"
#include "fields/edit/FCalendar.h"
#include "fields/edit/FDateEdit.h"
#include "fields/edit/FToolButton.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/support/TemporarySettings.h"
#include "tests/support/XInput.h"

namespace {
// Builds a FormField whose only child is a widget of kind tag. The chained arg calls fill %2 and
// %3 from colName and tag, then %4 with id + 100, %5 with posY and %6 with children. For example,
// id 4 gives the child the id 104, placed at column 0 and 12 wide on row posY.
QString choiceField(int id, const QString& colName, const QString& tag, const QString& children, int posY)
{
    return QStringLiteral("{FormField %1 {{colName \"%2\"} {active \"1\"}} {{%3 %4 {{posY \"%5\"} {posX \"0\"} "
                          "{width \"12\"}} {%6}}}}")
        .arg(id)
        .arg(colName, tag)
        .arg(id + 100)
        .arg(posY)
        .arg(children);
}
} // namespace

class TestChoicesX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void realKeysAndClicks();

private:
    // Queues an action event on node 9 and reads the text the fake ZRE receives for it. It then
    // answers with an om command carrying the given number, so the client can go on. The tests
    // give each call its own number.
    QString sendAction(FieldApplication& app, int command);
    template <class T>
    static T* field(FieldApplication& app, int id)
    {
        // Yields nullptr when the node is not a FormElement or when its field widget is not a T,
        // so a wrong id or kind fails the caller's check instead of crashing here.
        auto* element = dynamic_cast<FormElement*>(app.node(id));
        return element ? dynamic_cast<T*>(element->fieldWidget()) : nullptr;
    }

    // Kept as a member so that it lives as long as the test object, across every test function.
    TemporarySettings m_Settings;
};

void TestChoicesX11::initTestCase()
{
    wireLayersOnce();
    // Fixes the default locale to C, so date handling in these tests does not depend on the
    // machine's locale.
    QLocale::setDefault(QLocale::c());
}

QString TestChoicesX11::sendAction(FieldApplication& app, int command)
{
    app.view().eventQueue().queueActionEvent(app.node(9));
    const QString sent = app.zre().readEvent();
    app.zre().sendCommand(QStringLiteral("om %1 {}\n").arg(command));
    return sent;
}

void TestChoicesX11::realKeysAndClicks()
{
    ClientHarness client;
    FieldApplication app(client, QStringLiteral("ISO8859-15"));
    QVERIFY(app.isConnected());
    // The date field 3, the combo box 4 on row 1 with items 200 to 202, and the radio group 6 on
    // row 2 with items 210 and 211; the combo and group children get the ids 104 and 106.
    const QString fields =
        formField(3, QStringLiteral("d"), QStringLiteral("{active \"1\"}"), QStringLiteral("DateEdit"), QString())
        + choiceField(4, QStringLiteral("c"), QStringLiteral("ComboBox"),
                      QStringLiteral("{Item 200 {{name \"ber\"} {text \"Berlin\"}} {}} "
                                     "{Item 201 {{name \"bas\"} {text \"Basel\"}} {}} "
                                     "{Item 202 {{name \"bon\"} {text \"Bonn\"}} {}}"),
                      1)
        + choiceField(6, QStringLiteral("r"), QStringLiteral("RadioGroup"),
                      QStringLiteral("{Item 210 {{name \"a\"} {text \"Apple\"}} {}} "
                                     "{Item 211 {{name \"b\"} {text \"Banana\"}} {}}"),
                      2);
    // 211 is the largest id anywhere in the tree, the last item of the radio group.
    QVERIFY(app.build(fieldTree(fields), 211));
    // Sets the date format attribute on node 0 and waits until the node holds it, so the dates
    // typed below are read under that format and not under a default.
    app.zre().sendCommand(QStringLiteral("om 1 {{un 0 {{dbDate \"DMY4.\"}}}}\n"));
    QTRY_COMPARE(app.node(0)->attribute(QStringLiteral("dbDate")), QStringLiteral("DMY4."));
    QWidget* window = app.node(1)->widget();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Real X input goes to the active window only, so the form is raised before any key or click.
    QVERIFY(XInput::activate(window));

    // A date typed into the current field.
    FDateEdit* dateEdit = field<FDateEdit>(app, 3);
    // Clicks 5 pixels from the left edge at mid-height to put the cursor into the date's text
    // before typing.
    QVERIFY(XInput::click(dateEdit->lineEdit(), QPoint(5, dateEdit->lineEdit()->height() / 2)));
    QVERIFY(XInput::type(QStringLiteral("24.12.2006")));
    QTRY_COMPARE(dateEdit->lineEdit()->text(), QStringLiteral("24.12.2006"));
    // The returned text is what the ZRE saw with the action, so the typed date has to be the
    // field's value by then.
    QString sent = sendAction(app, 2);
    QVERIFY2(sent.contains(QStringLiteral("{ value \"24.12.2006\" }")), qPrintable(sent));

    // A date picked in the calendar: a click on the 28th, Return keeps it.
    QVERIFY(XInput::click(dateEdit->button(), QPoint(5, 5)));
    // Clicking the tool button opens the popup; both visibility and exposure are awaited before a
    // day label is clicked.
    QTRY_VERIFY(dateEdit->popup() && dateEdit->popup()->isVisible());
    FCalendar* calendar = dateEdit->popup()->calendar();
    QVERIFY(QTest::qWaitForWindowExposed(dateEdit->popup()));
    QLabel* day = nullptr;
    // Stops at the first cell whose label reads 28; the date then checked confirms which month
    // that cell belongs to.
    for (int cell = 0; cell < FCalendar::cellCount && !day; ++cell)
        if (calendar->dayLabel(cell)->text() == QLatin1String("28"))
            day = calendar->dayLabel(cell);
    QVERIFY(day);
    QVERIFY(XInput::click(day, day->rect().center()));
    QTRY_COMPARE(calendar->date(), QDate(2006, 12, 28));
    // Return closes the popup, after which popup() is null, and the picked day is written back
    // into the line edit as 28.12.2006.
    QVERIFY(XInput::keys({QStringLiteral("Return")}));
    QTRY_VERIFY(!dateEdit->popup());
    QCOMPARE(dateEdit->lineEdit()->text(), QStringLiteral("28.12.2006"));
    sent = sendAction(app, 3);
    QVERIFY2(sent.contains(QStringLiteral("{ value \"28.12.2006\" }")), qPrintable(sent));

    // The ZRE moves to the combo box; typing b and a chooses Basel.
    app.zre().sendCommand(QStringLiteral("om 4 {{un 0 {{focus \"4\"}}}}\n"));
    // After the ZRE's focus command, the wait below holds until the combo's line edit really has
    // the keyboard focus, so the typed letters go there.
    FComboBox* combo = field<FComboBox>(app, 4);
    QTRY_VERIFY(combo->lineEdit()->hasFocus());
    // Among Berlin, Basel and Bonn, the prefix b alone first matches Berlin, while ba matches only
    // Basel, so the result shows that both letters were taken as one prefix.
    QVERIFY(XInput::type(QStringLiteral("ba")));
    QTRY_COMPARE(combo->lineEdit()->text(), QStringLiteral("Basel"));
    sent = sendAction(app, 5);
    // The value sent is the item's name, bas, not its shown text, Basel.
    QVERIFY2(sent.contains(QStringLiteral("{ ConfigureEvent 0 { { idRef \"4\" } { value \"bas\" } } }")),
             qPrintable(sent));

    // The ZRE moves to the radio group; a click on Banana chooses it.
    app.zre().sendCommand(QStringLiteral("om 6 {{un 0 {{focus \"6\"}}}}\n"));
    FRadioGroup* group = field<FRadioGroup>(app, 6);
    // Waits until the group's element is the current field before clicking, so the click is not
    // made while the focus is still moving.
    QTRY_VERIFY(group->element()->isCurrent());
    FRadioButton* banana = group->button(QStringLiteral("b"));
    // Clicks 8 pixels from the button's left edge at mid-height.
    QVERIFY(XInput::click(banana, QPoint(8, banana->height() / 2)));
    QTRY_VERIFY(banana->isChecked());
    sent = sendAction(app, 7);
    // As with the combo box, the group reports the name b of the checked button, not its text
    // Banana.
    QVERIFY2(sent.contains(QStringLiteral("{ ConfigureEvent 0 { { idRef \"6\" } { value \"b\" } } }")),
             qPrintable(sent));
}

// QTEST_MAIN creates a full application object, which the widgets and X input need.
QTEST_MAIN(TestChoicesX11)
#include "tst_choices_x11.moc"
