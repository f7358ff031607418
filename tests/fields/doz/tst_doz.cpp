// The Doz fields through the fake runtime system: each shows what its "config" says, reports the value
// the user chose, and sends the key or performs the action a click names, nothing more; short or odd
// "config" texts send nothing at all.

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/look/PrototypeWidgets.h"
#include "core/tree/ControllerUI.h"
#include "fields/base/Decoration.h"
#include "fields/base/FormElement.h"
#include "fields/choice/TypeAhead.h"
#include "fields/doz/FRipButtons.h"
#include "fields/doz/FRipCHECK.h"
#include "fields/doz/FRipCOMBO.h"
#include "fields/doz/FRipFIELD_BMP.h"
#include "fields/doz/FRipLABEL.h"
#include "fields/doz/FRipRADIO.h"
#include "fields/edit/FToolButton.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/fields/records/TableTestSupport.h"
#include "tests/support/TemporarySettings.h"
#include "windows/actions/FPushButton.h"

namespace {
// Character set name given to every FieldApplication made in init, so each test's application is
// built with the same encoding.
const QString iso = QStringLiteral("ISO8859-15");

// Builds the exact text of a ConfigureEvent as the tests expect it in sent output; for example,
// configure(3, "N") gives { ConfigureEvent 0 { { idRef "3" } { value "N" } } }. Checks use
// contains or equality, so the spacing must match the sent text character for character.
QString configure(int id, const QString& value)
{
    return QStringLiteral("{ ConfigureEvent 0 { { idRef \"%1\" } { value \"%2\" } } }").arg(id).arg(value);
}

// Unlike configure, there is no space before the closing brace after idRef, and the text ends with
// a space. Tests join configure(...) + actionEvent(...) to check that a value and its action
// follow each other directly in one sent text.
QString actionEvent(int id)
{
    return QStringLiteral("{ ActionEvent 0 { { idRef \"%1\"} } } ").arg(id);
}

// A Dialog with the actions the fields perform: 11 "accept", 12 "y", 13 with the accelerator
// character "n", 14 with an empty name.
QString dialog()
{
    // Default actions argument of build. Action 14 has an empty name, so a test can show that an
    // empty key or empty action name never falls back to an action without a name. Action 13 is
    // found by its character, not its name.
    return QStringLiteral("{Dialog 10 {{active \"1\"}} {"
                          "{Action 11 {{name \"accept\"} {active \"1\"}} {}} "
                          "{Action 12 {{name \"y\"} {active \"1\"}} {}} "
                          "{Action 13 {{name \"no\"} {acceleratorChar \"n\"} {active \"1\"}} {}} "
                          "{Action 14 {{name \"\"} {active \"1\"}} {}}}}");
}

// Labels come back in the order of the list given, so comparing with an expected list also checks
// the order of the buttons.
QStringList texts(const QList<QRadioButton*>& buttons)
{
    QStringList shown;
    for (const QRadioButton* button : buttons)
        shown.append(button->text());
    return shown;
}

// A text as the ZRE writes it inside a quoted attribute value.
QString escaped(QString text)
{
    // Only braces get a backslash; quotes and backslashes pass unchanged. For example, "{" becomes
    // "\{", which is how checkShortConfig passes a lone brace.
    return text.replace(QLatin1Char('{'), QLatin1String("\\{")).replace(QLatin1Char('}'), QLatin1String("\\}"));
}

void typeKey(QWidget* target, int key, const QString& text = QString())
{
    // A single KeyPress with no release, sent straight to the target without QTest's window
    // activation. The text argument carries the typed character; comboTypeAhead uses Key_A for
    // every letter and lets the text decide.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent delivers synchronously, so the caller can check the effect on the very next line
    // without waiting.
    QApplication::sendEvent(target, &press);
}
} // namespace

// Each slot gets a fresh ClientHarness and FieldApplication from init, and cleanup destroys them.
// No field or value carries over from one test to the next, except the picture files and the
// type-ahead clock hook.
class TestDoz : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void radioButtonsFromConfig_data();
    void radioButtonsFromConfig();
    void radioValueFromZre();
    void radioEnableFlagsKeepValue();
    void radioConfigChangeDeletesOldButtons();
    void radioConstructJoinsInConfigOrder();
    void radioNotifyEditSendsAtOnce_data();
    void radioNotifyEditSendsAtOnce();
    void radioKeyClassPerformsAction();
    void radioSpaceAndArrows();
    void readOnlyFieldsKeepTheirValue();
    void checkLabelAndValues();
    void checkKeyClassPerformsAction_data();
    void checkKeyClassPerformsAction();
    void checkShortConfig_data();
    void checkShortConfig();
    void checkInOtherWindowTakesNoClick();
    void comboChoicesFromInclude();
    void comboTypeAhead_data();
    void comboTypeAhead();
    void comboConstructOffersEmptyChoice();
    void comboArrows();
    void fieldBmpImageAndKey_data();
    void fieldBmpImageAndKey();
    void buttonTextAndAction();
    void buttonWithoutActionNameSendsNothing_data();
    void buttonWithoutActionNameSendsNothing();
    void bmpImageAndAction();
    void labelTextAndJustify();
    void lineHeights();
    void radioRowsOfSteppedMatrix();
    void dozColumnsOfTable();

private:
    // Returns false if the tree cannot be built or if window node 1 does not become visible within
    // FakeZre::defaultTimeout. Callers wrap it in QVERIFY.
    bool build(const QString& fields, int lastId, const QString& actions = dialog());
    // Queues the action of node 9 and returns the text the application sends for it. Tests look in
    // that text for ConfigureEvents of values the user changed, and for actionEvent(9) itself.
    QString sendAction();
    // Null when the node is missing or is not a FormElement, for example after the table node is
    // removed in dozColumnsOfTable.
    FormElement* element(int id) const { return dynamic_cast<FormElement*>(m_App->node(id)); }
    template <class T>
    T* field(int id) const
    {
        // Null either when there is no FormElement with that id or when its field widget is of
        // another type, so a wrong tag fails the test's QVERIFY instead of crashing.
        return element(id) ? dynamic_cast<T*>(element(id)->fieldWidget()) : nullptr;
    }
    template <class T>
    T* dozField(const QString& tag, const QString& fieldAttributes, const QString& decorationAttributes)
    {
        // One active form field, id 3, named "d". The tests address its own attributes, such as
        // value, as node 3, and its decoration attributes, such as config and justify, as node
        // 103, which is also the lastId given to build.
        const QString fields = formField(3, QStringLiteral("d"), QStringLiteral("{active \"1\"} ") + fieldAttributes,
                                         tag, decorationAttributes);
        return build(fields, 103) ? field<T>(3) : nullptr;
    }
    // Writes a 12×10 picture of one color into the temporary directory and returns its path, or an
    // empty string if saving fails; callers check for empty.
    QString pngFile(const QString& name, const QColor& color);

    // Time read by TypeAhead through the clock set in initTestCase. comboTypeAhead moves it
    // forward by hand instead of sleeping.
    qint64 m_Now = 0;
    TemporarySettings m_Settings;
    // Exists for the whole test case. Files written under the same name in later rows overwrite
    // the earlier ones.
    QTemporaryDir m_Pictures;
    std::unique_ptr<ClientHarness> m_Client;
    // Declared after m_Client and built with a reference to *m_Client, so the client must outlive
    // it. Both cleanup and the implicit member destruction remove the application first.
    std::unique_ptr<FieldApplication> m_App;
};

void TestDoz::initTestCase()
{
    wireLayersOnce();
    // pngFile writes into this directory, so the whole case fails early if it could not be
    // created.
    QVERIFY(m_Pictures.isValid());
    // The type-ahead window runs on the test's own clock: no test waits for it.
    TypeAhead::setClock([this] { return m_Now; });
}

void TestDoz::cleanupTestCase()
{
    // Clears the hook after the last test, so TypeAhead never calls a lambda holding a pointer to
    // this object once it is gone.
    TypeAhead::setClock({});
}

void TestDoz::init()
{
    // Every test starts its clock at the same point, so the pauses added by comboTypeAhead in one
    // row do not shift the next.
    m_Now = 1000;
    m_Client = std::make_unique<ClientHarness>();
    m_App = std::make_unique<FieldApplication>(*m_Client, iso);
    // Each test needs a live connection to the fake runtime; without one, every later read of
    // events would only time out.
    QVERIFY(m_App->isConnected());
}

void TestDoz::cleanup()
{
    m_App.reset();
    m_Client.reset();
}

bool TestDoz::build(const QString& fields, int lastId, const QString& actions)
{
    // fieldTree wraps the fields and actions into one tree; lastId is the highest node id the tree
    // holds.
    if (!m_App->build(fieldTree(fields, actions), lastId))
        return false;
    // Node 1 is the window. Waiting until it is shown lets the clicks and keys that follow reach
    // visible widgets.
    QWidget* window = m_App->node(1)->widget();
    // qWaitFor keeps processing events while it waits, so the build finishes showing the window.
    return QTest::qWaitFor([window] { return window->isVisible(); }, FakeZre::defaultTimeout);
}

QString TestDoz::sendAction()
{
    m_App->view().eventQueue().queueActionEvent(m_App->node(9));
    // Blocks until the application has written its event, so the returned text already holds any
    // ConfigureEvent sent before the action.
    const QString sent = m_App->zre().readEvent();
    // The token goes back, so the next event may be sent.
    m_App->zre().sendCommand(QStringLiteral("om 1 {}\n"));
    return sent;
}

QString TestDoz::pngFile(const QString& name, const QColor& color)
{
    // Format_RGB32 stores every pixel fully opaque, so the file holds exactly the one fill color.
    QImage image(12, 10, QImage::Format_RGB32);
    image.fill(color);
    const QString path = m_Pictures.filePath(name);
    return image.save(path, "PNG") ? path : QString();
}

void TestDoz::radioButtonsFromConfig_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QStringList>("labels");
    // Words pair up as value and label: "Y Yes N No" gives buttons for Y and N, labelled Yes and
    // No.
    QTest::newRow("pairs") << "Y Yes N No" << QStringList{"Yes", "No"};
    // The backslash-brace pairs are braces as written inside a quoted value; they group "Very
    // good" into one label despite its space.
    QTest::newRow("label in braces") << "1 \\{Very good\\} 2 Bad" << QStringList{"Very good", "Bad"};
    // A value left without a label at the end makes no button, so "2" adds nothing.
    QTest::newRow("value without label") << "1 One 2" << QStringList{"One"};
    QTest::newRow("empty") << "" << QStringList{};
    // A lone word is a value without a label, so no button results.
    QTest::newRow("one word") << "Y" << QStringList{};
    // An opening brace with no partner still yields its label, "Very good", taken to the end of
    // the text.
    QTest::newRow("unmatched brace") << "1 \\{Very good" << QStringList{"Very good"};
    QTest::newRow("bars") << "||" << QStringList{};
}

void TestDoz::radioButtonsFromConfig()
{
    QFETCH(QString, config);
    QFETCH(QStringList, labels);
    // No field attributes are given, so no value is set and no button starts checked.
    FRipRADIO* radio =
        dozField<FRipRADIO>(QStringLiteral("RipRADIO"), {}, QStringLiteral("{config \"%1\"}").arg(config));
    QVERIFY(radio);
    QCOMPARE(texts(radio->buttons()), labels);
    // Counting the real children makes sure no extra hidden buttons exist besides the listed ones.
    QCOMPARE(radio->widget()->findChildren<QRadioButton*>().size(), labels.size());
    for (const QRadioButton* button : radio->buttons()) {
        // The name ends in the label, not the value; in the "pairs" row, for example, it is
        // w_FormField_d_Yes.
        QCOMPARE(button->objectName(), QStringLiteral("w_FormField_d_") + button->text());
        // Qt moves the tab stop of an exclusive group to its checked button; a click never takes the focus.
        QVERIFY(!(button->focusPolicy() & Qt::ClickFocus));
    }
    QCOMPARE(radio->widget()->objectName(), QStringLiteral("w_FormField_d"));
    // Without a dialog type the group is exclusive; radioConstructJoinsInConfigOrder shows the
    // Construct case.
    QVERIFY(radio->group()->exclusive());
}

void TestDoz::radioValueFromZre()
{
    FRipRADIO* radio = dozField<FRipRADIO>(QStringLiteral("RipRADIO"), QStringLiteral("{value \"N\"}"),
                                           QStringLiteral("{config \"Y Yes N No\"}"));
    QVERIFY(radio);
    QVERIFY(radio->button(QStringLiteral("N"))->isChecked());
    // "un 3" changes attributes of node 3. The update arrives through the event loop, hence the
    // QTRY forms below.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{value \"Y\"}}}}\n"));
    QTRY_VERIFY(radio->button(QStringLiteral("Y"))->isChecked());
    QVERIFY(!radio->button(QStringLiteral("N"))->isChecked());
    // A value that names no button checks none: the buttons show what the field holds.
    m_App->zre().sendCommand(QStringLiteral("om 2 {{un 3 {{value \"q\"}}}}\n"));
    // checkedValues is an empty string when no button is checked.
    QTRY_COMPARE(radio->checkedValues(), QString());
    m_App->zre().sendCommand(QStringLiteral("om 3 {{un 3 {{value \"N\"}}}}\n"));
    QTRY_COMPARE(radio->checkedValues(), QStringLiteral("N"));
    // An empty value unchecks every button, just as an unknown one does.
    m_App->zre().sendCommand(QStringLiteral("om 4 {{un 3 {{value \"\"}}}}\n"));
    QTRY_COMPARE(radio->checkedValues(), QString());
    // Values from the ZRE are not the user's: nothing goes back.
    const QString sent = sendAction();
    // Checking the whole sent text for any ConfigureEvent also rules out a send for a different
    // value.
    QVERIFY2(!sent.contains(QStringLiteral("ConfigureEvent")), qPrintable(sent));
}

void TestDoz::radioEnableFlagsKeepValue()
{
    FRipRADIO* radio = dozField<FRipRADIO>(QStringLiteral("RipRADIO"), QStringLiteral("{value \"N\"}"),
                                           QStringLiteral("{config \"Y Yes N No\"}"));
    QVERIFY(radio);
    // "*" disables the field and "!" enables it again; neither is taken as a value, so the checked
    // button stays N.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{value \"*\"}}}}\n"));
    QTRY_VERIFY(!radio->widget()->isEnabled());
    QCOMPARE(radio->checkedValues(), QStringLiteral("N"));
    m_App->zre().sendCommand(QStringLiteral("om 2 {{un 3 {{value \"!\"}}}}\n"));
    QTRY_VERIFY(radio->widget()->isEnabled());
    QCOMPARE(radio->checkedValues(), QStringLiteral("N"));
}

// A new "config" takes the old buttons away: left over, they would stay on screen and clickable.
void TestDoz::radioConfigChangeDeletesOldButtons()
{
    FRipRADIO* radio = dozField<FRipRADIO>(QStringLiteral("RipRADIO"), QStringLiteral("{value \"b\"}"),
                                           QStringLiteral("{config \"Y Yes N No\"}"));
    QVERIFY(radio);
    // A QPointer becomes null when its button is deleted, which a plain pointer could not show.
    const QPointer<QRadioButton> yes = radio->button(QStringLiteral("Y"));
    // config belongs to the decoration, so the command goes to node 103, not 3.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 103 {{config \"a A b B c C\"}}}}\n"));
    QTRY_COMPARE(texts(radio->buttons()), (QStringList{"A", "B", "C"}));
    QVERIFY(yes.isNull());
    QCOMPARE(radio->widget()->findChildren<QRadioButton*>().size(), 3);
    // Both the widget's children and the group hold only the three new buttons; a stale one in
    // either would stay clickable.
    QCOMPARE(radio->group()->buttons().size(), 3);
    // The field's value shows on the new buttons.
    QCOMPARE(radio->checkedValues(), QStringLiteral("b"));
}

// The same choices always send the same text: the values join in the order of "config".
void TestDoz::radioConstructJoinsInConfigOrder()
{
    FRipRADIO* radio = dozField<FRipRADIO>(QStringLiteral("RipRADIO"), QStringLiteral("{dialogType \"Construct\"}"),
                                           QStringLiteral("{config \"c3 Three c1 One c2 Two\"}"));
    QVERIFY(radio);
    // The Construct dialog type makes the group non-exclusive, so several buttons may be checked
    // at once.
    QVERIFY(!radio->group()->exclusive());
    QTest::mouseClick(radio->button(QStringLiteral("c1")), Qt::LeftButton);
    QTest::mouseClick(radio->button(QStringLiteral("c3")), Qt::LeftButton);
    // c1 is clicked first, but "c3|c1" follows the config order, c3 then c1; the values are joined
    // with "|".
    QCOMPARE(radio->checkedValues(), QStringLiteral("c3|c1"));
    QString sent = sendAction();
    QVERIFY2(sent.contains(configure(3, QStringLiteral("c3|c1"))), qPrintable(sent));
    // A second click takes a choice back, once the ZRE has answered the action.
    QTest::mouseClick(radio->button(QStringLiteral("c3")), Qt::LeftButton);
    QTRY_VERIFY(!radio->button(QStringLiteral("c3"))->isChecked());
    sent = sendAction();
    // After c3 is taken back, only c1 remains in the sent value.
    QVERIFY2(sent.contains(configure(3, QStringLiteral("c1"))), qPrintable(sent));
}

void TestDoz::radioNotifyEditSendsAtOnce_data()
{
    QTest::addColumn<QString>("notifyEdit");
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("notifyEdit 1") << "1" << true;
    QTest::newRow("notifyEdit 0") << "0" << false;
}

void TestDoz::radioNotifyEditSendsAtOnce()
{
    QFETCH(QString, notifyEdit);
    QFETCH(bool, atOnce);
    FRipRADIO* radio = dozField<FRipRADIO>(QStringLiteral("RipRADIO"),
                                           QStringLiteral("{value \"Y\"} {notifyEdit \"%1\"}").arg(notifyEdit),
                                           QStringLiteral("{config \"Y Yes N No\"}"));
    QVERIFY(radio);
    QTest::mouseClick(radio->button(QStringLiteral("N")), Qt::LeftButton);
    if (atOnce) {
        // With notifyEdit "1", the click alone sends exactly the ConfigureEvent. The reply returns
        // the token before the test ends.
        QCOMPARE(m_App->nextEvents(), configure(3, QStringLiteral("N")));
        m_App->zre().sendCommand(QStringLiteral("om 1 {}\n"));
        return;
    }
    // With notifyEdit "0", nothing arrives within 200 ms; the value only travels with the next
    // action.
    QVERIFY(m_App->zre().readAvailable(200).isEmpty());
    const QString sent = sendAction();
    QVERIFY2(sent.contains(configure(3, QStringLiteral("N"))), qPrintable(sent));
}

void TestDoz::radioKeyClassPerformsAction()
{
    FRipRADIO* radio = dozField<FRipRADIO>(QStringLiteral("RipRADIO"), {},
                                           QStringLiteral("{config \"Y Yes N No\"} {className \"Key\"}"));
    QVERIFY(radio);
    QTest::mouseClick(radio->button(QStringLiteral("Y")), Qt::LeftButton);
    // Read straight from the runtime, without sendAction, because the click itself sends the value
    // followed directly by the action.
    const QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(configure(3, QStringLiteral("Y")) + actionEvent(12)), qPrintable(sent));
}

void TestDoz::radioSpaceAndArrows()
{
    FRipRADIO* radio = dozField<FRipRADIO>(QStringLiteral("RipRADIO"), QStringLiteral("{value \"a\"}"),
                                           QStringLiteral("{config \"a A b B c C\"}"));
    QVERIFY(radio);
    QRadioButton* a = radio->button(QStringLiteral("a"));
    // Down moves the choice to the next button in config order: a to b, then b to c.
    typeKey(a, Qt::Key_Down);
    QCOMPARE(radio->checkedValues(), QStringLiteral("b"));
    typeKey(radio->button(QStringLiteral("b")), Qt::Key_Down);
    QCOMPARE(radio->checkedValues(), QStringLiteral("c"));
    // At the end the choice stays.
    typeKey(radio->button(QStringLiteral("c")), Qt::Key_Down);
    // Down at the last button does not wrap round to the first.
    QCOMPARE(radio->checkedValues(), QStringLiteral("c"));
    // Space takes the choice back from a field that may be empty.
    typeKey(radio->button(QStringLiteral("c")), Qt::Key_Space, QStringLiteral(" "));
    QCOMPARE(radio->checkedValues(), QString());
    const QString sent = sendAction();
    // The emptied value is sent as an empty ConfigureEvent value.
    QVERIFY2(sent.contains(configure(3, QString())), qPrintable(sent));
}

// A field shown for reading only (a display array) changes neither by click nor by key.
void TestDoz::readOnlyFieldsKeepTheirValue()
{
    // Two read-only fields, id 3 and id 4. The check box's config "Y N Sure" gives checked value
    // Y, unchecked value N and label Sure.
    const QString fields =
        formField(3, QStringLiteral("r"), QStringLiteral("{active \"1\"} {value \"Y\"} {dialogType \"DisplayArray\"}"),
                  QStringLiteral("RipRADIO"), QStringLiteral("{config \"Y Yes N No\"}"))
        + formField(4, QStringLiteral("c"),
                    QStringLiteral("{active \"1\"} {value \"Y\"} {dialogType \"DisplayArray\"}"),
                    QStringLiteral("RipCHECK"), QStringLiteral("{config \"Y N Sure\"}"), 2);
    QVERIFY(build(fields, 104));
    FRipRADIO* radio = field<FRipRADIO>(3);
    FRipCHECK* check = field<FRipCHECK>(4);
    QTest::mouseClick(radio->button(QStringLiteral("N")), Qt::LeftButton);
    QTest::keyClick(radio->button(QStringLiteral("Y")), Qt::Key_Space);
    // Neither the click on N nor Space on Y changes the radio's value.
    QCOMPARE(radio->checkedValues(), QStringLiteral("Y"));
    QTest::mouseClick(check->checkBox(), Qt::LeftButton);
    QTest::keyClick(check->checkBox(), Qt::Key_Space);
    QVERIFY(check->checkBox()->isChecked());
    const QString sent = sendAction();
    // No "value" at all in the sent text, so neither field sent a ConfigureEvent.
    QVERIFY2(!sent.contains(QStringLiteral("value")), qPrintable(sent));
}

void TestDoz::checkLabelAndValues()
{
    // First word of config is the checked value, second the unchecked value, and the rest is the
    // label; value "N" starts unchecked.
    FRipCHECK* check = dozField<FRipCHECK>(QStringLiteral("RipCHECK"), QStringLiteral("{value \"N\"}"),
                                           QStringLiteral("{config \"Y N Accept terms\"}"));
    QVERIFY(check);
    QCOMPARE(check->checkBox()->text(), QStringLiteral("Accept terms"));
    // The single check box takes the field's name with no suffix, unlike radio buttons, which add
    // their label.
    QCOMPARE(check->checkBox()->objectName(), QStringLiteral("w_FormField_d"));
    QVERIFY(!check->checkBox()->isChecked());
    QTest::mouseClick(check->checkBox(), Qt::LeftButton);
    QVERIFY(check->checkBox()->isChecked());
    QString sent = sendAction();
    QVERIFY2(sent.contains(configure(3, QStringLiteral("Y"))), qPrintable(sent));
    // The runtime confirms Y before the second click, so the field now holds Y and the click sends
    // N.
    m_App->zre().sendCommand(QStringLiteral("om 2 {{un 3 {{value \"Y\"}}}}\n"));
    QTRY_COMPARE(element(3)->attribute(QStringLiteral("value")), QStringLiteral("Y"));
    QTest::mouseClick(check->checkBox(), Qt::LeftButton);
    sent = sendAction();
    QVERIFY2(sent.contains(configure(3, QStringLiteral("N"))), qPrintable(sent));
    // "!" and "*" switch the box on and off and leave its value.
    m_App->zre().sendCommand(QStringLiteral("om 2 {{un 3 {{value \"Y\"}}}}\n"));
    QTRY_VERIFY(check->checkBox()->isChecked());
    m_App->zre().sendCommand(QStringLiteral("om 3 {{un 3 {{value \"*\"}}}}\n"));
    QTRY_VERIFY(!check->checkBox()->isEnabled());
    // Disabling by "*" leaves the box checked, since "*" is not taken as a value.
    QVERIFY(check->checkBox()->isChecked());
    m_App->zre().sendCommand(QStringLiteral("om 4 {{un 3 {{value \"!\"}}}}\n"));
    QTRY_VERIFY(check->checkBox()->isEnabled());
    QVERIFY(check->checkBox()->isChecked());
}

void TestDoz::checkKeyClassPerformsAction_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("action");
    // Checked: the action named "y"; unchecked: none is named "n", the one with the character "n" is found.
    QTest::newRow("checked finds y by name") << "N" << 12;
    QTest::newRow("unchecked finds n by character") << "Y" << 13;
}

void TestDoz::checkKeyClassPerformsAction()
{
    QFETCH(QString, value);
    QFETCH(int, action);
    // Lower-case "key" works like "Key" and "KEY" in the other tests; the class name is matched
    // without case.
    FRipCHECK* check = dozField<FRipCHECK>(QStringLiteral("RipCHECK"), QStringLiteral("{value \"%1\"}").arg(value),
                                           QStringLiteral("{config \"Y N Accept\"} {className \"key\"}"));
    QVERIFY(check);
    QTest::mouseClick(check->checkBox(), Qt::LeftButton);
    // The action goes at once on the click, so the event is read directly.
    const QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(actionEvent(action)), qPrintable(sent));
}

void TestDoz::checkShortConfig_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("unchecked");
    // Columns: the value set at start (always the first config word, so the box starts checked),
    // and the expected shown value after one click.
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    QTest::newRow("one word") << "Y"
                              << "Y"
                              << "";
    // A lone "{" reaches the field escaped, as the runtime would write it, and still counts as the
    // checked word.
    QTest::newRow("unmatched brace") << "{"
                                     << "{"
                                     << "";
    QTest::newRow("bars") << "||"
                          << "||"
                          << "";
}

// A missing word is empty, and a change without a key names no action.
void TestDoz::checkShortConfig()
{
    QFETCH(QString, config);
    QFETCH(QString, checked);
    QFETCH(QString, unchecked);
    FRipCHECK* check =
        dozField<FRipCHECK>(QStringLiteral("RipCHECK"), QStringLiteral("{value \"%1\"}").arg(escaped(checked)),
                            QStringLiteral("{config \"%1\"} {className \"KEY\"}").arg(escaped(config)));
    QVERIFY(check);
    // None of the short configs leaves any words for a label.
    QCOMPARE(check->checkBox()->text(), QString());
    QVERIFY(check->checkBox()->isChecked());
    QTest::mouseClick(check->checkBox(), Qt::LeftButton);
    // The missing second word makes the unchecked value empty.
    QCOMPARE(check->shownValue(), unchecked);
    // Only the test's own action goes: the empty key names no action, not even one without a name.
    const QString sent = sendAction();
    // Exactly one ActionEvent, and that being 9, rules out action 14, whose name is empty.
    QCOMPARE(sent.count(QStringLiteral("ActionEvent")), 1);
    QVERIFY2(sent.contains(actionEvent(9)), qPrintable(sent));
}

void TestDoz::checkInOtherWindowTakesNoClick()
{
    QVERIFY(build(formField(3, QStringLiteral("d"), QStringLiteral("{active \"1\"} {value \"N\"}"),
                            QStringLiteral("RipCHECK"), QStringLiteral("{config \"Y N Accept\"}")),
                  103));
    // Node 0's currentWindow is set to "77", an id that matches none of the nodes built here.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 0 {{currentWindow \"77\"}}}}\n"));
    // Waiting for the attribute ensures the click comes after the change, not before it is
    // applied.
    QTRY_COMPARE(m_App->node(0)->attribute(QStringLiteral("currentWindow")), QStringLiteral("77"));
    FRipCHECK* check = field<FRipCHECK>(3);
    QTest::mouseClick(check->checkBox(), Qt::LeftButton);
    // The click is ignored while another window is current, so the box stays unchecked.
    QVERIFY(!check->checkBox()->isChecked());
}

void TestDoz::comboChoicesFromInclude()
{
    // Without a dialog type the choices are there too.
    FRipCOMBO* combo = dozField<FRipCOMBO>(QStringLiteral("RipCOMBO"),
                                           QStringLiteral("{include \"Red||Green|Blue|\"} {value \"Green\"}"), {});
    QVERIFY(combo);
    QCOMPARE(combo->comboBox()->count(), 3);
    QCOMPARE(combo->comboBox()->itemText(2), QStringLiteral("Blue"));
    QCOMPARE(combo->lineEdit()->text(), QStringLiteral("Green"));
    // The edit is read-only; the choice changes only through the list, the arrow keys and
    // type-ahead.
    QVERIFY(combo->lineEdit()->isReadOnly());
    QCOMPARE(combo->lineEdit()->objectName(), QStringLiteral("w_FormField_d_Edit"));
    // A new include replaces the whole list, here with two entries, and the shown text stays
    // Green.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{include \"Cyan|Green\"}}}}\n"));
    QTRY_COMPARE(combo->comboBox()->count(), 2);
    QCOMPARE(combo->lineEdit()->text(), QStringLiteral("Green"));
    // "*" disables the combo without touching the shown text.
    m_App->zre().sendCommand(QStringLiteral("om 2 {{un 3 {{value \"*\"}}}}\n"));
    QTRY_VERIFY(!combo->comboBox()->isEnabled());
    QCOMPARE(combo->lineEdit()->text(), QStringLiteral("Green"));
}

void TestDoz::comboTypeAhead_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QList<int>>("pauses");
    QTest::addColumn<QString>("chosen");
    // Letters typed within the window extend the search, and a later one starts it again. The
    // pauses of 100 and 500 ms lie on either side of the 400 ms named in the rows.
    QTest::newRow("g") << QStringList{"g"} << QList<int>{} << "Green";
    // "gr" still begins Green, so the choice stays there.
    QTest::newRow("g r within 400 ms keeps Green") << QStringList{"g", "r"} << QList<int>{100} << "Green";
    QTest::newRow("g b within 400 ms finds Blue") << QStringList{"g", "b"} << QList<int>{100} << "Blue";
    // After 500 ms the "r" starts a fresh search and finds Red.
    QTest::newRow("r after a pause starts again") << QStringList{"g", "r"} << QList<int>{500} << "Red";
    // A letter that starts no choice leaves the initial Red in place.
    QTest::newRow("no match keeps the choice") << QStringList{"z"} << QList<int>{} << "Red";
}

void TestDoz::comboTypeAhead()
{
    QFETCH(QStringList, typed);
    QFETCH(QList<int>, pauses);
    QFETCH(QString, chosen);
    FRipCOMBO* combo = dozField<FRipCOMBO>(QStringLiteral("RipCOMBO"),
                                           QStringLiteral("{include \"Red|Green|Blue\"} {value \"Red\"}"), {});
    QVERIFY(combo);
    for (int i = 0; i < typed.size(); ++i) {
        // pauses holds one entry fewer than typed; the pause at i-1 passes before letter i, by
        // moving the clock rather than waiting.
        if (i > 0)
            m_Now += pauses.at(i - 1);
        // Key_A is the key code for every letter, so only the text decides which choice is found.
        typeKey(combo->lineEdit(), Qt::Key_A, typed.at(i));
    }
    QCOMPARE(combo->lineEdit()->text(), chosen);
    const QString sent = sendAction();
    // When the choice stays Red, the value is unchanged and the content check is skipped.
    if (chosen != QLatin1String("Red"))
        QVERIFY2(sent.contains(QStringLiteral("{ value \"%1\" }").arg(chosen)), qPrintable(sent));
}

void TestDoz::comboConstructOffersEmptyChoice()
{
    FRipCOMBO* combo = dozField<FRipCOMBO>(QStringLiteral("RipCOMBO"),
                                           QStringLiteral("{include \"Red|Green\"} {dialogType \"Construct\"}"), {});
    QVERIFY(combo);
    // Construct adds an empty choice at index 0, ahead of the two included ones.
    QCOMPARE(combo->comboBox()->count(), 3);
    QCOMPARE(combo->comboBox()->itemText(0), QString());
    // Changing the dialog type to Input removes the empty choice again.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{dialogType \"Input\"}}}}\n"));
    QTRY_COMPARE(combo->comboBox()->count(), 2);
}

void TestDoz::comboArrows()
{
    FRipCOMBO* combo = dozField<FRipCOMBO>(QStringLiteral("RipCOMBO"),
                                           QStringLiteral("{include \"Red|Green|Blue\"} {value \"Green\"}"), {});
    QVERIFY(combo);
    typeKey(combo->lineEdit(), Qt::Key_Left);
    typeKey(combo->lineEdit(), Qt::Key_Left);
    // From Green, the first Left reaches Red and the second stays there, since the first choice
    // does not wrap.
    QCOMPARE(combo->lineEdit()->text(), QStringLiteral("Red"));
    for (int i = 0; i < 4; ++i)
        typeKey(combo->lineEdit(), Qt::Key_Right);
    // Four Right presses from Red pass Green and reach Blue, then stay at the last choice.
    QCOMPARE(combo->lineEdit()->text(), QStringLiteral("Blue"));
    // Arrow keys change the choice in place without opening the list.
    QVERIFY(!combo->isPopupOpen());
}

void TestDoz::fieldBmpImageAndKey_data()
{
    QTest::addColumn<QString>("config");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<QString>("key");
    // The key name as the event carries it.
    QTest::addColumn<QString>("sentKey");
    // "%1" is replaced with the picture path, so this row's config is "<path> F5": a picture
    // followed by a key.
    QTest::newRow("image and key") << "%1 F5" << true << "F5"
                                   << "F5";
    // A single word with no picture path is taken as the key.
    QTest::newRow("key alone") << "F5" << false << "F5"
                               << "F5";
    QTest::newRow("empty") << "" << false << ""
                           << "";
    QTest::newRow("bars") << "||" << false << "||"
                          << "||";
    // The backslash-brace becomes the key "{open", and is sent back with its backslash as \{open.
    QTest::newRow("unbalanced brace") << "%1 \\{open" << true << "{open"
                                      << "\\{open";
    // The key is "k$ with a quote and a backslash; in the sent event each quote, dollar and
    // backslash carries a backslash before it.
    QTest::newRow("quote, dollar, backslash") << "%1 \\\"k$\\\\" << true << "\"k$\\"
                                              << "\\\"k\\$\\\\";
}

void TestDoz::fieldBmpImageAndKey()
{
    QFETCH(QString, config);
    QFETCH(bool, picture);
    QFETCH(QString, key);
    QFETCH(QString, sentKey);
    // Every row writes to the same file name, overwriting the previous row's picture.
    const QString file = pngFile(QStringLiteral("find.png"), Qt::red);
    QVERIFY(!file.isEmpty());
    FRipFIELD_BMP* edit = dozField<FRipFIELD_BMP>(
        QStringLiteral("RipFIELD_BMP"), QStringLiteral("{value \"abc\"}"),
        QStringLiteral("{config \"%1\"}").arg(config.contains(QLatin1String("%1")) ? config.arg(file) : config));
    QVERIFY(edit);
    QCOMPARE(edit->lineEdit()->text(), QStringLiteral("abc"));
    QCOMPARE(edit->lineEdit()->objectName(), QStringLiteral("w_FormField_d_FIELD"));
    // The edit and the button each get the field name plus their own suffix, _FIELD and _BUTTON.
    QCOMPARE(edit->button()->objectName(), QStringLiteral("w_FormField_d_BUTTON"));
    QCOMPARE(edit->keyName(), key);
    if (picture)
        QTRY_COMPARE(edit->button()->imageName(), file);
    // The icon is null exactly in the rows without a picture.
    QCOMPARE(edit->button()->icon().isNull(), !picture);
    QTest::mouseClick(edit->button(), Qt::LeftButton);
    const QString sent = sendAction();
    // A key goes at once; without one only the action goes.
    if (key.isEmpty())
        QVERIFY2(!sent.contains(QStringLiteral("KeyEvent")), qPrintable(sent));
    else
        QVERIFY2(sent.contains(QStringLiteral("{ KeyEvent 0 { { keyName \"%1\"} } } ").arg(sentKey)), qPrintable(sent));
}

void TestDoz::buttonTextAndAction()
{
    // Config "Accept" names action 11, called "accept", so the name matches without case.
    FRipBUTTON* button = dozField<FRipBUTTON>(QStringLiteral("RipBUTTON"), {}, QStringLiteral("{config \"Accept\"}"));
    QVERIFY(button);
    // With no value, the button shows a single space as its text.
    QCOMPARE(button->button()->text(), QStringLiteral(" "));
    QCOMPARE(button->button()->focusPolicy(), Qt::NoFocus);
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{value \"Go on\"}}}}\n"));
    QTRY_COMPARE(button->button()->text(), QStringLiteral("Go on"));
    m_App->zre().sendCommand(QStringLiteral("om 2 {{un 3 {{value \"*\"}}}}\n"));
    QTRY_VERIFY(!button->button()->isEnabled());
    QCOMPARE(button->button()->text(), QStringLiteral("Go on"));
    m_App->zre().sendCommand(QStringLiteral("om 3 {{un 3 {{value \"!\"}}}}\n"));
    QTRY_VERIFY(button->button()->isEnabled());
    // An empty value brings the single space back.
    m_App->zre().sendCommand(QStringLiteral("om 4 {{un 3 {{value \"\"}}}}\n"));
    QTRY_COMPARE(button->button()->text(), QStringLiteral(" "));
    QTest::mouseClick(button->button(), Qt::LeftButton);
    // The click sends ActionEvent 11 at once and nothing else.
    QCOMPARE(m_App->nextEvents(), actionEvent(11));
}

void TestDoz::buttonWithoutActionNameSendsNothing_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("config");
    // Cases where config holds no action name: empty text, a lone picture word for RipBMP, or bars
    // only.
    QTest::newRow("RipBUTTON empty") << "RipBUTTON"
                                     << "";
    QTest::newRow("RipBMP empty") << "RipBMP"
                                  << "";
    QTest::newRow("RipBMP image alone") << "RipBMP"
                                        << "pic";
    QTest::newRow("RipBMP bars") << "RipBMP"
                                 << "||";
}

// A click without an action name performs nothing, not even an action without a name.
void TestDoz::buttonWithoutActionNameSendsNothing()
{
    QFETCH(QString, tag);
    QFETCH(QString, config);
    // Read through the FWidget base, so one test covers both tags; the shown widget must be a
    // button.
    FWidget* field = dozField<FWidget>(tag, {}, QStringLiteral("{config \"%1\"}").arg(config));
    QVERIFY(field);
    auto* button = qobject_cast<QAbstractButton*>(field->widget());
    // The button is enabled, so the missing event is not explained by a disabled button.
    QVERIFY(button && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    const QString sent = sendAction();
    // One ActionEvent, that of node 9, rules out action 14, whose name is empty.
    QCOMPARE(sent.count(QStringLiteral("ActionEvent")), 1);
    QVERIFY2(sent.contains(actionEvent(9)), qPrintable(sent));
}

void TestDoz::bmpImageAndAction()
{
    const QString first = pngFile(QStringLiteral("first.png"), Qt::red);
    // Two pictures of different colors, so switching between them shows.
    const QString second = pngFile(QStringLiteral("second.png"), Qt::blue);
    // Config "<path> ACCEPT": a picture, then an action name matching action 11 without case.
    FRipBMP* bmp = dozField<FRipBMP>(QStringLiteral("RipBMP"), {}, QStringLiteral("{config \"%1 ACCEPT\"}").arg(first));
    QVERIFY(bmp);
    QVERIFY(bmp->button()->isFlat());
    QCOMPARE(bmp->button()->imageName(), first);
    QTRY_VERIFY(!bmp->button()->icon().isNull());
    // On RipBMP, the value replaces the picture path.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{value \"%1\"}}}}\n").arg(second));
    QTRY_COMPARE(bmp->button()->imageName(), second);
    QTest::mouseClick(bmp->button(), Qt::LeftButton);
    QCOMPARE(m_App->nextEvents(), actionEvent(11));
}

void TestDoz::labelTextAndJustify()
{
    FRipLABEL* label = dozField<FRipLABEL>(QStringLiteral("RipLABEL"), QStringLiteral("{value \"<b>Total</b>\"}"),
                                           QStringLiteral("{justify \"right\"}"));
    QVERIFY(label);
    QCOMPARE(label->label()->text(), QStringLiteral("<b>Total</b>"));
    // Plain text, so the markup shows literally instead of being rendered.
    QCOMPARE(label->label()->textFormat(), Qt::PlainText);
    // justify "right" on the decoration gives right alignment, vertically centred.
    QCOMPARE(label->label()->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    // justify belongs to the decoration, so node 103 is addressed.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 103 {{justify \"center\"}}}}\n"));
    QTRY_COMPARE(label->label()->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
}

void TestDoz::lineHeights()
{
    // Four fields: a radio with two choices, a radio with no config, a field with a picture
    // button, and a plain button, in ids 3, 4, 6 and 7.
    const QString fields =
        formField(3, QStringLiteral("a"), {}, QStringLiteral("RipRADIO"), QStringLiteral("{config \"Y Yes N No\"}"))
        + formField(4, QStringLiteral("b"), {}, QStringLiteral("RipRADIO"), {}, 1)
        + formField(6, QStringLiteral("c"), {}, QStringLiteral("RipFIELD_BMP"), {}, 2)
        + formField(7, QStringLiteral("e"), {}, QStringLiteral("RipBUTTON"), {}, 3);
    QVERIFY(build(fields, 107));
    const auto height = [this](int id) { return element(id)->decoration()->lineHeight(); };
    const PrototypeWidgets& prototypes = PrototypeWidgets::instance();
    // The radio without config sets the one-line height the others are measured against.
    const int radioLine = height(4);
    QVERIFY(radioLine > prototypes.radioButton()->sizeHint().height());
    // The two-choice radio is exactly four of those lines high.
    QCOMPARE(height(3), 4 * radioLine);
    QVERIFY(height(6) > prototypes.lineEdit()->sizeHint().height());
    QVERIFY(height(7) > 0);
    // A button is active from the start.
    QCOMPARE(m_App->node(107)->attribute(QStringLiteral("active")), QStringLiteral("1"));
}

// In a row of a Matrix, Left and Right move through the choices as Up and Down do.
void TestDoz::radioRowsOfSteppedMatrix()
{
    const QString matrix =
        matrixNode(QStringLiteral("{active \"1\"} {dialogType \"Input\"} {size \"2\"} {offset \"0\"} "
                                  "{pageSize \"2\"} {currentRow \"0\"} {stepY \"3\"}"),
                   2, QStringLiteral("RipRADIO"), QStringLiteral("{config \"m0 Zero m1 One\"}"));
    QVERIFY(build(matrix, 101));
    drainEvents(m_App->zre());
    FRipRADIO* first = field<FRipRADIO>(100);
    FRipRADIO* second = field<FRipRADIO>(101);
    QVERIFY(first && second);
    // Each row starts with its own value: m0 in the first, m1 in the second.
    QCOMPARE(first->checkedValues(), QStringLiteral("m0"));
    QCOMPARE(second->checkedValues(), QStringLiteral("m1"));
    // In a matrix row, Right moves to the next choice just as Down does elsewhere, and Left moves
    // back.
    typeKey(first->button(QStringLiteral("m0")), Qt::Key_Right);
    QCOMPARE(first->checkedValues(), QStringLiteral("m1"));
    typeKey(first->button(QStringLiteral("m1")), Qt::Key_Left);
    QCOMPARE(first->checkedValues(), QStringLiteral("m0"));
}

// Doz decorations of table columns: the table builds their rows.
void TestDoz::dozColumnsOfTable()
{
    // Each column gives decoration attributes such as config as its third entry, field attributes
    // such as include as its fourth, and a Doz tag last.
    const QList<TestColumn> columns{
        {QStringLiteral("R"), QStringLiteral("r"), QStringLiteral("{config \"r0 A r1 B\"}"), QString(),
         QStringLiteral("RipRADIO")},
        {QStringLiteral("K"), QStringLiteral("k"), QStringLiteral("{config \"k0 k1 Yes\"}"), QString(),
         QStringLiteral("RipCHECK")},
        {QStringLiteral("C"), QStringLiteral("c"), QString(), QStringLiteral("{include \"c0|c1\"}"),
         QStringLiteral("RipCOMBO")},
        {QStringLiteral("F"), QStringLiteral("f"), QStringLiteral("{config \"F5\"}"), QString(),
         QStringLiteral("RipFIELD_BMP")},
        {QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("{config \"accept\"}"), QString(),
         QStringLiteral("RipBUTTON")},
        {QStringLiteral("L"), QStringLiteral("l"), QString(), QString(), QStringLiteral("RipLABEL")}};
    // lastId is 601, and the empty actions string builds the tree without the dialog.
    QVERIFY(build(tableNode(QStringLiteral("{tabName \"t\"} {active \"1\"} {dialogType \"Input\"} {size \"2\"} "
                                           "{offset \"0\"} {pageSize \"2\"} {currentRow \"0\"}"),
                            columns, 2),
                  601, QString()));
    drainEvents(m_App->zre());
    auto* radio = field<FRipRADIO>(100);
    QVERIFY(radio);
    // The first row's radio field, node 100, shows r0.
    QCOMPARE(radio->checkedValues(), QStringLiteral("r0"));
    // "rn 3" removes node 3, the table; the wait lasts until the node is gone.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{rn 3}}\n"));
    QTRY_VERIFY(!m_App->node(3));
}

// QTEST_MAIN creates the application and runs every private slot in order, each between init and
// cleanup.
QTEST_MAIN(TestDoz)
#include "tst_doz.moc"
