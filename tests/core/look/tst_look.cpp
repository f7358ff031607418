// Colours, fonts, sizes and placement of node widgets, on trees built by om commands.

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QSpacerItem>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include "core/look/ColorSpec.h"
#include "core/look/FieldSizes.h"
#include "core/look/GridPlacement.h"
#include "core/look/NodeLook.h"
#include "core/look/PlainToolTip.h"
#include "core/look/StyledFont.h"
#include "core/net/ControllerVM.h"
#include "core/tree/NodeFactory.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "tests/support/ClientHarness.h"

namespace {
using Pairs = QList<QPair<QString, QString>>;

// The empty application replayed before each test, so the ids each test adds start on a clean
// tree.
const QString root = QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"}} {}}}\n");

// A node with a real widget, a child of its parent's widget; containers lay
// their children out on a grid.
class ProbeNode : public Node
{
public:
    // The kind is stored as given, so this one class can stand for each tag registered in
    // initTestCase.
    ProbeNode(Node* parent, const AttributeMap& attributes, View* view, int kind)
        : Node(parent, attributes, view)
        , m_Kind(kind)
    {}

    int kind() const override { return m_Kind; }
    QGridLayout* gridLayout() const override { return m_Grid; }

    // The widget has no parent when the parent node has no widget. Plain and Table kinds get no
    // grid, so gridLayout returns null for them and placeChild ignores their children.
    void createWidget() override
    {
        auto* widget = new QWidget(parent() && parent()->hasWidget() ? parent()->widget() : nullptr);
        if (m_Kind != NodeKind::Plain && m_Kind != NodeKind::Table)
            m_Grid = new QGridLayout(widget);
        setWidget(widget);
    }

    // posX is the column and posY the row. The child spans gridWidth columns and gridHeight rows.
    void placeChild(Node* child) override
    {
        if (m_Grid && child->hasWidget())
            m_Grid->addWidget(child->widget(), child->posY(), child->posX(), child->gridHeight(), child->gridWidth());
    }

private:
    int m_Kind;
    QGridLayout* m_Grid = nullptr;
};

// One instantiation per node kind, so each can be passed to NodeFactory::registerClass as a plain
// function pointer.
template <int Kind>
Node* makeProbe(Node* parent, const AttributeMap& attributes, View* view)
{
    return new ProbeNode(parent, attributes, view, Kind);
}

// For example, {{"hidden", "1"}} gives {{hidden "1"}}, and an empty list gives {}.
QString attributeList(const Pairs& pairs)
{
    QString list;
    for (const auto& [name, value] : pairs)
        list += QStringLiteral("{%1 \"%2\"}").arg(name, value);
    return QLatin1Char('{') + list + QLatin1Char('}');
}

// A Style whose pairs become StyleAttribute children numbered after it.
QString styleOrder(int id, const QString& name, const Pairs& pairs)
{
    QString children;
    int childId = id;
    for (const auto& [attribute, value] : pairs)
        children += QStringLiteral("{StyleAttribute %1 {{name \"%2\"} {value \"%3\"}} {}}")
                        .arg(QString::number(++childId), attribute, value);
    return QStringLiteral("{an 0 Style %1 {{name \"%2\"}} {%3}}").arg(QString::number(id), name, children);
}

// Builds an add order for a node with the given tag and id, placed under the node numbered parent.
QString nodeOrder(int parent, const QString& tag, int id, const Pairs& attributes)
{
    return QStringLiteral("{an %1 %2 %3 %4 {}}")
        .arg(QString::number(parent), tag, QString::number(id), attributeList(attributes));
}

// Wraps any number of orders in one om command, so a test's styles and nodes arrive in a single
// run.
QString om(const QString& orders)
{
    return QStringLiteral("om 1 {") + orders + QStringLiteral("}\n");
}

// The colour the widget draws its foreground with in the Active group, which is where the look
// tests expect styles to land.
QColor foreground(const QWidget* widget)
{
    return widget->palette().color(QPalette::Active, widget->foregroundRole());
}

QColor background(const QWidget* widget)
{
    return widget->palette().color(QPalette::Active, widget->backgroundRole());
}
} // namespace

// Each test runs on a new empty application created in init and removed in cleanup, so the styles
// and nodes of one test never reach the next.
class TestLook : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void colorNames_data();
    void colorNames();
    void colorFromValue();
    void coloursWaitForFirstShow_data();
    void coloursWaitForFirstShow();
    void imageReplacesBackgroundColour();
    void textColourFromParent();
    void textColourReachesChildrenShownFirst_data();
    void textColourReachesChildrenShownFirst();
    void removedBackgroundStopsFill();
    void styleChangeAppliesLook();
    void backgroundPixmapPassesDown();
    void fontSize_data();
    void fontSize();
    void fontWeightAndStyle_data();
    void fontWeightAndStyle();
    void fontDecoration_data();
    void fontDecoration();
    void fontFamily_data();
    void fontFamily();
    void installedFamiliesLoaded();
    void fontFromParent();
    void charsToPixels_data();
    void charsToPixels();
    void linesToPixels_data();
    void linesToPixels();
    void dockPositions_data();
    void dockPositions();
    void plainToolTips_data();
    void plainToolTips();
    void gridStretch_data();
    void gridStretch();

private:
    // Looks the id up in the current application's view. The result is null for an unknown id, and
    // callers such as widget() dereference it directly.
    Node* node(int id) const { return m_Controller->view().nodeById(id); }
    QWidget* widget(int id) const { return node(id)->widget(); }
    void run(const QString& orders) { m_Controller->runCommand(om(orders)); }
    // An Edit node (a Probe) with the attributes, styled by a Style "Probe" with the pairs.
    QFont styledProbeFont(const Pairs& style, const Pairs& attributes);

    ClientHarness m_Client;
    ControllerVM* m_Controller = nullptr;
};

// The Probe class is registered under five tags with different kinds. The application font is set
// to 8 points, the base from which the font tests derive their numbers; for example, "1.5em" gives
// 12.
void TestLook::initTestCase()
{
    NodeFactory::registerClass(QStringLiteral("Probe"), &makeProbe<NodeKind::Plain>);
    NodeFactory::registerClass(QStringLiteral("Grid"), &makeProbe<NodeKind::Grid>);
    NodeFactory::registerClass(QStringLiteral("ScrollGrid"), &makeProbe<NodeKind::ScrollGrid>);
    NodeFactory::registerClass(QStringLiteral("Group"), &makeProbe<NodeKind::Group>);
    NodeFactory::registerClass(QStringLiteral("Table"), &makeProbe<NodeKind::Table>);
    QFont font = QApplication::font();
    font.setPointSize(8);
    QApplication::setFont(font);
    initLookTables();
}

void TestLook::init()
{
    m_Controller = m_Client.replayApplication(root);
    QVERIFY(m_Controller);
}

void TestLook::cleanup()
{
    m_Client.remove(m_Controller);
}

// Own colour names, palette role names, the tool tip palette, #rrggbb and #rgb digits, and Qt
// colour names all resolve. grayText maps to the Disabled text colour, not an Active one. Empty,
// unknown and five-digit names are invalid.
void TestLook::colorNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("color");
    const QPalette palette = QApplication::palette();
    const QColor invalid;
    QTest::newRow("own name") << "lightRed" << QColor(0xff, 0x80, 0x80);
    QTest::newRow("own dark yellow") << "darkYellow" << QColor(0xaa, 0xaa, 0x00);
    QTest::newRow("own light teal") << "lightTeal" << QColor(0x33, 0xcc, 0xcc);
    QTest::newRow("work space") << "appWorkSpace" << QColor(0x80, 0x80, 0x80);
    QTest::newRow("teal") << "teal" << QColor(0x00, 0x80, 0x80);
    QTest::newRow("palette window") << "window" << palette.color(QPalette::Active, QPalette::Window);
    QTest::newRow("palette highlight") << "highLight" << palette.color(QPalette::Active, QPalette::Highlight);
    QTest::newRow("palette gray text") << "grayText" << palette.color(QPalette::Disabled, QPalette::Text);
    QTest::newRow("tool tip") << "infoBackground" << QToolTip::palette().color(QPalette::Active, QPalette::ToolTipBase);
    QTest::newRow("six digits") << "#00ff00" << QColor(0, 0xff, 0);
    QTest::newRow("three digits") << "#0f0" << QColor(0, 0xff, 0);
    QTest::newRow("Qt name") << "red" << QColor(0xff, 0, 0);
    QTest::newRow("empty") << "" << invalid;
    QTest::newRow("unknown") << "noSuchColour" << invalid;
    QTest::newRow("bad digits") << "#12345" << invalid;
}

void TestLook::colorNames()
{
    QFETCH(QString, name);
    QFETCH(QColor, color);
    const ColorSpec named(name);
    // The colour is compared only for valid rows, because these tests do not pin down the colour
    // of an invalid ColorSpec.
    QCOMPARE(named.isValid(), color.isValid());
    if (color.isValid())
        QCOMPARE(named.color(), color);
}

void TestLook::colorFromValue()
{
    // fromColor keeps the validity of the QColor it is given, and a default-built ColorSpec is
    // invalid.
    QVERIFY(ColorSpec::fromColor(Qt::blue).isValid());
    QCOMPARE(ColorSpec::fromColor(Qt::blue).color(), QColor(Qt::blue));
    QVERIFY(!ColorSpec::fromColor(QColor()).isValid());
    QVERIFY(!ColorSpec().isValid());
}

void TestLook::coloursWaitForFirstShow_data()
{
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<QString>("backgroundColor");
    QTest::addColumn<bool>("colouredAtBuild");
    // A node created hidden holds back its colours until its first show, unless its style also
    // sets a background colour. In that case the colours are applied at build.
    QTest::newRow("shown at build") << false << QString() << true;
    QTest::newRow("created hidden") << true << QString() << false;
    QTest::newRow("hidden with background") << true << QStringLiteral("lightTeal") << true;
}

void TestLook::coloursWaitForFirstShow()
{
    QFETCH(bool, hidden);
    QFETCH(QString, backgroundColor);
    QFETCH(bool, colouredAtBuild);
    Pairs style = {{"textColor", "lightRed"}, {"fontSize", "x-large"}};
    if (!backgroundColor.isNull())
        style.append({"backgroundColor", backgroundColor});
    run(styleOrder(100, "Probe", style) + nodeOrder(0, "Probe", 10, {{"hidden", hidden ? "1" : "0"}}));
    QWidget* probe = widget(10);
    QCOMPARE(probe->isVisible(), !hidden);
    // The font does not wait.
    QCOMPARE(probe->font().pointSize(), 16);
    // The foreground is lightRed only when the colours were applied at build.
    QCOMPARE(foreground(probe) == QColor(0xff, 0x80, 0x80), colouredAtBuild);
    // Updates node 10's hidden attribute; the first show applies any colours still held back.
    run("{un 10 {{hidden \"0\"}}}");
    QVERIFY(probe->isVisible());
    QCOMPARE(foreground(probe), QColor(0xff, 0x80, 0x80));
    if (!backgroundColor.isNull())
        QCOMPARE(background(probe), QColor(0x33, 0xcc, 0xcc));
}

void TestLook::imageReplacesBackgroundColour()
{
    // Both a background colour and a background image are given, and the widget does not take the
    // teal colour. The image file need not exist for this to hold.
    run(styleOrder(100, "Probe", {{"backgroundColor", "lightTeal"}, {"backgroundImage", "wall.png"}})
        + nodeOrder(0, "Probe", 10, {{"hidden", "1"}}));
    QVERIFY(background(widget(10)) != QColor(0x33, 0xcc, 0xcc));
}

void TestLook::textColourFromParent()
{
    // Grid 10's text colour reaches Probe 11, which has no style of its own. Probe 12 picks the
    // ".own" style through its style attribute, and that style overrides the inherited colour.
    run(styleOrder(100, "Grid", {{"textColor", "darkTeal"}, {"backgroundColor", "lightOrange"}})
        + styleOrder(200, ".own", {{"textColor", "olive"}}) + nodeOrder(0, "Grid", 10, {})
        + nodeOrder(10, "Probe", 11, {}) + nodeOrder(10, "Probe", 12, {{"style", "own"}}));
    QCOMPARE(foreground(widget(10)), QColor(0x00, 0x50, 0x50));
    QCOMPARE(foreground(widget(11)), QColor(0x00, 0x50, 0x50));
    QCOMPARE(foreground(widget(12)), QColor(0x80, 0x80, 0x00));
}

void TestLook::textColourReachesChildrenShownFirst_data()
{
    QTest::addColumn<bool>("hiddenAtBuild");
    QTest::newRow("shown at build") << false;
    QTest::newRow("shown later") << true;
}

void TestLook::textColourReachesChildrenShownFirst()
{
    QFETCH(bool, hiddenAtBuild);
    // Only a text colour: the containers' colours wait for their first show,
    // and Qt shows the children before their parents.
    run(styleOrder(100, "Grid", {{"textColor", "darkTeal"}}) + styleOrder(200, "Group", {{"textColor", "olive"}})
        + nodeOrder(0, "Grid", 10, {{"hidden", hiddenAtBuild ? "1" : "0"}}) + nodeOrder(10, "Probe", 11, {})
        + nodeOrder(10, "Group", 12, {}) + nodeOrder(12, "Probe", 13, {}));
    // In the hidden row the whole subtree is shown at once, when node 10 is shown after the build.
    if (hiddenAtBuild)
        run("{un 10 {{hidden \"0\"}}}");
    // Node 13 is the deepest widget, so its visibility means the whole chain has been shown.
    QVERIFY(widget(13)->isVisible());
    QCOMPARE(foreground(widget(10)), QColor(0x00, 0x50, 0x50));
    QCOMPARE(foreground(widget(11)), QColor(0x00, 0x50, 0x50));
    // The Group style's olive replaces Grid's dark teal for node 12 and passes on to node 13.
    QCOMPARE(foreground(widget(12)), QColor(0x80, 0x80, 0x00));
    QCOMPARE(foreground(widget(13)), QColor(0x80, 0x80, 0x00));
}

void TestLook::removedBackgroundStopsFill()
{
    run(styleOrder(100, ".a", {{"backgroundColor", "teal"}}) + styleOrder(200, ".b", {{"textColor", "olive"}})
        + nodeOrder(0, "Probe", 10, {{"style", "a"}}));
    // Style "a" gives a background colour, so the widget fills its background.
    QVERIFY(widget(10)->autoFillBackground());
    QCOMPARE(background(widget(10)), QColor(0x00, 0x80, 0x80));
    run("{un 10 {{style \"b\"}}}");
    // Style "b" sets only a text colour. Switching to it turns the fill off and returns the
    // background to the application palette.
    QVERIFY(!widget(10)->autoFillBackground());
    QCOMPARE(background(widget(10)), QApplication::palette().color(QPalette::Active, widget(10)->backgroundRole()));
}

void TestLook::styleChangeAppliesLook()
{
    run(styleOrder(100, ".a", {{"textColor", "teal"}, {"fontSize", "20pt"}})
        + styleOrder(200, ".b", {{"textColor", "lightMagenta"}}) + nodeOrder(0, "Probe", 10, {{"style", "a"}}));
    QCOMPARE(foreground(widget(10)), QColor(0x00, 0x80, 0x80));
    QCOMPARE(widget(10)->font().pointSize(), 20);
    run("{un 10 {{style \"b\"}}}");
    QCOMPARE(foreground(widget(10)), QColor(0xff, 0xc0, 0xff));
    // Style "b" has no font size, so the size falls back to the 8-point application font.
    QCOMPARE(widget(10)->font().pointSize(), 8);
}

void TestLook::backgroundPixmapPassesDown()
{
    run(styleOrder(100, ".own", {{"backgroundColor", "teal"}}) + nodeOrder(0, "Grid", 10, {})
        + nodeOrder(10, "Group", 11, {}) + nodeOrder(11, "Probe", 12, {})
        + nodeOrder(10, "Probe", 13, {{"style", "own"}}) + nodeOrder(0, "Grid", 20, {})
        + nodeOrder(20, "Probe", 21, {{"hidden", "1"}}) + nodeOrder(21, "Probe", 22, {}));
    QPixmap pixmap(4, 4);
    pixmap.fill(Qt::magenta);
    const auto texture = [this](int id) { return widget(id)->palette().brush(widget(id)->backgroundRole()).texture(); };
    // Grid 10 gets the texture, and so do its descendants 11 and 12. Equal cache keys show each
    // texture holds the same pixmap data.
    node(10)->setImage(pixmap, QStringLiteral("wall.png"), true);
    QCOMPARE(texture(10).cacheKey(), pixmap.cacheKey());
    QVERIFY(widget(10)->autoFillBackground());
    QCOMPARE(texture(11).cacheKey(), pixmap.cacheKey());
    QCOMPARE(texture(12).cacheKey(), pixmap.cacheKey());
    // Node 13 has its own background colour, so no texture reaches it.
    QVERIFY(texture(13).isNull());
    // An explicitly hidden widget keeps its image to itself.
    node(21)->setBackgroundPixmap(pixmap, false);
    QCOMPARE(texture(21).cacheKey(), pixmap.cacheKey());
    // (Its child sees the image only through the palette Qt passes down.)
    QVERIFY(!widget(22)->testAttribute(Qt::WA_SetPalette));
}

QFont TestLook::styledProbeFont(const Pairs& style, const Pairs& attributes)
{
    run(styleOrder(100, "Probe", style) + nodeOrder(0, "Probe", 10, attributes));
    // The font is computed from the application font with styledFont, not read from the widget, so
    // each row sees only what the style and the attributes produce.
    return styledFont(QApplication::font(), node(10));
}

void TestLook::fontSize_data()
{
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("points");
    // On the 8-point base, em multiplies: 1.5em gives 12 and .5em gives 4. The keywords map to
    // fixed sizes and match only in lower case. A fraction of a point, zero, a result below one
    // point (.1em gives 0.8) and anything too large all leave 8.
    QTest::newRow("em") << "1.5em" << 12;
    QTest::newRow("em below one") << ".5em" << 4;
    QTest::newRow("points") << "10pt" << 10;
    QTest::newRow("number") << "11" << 11;
    QTest::newRow("xx-small") << "xx-small" << 4;
    QTest::newRow("x-small") << "x-small" << 6;
    QTest::newRow("small") << "small" << 8;
    QTest::newRow("medium") << "medium" << 8;
    QTest::newRow("large") << "large" << 12;
    QTest::newRow("x-large") << "x-large" << 16;
    QTest::newRow("xx-large") << "xx-large" << 24;
    QTest::newRow("other word") << "Large" << 8;
    QTest::newRow("unreadable") << "9.5pt" << 8;
    QTest::newRow("zero") << "0pt" << 8;
    QTest::newRow("too small") << ".1em" << 8;
    QTest::newRow("huge") << "99999999pt" << 8;
    QTest::newRow("overflowing em") << "1e300em" << 8;
}

void TestLook::fontSize()
{
    QFETCH(QString, size);
    QFETCH(int, points);
    QCOMPARE(styledProbeFont({{"fontSize", size}}, {}).pointSize(), points);
}

void TestLook::fontWeightAndStyle_data()
{
    QTest::addColumn<Pairs>("style");
    QTest::addColumn<Pairs>("attributes");
    QTest::addColumn<int>("weight");
    QTest::addColumn<bool>("italic");
    // The bold attribute overrides the style's fontWeight. An unknown weight falls back to Normal,
    // and oblique is not taken as italic.
    QTest::newRow("plain") << Pairs{} << Pairs{} << int(QFont::Normal) << false;
    QTest::newRow("light") << Pairs{{"fontWeight", "light"}} << Pairs{} << int(QFont::Light) << false;
    QTest::newRow("demi-bold") << Pairs{{"fontWeight", "demi-bold"}} << Pairs{} << int(QFont::DemiBold) << false;
    QTest::newRow("bold word") << Pairs{{"fontWeight", "bold"}} << Pairs{} << int(QFont::Bold) << false;
    QTest::newRow("black") << Pairs{{"fontWeight", "black"}} << Pairs{} << int(QFont::Black) << false;
    QTest::newRow("unknown weight") << Pairs{{"fontWeight", "heavy"}} << Pairs{} << int(QFont::Normal) << false;
    QTest::newRow("bold attribute wins") << Pairs{{"fontWeight", "light"}} << Pairs{{"bold", "1"}} << int(QFont::Bold)
                                         << false;
    QTest::newRow("italic") << Pairs{{"fontStyle", "italic"}} << Pairs{} << int(QFont::Normal) << true;
    QTest::newRow("other style") << Pairs{{"fontStyle", "oblique"}} << Pairs{} << int(QFont::Normal) << false;
}

void TestLook::fontWeightAndStyle()
{
    QFETCH(Pairs, style);
    QFETCH(Pairs, attributes);
    QFETCH(int, weight);
    QFETCH(bool, italic);
    const QFont font = styledProbeFont(style, attributes);
    QCOMPARE(int(font.weight()), weight);
    QCOMPARE(font.italic(), italic);
}

void TestLook::fontDecoration_data()
{
    QTest::addColumn<Pairs>("style");
    QTest::addColumn<Pairs>("attributes");
    QTest::addColumn<bool>("underline");
    QTest::addColumn<bool>("overline");
    QTest::addColumn<bool>("strikeOut");
    // The textDecoration words combine. "none" anywhere in the list clears every line, including
    // the underline attribute. A textDecoration in the style replaces the attribute's underline.
    QTest::newRow("none given") << Pairs{} << Pairs{} << false << false << false;
    QTest::newRow("underline attribute") << Pairs{} << Pairs{{"underline", "1"}} << true << false << false;
    QTest::newRow("underline line-through")
        << Pairs{{"textDecoration", "underline line-through"}} << Pairs{} << true << false << true;
    QTest::newRow("overline") << Pairs{{"textDecoration", "overline"}} << Pairs{} << false << true << false;
    QTest::newRow("none underline") << Pairs{{"textDecoration", "none underline"}} << Pairs{{"underline", "1"}} << false
                                    << false << false;
    QTest::newRow("style overrides attribute")
        << Pairs{{"textDecoration", "overline"}} << Pairs{{"underline", "1"}} << false << true << false;
}

void TestLook::fontDecoration()
{
    QFETCH(Pairs, style);
    QFETCH(Pairs, attributes);
    QFETCH(bool, underline);
    QFETCH(bool, overline);
    QFETCH(bool, strikeOut);
    const QFont font = styledProbeFont(style, attributes);
    QCOMPARE(font.underline(), underline);
    QCOMPARE(font.overline(), overline);
    QCOMPARE(font.strikeOut(), strikeOut);
}

void TestLook::fontFamily_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<Pairs>("style");
    QTest::addColumn<Pairs>("attributes");
    QTest::addColumn<QString>("family");
    const QString unchanged = QApplication::font().family();
    const QStringList verdana = {"Verdana"};
    // The first family in the comma list that is installed wins. Quoted names and empty parts are
    // allowed, and the result comes out in lower case. A substitution is followed to an installed
    // family. Fixed pitch gives Courier New whatever the family.
    QTest::newRow("first installed") << verdana << Pairs{{"fontFamily", "'Arial Narrow', Verdana"}} << Pairs{}
                                     << "verdana";
    QTest::newRow("none installed") << QStringList{"Tahoma"} << Pairs{{"fontFamily", "'Arial Narrow', Verdana"}}
                                    << Pairs{} << unchanged;
    QTest::newRow("empty parts") << verdana << Pairs{{"fontFamily", ",, verdana ,"}} << Pairs{} << "verdana";
    QTest::newRow("substitute") << verdana << Pairs{{"fontFamily", "kestrel-sans"}} << Pairs{} << "verdana";
    QTest::newRow("fixed pitch") << verdana << Pairs{{"fontFamily", "Verdana"}} << Pairs{{"fontPitch", "fixed"}}
                                 << "Courier New";
}

void TestLook::fontFamily()
{
    QFETCH(QStringList, installed);
    QFETCH(Pairs, style);
    QFETCH(Pairs, attributes);
    QFETCH(QString, family);
    // The substitution is registered for every row. The installed list is replaced for the
    // computation, and loadFontFamilies is called after it so the tests that follow see the
    // families loaded again.
    QFont::insertSubstitution(QStringLiteral("kestrel-sans"), QStringLiteral("Verdana"));
    setInstalledFontFamilies(installed);
    const QFont font = styledProbeFont(style, attributes);
    loadFontFamilies();
    QCOMPARE(font.family(), family);
    // Only the fixed-pitch row has attributes.
    const bool fixed = !attributes.isEmpty();
    QCOMPARE(font.fixedPitch(), fixed);
    if (fixed)
        QCOMPARE(font.styleHint(), QFont::TypeWriter);
}

void TestLook::installedFamiliesLoaded()
{
    const QStringList families = QFontDatabase::families();
    if (families.isEmpty())
        QSKIP("no fonts installed");
    // A family that is really installed, placed after a name that does not exist. The result must
    // be that family, in lower case.
    const QString family = families.last();
    const QFont font = styledProbeFont({{"fontFamily", "no such family," + family}}, {});
    QCOMPARE(font.family(), family.toLower());
}

void TestLook::fontFromParent()
{
    // Bold from the Grid style reaches Probe 11, which adds italic from its own style. The parent
    // itself stays upright.
    run(styleOrder(100, "Grid", {{"fontWeight", "bold"}}) + styleOrder(200, "Probe", {{"fontStyle", "italic"}})
        + nodeOrder(0, "Grid", 10, {}) + nodeOrder(10, "Probe", 11, {}));
    QVERIFY(widget(10)->font().bold());
    QVERIFY(!widget(10)->font().italic());
    QVERIFY(widget(11)->font().bold());
    QVERIFY(widget(11)->font().italic());
}

void TestLook::charsToPixels_data()
{
    QTest::addColumn<int>("chars");
    QTest::addColumn<int>("extra");
    QTest::addColumn<QString>("sample");
    QTest::addColumn<int>("pixels");
    const QFontMetrics metrics(QApplication::font());
    const int m = metrics.horizontalAdvance(QLatin1Char('M'));
    const int zero = metrics.horizontalAdvance(QLatin1Char('0'));
    const int xxxx = metrics.horizontalAdvance(QStringLiteral("XXXX"));
    // The first six characters count as M widths and the rest as 0 widths, so ten gives 6 M plus 4
    // zeros. extra is added once. With a sample, its width is scaled by chars over its length: 8
    // of "XXXX" gives twice its width, and 3 gives 3 times its width over 4, rounded down. An
    // empty sample counts as none. A huge count is clamped to QWIDGETSIZE_MAX.
    QTest::newRow("one") << 1 << 0 << QString() << m;
    QTest::newRow("six") << 6 << 0 << QString() << 6 * m;
    QTest::newRow("seven") << 7 << 0 << QString() << 6 * m + zero;
    QTest::newRow("ten") << 10 << 0 << QString() << 6 * m + 4 * zero;
    QTest::newRow("extra") << 2 << 5 << QString() << 5 + 2 * m;
    QTest::newRow("sample, twice") << 8 << 0 << "XXXX" << 2 * xxxx;
    QTest::newRow("sample, same length") << 4 << 3 << "XXXX" << 3 + xxxx;
    QTest::newRow("sample, three of four") << 3 << 0 << "XXXX" << 3 * xxxx / 4;
    QTest::newRow("empty sample") << 3 << 0 << "" << 3 * zero;
    QTest::newRow("huge count") << std::numeric_limits<int>::max() << 0 << QString() << QWIDGETSIZE_MAX;
    QTest::newRow("huge count, sample") << std::numeric_limits<int>::max() << 0 << "XXXX" << QWIDGETSIZE_MAX;
}

void TestLook::charsToPixels()
{
    QFETCH(int, chars);
    QFETCH(int, extra);
    QFETCH(QString, sample);
    QFETCH(int, pixels);
    const Pairs attributes = sample.isNull() ? Pairs{} : Pairs{{"sample", sample}};
    run(nodeOrder(0, "Probe", 10, attributes));
    // Three routes are checked: from the node, from explicit metrics, and with no node. The
    // no-node route gives the same result only when there is no sample.
    QCOMPARE(::charsToPixels(chars, extra, node(10)), pixels);
    QCOMPARE(charsToPixelsWithMetrics(node(10), chars, QFontMetrics(QApplication::font()), extra), pixels);
    if (sample.isNull())
        QCOMPARE(::charsToPixels(chars, extra, nullptr), pixels);
}

void TestLook::linesToPixels_data()
{
    QTest::addColumn<int>("lines");
    QTest::newRow("one") << 1;
    QTest::newRow("three") << 3;
    QTest::newRow("none") << 0;
}

void TestLook::linesToPixels()
{
    QFETCH(int, lines);
    // Each line is the font height plus 8 pixels. For example, a height of 13 gives 21 per line
    // and 63 for three lines. Zero lines give 0, and the largest count is clamped to
    // QWIDGETSIZE_MAX.
    QCOMPARE(::linesToPixels(lines), (QFontMetrics(QApplication::font()).height() + 8) * lines);
    QFont font = QApplication::font();
    font.setPixelSize(11);
    QCOMPARE(linesToPixelsForFont(font, lines), (QFontMetrics(font).height() + 8) * lines);
    QCOMPARE(linesToPixelsForFont(font, std::numeric_limits<int>::max()), QWIDGETSIZE_MAX);
}

void TestLook::dockPositions_data()
{
    QTest::addColumn<QString>("position");
    QTest::addColumn<int>("area");
    // Matching ignores case, as "Right" shows. An empty or unknown word falls back to the right
    // area.
    QTest::newRow("left") << "left" << int(Qt::LeftToolBarArea);
    QTest::newRow("bottom") << "bottom" << int(Qt::BottomToolBarArea);
    QTest::newRow("top") << "top" << int(Qt::TopToolBarArea);
    QTest::newRow("none") << "none" << int(Qt::NoToolBarArea);
    QTest::newRow("right") << "right" << int(Qt::RightToolBarArea);
    QTest::newRow("capital Right") << "Right" << int(Qt::RightToolBarArea);
    QTest::newRow("empty") << "" << int(Qt::RightToolBarArea);
}

void TestLook::dockPositions()
{
    QFETCH(QString, position);
    QFETCH(int, area);
    QCOMPARE(int(dockFromPosition(position)), area);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // Under right-to-left only right is mirrored, to left; left itself stays left.
    const int mirrored = area == Qt::RightToolBarArea ? Qt::LeftToolBarArea : area;
    QCOMPARE(int(dockFromPosition(position)), mirrored);
    // Restores the direction so the tests that follow run left to right.
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

void TestLook::plainToolTips_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QStringLiteral("Enter the customer's name");
    QTest::newRow("empty") << QString();
    QTest::newRow("bold") << QStringLiteral("<b>bold</b>");
    QTest::newRow("picture") << QStringLiteral("<img src=\"/etc/hostname\">");
    QTest::newRow("spaces and lines") << QStringLiteral("<i>a  b\nc</i> & d");
}

void TestLook::plainToolTips()
{
    QFETCH(QString, text);
    // A picture tag pointing at a local file must come out as its literal text.
    const QString tip = plainToolTip(text);
    // A text that Qt shows as it stands is kept; one it would take for markup shows as it stands.
    if (!Qt::mightBeRichText(text)) {
        QCOMPARE(tip, text);
        return;
    }
    // The tip stays rich text. Rendering it gives back exactly the original, double spaces and
    // line break included.
    QVERIFY(Qt::mightBeRichText(tip));
    QTextDocument shown;
    shown.setHtml(tip);
    QCOMPARE(shown.toPlainText(), text);
}

void TestLook::gridStretch_data()
{
    // The container is node 10 (under node 1 when nested); its children are
    // probes at (posX, posY) 0,0 and 2,1.
    QTest::addColumn<QString>("tree");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    const QString two = QStringLiteral("{Probe 11 {} {}} {Probe 12 {{posX \"2\"} {posY \"1\"}} {}}");
    // The spacer goes one past the last used cell. Children at 0,0 and at column 2, row 1 put it
    // at row 2, column 3. The container's own span of 7 by 5 moves it to row 5, column 7, and a
    // huge span stops at maxGridExtent. No spacer is added for neither direction, for a Group
    // outside a grid, for a container whose only child is a Group or Table, or for a node without
    // a grid.
    QTest::newRow("grid") << "{an 0 Grid 10 {} {" + two + "}}" << true << true << 2 << 3;
    QTest::newRow("horizontal only") << "{an 0 Grid 10 {} {" + two + "}}" << true << false << 2 << 3;
    QTest::newRow("vertical only") << "{an 0 Grid 10 {} {" + two + "}}" << false << true << 2 << 3;
    QTest::newRow("neither") << "{an 0 Grid 10 {} {" + two + "}}" << false << false << -1 << -1;
    QTest::newRow("larger span") << "{an 0 Grid 10 {{gridWidth \"7\"} {gridHeight \"5\"}} {" + two + "}}" << true
                                 << true << 5 << 7;
    QTest::newRow("span from the peer is bounded")
        << "{an 0 Grid 10 {{gridWidth \"2000000000\"} {gridHeight \"2000000000\"}} {" + two + "}}" << true << true
        << maxGridExtent << maxGridExtent;
    QTest::newRow("scroll grid") << "{an 0 ScrollGrid 10 {} {" + two + "}}" << true << true << 2 << 3;
    QTest::newRow("group outside grid") << "{an 0 Group 10 {} {" + two + "}}" << true << true << -1 << -1;
    QTest::newRow("group in grid") << "{an 0 Grid 1 {} {{Group 10 {} {" + two + "}}}}" << true << true << 2 << 3;
    QTest::newRow("single group") << "{an 0 Grid 10 {} {{Group 11 {} {}}}}" << true << true << -1 << -1;
    QTest::newRow("single table") << "{an 0 Grid 10 {} {{Table 11 {} {}}}}" << true << true << -1 << -1;
    // A single probe at 0,0 puts the spacer at row 1, column 1.
    QTest::newRow("single probe") << "{an 0 Grid 10 {} {{Probe 11 {} {}}}}" << true << true << 1 << 1;
    QTest::newRow("plain node") << "{an 0 Probe 10 {} {}}" << true << true << -1 << -1;
}

void TestLook::gridStretch()
{
    QFETCH(QString, tree);
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    QFETCH(int, row);
    QFETCH(int, column);
    run(tree);
    Node* container = node(10);
    QVERIFY(container);
    QGridLayout* grid = container->gridLayout();
    // Counted before the call, so exactly one added spacer can be checked.
    const int items = grid ? grid->count() : 0;
    addGridStretch(container, horizontal, vertical);
    // A negative row means no spacer is expected: the count is unchanged and the "spacers"
    // property is not set.
    if (row < 0) {
        QCOMPARE(grid ? grid->count() : 0, items);
        QVERIFY(!grid || !grid->property("spacers").toBool());
        return;
    }
    QCOMPARE(grid->count(), items + 1);
    QLayoutItem* item = grid->itemAtPosition(row, column);
    QVERIFY(item && item->spacerItem());
    // The spacer has zero size, so it takes space only through Expanding. A direction that was not
    // asked for stays Fixed.
    QCOMPARE(item->sizeHint(), QSize(0, 0));
    const QSizePolicy policy = item->spacerItem()->sizePolicy();
    QCOMPARE(policy.horizontalPolicy(), horizontal ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    QCOMPARE(policy.verticalPolicy(), vertical ? QSizePolicy::Expanding : QSizePolicy::Fixed);
    QVERIFY(grid->property("spacers").toBool());
}

QTEST_MAIN(TestLook)
#include "tst_look.moc"
