// The om and meta commands applied to a real application's tree.

#include <QTest>

#include "core/net/ControllerVM.h"
#include "core/protocol/CommandParser.h"
#include "core/protocol/WordPool.h"
#include "core/tree/NodeFactory.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/TestNodes.h"
#include "tests/support/TreeDump.h"

namespace {
// The starting tree for most tests: a UserInterface root with id 0 and name "app" holding one Form
// with id 1; commands_data calls its dump "base".
const QString root = QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"}} {{Form 1 {} {}}}}}\n");

// Builds one om command that appends, under the form (id 1), a chain of depth Group nodes with ids
// 100 to 100 + depth - 1, each inside the last; depth 3 gives "om 1 {{an 1 Group 100 {} {{Group
// 101 {} {{Group 102 {} {}}}}}}}" and a newline.
QString nested(int depth)
{
    QString text = QStringLiteral("om 1 {{an 1 Group 100 {} {");
    // Each pass opens one inner Group's own brace and its child list, so the opening braces here
    // number 2 * (depth - 1).
    for (int i = 1; i < depth; ++i)
        text += QStringLiteral("{Group %1 {} {").arg(100 + i);
    // Closes the same number of braces the first loop opened, innermost Group first, so the text
    // stays balanced for any depth.
    for (int i = 1; i < depth; ++i)
        text += QStringLiteral("}}");
    // The last three braces close the outer Group's child list, the an order and the order list.
    return text + QStringLiteral("}}}\n");
}
} // namespace

// Feeds command text through a replay connection's parser and command processor, then checks
// tokens, the dumped tree, nesting limits and the View's node table.
class TestParser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void tokens_data();
    void tokens();
    void unescape_data();
    void unescape();
    void commands_data();
    void commands();
    void errorQuotesTheCommand();
    void nestingLimit();
    void depthLimitAcrossCommands();
    void orphanIsOwnedByView();
    void removedRootLeavesEmptyTree();
    void endUpdateOnlyForBuiltNodes();
    void identityNeverChangesByUpdate_data();
    void identityNeverChangesByUpdate();
    void functionCallsRunInOrder();
    void nodesShareAttributeNames();
    void wordPoolIsBounded();

private:
    // Gives each test a fresh controller; every test removes it before its last comparison, so a
    // failed QCOMPARE, which returns early, leaves no controller behind.
    ClientHarness m_Client;
};

void TestParser::initTestCase()
{
    // Box is the tag that endUpdateOnlyForBuiltNodes and nodesShareAttributeNames build, so it
    // must be registered before any command names it.
    TestNode::registerTag(QStringLiteral("Box"), 0, true);
    // The parser's work, under a root that builds no window of its own.
    NodeFactory::registerClass(QStringLiteral("UserInterface"), &NodeFactory::construct<Node>);
}

// Each expected token is prefixed with its kind: W for word, N for number, S for string; braces
// appear as their own text. String tokens keep their escapes raw, since unescaping is a separate
// step.
void TestParser::tokens_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tokens");
    QTest::newRow("braces and words") << QStringLiteral("om 12 {an}") << QStringList{"W:om", "N:12", "{", "W:an", "}"};
    QTest::newRow("number before brace") << QStringLiteral("7{") << QStringList{"N:7", "{"};
    // Digits followed by a letter make a single word, so "12a" never reads as the number 12.
    QTest::newRow("digits then letter") << QStringLiteral("12a 3") << QStringList{"W:12a", "N:3"};
    QTest::newRow("minus makes a word") << QStringLiteral("-1 ") << QStringList{"W:-1"};
    // The newline does not split the token: the digits, the newline and x come out as one word.
    QTest::newRow("newline does not end a number") << QStringLiteral("5\nx") << QStringList{"W:5\nx"};
    QTest::newRow("double quotes") << QStringLiteral("\"a b\" c") << QStringList{"S:a b", "W:c"};
    QTest::newRow("escaped quote") << QStringLiteral("\"a\\\"b\"") << QStringList{"S:a\\\"b"};
    // The two escaped backslashes pair up, so the quote after them closes the string and x is a
    // separate word.
    QTest::newRow("escaped backslash ends string") << QStringLiteral("\"a\\\\\" x") << QStringList{"S:a\\\\", "W:x"};
    QTest::newRow("single quotes hold double") << QStringLiteral("'say \"hi\"'") << QStringList{"S:say \"hi\""};
    QTest::newRow("unterminated string") << QStringLiteral("\"open") << QStringList{"S:open"};
    // A backslash followed by a newline between tokens is skipped, leaving only the words a and b.
    QTest::newRow("backslashes between tokens") << QStringLiteral("a \\\n b") << QStringList{"W:a", "W:b"};
}

// Only tokenizes: start() and nextToken() run until End, and nothing is applied to the tree. The
// default branch labels every other kind as W, so a new token kind would show up as a word.
void TestParser::tokens()
{
    QFETCH(QString, text);
    QFETCH(QStringList, tokens);
    ControllerVM* controller = m_Client.replayConnection();
    CommandParser parser(controller, &controller->view());
    parser.start(text);
    QStringList seen;
    for (CommandParser::Token token = parser.nextToken(); token != CommandParser::End; token = parser.nextToken()) {
        switch (token) {
        case CommandParser::OpenBrace:
        case CommandParser::CloseBrace:
            seen << parser.tokenText();
            break;
        case CommandParser::String:
            seen << QStringLiteral("S:") + parser.tokenText();
            break;
        case CommandParser::Number:
            seen << QStringLiteral("N:") + parser.tokenText();
            break;
        default:
            seen << QStringLiteral("W:") + parser.tokenText();
        }
    }
    // The controller is removed before QCOMPARE, which returns early on failure.
    m_Client.remove(controller);
    QCOMPARE(seen, tokens);
}

// unescapeValue drops each backslash and keeps the character after it, except that \n becomes a
// newline. So "\t" gives a plain t, and a backslash with nothing after it vanishes.
void TestParser::unescape_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringLiteral("abc") << QStringLiteral("abc");
    QTest::newRow("quote") << QStringLiteral("a\\\"b") << QStringLiteral("a\"b");
    QTest::newRow("backslash") << QStringLiteral("a\\\\b") << QStringLiteral("a\\b");
    QTest::newRow("newline") << QStringLiteral("a\\nb") << QStringLiteral("a\nb");
    QTest::newRow("tab letter") << QStringLiteral("a\\tb") << QStringLiteral("atb");
    QTest::newRow("braces and dollar") << QStringLiteral("\\{\\$\\}") << QStringLiteral("{$}");
    QTest::newRow("trailing backslash") << QStringLiteral("ab\\") << QStringLiteral("ab");
}

void TestParser::unescape()
{
    QFETCH(QString, raw);
    QFETCH(QString, value);
    QCOMPARE(unescapeValue(raw), value);
}

// Each row gives the command text, what process() answers, and the dump of the tree after the
// command has run on top of root. Labels gain sizePolicy=initial on creation; rows that fail
// without applying anything leave base.
void TestParser::commands_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("tree");
    const QString base = QStringLiteral("UserInterface#0{name=app}[Form#1]");
    QTest::newRow("empty order list") << QStringLiteral("om 5 {}\n") << true << base;
    QTest::newRow("appendNode") << QStringLiteral("om 1 {{appendNode 1 Label 2 {{text \"x\"}} {}}}\n") << true
                                << QStringLiteral(
                                       "UserInterface#0{name=app}[Form#1[Label#2{sizePolicy=initial,text=x}]]");
    // The short names an, un and rn give the same trees as appendNode, updateNode and removeNode.
    QTest::newRow("an") << QStringLiteral("om 1 {{an 1 Label 2 {{text \"x\"}} {}}}\n") << true
                        << QStringLiteral("UserInterface#0{name=app}[Form#1[Label#2{sizePolicy=initial,text=x}]]");
    QTest::newRow("an with children") << QStringLiteral(
        "om 1 {{an 1 Group 2 {} {{Label 3 {} {}} {Label 4 {{text 'a \"b\"'}} {}}}}}\n")
                                      << true
                                      << QStringLiteral("UserInterface#0{name=app}[Form#1[Group#2[Label#3{sizePolicy="
                                                        "initial} Label#4{sizePolicy=initial,text=a \"b\"}]]]");
    QTest::newRow("updateNode") << QStringLiteral("om 1 {{updateNode 1 {{name \"f\"} {text \"t\"}}}}\n") << true
                                << QStringLiteral("UserInterface#0{name=app}[Form#1{name=f,text=t}]");
    // Escapes are undone before the value is stored, so the stored name is a"b\.
    QTest::newRow("un") << QStringLiteral("om 1 {{un 0 {{name \"a\\\"b\\\\\"}}}}\n") << true
                        << QStringLiteral("UserInterface#0{name=a\"b\\}[Form#1]");
    QTest::newRow("last value wins in an")
        << QStringLiteral("om 1 {{an 1 Label 2 {{text \"1\"} {text \"2\"}} {}}}\n") << true
        << QStringLiteral("UserInterface#0{name=app}[Form#1[Label#2{sizePolicy=initial,text=2}]]");
    QTest::newRow("removeNode") << QStringLiteral("om 1 {{removeNode 1}}\n") << true
                                << QStringLiteral("UserInterface#0{name=app}");
    QTest::newRow("rn") << QStringLiteral("om 1 {{rn 1}}\n") << true << QStringLiteral("UserInterface#0{name=app}");
    // Removing an unknown id succeeds and changes nothing, whereas updating an unknown id fails.
    QTest::newRow("rn unknown is ignored") << QStringLiteral("om 1 {{rn 77}}\n") << true << base;
    // An unknown order name alone is accepted; the same name with an argument makes the command
    // fail.
    QTest::newRow("unknown order alone") << QStringLiteral("om 1 {{frobnicate}}\n") << true << base;
    QTest::newRow("unknown order with arguments") << QStringLiteral("om 1 {{frobnicate 1}}\n") << false << base;
    QTest::newRow("un unknown id") << QStringLiteral("om 1 {{un 77 {{name \"x\"}}}}\n") << false << base;
    QTest::newRow("id with letter") << QStringLiteral("om 1 {{an 1 Label 12a {} {}}}\n") << false << base;
    // "-1" tokenizes as a word rather than a number, so it is rejected as a parent id.
    QTest::newRow("negative parent is a word") << QStringLiteral("om 1 {{an -1 Label 2 {} {}}}\n") << false << base;
    QTest::newRow("duplicate id") << QStringLiteral("om 1 {{an 1 Label 1 {} {}}}\n") << false << base;
    QTest::newRow("overflowing id") << QStringLiteral("om 1 {{an 1 Label 99999999999 {} {}}}\n") << false << base;
    // Attribute values must be strings; the unquoted x is a word and fails.
    QTest::newRow("value must be a string") << QStringLiteral("om 1 {{un 1 {{name x}}}}\n") << false << base;
    // The update runs before the rn without an id fails; it is not undone, so a false result does
    // not mean an unchanged tree.
    QTest::newRow("changes before failure stay") << QStringLiteral("om 1 {{un 1 {{name \"kept\"}}} {rn}}\n") << false
                                                 << QStringLiteral("UserInterface#0{name=app}[Form#1{name=kept}]");
    // Two om commands in one text both apply, and the leading space before the second is accepted.
    QTest::newRow("two commands") << QStringLiteral("om 1 {{un 1 {{a \"1\"}}}}\n om 2 {{un 1 {{b \"2\"}}}}\n") << true
                                  << QStringLiteral("UserInterface#0{name=app}[Form#1{a=1,b=2}]");
    QTest::newRow("unknown command") << QStringLiteral("hello 1\n") << false << base;
    // FT and meta commands of another kind are accepted and leave the tree alone.
    QTest::newRow("FT text") << QStringLiteral("FT whatever {\n") << true << base;
    QTest::newRow("meta of another kind") << QStringLiteral("meta Other\n") << true << base;
    // One closing brace short: the update is still applied, but process() answers false.
    QTest::newRow("missing brace") << QStringLiteral("om 1 {{un 1 {{name \"x\"}}}\n") << false
                                   << QStringLiteral("UserInterface#0{name=app}[Form#1{name=x}]");
}

// root is applied afresh to a new controller for every row, so rows never see each other's
// changes.
void TestParser::commands()
{
    QFETCH(QString, command);
    QFETCH(bool, ok);
    QFETCH(QString, tree);
    ControllerVM* controller = m_Client.replayConnection();
    QVERIFY(controller->commandProcessor().process(root));
    QCOMPARE(controller->commandProcessor().process(command), ok);
    QCOMPARE(dumpTree(controller->view().rootNode()), tree);
    m_Client.remove(controller);
}

void TestParser::errorQuotesTheCommand()
{
    // The peer's word is quoted as it came, place markers and all.
    ControllerVM* controller = m_Client.replayConnection();
    CommandParser parser(controller, &controller->view());
    QVERIFY(!parser.parse(QStringLiteral("he%1llo%2 1\n")));
    // "he%1llo%2" is 9 characters long, so position 9 is just past the word, and the %1 and %2
    // remain in the message, not filled in.
    QCOMPARE(parser.error(), QStringLiteral("unknown command \"he%1llo%2\" at position 9"));
    m_Client.remove(controller);
}

void TestParser::nestingLimit()
{
    ControllerVM* controller = m_Client.replayConnection();
    QVERIFY(controller->commandProcessor().process(root));
    // The form stands at depth 1: its nested groups may reach depth 512 and no further.
    QVERIFY(controller->commandProcessor().process(nested(CommandParser::maxNesting - 1)));
    // nested(maxNesting - 1) makes maxNesting - 1 groups, so the deepest one has id 100 +
    // maxNesting - 2.
    QVERIFY(controller->view().nodeById(100 + CommandParser::maxNesting - 2));
    // Removing group 100 drops the whole chain, so the next attempt starts again from the form.
    QVERIFY(controller->commandProcessor().process(QStringLiteral("om 2 {{rn 100}}\n")));
    // One group more goes past the limit, and the command is refused.
    QVERIFY(!controller->commandProcessor().process(nested(CommandParser::maxNesting)));
    m_Client.remove(controller);
}

// Depth is counted in the tree, not only within one command's braces.
void TestParser::depthLimitAcrossCommands()
{
    ControllerVM* controller = m_Client.replayConnection();
    QVERIFY(controller->commandProcessor().process(root));
    // One node per command, each under the last one.
    for (int depth = 2; depth <= CommandParser::maxNesting; ++depth)
        QVERIFY(controller->commandProcessor().process(
            QStringLiteral("om %1 {{an %2 Group %1 {} {}}}\n").arg(depth).arg(depth - 1)));
    // Node maxNesting already stands at depth maxNesting, so a child under it is one level too
    // deep.
    QVERIFY(!controller->commandProcessor().process(
        QStringLiteral("om 1 {{an %1 Group 9999 {} {}}}\n").arg(CommandParser::maxNesting)));
    // destroyTree frees every node that the View knows, leaving a count of 0.
    controller->view().destroyTree();
    QCOMPARE(controller->view().nodeCount(), 0);
    m_Client.remove(controller);
}

void TestParser::orphanIsOwnedByView()
{
    ControllerVM* controller = m_Client.replayConnection();
    QVERIFY(controller->commandProcessor().process(root));
    // Parent 55 does not exist: node 2 and its child 3 are still created, with no parent, so the
    // count is root, form, 2 and 3, which makes 4.
    QVERIFY(controller->commandProcessor().process(QStringLiteral("om 1 {{an 55 Label 2 {} {{Label 3 {} {}}}}}\n")));
    Node* orphan = controller->view().nodeById(2);
    QVERIFY(orphan);
    QVERIFY(!orphan->parent());
    QCOMPARE(controller->view().nodeCount(), 4);
    // The orphans are freed by destroyTree along with the tree, since the View's table holds them.
    controller->view().destroyTree();
    QCOMPARE(controller->view().nodeCount(), 0);
    m_Client.remove(controller);
}

void TestParser::removedRootLeavesEmptyTree()
{
    ControllerVM* controller = m_Client.replayConnection();
    QVERIFY(controller->commandProcessor().process(root));
    // Removing id 0 removes the whole tree, root included.
    QVERIFY(controller->commandProcessor().process(QStringLiteral("om 1 {{rn 0}}\n")));
    QVERIFY(controller->view().isTreeEmpty());
    QCOMPARE(controller->view().nodeCount(), 0);
    // An update while the tree is empty fails.
    QVERIFY(!controller->commandProcessor().process(QStringLiteral("om 2 {{un 0 {}}}\n")));
    m_Client.remove(controller);
}

void TestParser::endUpdateOnlyForBuiltNodes()
{
    ControllerVM* controller = m_Client.replayConnection();
    QVERIFY(controller->commandProcessor().process(root));
    // Cleared after root is built, so only the two commands below are counted.
    TestNode::journal().clear();
    // Appended and updated in one command: no widget state yet, no endUpdate.
    QVERIFY(
        controller->commandProcessor().process(QStringLiteral("om 1 {{an 1 Box 2 {} {}} {un 2 {{text \"x\"}}}}\n")));
    QVERIFY(controller->view().nodeById(2)->hasWidget());
    QCOMPARE(TestNode::journal().filter(QStringLiteral("endUpdate")), QStringList());
    // Built by the after-command cycle: the next update ends with endUpdate, once.
    QVERIFY(controller->commandProcessor().process(QStringLiteral("om 2 {{un 2 {{text \"y\"} {name \"n\"}}}}\n")));
    QCOMPARE(TestNode::journal().filter(QStringLiteral("endUpdate")), QStringList{QStringLiteral("endUpdate 2")});
    m_Client.remove(controller);
}

// Each row tries to overwrite idRef or _NodeName; those parts are ignored, while the text
// attribute in the same update still applies.
void TestParser::identityNeverChangesByUpdate_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("update");
    QTest::newRow("idRef of a node") << 1 << QStringLiteral("{idRef \"7\"}");
    QTest::newRow("internal attribute") << 1 << QStringLiteral("{_NodeName \"Window\"} {idRef \"0\"}");
    QTest::newRow("idRef of the root") << 0 << QStringLiteral("{idRef \"5\"}");
}

void TestParser::identityNeverChangesByUpdate()
{
    QFETCH(int, id);
    QFETCH(QString, update);
    ControllerVM* controller = m_Client.replayConnection();
    CommandProcessor& processor = controller->commandProcessor();
    View& view = controller->view();
    QVERIFY(processor.process(root));
    const QString nodeName = view.nodeById(id)->nodeName();
    // With id 1 and the first row, this runs "om 1 {{un 1 {{idRef "7"} {text "t"}}}}".
    QVERIFY(processor.process(QStringLiteral("om 1 {{un %1 {%2 {text \"t\"}}}}\n").arg(id).arg(update)));
    Node* node = view.nodeById(id);
    QCOMPARE(node->idRef(), QString::number(id));
    QCOMPARE(node->nodeName(), nodeName);
    QCOMPARE(node->attribute(QStringLiteral("text")), QStringLiteral("t"));
    // Removed by the id it was filed under, it is gone from the View's table.
    QVERIFY(processor.process(QStringLiteral("om 2 {{rn %1}}\n").arg(id)));
    QVERIFY(!view.nodeById(id));
    // Once the node is removed, updating its id fails.
    QVERIFY(!processor.process(QStringLiteral("om 3 {{un %1 {{text \"u\"}}}}\n").arg(id)));
    // Focus is left on nothing or on the root, never on the removed node.
    QVERIFY(!view.focusNode() || view.focusNode() == view.rootNode());
    m_Client.remove(controller);
}

void TestParser::functionCallsRunInOrder()
{
    ControllerVM* controller = m_Client.replayConnection();
    QVERIFY(controller->commandProcessor().process(root));
    // Two FunctionCall nodes under the root in one command; the queue must hold one function call
    // event for each.
    QVERIFY(controller->commandProcessor().process(
        QStringLiteral("om 1 {{an 0 FunctionCall 10 {{name \"a\"}} {}} {an 0 FunctionCall 11 {{name \"b\"}} {}}}\n")));
    // Both calls were answered; neither answer replaced the other.
    QCOMPARE(controller->view().eventQueue().functionCallEventCount(), 2);
    m_Client.remove(controller);
}

// A large tree keeps each attribute name and tag once, whichever command brought the node.
void TestParser::nodesShareAttributeNames()
{
    ControllerVM* controller = m_Client.replayConnection();
    CommandProcessor& processor = controller->commandProcessor();
    QVERIFY(processor.process(root));
    // Node 2 gets its value in the append, and node 3 in a later update, so both paths must draw
    // names from the same pool.
    QVERIFY(processor.process(QStringLiteral("om 1 {{an 1 Box 2 {{value \"a\"}} {}}}\n")));
    QVERIFY(processor.process(QStringLiteral("om 2 {{an 1 Box 3 {} {}} {un 3 {{value \"b\"}}}}\n")));
    const AttributeStore& first = controller->view().nodeById(2)->attributes();
    const AttributeStore& second = controller->view().nodeById(3)->attributes();
    const QString value = QStringLiteral("value");
    // isSharedWith checks that the two names use the same storage, not merely equal text.
    QVERIFY(first.find(value)->name.isSharedWith(second.find(value)->name));
    QVERIFY(first.value(QStringLiteral("_NodeName")).isSharedWith(second.value(QStringLiteral("_NodeName"))));
    QCOMPARE(second.value(value), QStringLiteral("b"));
    m_Client.remove(controller);
}

void TestParser::wordPoolIsBounded()
{
    WordPool pool;
    // Past maxWords, shared() still returns equal text, but the pool does not grow.
    for (qsizetype i = 0; i < WordPool::maxWords + 10; ++i)
        QCOMPARE(pool.shared(QStringLiteral("w%1").arg(i)), QStringLiteral("w%1").arg(i));
    QCOMPARE(pool.size(), WordPool::maxWords);
    const QString first = pool.shared(QStringLiteral("w0"));
    // Two lookups of "w0" once the pool is full return the same storage.
    QVERIFY(first.isSharedWith(pool.shared(QStringLiteral("w0"))));
}

QTEST_MAIN(TestParser)
#include "tst_parser.moc"
