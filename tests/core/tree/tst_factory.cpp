// Tags become node classes through the factory's one table.

#include <QTest>

#include "core/net/ControllerVM.h"
#include "core/protocol/Names.h"
#include "core/tree/NodeFactory.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/TestNodes.h"

// Test case for NodeFactory: the tag-to-kind numbering, which class each registered tag makes, and
// what happens to unknown tags, Action outside a Dialog and FunctionCall.
class TestFactory : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void kinds_data();
    void kinds();
    void everyRegisteredTagIsNumbered();
    void madeByRegisteredClass_data();
    void madeByRegisteredClass();
    void nodeNameAlwaysSet();
    void functionCallIsPending();

private:
    Node* make(const QString& children);

    // Hands out a new replayed connection on each call; make() and functionCallIsPending build
    // their trees on one of these.
    ClientHarness m_Client;
    // Only kinds_data() fills this, so everyRegisteredTagIsNumbered depends on kinds() having run
    // earlier in the same process; run on its own, it would see an empty list.
    QStringList m_NumberedTags;
};

// Kinds come from list position plus an offset, so each list restarts the count: Action is 0+1=1,
// FormField 22+1=23, Grid 0+25=25, Label 7+25=32, Matrix 34, Style 15+40=55, Window 15+57=72. The
// numbers 24, 33 and 56 get no row.
void TestFactory::kinds_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("kind");
    const QStringList alphabetical = {
        "Action",     "ActionDefault", "ActionDefaultList", "Button",     "ButtonEdit",    "Canvas",
        "CanvasArc",  "CanvasCircle",  "CanvasLine",        "CanvasOval", "CanvasPolygon", "CanvasRectangle",
        "CanvasText", "CheckBox",      "ComboBox",          "DateEdit",   "Dialog",        "DialogEvent",
        "DialogInfo", "Edit",          "FieldInfo",         "Form",       "FormField"};
    for (int i = 0; i < alphabetical.size(); ++i)
        QTest::newRow(qPrintable(alphabetical.at(i))) << alphabetical.at(i) << i + 1;
    const QStringList fromGrid = {"Grid", "Group", "HBox", "HLine", "IdleAction", "Image", "Item", "Label"};
    for (int i = 0; i < fromGrid.size(); ++i)
        QTest::newRow(qPrintable(fromGrid.at(i))) << fromGrid.at(i) << i + 25;
    const QStringList fromMatrix = {"Matrix", "Menu", "MenuAction", "Message", "Page"};
    for (int i = 0; i < fromMatrix.size(); ++i)
        QTest::newRow(qPrintable(fromMatrix.at(i))) << fromMatrix.at(i) << i + 34;
    const QStringList fromProgress = {
        "ProgressBar", "RadioGroup",   "RipBMP",           "RipBUTTON",      "RipCHECK",
        "RipCOMBO",    "RipFIELD_BMP", "RipLABEL",         "RipRADIO",       "ScrollGrid",
        "SpacerItem",  "StartMenu",    "StartMenuCommand", "StartMenuGroup", "StartMenuSeparator",
        "Style"};
    for (int i = 0; i < fromProgress.size(); ++i)
        QTest::newRow(qPrintable(fromProgress.at(i))) << fromProgress.at(i) << i + 40;
    const QStringList fromStyleAttribute = {"StyleAttribute",
                                            "Table",
                                            "TableColumn",
                                            "TextEdit",
                                            "ToolBar",
                                            "ToolBarItem",
                                            "ToolBarSeparator",
                                            "TopMenu",
                                            "TopMenuCommand",
                                            "TopMenuGroup",
                                            "TopMenuSeparator",
                                            "UserInterface",
                                            "Value",
                                            "ValueList",
                                            "VBox",
                                            "Window"};
    for (int i = 0; i < fromStyleAttribute.size(); ++i)
        QTest::newRow(qPrintable(fromStyleAttribute.at(i))) << fromStyleAttribute.at(i) << i + 57;
    // Screen and PageControl have no number of their own and take Grid's 25 and Folder's 39; they
    // are kept out of m_NumberedTags.
    QTest::newRow("Screen shares Grid") << QStringLiteral("Screen") << 25;
    QTest::newRow("PageControl shares Folder") << QStringLiteral("PageControl") << 39;
    QTest::newRow("Folder") << QStringLiteral("Folder") << 39;
    // Folder has no list of its own, so it is appended separately; a duplicate from a second data
    // run would not change the contains() checks.
    for (const QString& tag : alphabetical + fromGrid + fromMatrix + fromProgress + fromStyleAttribute)
        m_NumberedTags.append(tag);
    m_NumberedTags << QStringLiteral("Folder");
    // Kind 0 rows only check that no class is registered: LocalAction, FunctionCall, a tag spelt
    // in the wrong case and a tag nobody knows.
    QTest::newRow("LocalAction is never made") << QStringLiteral("LocalAction") << 0;
    QTest::newRow("FunctionCall") << QStringLiteral("FunctionCall") << 0;
    QTest::newRow("case matters") << QStringLiteral("window") << 0;
    QTest::newRow("unknown") << QStringLiteral("Gadget") << 0;
}

// Every tag in the kind numbering, built after the program's own wiring, has its class registered
// and makes that class, answering its kind.
void TestFactory::kinds()
{
    QFETCH(QString, tag);
    QFETCH(int, kind);
    // For a tag that shares a class, this may differ from the tag. It is used for the registration
    // and typeid checks, while nodeName must still be the tag itself.
    const QString classTag = NodeFactory::classTagOf(tag);
    // Rows whose kind equals NodeKind::Plain end here without building anything.
    if (kind == NodeKind::Plain) {
        QVERIFY(!NodeFactory::isRegistered(tag));
        return;
    }
    QVERIFY2(NodeFactory::isRegistered(classTag), "no class is registered for this tag");
    // "Action" makes its class only under a Dialog.
    const QString element = QStringLiteral("{%1 1 {} {}}").arg(tag);
    const Node* node =
        make(tag == QLatin1String("Action") ? QStringLiteral("{Dialog 2 {} {%1}}").arg(element) : element);
    // make() returns null when the command does not process.
    QVERIFY(node);
    QCOMPARE(node->nodeName(), tag);
    QCOMPARE(node->kind(), kind);
    // The class is the registered one, named for its tag.
    QVERIFY2(QByteArray(typeid(*node).name()).contains(classTag.toLatin1()), typeid(*node).name());
}

// Every registered tag is one of the numbered tags.
void TestFactory::everyRegisteredTagIsNumbered()
{
    // Runs before madeByRegisteredClass, and its registrations (Grid, Folder, Dialog, Action) are
    // numbered tags anyway.
    const QStringList registered = NodeFactory::registeredTags();
    for (const QString& tag : registered)
        QVERIFY2(m_NumberedTags.contains(tag), qPrintable(tag));
}

// Feeds one "om 0" command whose root UserInterface (id 0) holds the given children, then returns
// node 1. Callers must give the node they check id 1.
Node* TestFactory::make(const QString& children)
{
    ControllerVM* controller = m_Client.replayConnection();
    if (!controller->commandProcessor().process(
            QStringLiteral("om 0 {{an 0 UserInterface 0 {} {%1}}}\n").arg(children)))
        return nullptr;
    return controller->view().nodeById(1);
}

void TestFactory::madeByRegisteredClass_data()
{
    QTest::addColumn<QString>("children");
    QTest::addColumn<int>("kind");
    QTest::newRow("registered tag") << QStringLiteral("{Grid 1 {} {}}") << int(NodeKind::Grid);
    QTest::newRow("Screen makes the Grid class") << QStringLiteral("{Screen 1 {} {}}") << int(NodeKind::Grid);
    QTest::newRow("PageControl makes the Folder class")
        << QStringLiteral("{PageControl 1 {} {}}") << int(NodeKind::Folder);
    QTest::newRow("Action under a Dialog")
        << QStringLiteral("{Dialog 2 {} {{Action 1 {} {}}}}") << int(NodeKind::DialogAction);
    // The same Action tag, registered below, makes a plain node when its parent is not a Dialog.
    QTest::newRow("Action elsewhere") << QStringLiteral("{Grid 2 {} {{Action 1 {} {}}}}") << 0;
    // Unknown and wrongly cased tags still produce a node, just a plain one.
    QTest::newRow("tag without class") << QStringLiteral("{Gadget 1 {} {}}") << 0;
    QTest::newRow("wrong case") << QStringLiteral("{grid 1 {} {}}") << 0;
}

void TestFactory::madeByRegisteredClass()
{
    QFETCH(QString, children);
    QFETCH(int, kind);
    // Screen and PageControl are not registered here, so their rows pass only if the factory sends
    // them to the Grid and Folder classes.
    const QHash<QString, int> kinds = {{QStringLiteral("Grid"), NodeKind::Grid},
                                       {QStringLiteral("Folder"), NodeKind::Folder},
                                       {QStringLiteral("Dialog"), NodeKind::Dialog},
                                       {QStringLiteral("Action"), NodeKind::DialogAction}};
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it)
        TestNode::registerTag(it.key(), it.value(), false);
    const Node* node = make(children);
    QVERIFY(node);
    QCOMPARE(node->kind(), kind);
    // isPlainNode must agree exactly with kind 0 in every row.
    QCOMPARE(node->isPlainNode(), kind == 0);
}

void TestFactory::nodeNameAlwaysSet()
{
    // Gadget has no class, yet it becomes node 1 and its Window child (id 2) is still built under
    // it.
    const Node* node = make(QStringLiteral("{Gadget 1 {} {{Window 2 {} {}}}}"));
    QVERIFY(node);
    QCOMPARE(node->nodeName(), QStringLiteral("Gadget"));
    QCOMPARE(node->children().first()->nodeName(), QStringLiteral("Window"));
    // An unknown tag keeps its attributes and children, and has no widget.
    QVERIFY(node->hasNoWidget());
}

void TestFactory::functionCallIsPending()
{
    ControllerVM* controller = m_Client.replayConnection();
    QVERIFY(controller->commandProcessor().process(QStringLiteral("om 0 {{an 0 UserInterface 0 {} {}}}\n")));
    // The parser is driven directly, bypassing process(), with serial 1 after the build's serial
    // 0.
    CommandParser& parser = controller->commandProcessor().parser();
    QVERIFY(parser.parse(QStringLiteral("om 1 {{an 0 FunctionCall 5 {{name \"x\"}} {}}}\n")));
    // The View holds the FunctionCall (id 5) as a pending call instead of the test finding it by
    // id.
    Node* call = controller->view().takePendingFunctionCall();
    QVERIFY(call);
    QCOMPARE(call->id(), 5);
    // Kind 0: no registered class makes it.
    QCOMPARE(call->kind(), 0);
    // Taking it empties the slot, so a second take returns null.
    QVERIFY(!controller->view().takePendingFunctionCall());
}

QTEST_MAIN(TestFactory)
#include "tst_factory.moc"
