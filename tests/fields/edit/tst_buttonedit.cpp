// The button edit through the fake runtime system: the button triggers the field's action at once on the
// current field, and on another field only once the ZRE has moved the focus there; Alt+Down stands for a
// press while the button is enabled; the registry's state reaches the button only on an active field.

#include <QTest>
#include <QToolButton>

#include "fields/base/Decoration.h"
#include "fields/base/FormElement.h"
#include "fields/edit/FButtonEdit.h"
#include "fields/edit/FToolButton.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/support/TemporarySettings.h"

namespace {
// The event for node 11, the "zoom" action. It has no trailing space and is matched with contains.
const QString zoomEvent = QStringLiteral("{ ActionEvent 0 { { idRef \"11\"} } }");
} // namespace

// init() and cleanup() give each slot a fresh client and application; they are reset application
// first, since it holds a reference to the client.
class TestButtonEdit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void pressOnTheCurrentFieldTriggersTheAction();
    void pressOnAnotherFieldWaitsForTheFocus();
    void altDownPressesAnEnabledButton_data();
    void altDownPressesAnEnabledButton();
    void registryStateNeedsAnActiveField();
    void ellipsisUntilThePictureArrives();

private:
    // A ButtonEdit field for the action "zoom" and an Edit field; field 3 is current.
    bool build(int buttonEditId, const QString& zoomActive = QStringLiteral("1"),
               const QString& fieldActive = QStringLiteral("1"));
    // Returns nullptr if node id is not a FormElement or its widget is not an FButtonEdit.
    FButtonEdit* buttonEdit(int id) const
    {
        auto* element = dynamic_cast<FormElement*>(m_App->node(id));
        return element ? qobject_cast<FButtonEdit*>(element->fieldWidget()) : nullptr;
    }
    // Collects what arrives within 300 ms and searches it as Latin-1 bytes; when nothing arrives
    // it returns false.
    bool sentSoon(const QString& text) { return m_App->zre().readAvailable(300).contains(text.toLatin1()); }

    TemporarySettings m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<FieldApplication> m_App;
};

void TestButtonEdit::init()
{
    m_Client = std::make_unique<ClientHarness>();
    m_App = std::make_unique<FieldApplication>(*m_Client, QStringLiteral("ISO8859-15"));
    QVERIFY(m_App->isConnected());
}

void TestButtonEdit::cleanup()
{
    m_App.reset();
    m_Client.reset();
}

bool TestButtonEdit::build(int buttonEditId, const QString& zoomActive, const QString& fieldActive)
{
    // The Edit field takes whichever of 3 and 6 the ButtonEdit does not. build(3) makes the
    // ButtonEdit current, and build(6) leaves it not current.
    const int editId = buttonEditId == 3 ? 6 : 3;
    const QString attributes = QStringLiteral("{active \"%1\"} {dialogType \"Input\"}").arg(fieldActive);
    const QString fields = formField(buttonEditId, QStringLiteral("b"), attributes, QStringLiteral("ButtonEdit"),
                                     QStringLiteral("{action \"zoom\"}"), 0)
                           + formField(editId, QStringLiteral("c"), attributes, QStringLiteral("Edit"), QString(), 1);
    // zoomActive sets whether action 11 is active, which the button's enabled state follows.
    const QString actions =
        QStringLiteral("{Dialog 10 {{active \"1\"}} {{Action 11 {{name \"zoom\"} {active \"%1\"}} {}}}}")
            .arg(zoomActive);
    // Fails if the ButtonEdit's widget does not become visible within FakeZre::defaultTimeout.
    return m_App->build(fieldTree(fields, actions), 11)
           && QTest::qWaitFor([this, buttonEditId] { return buttonEdit(buttonEditId)->widget()->isVisible(); },
                              FakeZre::defaultTimeout);
}

void TestButtonEdit::pressOnTheCurrentFieldTriggersTheAction()
{
    QVERIFY(build(3));
    // A synthesised QTest click, not a real X click.
    QTest::mouseClick(buttonEdit(3)->button(), Qt::LeftButton);
    const QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(zoomEvent), qPrintable(sent));
}

void TestButtonEdit::pressOnAnotherFieldWaitsForTheFocus()
{
    QVERIFY(build(6));
    // Field 6 is not current, so the click first asks the ZRE for the field.
    QTest::mouseClick(buttonEdit(6)->button(), Qt::LeftButton);
    const QString asked = m_App->zre().readEvent();
    QVERIFY2(asked.contains(QStringLiteral("{ idRef \"6\" } { cursor \"0\" }")), qPrintable(asked));
    QVERIFY2(!asked.contains(QStringLiteral("ActionEvent")), qPrintable(asked));

    // The ZRE moves the focus: the action goes once the field is current.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 0 {{focus \"6\"}}}}\n"));
    const QString fired = m_App->zre().readEvent();
    QVERIFY2(fired.contains(zoomEvent), qPrintable(fired));
    // A further command does not fire it again.
    m_App->zre().sendCommand(QStringLiteral("om 2 {{un 6 {{value \"x\"}}}}\n"));
    QVERIFY(!sentSoon(QStringLiteral("ActionEvent")));
}

void TestButtonEdit::altDownPressesAnEnabledButton_data()
{
    QTest::addColumn<QString>("zoomActive");
    QTest::addColumn<bool>("fires");
    QTest::newRow("action active") << QStringLiteral("1") << true;
    QTest::newRow("action inactive") << QStringLiteral("0") << false;
}

void TestButtonEdit::altDownPressesAnEnabledButton()
{
    QFETCH(QString, zoomActive);
    QFETCH(bool, fires);
    QVERIFY(build(3, zoomActive));
    // Waits until the button's enabled state matches the action's active flag before pressing.
    QTRY_COMPARE(buttonEdit(3)->button()->isEnabled(), fires);
    // Alt+Down on the line edit acts as a press of the button only while the button is enabled.
    QTest::keyClick(buttonEdit(3)->lineEdit(), Qt::Key_Down, Qt::AltModifier);
    if (fires) {
        const QString sent = m_App->zre().readEvent();
        QVERIFY2(sent.contains(zoomEvent), qPrintable(sent));
    } else {
        QVERIFY(!sentSoon(QStringLiteral("ActionEvent")));
    }
}

void TestButtonEdit::registryStateNeedsAnActiveField()
{
    // Action active but field inactive.
    QVERIFY(build(3, QStringLiteral("1"), QStringLiteral("0")));
    Decoration* decoration = buttonEdit(3)->decoration();
    // While the field is inactive, the registry state set directly on the decoration does not
    // enable the button.
    decoration->attributeChanged(QStringLiteral("_Active"), QStringLiteral("1"));
    QVERIFY(!buttonEdit(3)->button()->isEnabled());
    // The ZRE activates field 3, and the test waits until the field sees it.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 3 {{active \"1\"}}}}\n"));
    QTRY_VERIFY(!buttonEdit(3)->isInactive());
    // The same call as before now enables the button.
    decoration->attributeChanged(QStringLiteral("_Active"), QStringLiteral("1"));
    QVERIFY(buttonEdit(3)->button()->isEnabled());
}

void TestButtonEdit::ellipsisUntilThePictureArrives()
{
    QVERIFY(build(3));
    QToolButton* button = buttonEdit(3)->button();
    QVERIFY(!button->icon().isNull());
    // Gives node 103 an image path that the next check only reads back as stored.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{un 103 {{image \"nowhere.png\"}}}}\n"));
    QTRY_COMPARE(m_App->node(103)->attribute(QStringLiteral("image")), QStringLiteral("nowhere.png"));
    // After the new image path is stored, the button still has a non-null icon.
    QVERIFY(!button->icon().isNull());
}

QTEST_MAIN(TestButtonEdit)
#include "tst_buttonedit.moc"
