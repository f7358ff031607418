// Style nodes and the lookup of presentation attributes, through om commands.

#include <QTest>

#include "core/look/SizeKeywords.h"
#include "core/look/StyleNode.h"
#include "core/look/StyleResolver.h"
#include "core/net/ControllerVM.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "tests/support/ClientHarness.h"

namespace {
using Pairs = QList<QPair<QString, QString>>;

// The application replayed before every test: one UserInterface node with id 0. Every order built
// below appends under node 0.
const QString root = QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"}} {}}}\n");
const QString textColor = QStringLiteral("textColor");
// Printed for a null QString, so a comparison can tell an attribute that no style supplies from
// one whose value is the empty string.
const QString null = QStringLiteral("<null>");

// An appendNode order for a Style under the root; its pairs become
// StyleAttribute children numbered after the style.
QString styleOrder(int id, const QString& name, const Pairs& pairs)
{
    // childId starts at the style's own id and is pre-incremented, so the pairs get consecutive
    // ids after it. For example, styleOrder(100, "Edit", {{textColor, "red"}, {"fontSize",
    // "large"}}) makes children 101 and 102. pairsAreCopiedWhenMade addresses those ids directly.
    QString children;
    int childId = id;
    for (const auto& [attribute, value] : pairs)
        children += QStringLiteral("{StyleAttribute %1 {{name \"%2\"} {value \"%3\"}} {}}")
                        .arg(QString::number(++childId), attribute, value);
    // With an empty pair list the Style gets an empty child list. The multi-argument arg() fills
    // %1 to %3 in one pass, so a %-sequence inside a name is not substituted again.
    return QStringLiteral("{an 0 Style %1 {{name \"%2\"}} {%3}}").arg(QString::number(id), name, children);
}

// An element of type tag, appended under node 0, whose style attribute holds the class list. An
// empty style string gives a node with no classes.
QString nodeOrder(int id, const QString& tag, const QString& style)
{
    return QStringLiteral("{an 0 %1 %2 {{style \"%3\"}} {}}").arg(tag, QString::number(id), style);
}

// Wraps any number of orders in a single om command, so a style and the nodes that use it arrive
// together.
QString om(const QString& orders)
{
    return QStringLiteral("om 1 {") + orders + QStringLiteral("}\n");
}

QString shown(const QString& value)
{
    // Only a null string is replaced. An empty value passes through as "", which
    // pairsAreCopiedWhenMade checks against null.
    return value.isNull() ? null : value;
}
} // namespace

class TestStyles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void lookupOrder_data();
    void lookupOrder();
    void defaultStyleComesLast();
    void laterStyleOfSameName_data();
    void laterStyleOfSameName();
    void pairsAreCopiedWhenMade();
    void renameKeepsTheKey();
    void nameParts_data();
    void nameParts();
    void stylesHaveNoWidget();
    void sizeWords_data();
    void sizeWords();

private:
    // Returns null for an id that was never made or has been removed; laterStyleOfSameName relies
    // on this after an rn order.
    Node* node(int id) const { return m_Controller->view().nodeById(id); }
    // Dereferences the node without a check, so callers may only pass ids whose node exists. A
    // null result is shown as the marker.
    QString styleAttribute(int id, const QString& name) const { return shown(node(id)->styleAttribute(name)); }

    ClientHarness m_Client;
    // Replaced in init by each test's fresh application and handed back to the harness in cleanup.
    ControllerVM* m_Controller = nullptr;
};

void TestStyles::initTestCase()
{}

void TestStyles::init()
{
    // A new application per test and per data row keeps styles from one case out of the next.
    m_Controller = m_Client.replayApplication(root);
    QVERIFY(m_Controller);
}

void TestStyles::cleanup()
{
    // Deleting the application deletes its tree, Styles included.
    m_Client.remove(m_Controller);
}

// Taken together, the rows expect this lookup: for each class of the node's style list in order,
// first Type.class and then .class; after all classes, the bare Type. A style that lacks the
// attribute is passed over rather than ending the search.
void TestStyles::lookupOrder_data()
{
    // Each style gives textColor as its own name, except where the name
    // starts with "!": that style gives another attribute only.
    QTest::addColumn<QStringList>("styles");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("found");
    // Shared by rows that need all three forms of name to compete.
    const QStringList all = {"Edit", ".blue", "Edit.blue"};
    QTest::newRow("type and class") << all << "Edit"
                                    << "blue"
                                    << "Edit.blue";
    QTest::newRow("class") << QStringList{"Edit", ".blue"} << "Edit"
                           << "blue"
                           << ".blue";
    QTest::newRow("no class: type") << all << "Edit"
                                    << ""
                                    << "Edit";
    QTest::newRow("unknown class: type") << all << "Edit"
                                         << "red"
                                         << "Edit";
    QTest::newRow("other type: class") << all << "Label"
                                       << "blue"
                                       << ".blue";
    // The Edit style must not apply to a Label, and no other style fits a node without classes.
    QTest::newRow("other type, no class") << all << "Label"
                                          << "" << null;
    QTest::newRow("class lacks attribute") << QStringList{"!.a", ".b"} << "Edit"
                                           << "a b"
                                           << ".b";
    QTest::newRow("first class wins") << QStringList{".a", ".b"} << "Edit"
                                      << "a b"
                                      << ".a";
    QTest::newRow("order of style list") << QStringList{".a", ".b"} << "Edit"
                                         << "b a"
                                         << ".b";
    QTest::newRow("earlier class before type.class") << QStringList{".a", "Edit.b"} << "Edit"
                                                     << "a b"
                                                     << ".a";
    QTest::newRow("type.class of later class") << QStringList{"!.a", "Edit.b"} << "Edit"
                                               << "a b"
                                               << "Edit.b";
    QTest::newRow("any class before type") << QStringList{"Edit", ".z"} << "Edit"
                                           << "y z"
                                           << ".z";
    // Leading, trailing and repeated blanks must not produce empty class names or change the
    // order: "b" is still the first class.
    QTest::newRow("blanks between classes") << QStringList{".a", ".b"} << "Edit"
                                            << "  b   a "
                                            << ".b";
    QTest::newRow("type lacks attribute") << QStringList{"!Edit"} << "Edit"
                                          << "" << null;
    // Neither "edit" nor ".Blue" may match the Edit node with class blue.
    QTest::newRow("tags are case-sensitive") << QStringList{"edit", ".Blue"} << "Edit"
                                             << "blue" << null;
    // A style whose name is empty must match nothing, not even a node with no classes.
    QTest::newRow("style without name") << QStringList{""} << "Edit"
                                        << "" << null;
}

void TestStyles::lookupOrder()
{
    QFETCH(QStringList, styles);
    QFETCH(QString, tag);
    QFETCH(QString, style);
    QFETCH(QString, found);
    QString orders;
    // Styles get ids 100, 200, 300 and so on, each with a single pair at id+1. Node 10 stays clear
    // of them.
    int id = 100;
    // Taken by value so that removing the '!' edits a copy, not the data row.
    for (QString name : styles) {
        const bool lacks = name.startsWith(QLatin1Char('!'));
        name.remove(QLatin1Char('!'));
        // The pair's value is the style's own name with the '!' stripped, so the value found tells
        // which style won. A '!' style files fontSize instead, which makes it lack textColor.
        orders += styleOrder(id, name, {{lacks ? QStringLiteral("fontSize") : textColor, name}});
        id += 100;
    }
    m_Controller->runCommand(om(orders + nodeOrder(10, tag, style)));
    QCOMPARE(styleAttribute(10, textColor), found);
    // The resolver is also asked directly with the same tag and raw style string, and it must
    // agree with the node's own lookup.
    const QString value =
        m_Controller->view().styleResolver().lookup(textColor, tag, node(10)->attribute(QStringLiteral("style")));
    QCOMPARE(shown(value), found);
}

void TestStyles::defaultStyleComesLast()
{
    // "*" supplies fontSize and textColor, Edit supplies only textColor and .c only fontSize. Node
    // 12 is a Label with class c.
    m_Controller->runCommand(om(styleOrder(100, "*", {{"fontSize", "large"}, {textColor, "*"}})
                                + styleOrder(200, "Edit", {{textColor, "Edit"}})
                                + styleOrder(300, ".c", {{"fontSize", "small"}}) + nodeOrder(10, "Edit", "")
                                + nodeOrder(11, "Label", "") + nodeOrder(12, "Label", "c")));
    QCOMPARE(styleAttribute(10, "fontSize"), QStringLiteral("large"));
    // A type style beats the default style even though "*" was made first.
    QCOMPARE(styleAttribute(10, textColor), QStringLiteral("Edit"));
    QCOMPARE(styleAttribute(11, textColor), QStringLiteral("*"));
    QCOMPARE(styleAttribute(12, "fontSize"), QStringLiteral("small"));
    // An attribute that no style, default included, supplies stays null.
    QCOMPARE(styleAttribute(12, "fontWeight"), null);
    // defaultAttribute reads the "*" style alone, without a tag or class list.
    QCOMPARE(shown(m_Controller->view().styleResolver().defaultAttribute("fontSize")), QStringLiteral("large"));
}

// Each row names the same style twice, once with "first" and once with "second", in every form a
// name can take.
void TestStyles::laterStyleOfSameName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("style");
    QTest::newRow("type") << "Window"
                          << "Window"
                          << "";
    QTest::newRow("class") << ".c"
                           << "Window"
                           << "c";
    QTest::newRow("type and class") << "Window.c"
                                    << "Window"
                                    << "c";
    QTest::newRow("default") << "*"
                             << "Window"
                             << "";
}

void TestStyles::laterStyleOfSameName()
{
    QFETCH(QString, name);
    QFETCH(QString, tag);
    QFETCH(QString, style);
    m_Controller->runCommand(om(styleOrder(100, name, {{textColor, "first"}})
                                + styleOrder(200, name, {{textColor, "second"}}) + nodeOrder(10, tag, style)));
    // The later style of a given name shadows the earlier one.
    QCOMPARE(styleAttribute(10, textColor), QStringLiteral("second"));
    // The older style goes; the newer one stays filed.
    m_Controller->runCommand(om("{rn 100}"));
    // After rn the node is gone from the view, yet the lookup must still find the newer style.
    QVERIFY(!node(100));
    QCOMPARE(styleAttribute(10, textColor), QStringLiteral("second"));
    m_Controller->runCommand(om("{rn 200}"));
    // Once the newer style is gone too, nothing of that name is filed.
    QCOMPARE(styleAttribute(10, textColor), null);
}

void TestStyles::pairsAreCopiedWhenMade()
{
    m_Controller->runCommand(
        om(styleOrder(100, "Edit", {{textColor, "red"}, {"fontSize", "large"}}) + nodeOrder(10, "Edit", "")));
    // Updating pair 101's value and removing pair 102 after the Style was built must not change
    // what the style gives.
    m_Controller->runCommand(om("{un 101 {{value \"blue\"}}} {rn 102}"));
    QCOMPARE(styleAttribute(10, textColor), QStringLiteral("red"));
    QCOMPARE(styleAttribute(10, "fontSize"), QStringLiteral("large"));
    // A later pair of the same name replaces the value; one without value is no pair.
    m_Controller->runCommand(om("{an 100 StyleAttribute 103 {{name \"textColor\"} {value \"green\"}} {}}"
                                "{an 100 StyleAttribute 104 {{name \"fontSize\"}} {}}"
                                "{an 100 StyleAttribute 105 {{name \"fontStyle\"} {value \"\"}} {}}"));
    QCOMPARE(styleAttribute(10, textColor), QStringLiteral("green"));
    QCOMPARE(styleAttribute(10, "fontSize"), QStringLiteral("large"));
    // Empty, not null: the fontStyle pair exists with an empty value.
    QCOMPARE(styleAttribute(10, "fontStyle"), QString(""));
}

void TestStyles::renameKeepsTheKey()
{
    m_Controller->runCommand(om(styleOrder(100, "Edit.a", {{textColor, "red"}}) + nodeOrder(10, "Edit", "a")));
    // Renaming re-parses the type and class that the node reports, but node 10 (Edit, class a)
    // still finds the style under its old key.
    m_Controller->runCommand(om("{un 100 {{name \"Label.b\"}}}"));
    const auto* style = dynamic_cast<StyleNode*>(node(100));
    QVERIFY(style);
    QCOMPARE(style->elementType(), QStringLiteral("Label"));
    QCOMPARE(style->className(), QStringLiteral("b"));
    QCOMPARE(styleAttribute(10, textColor), QStringLiteral("red"));
    m_Controller->runCommand(om("{rn 100}"));
    // Removal takes the style out of wherever it was filed, so node 10 loses the value.
    QCOMPARE(styleAttribute(10, textColor), null);
}

// The expected parts: text before the first dot is the type, the text after it is the class, and
// anything after a second dot is dropped. "*" counts as a type.
void TestStyles::nameParts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("elementType");
    QTest::addColumn<QString>("className");
    QTest::newRow("type") << "Window"
                          << "Window"
                          << "";
    QTest::newRow("class") << ".blue"
                           << ""
                           << "blue";
    QTest::newRow("type and class") << "Edit.blue"
                                    << "Edit"
                                    << "blue";
    QTest::newRow("third part") << "Edit.blue.x"
                                << "Edit"
                                << "blue";
    QTest::newRow("default") << "*"
                             << "*"
                             << "";
}

void TestStyles::nameParts()
{
    QFETCH(QString, name);
    QFETCH(QString, elementType);
    QFETCH(QString, className);
    // No pairs, since only the parsing of the name is checked.
    m_Controller->runCommand(om(styleOrder(100, name, {})));
    const auto* style = dynamic_cast<StyleNode*>(node(100));
    QVERIFY(style);
    QCOMPARE(style->elementType(), elementType);
    QCOMPARE(style->className(), className);
}

void TestStyles::stylesHaveNoWidget()
{
    m_Controller->runCommand(om(styleOrder(100, "Edit", {{textColor, "red"}})));
    // kind() returns an int, hence the casts of the enum values.
    QCOMPARE(node(100)->kind(), int(NodeKind::Style));
    QCOMPARE(node(101)->kind(), int(NodeKind::StyleAttribute));
    QVERIFY(node(100)->hasNoWidget());
    QVERIFY(node(101)->hasNoWidget());
    // A stray node inside a Style gives no pair.
    m_Controller->runCommand(
        om("{an 100 Edit 102 {{name \"fontSize\"} {value \"large\"}} {}}" + nodeOrder(10, "Edit", "")));
    QCOMPARE(styleAttribute(10, "fontSize"), null);
}

// Each row gives the button size, button spacing and start-menu width and height for one keyword.
// The last two rows expect the values for a word that is not listed or is cased differently.
void TestStyles::sizeWords_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("buttonSize");
    QTest::addColumn<int>("buttonSpace");
    QTest::addColumn<int>("menuWidth");
    QTest::addColumn<int>("menuHeight");
    // "shrink" sets the button size to 0 while the spacing keeps the fallback 6. "none" does the
    // reverse on the next row.
    QTest::newRow("shrink") << "shrink" << 0 << 6 << 100 << 160;
    QTest::newRow("none") << "none" << 82 << 0 << 100 << 160;
    QTest::newRow("tiny") << "tiny" << 30 << 2 << 60 << 100;
    QTest::newRow("small") << "small" << 50 << 4 << 80 << 130;
    QTest::newRow("medium") << "medium" << 70 << 6 << 100 << 160;
    QTest::newRow("large") << "large" << 90 << 10 << 120 << 190;
    QTest::newRow("huge") << "huge" << 110 << 16 << 150 << 230;
    QTest::newRow("other word") << "Large" << 82 << 6 << 100 << 160;
    QTest::newRow("empty") << "" << 82 << 6 << 100 << 160;
}

void TestStyles::sizeWords()
{
    QFETCH(QString, word);
    QFETCH(int, buttonSize);
    QFETCH(int, buttonSpace);
    QFETCH(int, menuWidth);
    QFETCH(int, menuHeight);
    QCOMPARE(buttonSizeFromKeyword(word), buttonSize);
    QCOMPARE(buttonSpaceFromKeyword(word), buttonSpace);
    // The start-menu size comes back as a (width, height) pair.
    QCOMPARE(startMenuSizeFromKeyword(word), qMakePair(menuWidth, menuHeight));
}

QTEST_MAIN(TestStyles)
#include "tst_styles.moc"
