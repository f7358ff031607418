// The Doz fields on a real X server, with real clicks and keys: what reaches the ZRE and when.

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>

#include "core/tree/ControllerUI.h"
#include "fields/base/FormElement.h"
#include "fields/doz/FRipButtons.h"
#include "fields/doz/FRipCHECK.h"
#include "fields/doz/FRipCOMBO.h"
#include "fields/doz/FRipFIELD_BMP.h"
#include "fields/doz/FRipRADIO.h"
#include "fields/edit/FToolButton.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/support/TemporarySettings.h"
#include "tests/support/XInput.h"
#include "windows/actions/FPushButton.h"

namespace {
// Builds the exact ConfigureEvent text the client sends for one field, so tests can compare it
// byte for byte; configure(3, "N") gives { ConfigureEvent 0 { { idRef "3" } { value "N" } } }.
QString configure(int id, const QString& value)
{
    return QStringLiteral("{ ConfigureEvent 0 { { idRef \"%1\" } { value \"%2\" } } }").arg(id).arg(value);
}

// The spacing here is not symmetric: there is no space before the brace that closes idRef, and
// there is a trailing space. Tests that match with == or contains depend on it exactly, as in
// actionEvent(9), which gives { ActionEvent 0 { { idRef "9"} } } with a space at the end.
QString actionEvent(int id)
{
    return QStringLiteral("{ ActionEvent 0 { { idRef \"%1\"} } } ").arg(id);
}

// Actions for the fields: 11 "accept", 12 "y".
const QString actions = QStringLiteral("{Dialog 10 {{active \"1\"}} {"
                                       "{Action 11 {{name \"accept\"} {active \"1\"}} {}} "
                                       "{Action 12 {{name \"y\"} {active \"1\"}} {}}}}");

// Clicks the middle of a radio button's indicator.
bool clickButton(QAbstractButton* button)
{
    // x = 8 aims at the indicator at the left edge rather than at the label. The result of
    // XInput::click is passed back so callers can QVERIFY it.
    return XInput::click(button, QPoint(8, button->height() / 2));
}
} // namespace

// Each slot gets a fresh ClientHarness and FieldApplication from init(), and cleanup() drops both,
// so no field, focus or pending event carries over between tests.
class TestDozX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void radioClickSendsValue();
    void constructRadioJoinsAndUnchecks();
    void checkKeyClassPerformsAction();
    void comboTypeAhead();
    void fieldBmpWaitsForFocus();
    void buttonsInOtherWindowSendNothing();

private:
    // Builds the fields in the current window and activates it.
    bool show(const QString& fields, int lastId, const QString& more = QString());
    QString sendAction(int command);
    // Dereferences the node without a check, so the id must exist in the tree that show() built.
    // It returns nullptr if the node is not a FormElement or its field widget is not a T.
    template <class T>
    T* field(int id) const
    {
        auto* element = dynamic_cast<FormElement*>(m_App->node(id));
        return element ? dynamic_cast<T*>(element->fieldWidget()) : nullptr;
    }

    // Declared first, so it is constructed before and destroyed after the client and the
    // application.
    TemporarySettings m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    // Holds a reference to *m_Client from init(), so it must be destroyed before m_Client;
    // cleanup() keeps that order explicitly.
    std::unique_ptr<FieldApplication> m_App;
};

void TestDozX11::initTestCase()
{
    wireLayersOnce();
}

void TestDozX11::init()
{
    m_Client = std::make_unique<ClientHarness>();
    m_App = std::make_unique<FieldApplication>(*m_Client, QStringLiteral("ISO8859-15"));
    QVERIFY(m_App->isConnected());
}

void TestDozX11::cleanup()
{
    // Reset before m_Client because the application was built on a reference to the client.
    m_App.reset();
    m_Client.reset();
}

bool TestDozX11::show(const QString& fields, int lastId, const QString& more)
{
    // The dialog with actions 11 and 12 is always part of the tree; more adds further nodes, such
    // as the second window in buttonsInOtherWindowSendNothing.
    if (!m_App->build(fieldTree(fields, actions + more), lastId))
        return false;
    // Node 1 is the window the tests click in, and later compare against currentWindow().
    QWidget* window = m_App->node(1)->widget();
    // Windows are shown once the command is done.
    return QTest::qWaitFor([window] { return window->isVisible(); }, FakeZre::defaultTimeout)
           && QTest::qWaitForWindowExposed(window) && XInput::activate(window);
}

QString TestDozX11::sendAction(int command)
{
    // Queues an action for node 9 and reads what the client sends with it; pending field values go
    // out in the same read, ahead of the action. It then answers with an empty om command numbered
    // command, and callers pass the next number after the om commands they already sent.
    m_App->view().eventQueue().queueActionEvent(m_App->node(9));
    const QString sent = m_App->zre().readEvent();
    m_App->zre().sendCommand(QStringLiteral("om %1 {}\n").arg(command));
    return sent;
}

// With "notifyEdit" "1" a click sends the value at once, alone; without, it waits for the next event.
void TestDozX11::radioClickSendsValue()
{
    // Both radios start at Y. Only field 3 has notifyEdit, so the same click on N behaves
    // differently on the two fields.
    const QString fields =
        formField(3, QStringLiteral("n"), QStringLiteral("{active \"1\"} {value \"Y\"} {notifyEdit \"1\"}"),
                  QStringLiteral("RipRADIO"), QStringLiteral("{config \"Y Yes N No\"}"))
        + formField(4, QStringLiteral("q"), QStringLiteral("{active \"1\"} {value \"Y\"}"), QStringLiteral("RipRADIO"),
                    QStringLiteral("{config \"Y Yes N No\"}"), 3);
    QVERIFY(show(fields, 104));
    FRipRADIO* notifying = field<FRipRADIO>(3);
    QVERIFY(clickButton(notifying->button(QStringLiteral("N"))));
    // The comparison is exact, so the click must produce this one ConfigureEvent and nothing more.
    QCOMPARE(m_App->nextEvents(), configure(3, QStringLiteral("N")));
    // The ZRE makes field 4 current, so the second click happens on the current field.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 0 {{focus \"4\"}}}}\n"));
    FRipRADIO* quiet = field<FRipRADIO>(4);
    QTRY_VERIFY(quiet->element()->isCurrent());
    QVERIFY(clickButton(quiet->button(QStringLiteral("N"))));
    QTRY_VERIFY(quiet->button(QStringLiteral("N"))->isChecked());
    // Nothing may arrive within 300 ms; the new value for field 4 stays pending on the client.
    QVERIFY(m_App->zre().readAvailable(300).isEmpty());
    // Numbered 2 because om 1 was already sent above.
    const QString sent = sendAction(2);
    // The pending value has to come out immediately before the action event, in the same read.
    QVERIFY2(sent.contains(configure(4, QStringLiteral("N")) + actionEvent(9)), qPrintable(sent));
}

void TestDozX11::constructRadioJoinsAndUnchecks()
{
    // dialogType Construct turns the radio into a multiple choice, with its checked values joined
    // by "|".
    QVERIFY(show(formField(3, QStringLiteral("c"), QStringLiteral("{active \"1\"} {dialogType \"Construct\"}"),
                           QStringLiteral("RipRADIO"), QStringLiteral("{config \"c1 One c2 Two c3 Three\"}")),
                 103));
    FRipRADIO* radio = field<FRipRADIO>(3);
    QVERIFY(clickButton(radio->button(QStringLiteral("c1"))));
    QVERIFY(clickButton(radio->button(QStringLiteral("c3"))));
    // The values are listed in choice order, not click order, and joined with "|": c1 and c3 give
    // "c1|c3".
    QTRY_COMPARE(radio->checkedValues(), QStringLiteral("c1|c3"));
    QString sent = sendAction(1);
    QVERIFY2(sent.contains(configure(3, QStringLiteral("c1|c3"))), qPrintable(sent));
    // In Construct mode a click on a checked choice unchecks it again.
    QVERIFY(clickButton(radio->button(QStringLiteral("c3"))));
    QTRY_VERIFY(!radio->button(QStringLiteral("c3"))->isChecked());
    sent = sendAction(2);
    // configure(3, "c1") ends with "c1" } } }, so a leftover "c1|c3" would not match this check.
    QVERIFY2(sent.contains(configure(3, QStringLiteral("c1"))), qPrintable(sent));
}

void TestDozX11::checkKeyClassPerformsAction()
{
    // config "Y N Sure" means checked sends Y and unchecked sends N. The field starts at N, so a
    // click checks it.
    QVERIFY(show(formField(3, QStringLiteral("k"), QStringLiteral("{active \"1\"} {value \"N\"}"),
                           QStringLiteral("RipCHECK"), QStringLiteral("{config \"Y N Sure\"} {className \"key\"}")),
                 103));
    FRipCHECK* check = field<FRipCHECK>(3);
    QVERIFY(XInput::click(check->checkBox(), QPoint(8, check->checkBox()->height() / 2)));
    const QString sent = m_App->nextEvents();
    // Compared exactly: the new value Y first, then action 12, the one named "y", and nothing
    // else.
    QVERIFY2(sent == configure(3, QStringLiteral("Y")) + actionEvent(12), qPrintable(sent));
}

void TestDozX11::comboTypeAhead()
{
    // include lists the choices in order: Red, Green, Blue.
    QVERIFY(show(formField(3, QStringLiteral("k"), QStringLiteral("{active \"1\"} {include \"Red|Green|Blue\"}"),
                           QStringLiteral("RipCOMBO"), {}),
                 103));
    FRipCOMBO* combo = field<FRipCOMBO>(3);
    // The typed keys go to the focused widget, so the line edit must have focus first.
    QTRY_VERIFY(combo->lineEdit()->hasFocus());
    // Well inside the 400 ms: "gb" begins no choice, so "b" alone is searched from the first.
    QVERIFY(XInput::type(QStringLiteral("gb"), 30));
    QTRY_COMPARE(combo->lineEdit()->text(), QStringLiteral("Blue"));
    const QString sent = sendAction(1);
    // The chosen text is what reaches the ZRE as the field's value.
    QVERIFY2(sent.contains(QStringLiteral("{ value \"Blue\" }")), qPrintable(sent));
}

// A click on the button of a field that is not current first asks for the field; the key goes once the ZRE
// made the field current.
void TestDozX11::fieldBmpWaitsForFocus()
{
    // Field 4 is a plain Edit that takes the focus away. Field 3's config "F5" is the key its
    // button sends.
    const QString fields =
        formField(4, QStringLiteral("e"), QStringLiteral("{active \"1\"}"), QStringLiteral("Edit"), {})
        + formField(3, QStringLiteral("f"), QStringLiteral("{active \"1\"}"), QStringLiteral("RipFIELD_BMP"),
                    QStringLiteral("{config \"F5\"}"), 1);
    QVERIFY(show(fields, 103));
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 0 {{focus \"4\"}}}}\n"));
    FRipFIELD_BMP* edit = field<FRipFIELD_BMP>(3);
    // Wait until field 3 is no longer current, so the click below lands on a field that is not
    // current.
    QTRY_VERIFY(!edit->element()->isCurrent());
    QVERIFY(XInput::click(edit->button(), edit->button()->rect().center()));
    // The first send only asks for field 3 with cursor 0; the key is held back.
    QString sent = m_App->nextEvents();
    QVERIFY2(sent.contains(QStringLiteral("{ idRef \"3\" } { cursor \"0\" }")), qPrintable(sent));
    QVERIFY2(!sent.contains(QStringLiteral("KeyEvent")), qPrintable(sent));
    // Once the ZRE makes field 3 current, the held key is sent without a further click.
    m_App->zre().sendCommand(QStringLiteral("om 2 {{un 0 {{focus \"3\"}}}}\n"));
    sent = m_App->nextEvents();
    QVERIFY2(sent.contains(QStringLiteral("{ KeyEvent 0 { { keyName \"F5\"} } } ")), qPrintable(sent));
}

// Buttons in a window that is not the current one perform nothing.
void TestDozX11::buttonsInOtherWindowSendNothing()
{
    // Both buttons name the action "accept", which is action 11. RipBMP takes a picture first and
    // then the action.
    const QString fields = formField(3, QStringLiteral("b"), QStringLiteral("{active \"1\"}"),
                                     QStringLiteral("RipBUTTON"), QStringLiteral("{config \"accept\"}"))
                           + formField(4, QStringLiteral("p"), QStringLiteral("{active \"1\"}"),
                                       QStringLiteral("RipBMP"), QStringLiteral("{config \"nothing.png accept\"}"), 2);
    // Adds a second window, 20, with its own form and grid, so the current window can move away
    // from window 1.
    QVERIFY(show(fields, 104,
                 QStringLiteral("{Window 20 {{name \"other\"}} {{Form 21 {{name \"g\"}} {{Grid 22 {} {}}}}}}")));
    // Only the ZRE's notion of the current window changes here; window 1 stays on screen for the
    // clicks.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 0 {{currentWindow \"20\"}}}}\n"));
    QTRY_COMPARE(m_App->view().currentWindow(), m_App->node(20));
    FRipBUTTON* button = field<FRipBUTTON>(3);
    FRipBMP* bmp = field<FRipBMP>(4);
    // The X window is activated so the real clicks reach the button even though it is not in the
    // current window.
    QVERIFY(XInput::activate(button->button()));
    QVERIFY(XInput::click(button->button(), button->button()->rect().center()));
    QVERIFY(XInput::click(bmp->button(), bmp->button()->rect().center()));
    const QString sent = sendAction(2);
    // The only ActionEvent is the one sendAction queued for node 9, so neither click sent one.
    QCOMPARE(sent.count(QStringLiteral("ActionEvent")), 1);
    QVERIFY2(sent.contains(actionEvent(9)), qPrintable(sent));
    // In the current window the same clicks perform the action.
    m_App->zre().sendCommand(QStringLiteral("om 3 {{un 0 {{currentWindow \"1\"}}}}\n"));
    QTRY_COMPARE(m_App->view().currentWindow(), m_App->node(1));
    QVERIFY(XInput::activate(button->button()));
    QVERIFY(XInput::click(button->button(), button->button()->rect().center()));
    // An exact match: one ActionEvent for action 11 ("accept"), with no value events before it.
    QCOMPARE(m_App->nextEvents(), actionEvent(11));
}

QTEST_MAIN(TestDozX11)
#include "tst_doz_x11.moc"
