// Combo boxes, radio groups and check boxes through the fake runtime system: each sends exactly the
// ConfigureEvent of the user's change before the action, nothing for a change from the ZRE, and a click
// on a field that is not current only asks for the focus.

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QTest>

#include "core/tree/ControllerUI.h"
#include "fields/base/FormElement.h"
#include "fields/choice/FCheckBox.h"
#include "fields/choice/FComboBox.h"
#include "fields/choice/FRadioGroup.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/support/TemporarySettings.h"

namespace {
// Passed as the second argument of every FieldApplication built in init.
const QString iso = QStringLiteral("ISO8859-15");

// Builds Item children from "name=text" pairs, numbered from 200 in the order given, so
// cityCombo's four Items are 200 to 203 and radioGroup's three are 200 to 202. Every pair needs an
// '=', or parts.at(1) is out of range. "none=" gives an Item with empty text.
QString items(const QStringList& pairs)
{
    QString children;
    int id = 200;
    for (const QString& pair : pairs) {
        const QStringList parts = pair.split(QLatin1Char('='));
        children +=
            QStringLiteral("{Item %1 {{name \"%2\"} {text \"%3\"}} {}}").arg(id++).arg(parts.at(0), parts.at(1));
    }
    return children;
}

// A FormField whose decoration has Item children.
QString choiceField(int id, const QString& colName, const QString& fieldAttributes, const QString& tag,
                    const QString& decorationAttributes, const QString& children, int posY = 0)
{
    // Each multi-argument arg call fills its placeholders in one pass: %2 to %4, then %7 and %8.
    // The decoration gets id + 100, so the combo's is 103, where comboListEndsWithEmptyEntry adds
    // its late Item. posY places fields in rows, with the Edit at 0 and the choice at 1.
    return QStringLiteral("{FormField %1 {{colName \"%2\"} %3} {{%4 %5 {{posY \"%6\"} {posX \"0\"} {width \"10\"} "
                          "%7} {%8}}}}")
        .arg(id)
        .arg(colName, fieldAttributes, tag)
        .arg(id + 100)
        .arg(posY)
        .arg(decorationAttributes, children);
}

// Tests look for this text with contains, because the sent event text also holds the action.
QString configure(int id, const QString& value)
{
    return QStringLiteral("{ ConfigureEvent 0 { { idRef \"%1\" } { value \"%2\" } } }").arg(id).arg(value);
}

// Sends only a key press, straight to the target through sendEvent. The handler runs before the
// call returns, whichever widget has the focus, so a test can check the result on the next line.
void typeKey(QWidget* target, int key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
}
} // namespace

// init gives each test slot a fresh ClientHarness and FieldApplication, and cleanup destroys them
// application first. m_Now drives the type-ahead clock for all of them.
class TestChoices : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void comboListEndsWithEmptyEntry_data();
    void comboListEndsWithEmptyEntry();
    void comboTypeAheadSendsItemName();
    void comboArrowsStopAtTheEnds();
    void comboEmptyEntrySendsNameOfEmptyItem();
    void comboConstructTakesFreeText();
    void comboUnknownItemTouchesNothing();
    void comboValueFromZreSendsNothing();
    void comboClickOnOtherFieldOnlyAsksForFocus();
    void comboSameTextsReportTheChosenItem();
    void comboFocusForgetsEarlierChanges();
    void radioValueNamingNoItem();
    void radioConstructJoinsChoices();
    void radioNameWithBar_data();
    void radioNameWithBar();
    void radioClickOnCheckedButtonUnchecks_data();
    void radioClickOnCheckedButtonUnchecks();
    void radioReleaseTimerSurvivesRemovedButton();
    void radioUpFromFirstWraps();
    void radioClickOnOtherFieldWaitsForFocus();
    void checkBoxThirdState();
    void checkBoxRightJustifiedHit();
    void checkBoxClickOnOtherFieldOnlyAsksForFocus();

private:
    bool build(const QString& fields, int lastId);
    QString sendAction();
    // Null when the node is missing or is no FormElement. field then returns null too, as it does
    // when the widget is not a T.
    FormElement* element(int id) const { return dynamic_cast<FormElement*>(m_App->node(id)); }
    template <class T>
    T* field(int id) const
    {
        return element(id) ? dynamic_cast<T*>(element(id)->fieldWidget()) : nullptr;
    }
    FComboBox* cityCombo(const QString& fieldAttributes, const QString& decorationAttributes = {});
    FRadioGroup* radioGroup(const QString& fieldAttributes, const QString& decorationAttributes = {});

    // The time TypeAhead reads. init resets it to 1000 and only the tests move it forward, so each
    // test decides whether typed letters fall inside the type-ahead window.
    qint64 m_Now = 0;
    TemporarySettings m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<FieldApplication> m_App;
};

void TestChoices::initTestCase()
{
    wireLayersOnce();
    // The type-ahead window runs on the test's own clock: no test waits for it.
    TypeAhead::setClock([this] { return m_Now; });
}

void TestChoices::init()
{
    // Reset for every test, because the clock set once in initTestCase reads this member of the
    // single test object.
    m_Now = 1000;
    m_Client = std::make_unique<ClientHarness>();
    m_App = std::make_unique<FieldApplication>(*m_Client, iso);
    QVERIFY(m_App->isConnected());
}

void TestChoices::cleanup()
{
    m_App.reset();
    m_Client.reset();
}

bool TestChoices::build(const QString& fields, int lastId)
{
    // A failed build returns false at once. Windows are shown only once the command is done, so
    // this waits up to FakeZre::defaultTimeout for window 1.
    if (!m_App->build(fieldTree(fields), lastId))
        return false;
    QWidget* window = m_App->node(1)->widget();
    return QTest::qWaitFor([window] { return window->isVisible(); }, FakeZre::defaultTimeout);
}

QString TestChoices::sendAction()
{
    // Queues an ActionEvent for node 9. readEvent then returns what the ZRE receives, which
    // includes any ConfigureEvent queued before the action.
    m_App->view().eventQueue().queueActionEvent(m_App->node(9));
    const QString sent = m_App->zre().readEvent();
    // The token goes back, so the next event may be sent.
    m_App->zre().sendCommand(QStringLiteral("om 1 {}\n"));
    return sent;
}

FComboBox* TestChoices::cityCombo(const QString& fieldAttributes, const QString& decorationAttributes)
{
    // Four Items, 200 to 203, which is why 203 is passed to build. The field is always active and
    // the caller's attributes are appended.
    const QString children = items({"ber=Berlin", "bon=Bonn", "bas=Basel", "ams=Amsterdam"});
    if (!build(choiceField(3, QStringLiteral("c"), QStringLiteral("{active \"1\"} ") + fieldAttributes,
                           QStringLiteral("ComboBox"), decorationAttributes, children),
               203))
        return nullptr;
    // Null if the build failed or the widget is no FComboBox, so callers check the result with
    // QVERIFY.
    return field<FComboBox>(3);
}

FRadioGroup* TestChoices::radioGroup(const QString& fieldAttributes, const QString& decorationAttributes)
{
    const QString children = items({"a=Apple", "b=Banana", "c=Cherry"});
    // Three Items, 200 to 202, which is why 202 is passed to build.
    if (!build(choiceField(3, QStringLiteral("r"), QStringLiteral("{active \"1\"} ") + fieldAttributes,
                           QStringLiteral("RadioGroup"), decorationAttributes, children),
               202))
        return nullptr;
    return field<FRadioGroup>(3);
}

void TestChoices::comboListEndsWithEmptyEntry_data()
{
    QTest::addColumn<QString>("fieldAttributes");
    QTest::addColumn<QString>("itemList");
    // Without notNull the list ends with an empty entry, which shows as the trailing bar of the
    // joined itemList property.
    QTest::newRow("may be empty") << ""
                                  << "Berlin|Bonn|Basel|Amsterdam|";
    QTest::newRow("notNull") << "{notNull \"1\"}"
                             << "Berlin|Bonn|Basel|Amsterdam";
}

void TestChoices::comboListEndsWithEmptyEntry()
{
    QFETCH(QString, fieldAttributes);
    QFETCH(QString, itemList);
    FComboBox* combo = cityCombo(fieldAttributes);
    QVERIFY(combo);
    QCOMPARE(combo->comboBox()->property("itemList").toString(), itemList);
    // An Item that arrives later goes before the empty entry.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{an 103 Item 210 {{name \"zug\"} {text \"Zug\"}} {}}}\n"));
    // The entry count is the number of bars plus two. The plain list has 4 bars and 5 entries and
    // grows to 6; the notNull list has 3 bars and 4 entries and grows to 5.
    QTRY_COMPARE(combo->comboBox()->count(), int(itemList.count(QLatin1Char('|'))) + 2);
    const QString grown =
        itemList.endsWith(QLatin1Char('|')) ? itemList + QStringLiteral("|") : itemList + QStringLiteral("|Zug");
    // Zug goes in before the empty entry where there is one, and at the end otherwise.
    QCOMPARE(combo->comboBox()->property("itemList").toString(),
             itemList.endsWith(QLatin1Char('|')) ? QStringLiteral("Berlin|Bonn|Basel|Amsterdam|Zug|") : grown);
}

void TestChoices::comboTypeAheadSendsItemName()
{
    FComboBox* combo = cityCombo(QStringLiteral("{value \"ams\"}"));
    QVERIFY(combo);
    QCOMPARE(combo->lineEdit()->text(), QStringLiteral("Amsterdam"));
    // The first letter picks the first entry that begins with it: Berlin, not Bonn or Basel.
    typeKey(combo->lineEdit(), Qt::Key_B, QStringLiteral("b"));
    QCOMPARE(combo->lineEdit()->text(), QStringLiteral("Berlin"));
    // Only 100 later the second letter joins the first, so "ba" picks Basel.
    m_Now += 100;
    typeKey(combo->lineEdit(), Qt::Key_A, QStringLiteral("a"));
    QCOMPARE(combo->lineEdit()->text(), QStringLiteral("Basel"));
    // After a pause the same letter steps to the next entry that begins with it.
    m_Now += 500;
    // The capital B also matches. From Basel the search passes the later entries and wraps around
    // to Berlin.
    typeKey(combo->lineEdit(), Qt::Key_B, QStringLiteral("B"));
    QCOMPARE(combo->lineEdit()->text(), QStringLiteral("Berlin"));
    const QString sent = sendAction();
    // The ConfigureEvent carries the Item's name, ber, not the shown text.
    QVERIFY2(sent.contains(configure(3, QStringLiteral("ber"))), qPrintable(sent));
}

void TestChoices::comboArrowsStopAtTheEnds()
{
    FComboBox* combo = cityCombo(QStringLiteral("{value \"ber\"} {notNull \"1\"}"));
    QVERIFY(combo);
    // Up on the first entry stays there.
    typeKey(combo->lineEdit(), Qt::Key_Up);
    QCOMPARE(combo->comboBox()->currentIndex(), 0);
    // Six presses are more than the four entries. notNull leaves no empty entry, and the last
    // press still shows Amsterdam.
    for (int i = 0; i < 6; ++i)
        typeKey(combo->lineEdit(), Qt::Key_Down);
    QCOMPARE(combo->lineEdit()->text(), QStringLiteral("Amsterdam"));
    const QString sent = sendAction();
    QVERIFY2(sent.contains(configure(3, QStringLiteral("ams"))), qPrintable(sent));
}

void TestChoices::comboEmptyEntrySendsNameOfEmptyItem()
{
    // The Item "none" has empty text, so its entry looks like an empty one.
    const QString children = items({"x=Xanten", "none="});
    QVERIFY(build(choiceField(3, QStringLiteral("c"), QStringLiteral("{active \"1\"} {value \"x\"}"),
                              QStringLiteral("ComboBox"), QString(), children),
                  201));
    FComboBox* combo = field<FComboBox>(3);
    // One Down from Xanten reaches none's entry, and the name "none" is sent instead of an empty
    // value.
    typeKey(combo->lineEdit(), Qt::Key_Down);
    QCOMPARE(combo->lineEdit()->text(), QString());
    const QString sent = sendAction();
    QVERIFY2(sent.contains(configure(3, QStringLiteral("none"))), qPrintable(sent));
}

void TestChoices::comboConstructTakesFreeText()
{
    // Construct with queryEditable makes the line edit writable.
    FComboBox* combo = cityCombo(QStringLiteral("{dialogType \"Construct\"}"), QStringLiteral("{queryEditable \"1\"}"));
    QVERIFY(combo);
    QVERIFY(!combo->lineEdit()->isReadOnly());
    // Key code 0 with text types the characters themselves. The free text, wildcard included, is
    // sent unchanged.
    for (const QChar character : QStringLiteral("B*"))
        typeKey(combo->lineEdit(), 0, QString(character));
    QCOMPARE(combo->lineEdit()->text(), QStringLiteral("B*"));
    const QString sent = sendAction();
    QVERIFY2(sent.contains(configure(3, QStringLiteral("B*"))), qPrintable(sent));
}

void TestChoices::comboUnknownItemTouchesNothing()
{
    FComboBox* combo = cityCombo(QString());
    QVERIFY(combo);
    // An Item node that never reached the list (it sits elsewhere in the tree).
    Node* stranger = m_App->node(9);
    // Both calls must leave the list alone for a node the combo never listed.
    combo->itemRemoved(stranger);
    combo->itemChanged(stranger, QStringLiteral("text"), QStringLiteral("Oops"));
    QCOMPARE(combo->comboBox()->property("itemList").toString(), QStringLiteral("Berlin|Bonn|Basel|Amsterdam|"));
}

void TestChoices::comboValueFromZreSendsNothing()
{
    FComboBox* combo = cityCombo(QStringLiteral("{value \"ber\"}"));
    QVERIFY(combo);
    // "un 3" changes the field's value from the ZRE side. The box follows, but no ConfigureEvent
    // goes back.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{value \"bas\"}}}}\n"));
    QTRY_COMPARE(combo->lineEdit()->text(), QStringLiteral("Basel"));
    const QString sent = sendAction();
    QVERIFY2(!sent.contains(QStringLiteral("ConfigureEvent")), qPrintable(sent));
}

void TestChoices::comboClickOnOtherFieldOnlyAsksForFocus()
{
    const QString fields =
        formField(4, QStringLiteral("e"), QStringLiteral("{active \"1\"}"), QStringLiteral("Edit"), {})
        + choiceField(3, QStringLiteral("c"), QStringLiteral("{active \"1\"} {value \"ber\"}"),
                      QStringLiteral("ComboBox"), {}, items({"ber=Berlin", "bon=Bonn"}), 1);
    QVERIFY(build(fields, 201));
    // The ZRE gives the focus to the Edit, so the combo is not current when it is clicked.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 0 {{focus \"4\"}}}}\n"));
    QTRY_VERIFY(!element(3)->isCurrent());
    FComboBox* combo = field<FComboBox>(3);
    // The click only asks for the focus: the event names field 3 with cursor 0 and no value, no
    // popup opens and Berlin stays.
    QTest::mouseClick(combo->lineEdit(), Qt::LeftButton, {}, QPoint(5, 5));
    const QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(QStringLiteral("{ idRef \"3\" } { cursor \"0\" }")), qPrintable(sent));
    QVERIFY2(!sent.contains(QStringLiteral("value")), qPrintable(sent));
    QVERIFY(!combo->isPopupOpen());
    QCOMPARE(combo->lineEdit()->text(), QStringLiteral("Berlin"));
}

void TestChoices::comboSameTextsReportTheChosenItem()
{
    const QString children = items({"a=Same", "b=Same", "c=Other"});
    QVERIFY(build(choiceField(3, QStringLiteral("c"), QStringLiteral("{active \"1\"} {notNull \"1\"} {value \"b\"}"),
                              QStringLiteral("ComboBox"), QString(), children),
                  202));
    FComboBox* combo = field<FComboBox>(3);
    // The ZRE's value shows its own Item's entry, not the first with the same text.
    QCOMPARE(combo->comboBox()->currentIndex(), 1);
    // Up moves to index 0, so the sent name is a, the first "Same".
    typeKey(combo->lineEdit(), Qt::Key_Up);
    QString sent = sendAction();
    QVERIFY2(sent.contains(configure(3, QStringLiteral("a"))), qPrintable(sent));
    // This is command 2 because sendAction already sent command 1. Here the ZRE confirms a.
    m_App->zre().sendCommand(QStringLiteral("om 2 {{un 3 {{value \"a\"}}}}\n"));
    QTRY_COMPARE(m_App->node(3)->attribute(QStringLiteral("value")), QStringLiteral("a"));
    QCOMPARE(combo->comboBox()->currentIndex(), 0);
    // Down shows the same text, "Same", yet the sent name is b: the choice goes by entry, not by
    // text.
    typeKey(combo->lineEdit(), Qt::Key_Down);
    QCOMPARE(combo->lineEdit()->text(), QStringLiteral("Same"));
    sent = sendAction();
    QVERIFY2(sent.contains(configure(3, QStringLiteral("b"))), qPrintable(sent));
}

// A change the user made before the focus came back is no change of this visit: with "fieldSelection"
// every command gives the field the focus anew, and a value from the ZRE that names no Item stays.
void TestChoices::comboFocusForgetsEarlierChanges()
{
    FComboBox* combo = cityCombo(QStringLiteral("{value \"ber\"} {notNull \"1\"}"));
    QVERIFY(combo);
    // With fieldSelection set, every command gives the field the focus anew.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 0 {{fieldSelection \"1\"}}}}\n"));
    QTRY_COMPARE(m_App->node(0)->attribute(QStringLiteral("fieldSelection")), QStringLiteral("1"));
    typeKey(combo->lineEdit(), Qt::Key_Down);
    QString sent = sendAction();
    QVERIFY2(sent.contains(configure(3, QStringLiteral("bon"))), qPrintable(sent));
    // "zz" names no Item. The line edit goes empty while the value stays, so the next action sends
    // no value for field 3.
    m_App->zre().sendCommand(QStringLiteral("om 2 {{un 3 {{value \"zz\"}}}}\n"));
    QTRY_COMPARE(m_App->node(3)->attribute(QStringLiteral("value")), QStringLiteral("zz"));
    QTRY_COMPARE(combo->lineEdit()->text(), QString());
    sent = sendAction();
    QVERIFY2(!sent.contains(QStringLiteral("ConfigureEvent 0 { { idRef \"3\" } { value")), qPrintable(sent));
}

void TestChoices::radioValueNamingNoItem()
{
    // "q" names no Item, so no button is checked and the value after a toggle is empty.
    FRadioGroup* group = radioGroup(QStringLiteral("{value \"q\"}"));
    QVERIFY(group);
    for (const FRadioButton* button : group->buttons())
        QVERIFY(!button->isChecked());
    QCOMPARE(group->valueAfterToggle(nullptr), QString());
    // A value from the ZRE checks its button without sending a ConfigureEvent back.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{value \"b\"}}}}\n"));
    QTRY_VERIFY(group->button(QStringLiteral("b"))->isChecked());
    const QString sent = sendAction();
    QVERIFY2(!sent.contains(QStringLiteral("ConfigureEvent")), qPrintable(sent));
}

void TestChoices::radioConstructJoinsChoices()
{
    FRadioGroup* group = radioGroup(QStringLiteral("{dialogType \"Construct\"}"));
    QVERIFY(group);
    // Construct makes the group non-exclusive, so several buttons can be checked at once.
    QVERIFY(!group->isExclusive());
    QTest::mouseClick(group->button(QStringLiteral("a")), Qt::LeftButton);
    QTest::mouseClick(group->button(QStringLiteral("c")), Qt::LeftButton);
    // The names of the checked buttons are joined with a bar.
    QCOMPARE(group->valueAfterToggle(nullptr), QStringLiteral("a|c"));
    const QString sent = sendAction();
    QVERIFY2(sent.contains(configure(3, QStringLiteral("a|c"))), qPrintable(sent));
    // The ZRE's joined value checks b and c and unchecks a.
    m_App->zre().sendCommand(QStringLiteral("om 2 {{un 3 {{value \"b|c\"}}}}\n"));
    QTRY_VERIFY(group->button(QStringLiteral("b"))->isChecked());
    QVERIFY(group->button(QStringLiteral("c"))->isChecked());
    QVERIFY(!group->button(QStringLiteral("a"))->isChecked());
}

void TestChoices::radioNameWithBar_data()
{
    QTest::addColumn<QString>("fieldAttributes");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("checked");
    const QString query = QStringLiteral("{dialogType \"Construct\"}");
    // Without Construct the whole value "a|b" names the Item of that name.
    QTest::newRow("a name with a bar") << QString() << "a|b" << QStringList{QStringLiteral("a|b")};
    QTest::newRow("query: the whole value names an Item") << query << "a|b" << QStringList{QStringLiteral("a|b")};
    QTest::newRow("query: the value lists Items") << query << "a|c" << QStringList{"a", "c"};
    // Only a query's group lists several choices.
    QTest::newRow("one choice: a list names nothing") << QString() << "a|c" << QStringList();
}

// A name may hold "|": the whole value is tried as a name first; only a query's group splits it.
void TestChoices::radioNameWithBar()
{
    QFETCH(QString, fieldAttributes);
    QFETCH(QString, value);
    QFETCH(QStringList, checked);
    // "a|b" is Item 200, and a, b and c follow as 201 to 203, which is why 203 is passed to build.
    const QString children = items({"a|b=Both", "a=Apple", "b=Banana", "c=Cherry"});
    QVERIFY(build(choiceField(3, QStringLiteral("r"),
                              QStringLiteral("{active \"1\"} {value \"%1\"} ").arg(value) + fieldAttributes,
                              QStringLiteral("RadioGroup"), QString(), children),
                  203));
    FRadioGroup* group = field<FRadioGroup>(3);
    QVERIFY(group);
    // Waits for the buttons to exist and, where a button is expected, for the first one to be
    // checked. An empty list waits only for the buttons.
    QTRY_VERIFY(!group->buttons().isEmpty() && (checked.isEmpty() || group->button(checked.constFirst())->isChecked()));
    QStringList shown;
    // Collects the checked names in Item order, so the list can be compared with checked.
    for (const QString& name : {QStringLiteral("a|b"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
        if (group->button(name)->isChecked())
            shown.append(name);
    QCOMPARE(shown, checked);
    // A value that names the checked choices is the ZRE's own: nothing goes back.
    if (!checked.isEmpty()) {
        const QString sent = sendAction();
        QVERIFY2(!sent.contains(QStringLiteral("ConfigureEvent")), qPrintable(sent));
    }
}

void TestChoices::radioClickOnCheckedButtonUnchecks_data()
{
    QTest::addColumn<QString>("fieldAttributes");
    QTest::addColumn<QString>("after");
    // Without notNull a click on the checked button unchecks it, and the value becomes empty.
    QTest::newRow("may be empty") << "{value \"b\"}"
                                  << "";
    // With notNull the click leaves b checked and nothing is sent.
    QTest::newRow("notNull") << "{value \"b\"} {notNull \"1\"}"
                             << "b";
}

void TestChoices::radioClickOnCheckedButtonUnchecks()
{
    QFETCH(QString, fieldAttributes);
    QFETCH(QString, after);
    FRadioGroup* group = radioGroup(fieldAttributes);
    QVERIFY(group);
    FRadioButton* banana = group->button(QStringLiteral("b"));
    QVERIFY(banana->isChecked());
    QTest::mouseClick(banana, Qt::LeftButton);
    // QTRY is needed because the uncheck runs later, from a timer.
    QTRY_COMPARE(group->valueAfterToggle(nullptr), after);
    QCOMPARE(banana->isChecked(), !after.isEmpty());
    const QString sent = sendAction();
    // An emptied value still sends a ConfigureEvent, with an empty value.
    if (after.isEmpty())
        QVERIFY2(sent.contains(configure(3, QString())), qPrintable(sent));
    else
        QVERIFY2(!sent.contains(QStringLiteral("ConfigureEvent")), qPrintable(sent));
}

void TestChoices::radioReleaseTimerSurvivesRemovedButton()
{
    FRadioGroup* group = radioGroup(QStringLiteral("{value \"b\"}"));
    QVERIFY(group);
    // b is Item 201, the second Item. Clicking the checked button starts the deferred uncheck.
    QTest::mouseClick(group->button(QStringLiteral("b")), Qt::LeftButton);
    // The Item goes before the deferred uncheck runs: the timer finds no button.
    delete m_App->node(201);
    // 20 gives the timer time to fire. The test passes if b's button is gone and the other two
    // remain.
    QTest::qWait(20);
    QVERIFY(!group->button(QStringLiteral("b")));
    QCOMPARE(group->buttons().size(), 2);
}

void TestChoices::radioUpFromFirstWraps()
{
    FRadioGroup* group = radioGroup(QStringLiteral("{value \"a\"}"));
    QVERIFY(group);
    FRadioButton* apple = group->button(QStringLiteral("a"));
    QTRY_VERIFY(apple->hasFocus() || QApplication::focusWidget() == apple);
    // Up on the first button wraps to the last, unlike the combo, and both the focus and the
    // choice move to c.
    typeKey(apple, Qt::Key_Up);
    FRadioButton* cherry = group->button(QStringLiteral("c"));
    QVERIFY(cherry->isChecked());
    QCOMPARE(QApplication::focusWidget(), cherry);
    // Type-ahead moves to the button that begins with the letter, and the choice follows.
    typeKey(cherry, Qt::Key_B, QStringLiteral("b"));
    QVERIFY(group->button(QStringLiteral("b"))->isChecked());
    const QString sent = sendAction();
    QVERIFY2(sent.contains(configure(3, QStringLiteral("b"))), qPrintable(sent));
}

void TestChoices::radioClickOnOtherFieldWaitsForFocus()
{
    const QString fields =
        formField(4, QStringLiteral("e"), QStringLiteral("{active \"1\"}"), QStringLiteral("Edit"), {})
        + choiceField(3, QStringLiteral("r"), QStringLiteral("{active \"1\"} {value \"a\"}"),
                      QStringLiteral("RadioGroup"), {}, items({"a=Apple", "b=Banana"}), 1);
    // Apple and Banana are Items 200 and 201, so 201 is the last id.
    QVERIFY(build(fields, 201));
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 0 {{focus \"4\"}}}}\n"));
    QTRY_VERIFY(!element(3)->isCurrent());
    FRadioGroup* group = field<FRadioGroup>(3);
    // Clicking b while the Edit is current only asks for the focus, so a stays checked.
    QTest::mouseClick(group->button(QStringLiteral("b")), Qt::LeftButton);
    const QString asked = m_App->zre().readEvent();
    QVERIFY2(asked.contains(QStringLiteral("{ idRef \"3\" } { cursor \"0\" }")), qPrintable(asked));
    QVERIFY2(!asked.contains(QStringLiteral("value")), qPrintable(asked));
    QVERIFY(group->button(QStringLiteral("a"))->isChecked());
    // The ZRE moves the focus: the click's choice is applied and goes with the next event.
    m_App->zre().sendCommand(QStringLiteral("om 2 {{un 0 {{focus \"3\"}}}}\n"));
    QTRY_VERIFY(group->button(QStringLiteral("b"))->isChecked());
    const QString sent = sendAction();
    QVERIFY2(sent.contains(configure(3, QStringLiteral("b"))), qPrintable(sent));
}

void TestChoices::checkBoxThirdState()
{
    // "maybe" matches neither Y nor N, so the notNull box shows the third state.
    QVERIFY(build(formField(3, QStringLiteral("k"), QStringLiteral("{active \"1\"} {notNull \"1\"} {value \"maybe\"}"),
                            QStringLiteral("CheckBox"), QStringLiteral("{valueChecked \"Y\"} {valueUnchecked \"N\"}")),
                  3));
    FCheckBox* box = field<FCheckBox>(3);
    QVERIFY(box);
    QCOMPARE(box->checkBox()->checkState(), Qt::PartiallyChecked);
    QVERIFY(box->checkBox()->isTristate());
    // The ZRE's own value is not sent back; the box shows no value.
    QString sent = sendAction();
    QVERIFY2(sent.contains(configure(3, QString())), qPrintable(sent));
    // The click waits for the ZRE's answer to the action, then takes effect.
    QTest::mouseClick(box->checkBox(), Qt::LeftButton, {}, QPoint(5, box->checkBox()->height() / 2));
    QTRY_COMPARE(box->checkBox()->checkState(), Qt::Checked);
    // Once chosen, a not-null box offers no "no value" again.
    QVERIFY(!box->checkBox()->isTristate());
    // The second click goes straight to Unchecked, and the next action sends N.
    QTest::mouseClick(box->checkBox(), Qt::LeftButton, {}, QPoint(5, box->checkBox()->height() / 2));
    QCOMPARE(box->checkBox()->checkState(), Qt::Unchecked);
    sent = sendAction();
    QVERIFY2(sent.contains(configure(3, QStringLiteral("N"))), qPrintable(sent));
}

void TestChoices::checkBoxRightJustifiedHit()
{
    QVERIFY(build(formField(3, QStringLiteral("k"), QStringLiteral("{active \"1\"} {notNull \"1\"} {value \"0\"}"),
                            QStringLiteral("CheckBox"), QStringLiteral("{justify \"right\"}")),
                  3));
    FCheckBox* box = field<FCheckBox>(3);
    TvlQCheckBox* widget = box->checkBox();
    // Makes the box 200 pixels wider than its size hint.
    widget->setMinimumWidth(widget->sizeHint().width() + 200);
    QTRY_VERIFY(widget->width() >= widget->sizeHint().width() + 200);
    const int middle = widget->height() / 2;
    // The left edge is empty room now; the box sits at the right edge.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(3, middle));
    QCOMPARE(widget->checkState(), Qt::Unchecked);
    // Width minus hint plus 5 lands 5 pixels into the content at the right edge. With a hint of 20
    // and a width of 220, the click is at x 205.
    QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(widget->width() - widget->sizeHint().width() + 5, middle));
    QCOMPARE(widget->checkState(), Qt::Checked);
}

void TestChoices::checkBoxClickOnOtherFieldOnlyAsksForFocus()
{
    const QString fields =
        formField(4, QStringLiteral("e"), QStringLiteral("{active \"1\"}"), QStringLiteral("Edit"), {})
        + formField(3, QStringLiteral("k"), QStringLiteral("{active \"1\"} {notNull \"1\"} {value \"0\"}"),
                    QStringLiteral("CheckBox"), {}, 1);
    QVERIFY(build(fields, 4));
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 0 {{focus \"4\"}}}}\n"));
    QTRY_VERIFY(!element(3)->isCurrent());
    FCheckBox* box = field<FCheckBox>(3);
    // The click only asks for the focus, so the box stays unchecked.
    QTest::mouseClick(box->checkBox(), Qt::LeftButton, {}, QPoint(5, box->checkBox()->height() / 2));
    const QString asked = m_App->zre().readEvent();
    QVERIFY2(asked.contains(QStringLiteral("{ idRef \"3\" } { cursor \"0\" }")), qPrintable(asked));
    QCOMPARE(box->checkBox()->checkState(), Qt::Unchecked);
    // The focus arrives: the click that moved it toggles the box.
    m_App->zre().sendCommand(QStringLiteral("om 2 {{un 0 {{focus \"3\"}}}}\n"));
    QTRY_COMPARE(box->checkBox()->checkState(), Qt::Checked);
    const QString sent = sendAction();
    // With no valueChecked given, the checked box sends 1.
    QVERIFY2(sent.contains(configure(3, QStringLiteral("1"))), qPrintable(sent));
}

// QTEST_MAIN creates the application object that the widgets need.
QTEST_MAIN(TestChoices)
#include "tst_choices.moc"
