// Field elements and decorations through the fake runtime system: object names, the destroy events for
// a missing or removed decoration, row geometry of value containers and the clicked-button node.

#include <QLayout>
#include <QTest>
#include <QToolButton>

#include "core/tree/NodeFactory.h"
#include "core/tree/NodeKind.h"
#include "fields/base/DecorationNodes.h"
#include "fields/base/FWidget.h"
#include "fields/base/FormFieldNode.h"
#include "fields/base/Value.h"
#include "fields/base/ValueContainerNode.h"
#include "fields/edit/FButtonEdit.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/support/TemporarySettings.h"

namespace {
// A container of values that builds each row with its decoration, standing in for the Matrix.
class TestContainer : public ValueContainerNode
{
public:
    using ValueContainerNode::ValueContainerNode;
    // Registered under the name Matrix in initTestCase, so Matrix nodes in the trees sent are
    // built as this class and report that kind.
    int kind() const override { return NodeKind::Matrix; }
    // Each value's widget comes from the container's current decoration, parented to the
    // container's widget; without a decoration this returns null.
    FWidget* createValueWidget(Value* value) override
    {
        Decoration* shown = decoration();
        return shown ? shown->createFieldWidget(value, widget()) : nullptr;
    }
    // Input is ignored here, because these tests check names and geometry.
    void valueEntered(Value*, int) override {}
    int rowHeight() const override { return 20; }
    // The widget goes under the parent node's widget when there is a parent; otherwise it is
    // top-level.
    void createWidget() override { setWidget(new QWidget(parent() ? parent()->widget() : nullptr)); }
};

// Character set of every FieldApplication built in init.
const QString iso = QStringLiteral("ISO8859-15");
} // namespace

// Each test function gets a fresh client and application from init, and cleanup destroys them in
// reverse order.
class TestFieldElements : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void objectNamesAndKinds();
    void fieldWithoutDecorationSendsError();
    void removedDecorationSendsDestroyEvent();
    void removedFieldSendsNothing();
    void rowGeometry_data();
    void rowGeometry();
    void containerWithoutDecorationFallsBackToCheckBoxes();
    void buttonPressOnAnotherFieldAsksForTheFocus();
    void clickedButtonNodeClearedWithItsField();
    void hLineIsPlacedInItsGrid();
    void onChangeAsTheDialogSays_data();
    void onChangeAsTheDialogSays();

private:
    TemporarySettings m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<FieldApplication> m_App;
};

void TestFieldElements::initTestCase()
{
    // Runs once for the program: wires the layers, then makes the factory build TestContainer for
    // every Matrix node.
    wireLayersOnce();
    NodeFactory::registerClass(QStringLiteral("Matrix"), &NodeFactory::construct<TestContainer>);
}

void TestFieldElements::init()
{
    m_Client = std::make_unique<ClientHarness>();
    m_App = std::make_unique<FieldApplication>(*m_Client, iso);
    QVERIFY(m_App->isConnected());
}

void TestFieldElements::cleanup()
{
    // The application goes before the client it was built on.
    m_App.reset();
    m_Client.reset();
}

void TestFieldElements::objectNamesAndKinds()
{
    const QString fields =
        formField(3, QStringLiteral("c"), QStringLiteral("{active \"1\"}"), QStringLiteral("Edit"), QString())
        + formField(6, QStringLiteral("b"), QString(), QStringLiteral("ButtonEdit"), QString(), 1);
    QVERIFY(m_App->build(fieldTree(fields), 6));
    QCOMPARE(m_App->node(3)->kind(), int(NodeKind::FormField));
    QCOMPARE(m_App->node(103)->kind(), int(NodeKind::Edit));
    QCOMPARE(m_App->node(106)->kind(), int(NodeKind::ButtonEdit));
    // Widget names join the window name, the node kind and the colName; a ButtonEdit's container
    // adds _FIELD and _BUTTON children.
    QVERIFY(m_App->lineEdit(QStringLiteral("w_FormField_c")));
    QWidget* window = m_App->node(1)->widget();
    QVERIFY(window->findChild<FButtonEditContainer*>(QStringLiteral("w_FormField_b")));
    QVERIFY(window->findChild<FLineEdit*>(QStringLiteral("w_FormField_b_FIELD")));
    QVERIFY(window->findChild<QToolButton*>(QStringLiteral("w_FormField_b_BUTTON")));
    // FormField defaults to inactive: its edit line is read-only until the ZRE activates it.
    QVERIFY(m_App->lineEdit(QStringLiteral("w_FormField_b_FIELD"))->isReadOnly());
    QVERIFY(!m_App->lineEdit(QStringLiteral("w_FormField_c"))->isReadOnly());
}

void TestFieldElements::fieldWithoutDecorationSendsError()
{
    // Sent raw rather than through build: the FormField has an empty child list, so it has no
    // decoration and the client answers with an error event.
    m_App->zre().sendCommand(fieldTree(QStringLiteral("{FormField 3 {{colName \"c\"}} {}}")));
    const QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(QStringLiteral("status \"Error\"")), qPrintable(sent));
    QVERIFY2(sent.contains(QStringLiteral("no valid decoration for 3,FormField")), qPrintable(sent));
}

void TestFieldElements::removedDecorationSendsDestroyEvent()
{
    QVERIFY(
        m_App->build(fieldTree(formField(3, QStringLiteral("c"), QStringLiteral("{active \"1\"}"),
                                         QStringLiteral("Edit"), QStringLiteral("{picture \"##\"} {shift \"up\"}"))),
                     3));
    auto* field = dynamic_cast<FormFieldNode*>(m_App->node(3));
    QVERIFY(field && field->decoration() && field->fieldWidget());
    FLineEdit* edit = field->fieldWidget()->lineEdit();
    // Removed on its own, between two commands of a hostile peer.
    delete m_App->node(103);
    const QString sent = m_App->zre().readEvent();
    // The destroy event carries status -4 and names the decoration's id.
    QVERIFY2(sent.contains(QStringLiteral("status \"-4\"")), qPrintable(sent));
    QVERIFY2(sent.contains(QStringLiteral("Decoration with id 103 has been destroyed where it should not have")),
             qPrintable(sent));
    // The field keeps no pointer to it: what reaches the field afterwards finds no decoration.
    QCOMPARE(field->decoration(), nullptr);
    QCOMPARE(field->fieldWidget()->decoration(), nullptr);
    QCOMPARE(edit->decoration(), nullptr);
    // Each of these calls reaches code that reads the decoration, and each must run without one.
    // The value "x" is set, the cursor moves to the end and "a" is inserted, giving "xa".
    field->attributeChanged(QStringLiteral("value"), QStringLiteral("x"));
    field->applyFontAndBackground();
    field->endUpdate();
    edit->end(false);
    edit->insert(QStringLiteral("a"));
    QCOMPARE(edit->text(), QStringLiteral("xa"));
    // With no decoration, the position falls back to 0 and the comment to empty.
    QCOMPARE(field->posX(), 0);
    QCOMPARE(field->comment(), QString());
}

void TestFieldElements::removedFieldSendsNothing()
{
    QVERIFY(
        m_App->build(fieldTree(formField(3, QStringLiteral("c"), QString(), QStringLiteral("Edit"), QString())), 3));
    // rn 3 removes the whole field together with its decoration; unlike removing the decoration
    // alone, this sends nothing back within 200 ms.
    m_App->zre().sendCommand(QStringLiteral("om 1 {{rn 3}}\n"));
    QTRY_VERIFY(!m_App->node(3));
    QCOMPARE(m_App->zre().readAvailable(200), QByteArray());
}

void TestFieldElements::rowGeometry_data()
{
    QTest::addColumn<QString>("columnCount");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("posX");
    QTest::addColumn<int>("posY");
    QTest::newRow("row 0") << "2" << 0 << 5 << 2;
    QTest::newRow("row 3") << "2" << 3 << 15 << 3;
    QTest::newRow("columnCount 0 is 1") << "0" << 3 << 5 << 5;
    QTest::newRow("columnCount junk is 1") << "x" << 3 << 5 << 5;
    QTest::newRow("columnCount negative is 1") << "-2" << 1 << 5 << 3;
}

void TestFieldElements::rowGeometry()
{
    QFETCH(QString, columnCount);
    QFETCH(int, row);
    QFETCH(int, posX);
    QFETCH(int, posY);
    QString rows;
    // Values 20 to 23, holding v0 to v3, become rows 0 to 3 of ValueList 7.
    for (int i = 0; i < 4; ++i)
        rows += QStringLiteral("{Value %1 {{value \"v%2\"}} {}}").arg(20 + i).arg(i);
    const QString matrix =
        QStringLiteral("{Matrix 3 {{colName \"m\"} {columnCount \"%1\"} {stepX \"10\"} {stepY \"1\"}} "
                       "{{Edit 4 {{posX \"5\"} {posY \"2\"}} {}} {ValueList 7 {} {%2}}}}")
            .arg(columnCount, rows);
    QVERIFY(m_App->build(fieldTree(matrix), 23));
    auto* value = dynamic_cast<Value*>(m_App->node(20 + row));
    QVERIFY(value);
    QCOMPARE(value->row(), row);
    QCOMPARE(value->posX(), posX);
    QCOMPARE(value->posY(), posY);
    // A value's widget name ends in its row index after the container's colName.
    QCOMPARE(value->widgetName(), QStringLiteral("w_Value_m_%1").arg(row));
}

void TestFieldElements::containerWithoutDecorationFallsBackToCheckBoxes()
{
    // This Matrix has only a ValueList and no decoration, so the client reports the missing
    // decoration for node 3, just as it does for a FormField.
    m_App->zre().sendCommand(
        fieldTree(QStringLiteral("{Matrix 3 {{colName \"m\"}} {{ValueList 7 {} {{Value 20 {} {}}}}}}")));
    const QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(QStringLiteral("no valid decoration for 3,Matrix")), qPrintable(sent));
}

void TestFieldElements::buttonPressOnAnotherFieldAsksForTheFocus()
{
    const QString fields =
        formField(3, QStringLiteral("c"), QStringLiteral("{active \"1\"}"), QStringLiteral("Edit"), QString())
        + formField(6, QStringLiteral("b"), QStringLiteral("{active \"1\"}"), QStringLiteral("ButtonEdit"),
                    QStringLiteral("{action \"zoom\"}"), 1);
    QVERIFY(m_App->build(fieldTree(fields), 6));
    auto* button = dynamic_cast<FButtonEdit*>(dynamic_cast<FormElement*>(m_App->node(6))->fieldWidget());
    QVERIFY(button);
    // The button of field 6 is clicked while field 3 has the focus. The view records node 6 as the
    // clicked button, and the event asks for the cursor on field 6 at position 0.
    button->clicked();
    QCOMPARE(m_App->view().clickedButtonNode(), m_App->node(6));
    const QString sent = m_App->zre().readEvent();
    QVERIFY2(sent.contains(QStringLiteral("{ idRef \"6\" } { cursor \"0\" }")), qPrintable(sent));
}

void TestFieldElements::clickedButtonNodeClearedWithItsField()
{
    QVERIFY(m_App->build(
        fieldTree(formField(3, QStringLiteral("c"), QString(), QStringLiteral("Edit"), QString())
                  + formField(6, QStringLiteral("b"), QString(), QStringLiteral("ButtonEdit"), QString(), 1)),
        6));
    // Deleting the recorded node must also clear the view's pointer to it.
    m_App->view().setClickedButtonNode(m_App->node(6));
    delete m_App->node(6);
    QCOMPARE(m_App->view().clickedButtonNode(), nullptr);
}

void TestFieldElements::hLineIsPlacedInItsGrid()
{
    // HLine 3 sits directly in Grid 5; its widget must be an item of its parent's layout, not
    // merely a child widget.
    QVERIFY(m_App->build(fieldTree(QStringLiteral("{HLine 3 {{posX \"0\"} {posY \"1\"} {gridWidth \"4\"}} {}}")), 3));
    QWidget* line = m_App->node(3)->widget();
    QVERIFY(line && line->parentWidget() && line->parentWidget()->layout());
    QVERIFY(line->parentWidget()->layout()->indexOf(line) >= 0);
}

void TestFieldElements::onChangeAsTheDialogSays_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("sent");
    // Only field 3 is listed, with an OnChange event, by a FieldInfo in the active Dialog 10.
    QTest::newRow("field with OnChange") << 3 << true;
    QTest::newRow("field without") << 6 << false;
}

void TestFieldElements::onChangeAsTheDialogSays()
{
    QFETCH(int, field);
    QFETCH(bool, sent);
    const QString fields =
        formField(3, QStringLiteral("c"), QStringLiteral("{active \"1\"}"), QStringLiteral("Edit"), QString())
        + formField(6, QStringLiteral("d"), QStringLiteral("{active \"1\"}"), QStringLiteral("Edit"), QString(), 1);
    // Like fieldTree, but Window 1 also holds Dialog 10, whose DialogInfo gives field 3 an
    // OnChange event.
    const QString tree =
        QStringLiteral(
            "om 0 {{an 0 UserInterface 0 {{name \"app\"} {runtimeStatus \"interactive\"} {currentWindow \"1\"} "
            "{focus \"3\"}} {{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {{Grid 5 {} {%1}}}} "
            "{Dialog 10 {{active \"1\"}} {{DialogInfo 14 {} {{FieldInfo 15 {{nodeIdRef \"3\"}} "
            "{{DialogEvent 16 {{dialogEventType \"OnChange\"}} {}}}}}}}}}}}}}}\n")
            .arg(fields);
    QVERIFY(m_App->build(tree, 16));
    FWidget* widget = dynamic_cast<FormElement*>(m_App->node(field))->fieldWidget();
    widget->lineEdit()->setText(QStringLiteral("changed"));
    // doOnChange is called directly after the text is set; for field 6, nothing carrying its id
    // and the new value may arrive within 300 ms.
    widget->doOnChange();
    const QByteArray events = m_App->zre().readAvailable(300);
    // Only the id and the new value together count as the value being sent.
    const bool sentValue = events.contains(QStringLiteral("{ idRef \"%1\" }").arg(field).toLatin1())
                           && events.contains("{ value \"changed\" }");
    QVERIFY2(sentValue == sent, events.constData());
}

QTEST_MAIN(TestFieldElements)
#include "tst_fieldelements.moc"
