// The Canvas through the fake runtime system: its shapes become items of a 1000 by 1000 drawing in the
// order they arrive, later shapes above earlier ones; changes are drawn once per pass of the event loop;
// shapes and canvas can go in any order.

#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QHelpEvent>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include "core/tree/NodeKind.h"
#include "fields/canvas/CanvasItemNode.h"
#include "fields/canvas/CanvasNode.h"
#include "fields/canvas/FCanvasView.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/support/TemporarySettings.h"

namespace {
// An interactive application whose form holds the Canvas 3 with the given shapes.
QString canvasTree(const QString& shapes,
                   const QString& parent = QStringLiteral("Canvas 3 {{width \"40\"} {height \"10\"}}"))
{
    // parent is the text of the node that holds the shapes, id included. The default is Canvas 3,
    // 40 wide and 10 high; one test passes a shape there instead. The tree takes ids 0, 1, 2, 5
    // and the parent's, so shapes use 10 and above.
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {runtimeStatus \"interactive\"} "
                          "{currentWindow \"1\"}} {{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} "
                          "{{Grid 5 {} {{%1 {%2}}}}}}}}}}}\n")
        .arg(parent, shapes);
}

// Ascending order puts the bottom-most item first: index 0 is the first shape's lowest item, and
// later indices lie above it.
QList<QGraphicsItem*> sortedItems(QGraphicsScene* scene)
{
    return scene->items(Qt::AscendingOrder);
}
} // namespace

class TestCanvas : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void widgetAndScene();
    void shapesBecomeItems();
    void laterShapesLieAbove();
    void fillColorRecolours();
    void nodeAtPoint();
    void shapeOutsideCanvasBuildsNothing();
    void smallDiameterLeavesEmptyFill();
    void polygonWithoutTwoVerticesHasNoOutline_data();
    void polygonWithoutTwoVerticesHasNoOutline();
    void removalInAnyOrder_data();
    void removalInAnyOrder();
    void shapesOutliveTheirView();
    void fiveChangesOneUpdate();
    void scaleFillsTheView();
    void toolTipShowsComment_data();
    void toolTipShowsComment();
    void hostileNumbers();
    void keysFromTheZreAreEscaped();

private:
    // Waits only for the window to show, not for focus, since the canvas takes no keyboard.
    bool build(const QString& shapes, int lastId);
    // Null when node 3 is absent or is no CanvasNode, as after the canvas is removed.
    CanvasNode* canvas() const { return dynamic_cast<CanvasNode*>(m_App->node(3)); }
    // Null whenever the canvas is null, so tests that remove or delete things can still call it.
    FCanvasView* view() const { return canvas() ? canvas()->canvasView() : nullptr; }
    void command(const QString& updates);

    TemporarySettings m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    // Declared after m_Client, so even without cleanup the app is destroyed before the client it
    // was built from.
    std::unique_ptr<TestApplication> m_App;
    // Serial of the next command. build sent "om 0", so numbering starts at 1.
    int m_Command = 1;
};

void TestCanvas::initTestCase()
{
    wireLayersOnce();
}

// Each test function gets its own client and application, so no shape or serial carries over
// between tests. A failing QVERIFY here fails that test before it runs.
void TestCanvas::init()
{
    m_Client = std::make_unique<ClientHarness>();
    m_App = std::make_unique<TestApplication>(*m_Client);
    QVERIFY(m_App->isConnected());
    m_Command = 1;
}

void TestCanvas::cleanup()
{
    // The app goes first, the reverse of the order in which init made them.
    m_App.reset();
    m_Client.reset();
}

bool TestCanvas::build(const QString& shapes, int lastId)
{
    if (!m_App->build(canvasTree(shapes), lastId))
        return false;
    QWidget* window = m_App->node(1)->widget();
    return QTest::qWaitFor([window] { return window->isVisible(); }, FakeZre::defaultTimeout);
}

// One command of updates; waits until the client has run it.
void TestCanvas::command(const QString& updates)
{
    // Each command also writes its serial to node 0's serial attribute, last within the same
    // command, so seeing it proves the updates before it were applied. The first call sends "om 1
    // {<updates> {un 0 {{serial "1"}}}}".
    const int serial = m_Command++;
    m_App->zre().sendCommand(QStringLiteral("om %1 {%2 {un 0 {{serial \"%1\"}}}}\n").arg(serial).arg(updates));
    QTRY_COMPARE(m_App->node(0)->attribute(QStringLiteral("serial")), QString::number(serial));
}

void TestCanvas::widgetAndScene()
{
    // An empty canvas, so 3 is the last id.
    QVERIFY(build(QString(), 3));
    FCanvasView* shown = view();
    QVERIFY(shown);
    QCOMPARE(canvas()->widget(), shown);
    QCOMPARE(shown->objectName(), QStringLiteral("w_Canvas"));
    // The drawing is 1000 by 1000 whatever the canvas's own width and height.
    QCOMPARE(shown->canvas()->sceneRect(), QRectF(0, 0, 1000, 1000));
    QCOMPARE(shown->focusPolicy(), Qt::NoFocus);
    QTRY_VERIFY(shown->isVisible());
    // Once shown its size stays.
    QCOMPARE(shown->minimumSize(), shown->size());
    QCOMPARE(shown->maximumSize(), shown->size());
}

void TestCanvas::shapesBecomeItems()
{
    // Logical y grows upwards and scene y = 1000 - y. The circle with startY 900 and diameter 200
    // therefore spans scene y 100 to 300.
    const QString shapes = QStringLiteral(
        "{CanvasCircle 10 {{startX \"100\"} {startY \"900\"} {diameter \"200\"} {fillColor \"red\"}} {}} "
        "{CanvasOval 11 {{startX \"100\"} {startY \"800\"} {endX \"500\"} {endY \"600\"}} {}} "
        "{CanvasArc 12 {{startX \"0\"} {startY \"1000\"} {diameter \"100\"} {startDegrees \"90\"} "
        "{extentDegrees \"45\"}} {}} "
        "{CanvasRectangle 13 {{startX \"100\"} {startY \"800\"} {endX \"300\"} {endY \"600\"}} {}} "
        "{CanvasLine 14 {{startX \"0\"} {startY \"0\"} {endX \"1000\"} {endY \"1000\"} {width \"5\"} "
        "{fillColor \"blue\"}} {}} "
        "{CanvasPolygon 15 {{xyList \"100 200 300 400 500 600\"}} {}} "
        "{CanvasText 16 {{text \"Hello\"} {startX \"10\"} {startY \"10\"}} {}}");
    QVERIFY(build(shapes, 16));
    const QList<QGraphicsItem*> items = sortedItems(view()->canvas());
    // Circle, oval and arc two each, the rectangle and the line one each, the polygon and its three edges.
    QCOMPARE(items.size(), 2 + 2 + 2 + 1 + 1 + 4);
    // Shapes draw into the scene and get no widget of their own.
    for (int id = 10; id <= 16; ++id)
        QVERIFY(!m_App->node(id)->hasWidget());

    // A circle is two ellipses. Below is the ring, a black disc with no pen. Above it is the fill,
    // inset 7.5 on each side (200 - 15 = 185), with the fill colour and a black pen.
    auto* ring = qgraphicsitem_cast<QGraphicsEllipseItem*>(items.at(0));
    auto* fill = qgraphicsitem_cast<QGraphicsEllipseItem*>(items.at(1));
    QVERIFY(ring && fill);
    QCOMPARE(ring->rect(), QRectF(100, 100, 200, 200));
    QCOMPARE(ring->brush().color(), QColor(Qt::black));
    QCOMPARE(ring->pen().style(), Qt::NoPen);
    QCOMPARE(fill->rect(), QRectF(107.5, 107.5, 185, 185));
    QCOMPARE(fill->brush().color(), QColor(Qt::red));
    QCOMPARE(fill->pen().color(), QColor(Qt::black));

    // The oval spans x 100 to 500, and in the flipped scene y 1000 - 800 = 200 to 1000 - 600 =
    // 400, giving rect (100, 200, 400, 200).
    auto* oval = qgraphicsitem_cast<QGraphicsEllipseItem*>(items.at(2));
    QCOMPARE(oval->rect(), QRectF(100, 200, 400, 200));
    // Qt angles count sixteenths of a degree. The arc's two ellipses, items 4 and 5, both span 45
    // degrees, and the upper one starts at 90.
    auto* arc = qgraphicsitem_cast<QGraphicsEllipseItem*>(items.at(5));
    QCOMPARE(arc->startAngle(), 90 * 16);
    QCOMPARE(arc->spanAngle(), 45 * 16);
    QCOMPARE(qgraphicsitem_cast<QGraphicsEllipseItem*>(items.at(4))->spanAngle(), 45 * 16);

    auto* rectangle = qgraphicsitem_cast<QGraphicsRectItem*>(items.at(6));
    QVERIFY(rectangle);
    // The rectangle from x 100 to 300 and y 800 to 600 comes out 201 wide and 199 high at scene
    // (100, 200); these exact sizes are pinned here.
    QCOMPARE(rectangle->rect(), QRectF(100, 200, 201, 199));

    auto* line = qgraphicsitem_cast<QGraphicsLineItem*>(items.at(7));
    QVERIFY(line);
    // The line's ends are flipped in y, so (0, 0) to (1000, 1000) becomes (0, 1000) to (1000, 0).
    // fillColor colours the pen and width sets its width.
    QCOMPARE(line->line(), QLineF(0, 1000, 1000, 0));
    QCOMPARE(line->pen().color(), QColor(Qt::blue));
    QCOMPARE(line->pen().widthF(), 5.0);

    auto* polygon = qgraphicsitem_cast<QGraphicsPolygonItem*>(items.at(8));
    QVERIFY(polygon);
    // Each pair in xyList reads as y then x, with y flipped: "100 200" becomes scene (200, 900),
    // "300 400" becomes (400, 700) and "500 600" becomes (600, 500).
    QCOMPARE(polygon->polygon(), QPolygonF(QPolygon({QPoint(200, 900), QPoint(400, 700), QPoint(600, 500)})));
    // The last of the three edges, item 11, closes the outline from the first vertex to the last.
    QCOMPARE(qgraphicsitem_cast<QGraphicsLineItem*>(items.at(11))->line(), QLineF(200, 900, 600, 500));
}

void TestCanvas::laterShapesLieAbove()
{
    QVERIFY(
        build(QStringLiteral("{CanvasRectangle 10 {{startX \"0\"} {startY \"1000\"} {endX \"500\"} {endY \"500\"}} {}} "
                             "{CanvasCircle 11 {{startX \"100\"} {startY \"900\"} {diameter \"200\"}} {}}"),
              11));
    // Shape 12 arrives in a later command and still stacks above everything built before it.
    command(QStringLiteral(
        "{an 3 CanvasRectangle 12 {{startX \"150\"} {startY \"850\"} {endX \"250\"} {endY \"750\"}} {}}"));
    const QList<QGraphicsItem*> items = sortedItems(view()->canvas());
    QCOMPARE(items.size(), 4);
    // Stacking values rise strictly in the order the items arrived, the ring below the fill inside
    // the circle.
    for (int i = 1; i < items.size(); ++i)
        QVERIFY(items.at(i)->zValue() > items.at(i - 1)->zValue());
    // The shape that came last is front-most where they overlap.
    QCOMPARE(view()->nodeAt(QPointF(200, 200)), m_App->node(12));
    // (110, 200) lies inside the circle, 90 from its centre (200, 200), but left of rectangle 12,
    // which starts at x 150.
    QCOMPARE(view()->nodeAt(QPointF(110, 200)), m_App->node(11));
    // (400, 400) lies only inside rectangle 10.
    QCOMPARE(view()->nodeAt(QPointF(400, 400)), m_App->node(10));
}

void TestCanvas::fillColorRecolours()
{
    QVERIFY(
        build(QStringLiteral("{CanvasRectangle 10 {{startX \"0\"} {startY \"1000\"} {endX \"500\"} {endY \"500\"}} {}} "
                             "{CanvasLine 11 {{startX \"0\"} {startY \"0\"} {endX \"10\"} {endY \"10\"}} {}}"),
              11));
    auto* rectangle = qgraphicsitem_cast<QGraphicsRectItem*>(sortedItems(view()->canvas()).at(0));
    auto* line = qgraphicsitem_cast<QGraphicsLineItem*>(sortedItems(view()->canvas()).at(1));
    // A rectangle without fillColor is drawn unfilled.
    QCOMPARE(rectangle->brush().style(), Qt::NoBrush);
    // Both updates go in one command, so both have been applied by the time command returns.
    command(QStringLiteral("{un 10 {{fillColor \"#00ff00\"}}} {un 11 {{width \"3\"}}}"));
    QCOMPARE(rectangle->brush().color(), QColor(0, 255, 0));
    // A width alone does not change the line's pen; the colour brings it.
    QCOMPARE(line->pen().widthF(), QPen().widthF());
    command(QStringLiteral("{un 11 {{fillColor \"red\"}}}"));
    QCOMPARE(line->pen().color(), QColor(Qt::red));
    QCOMPARE(line->pen().widthF(), 3.0);
    // Geometry is read once.
    command(QStringLiteral("{un 10 {{startX \"400\"}}}"));
    // The new startX is ignored, and the rectangle keeps its left edge at 0.
    QCOMPARE(rectangle->rect().left(), 0.0);
}

void TestCanvas::nodeAtPoint()
{
    QVERIFY(build(QStringLiteral("{CanvasCircle 10 {{startX \"100\"} {startY \"900\"} {diameter \"200\"}} {}} "
                                 "{CanvasPolygon 11 {{xyList \"100 600 100 900 400 750\"}} {}} "
                                 "{CanvasText 12 {{text \"Label\"} {startX \"500\"} {startY \"500\"}} {}}"),
                  12));
    // (200, 200) is the circle's centre.
    QCOMPARE(view()->nodeAt(QPointF(200, 200)), m_App->node(10));
    // The black ring belongs to the circle too.
    QCOMPARE(view()->nodeAt(QPointF(103, 200)), m_App->node(10));
    // The polygon's pairs "100 600", "100 900" and "400 750" become the scene triangle (600, 900),
    // (900, 900), (750, 600), which holds (750, 800).
    QCOMPARE(view()->nodeAt(QPointF(750, 800)), m_App->node(11));
    // Texts are no items: nothing is there.
    QCOMPARE(view()->nodeAt(QPointF(505, 495)), nullptr);
    // A corner far from every shape finds nothing either.
    QCOMPARE(view()->nodeAt(QPointF(990, 10)), nullptr);
}

// A shape belongs on a Canvas: anywhere else it builds nothing and nothing breaks.
void TestCanvas::shapeOutsideCanvasBuildsNothing()
{
    // Here the parent is a CanvasCircle in the Grid, with the text as its child. There is no
    // Canvas 3 and so no view, so the app's build is called directly.
    QVERIFY(m_App->build(canvasTree(QStringLiteral("{CanvasText 11 {{text \"x\"}} {}}"),
                                    QStringLiteral("CanvasCircle 10 {{startX \"1\"} {diameter \"50\"}}")),
                         11));
    // A polygon placed straight in the Grid and a fill change on the misplaced circle must both
    // pass without building anything.
    m_App->zre().sendCommand(
        QStringLiteral("om 1 {{an 5 CanvasPolygon 12 {{xyList \"1 2 3 4\"}} {}} {un 10 {{fillColor \"red\"}}}}\n"));
    // The widget no longer being pending shows that the client has finished with node 12.
    QTRY_VERIFY(m_App->node(12) && !m_App->node(12)->isWidgetPending());
    QVERIFY(!m_App->node(10)->hasWidget());
    m_App->zre().sendCommand(QStringLiteral("om 2 {{rn 12} {rn 10}}\n"));
    // The circle node is gone once the client has run command 2.
    QTRY_VERIFY(!m_App->node(10));
}

// A circle smaller than its ring has an empty fill, never one of negative size.
void TestCanvas::smallDiameterLeavesEmptyFill()
{
    QVERIFY(build(QStringLiteral("{CanvasCircle 10 {{startX \"500\"} {startY \"500\"} {diameter \"6\"} "
                                 "{fillColor \"red\"}} {}} "
                                 "{CanvasOval 11 {{startX \"0\"} {startY \"100\"} {endX \"10\"} {endY \"80\"}} {}}"),
                  11));
    const QList<QGraphicsItem*> items = sortedItems(view()->canvas());
    // With diameter 6 the fill would be 6 - 15 = -9 wide, so it comes out at zero size while the
    // ring keeps its 6 by 6.
    QCOMPARE(qgraphicsitem_cast<QGraphicsEllipseItem*>(items.at(0))->rect(), QRectF(500, 500, 6, 6));
    QCOMPARE(qgraphicsitem_cast<QGraphicsEllipseItem*>(items.at(1))->rect().size(), QSizeF(0, 0));
    // The oval is 10 wide and 20 high (y 100 down to 80), so its fill is max(10 - 15, 0) = 0 wide
    // and 20 - 15 = 5 high.
    QCOMPARE(qgraphicsitem_cast<QGraphicsEllipseItem*>(items.at(3))->rect().size(), QSizeF(0, 5));
}

void TestCanvas::polygonWithoutTwoVerticesHasNoOutline_data()
{
    QTest::addColumn<QString>("xyList");
    // The items the polygon builds: its filled shape alone below two vertices, plus one edge per
    // vertex from two vertices on.
    QTest::addColumn<int>("items");
    QTest::newRow("one vertex") << "100 200" << 1;
    QTest::newRow("no vertex") << "" << 1;
    // An odd single number makes no full pair, so it counts like no vertex at all.
    QTest::newRow("one number") << "100" << 1;
    QTest::newRow("two vertices") << "100 200 300 400" << 3;
}

void TestCanvas::polygonWithoutTwoVerticesHasNoOutline()
{
    QFETCH(QString, xyList);
    QFETCH(int, items);
    QVERIFY(build(QStringLiteral("{CanvasPolygon 10 {{xyList \"%1\"} {fillColor \"red\"}} {}}").arg(xyList), 10));
    QCOMPARE(view()->canvas()->items().size(), items);
}

void TestCanvas::removalInAnyOrder_data()
{
    QTest::addColumn<QString>("removals");
    QTest::addColumn<int>("itemsLeft");
    // The node a click at the square's bottom left corner finds, where the rectangle 11 lies.
    QTest::addColumn<int>("clicked");
    // The starting drawing has seven items: circle 2, rectangle 1, polygon 4 (shape and three
    // edges), text none. Removing the circle leaves 5.
    QTest::newRow("a shape") << "{rn 10}" << 5 << 11;
    QTest::newRow("a polygon") << "{rn 12}" << 3 << 11;
    // A text has no item, so removing it leaves all seven.
    QTest::newRow("a text") << "{rn 13}" << 7 << 11;
    QTest::newRow("every shape") << "{rn 10} {rn 11} {rn 12} {rn 13}" << 0 << 0;
    // The items of the shapes that went are gone, those of the new one stay.
    QTest::newRow("every shape, then a new one")
        << "{rn 10} {rn 11} {rn 12} {an 3 CanvasRectangle 14 {{endX \"100\"} {startY \"100\"}} {}}" << 1 << 14;
    // itemsLeft -1 marks rows after which the view itself must be gone; clicked 0 means nothing
    // may be found.
    QTest::newRow("shapes, then the canvas") << "{rn 10} {rn 12} {rn 3}" << -1 << 0;
    QTest::newRow("the canvas with its shapes") << "{rn 3}" << -1 << 0;
    QTest::newRow("the form around it") << "{rn 2}" << -1 << 0;
}

void TestCanvas::removalInAnyOrder()
{
    QFETCH(QString, removals);
    QFETCH(int, itemsLeft);
    QFETCH(int, clicked);
    // Rectangle 11, with startX and endY absent and read as 0, spans scene x 0 to 100 and y 900 to
    // 1000, where (50, 950) lies. The circle with startY 0 lies below the square.
    QVERIFY(build(QStringLiteral("{CanvasCircle 10 {{diameter \"100\"}} {}} "
                                 "{CanvasRectangle 11 {{endX \"100\"} {startY \"100\"}} {}} "
                                 "{CanvasPolygon 12 {{xyList \"1 2 3 4 5 6\"}} {}} "
                                 "{CanvasText 13 {{text \"t\"}} {}}"),
                  13));
    QCOMPARE(view()->canvas()->items().size(), 7);
    // QPointer turns null when the view is deleted, so the checks can detect a removed canvas
    // without touching freed memory.
    const QPointer<FCanvasView> shown = view();
    command(removals);
    if (itemsLeft < 0) {
        QVERIFY(shown.isNull());
        return;
    }
    // The items of shapes that went leave the drawing with its next update.
    QTRY_COMPARE(shown->canvas()->items().size(), itemsLeft);
    const QList<QGraphicsItem*> left = shown->canvas()->items();
    for (const QGraphicsItem* item : left)
        QVERIFY(item->isVisible());
    // A clicked value of 0 expects no node at all.
    QCOMPARE(shown->nodeAt(QPointF(50, 950)), clicked ? m_App->node(clicked) : nullptr);
    // What is left still goes with the canvas.
    command(QStringLiteral("{rn 3}"));
    QVERIFY(shown.isNull());
}

// Shapes reach their items only while the view lives: whatever deleted it, they free nothing twice.
void TestCanvas::shapesOutliveTheirView()
{
    QVERIFY(build(QStringLiteral("{CanvasCircle 10 {{diameter \"100\"}} {}} "
                                 "{CanvasPolygon 11 {{xyList \"1 2 3 4 5 6\"}} {}} "
                                 "{CanvasText 12 {{text \"t\"}} {}}"),
                  12));
    // The view is deleted directly, while its shape nodes still exist; shapes and canvas must go
    // on without it.
    delete view();
    // Updates, an addition and removals all reach shapes whose view is gone.
    command(QStringLiteral("{un 10 {{fillColor \"red\"}}} {un 12 {{text \"u\"}}} "
                           "{an 3 CanvasLine 14 {{endX \"5\"}} {}} {rn 10} {rn 11} {rn 12}"));
    QVERIFY(!m_App->node(10));
    command(QStringLiteral("{rn 3}"));
    // Removing the canvas also takes the line that was added after the view was gone.
    QVERIFY(!m_App->node(14));
}

// Changes in one command make one update of the canvas.
void TestCanvas::fiveChangesOneUpdate()
{
    QString shapes;
    // Five circles at x 200, 220, 240, 260 and 280.
    for (int id = 10; id < 15; ++id)
        shapes += QStringLiteral("{CanvasCircle %1 {{diameter \"100\"} {startX \"%2\"}} {}} ").arg(id).arg(id * 20);
    QVERIFY(build(shapes, 14));
    FCanvasView* shown = view();
    // The wait for a first update and the 50 ms pause let the build's own drawing finish before
    // counting starts.
    QTRY_VERIFY(shown->updateCount() > 0);
    QTest::qWait(50);
    const int before = shown->updateCount();
    QString updates;
    for (int id = 10; id < 15; ++id)
        updates += QStringLiteral("{un %1 {{fillColor \"green\"}}} ").arg(id);
    // Five fill changes in one command.
    command(updates);
    QTRY_COMPARE(shown->updateCount(), before + 1);
    QTest::qWait(50);
    // Still exactly one more after another 50 ms, so no second draw follows late.
    QCOMPARE(shown->updateCount(), before + 1);
}

// A view 1003 pixels wide with a frame of 1 shows the square at its own size: logical x 500 lands 500
// pixels into the drawing.
void TestCanvas::scaleFillsTheView()
{
    // A view standing alone, with no node behind it.
    FCanvasView view(nullptr, QStringLiteral("c"), 10, 10, nullptr, nullptr);
    view.setFrameStyle(QFrame::Box | QFrame::Plain);
    view.setLineWidth(1);
    QCOMPARE(view.frameWidth(), 1);
    // Inside the one-pixel frame the viewport is 1001 by 501. The expected scales are 1.0 across
    // and 0.5 down, i.e. 1000 and 500 pixels for the 1000 logical units.
    view.resize(1003, 503);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.size(), QSize(1003, 503));
    QCOMPARE(view.transform().m11(), 1.0);
    QCOMPARE(view.transform().m22(), 0.5);
    // Logical (500, 500) therefore maps to pixel (500, 250), and back again.
    QCOMPARE(view.mapFromScene(QPointF(500, 500)), QPoint(500, 250));
    QCOMPARE(view.mapToScene(QPoint(500, 250)), QPointF(500, 500));
}

void TestCanvas::toolTipShowsComment_data()
{
    QTest::addColumn<QString>("comment");
    QTest::newRow("plain") << QStringLiteral("North west");
    // A peer's markup shows as it stands: no picture from the workstation's files, no formatting.
    QTest::newRow("picture") << QStringLiteral("<img src=\"/etc/hostname\">");
    // Bold markup must show its tags, not bold text.
    QTest::newRow("bold") << QStringLiteral("<b>North</b> west");
}

void TestCanvas::toolTipShowsComment()
{
    QFETCH(QString, comment);
    QString omComment = comment;
    // The om text quotes attribute values, so quotes in the comment are escaped; the next check
    // shows the node still holds the comment unchanged.
    omComment.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    QVERIFY(
        build(QStringLiteral("{CanvasRectangle 10 {{startX \"0\"} {startY \"1000\"} {endX \"500\"} {endY \"500\"} "
                             "{comment \"%1\"}} {}} "
                             "{CanvasRectangle 11 {{startX \"500\"} {startY \"500\"} {endX \"1000\"} {endY \"0\"}} {}}")
                  .arg(omComment),
              11));
    QCOMPARE(m_App->node(10)->attribute(QStringLiteral("comment")), comment);
    FCanvasView* shown = view();
    QWidget* viewport = shown->viewport();
    // Sends the tool-tip help event that hovering would, at a viewport point with its global
    // position.
    const auto help = [viewport](QPointF at) {
        const QPoint point = at.toPoint();
        QHelpEvent event(QEvent::ToolTip, point, viewport->mapToGlobal(point));
        QApplication::sendEvent(viewport, &event);
    };
    // Scene (250, 250) lies inside rectangle 10, which spans scene x 0 to 500 and y 0 to 500.
    help(shown->mapFromScene(QPointF(250, 250)));
    QTRY_VERIFY(QToolTip::isVisible());
    // What the tip shows, as Qt reads its text.
    const QString tip = QToolTip::text();
    // Reads the tip as Qt would render it: as HTML when it might be rich text, else as plain text.
    // Its plain text must equal the comment, so any markup in it shows literally.
    QTextDocument shownText;
    if (Qt::mightBeRichText(tip))
        shownText.setHtml(tip);
    else
        shownText.setPlainText(tip);
    QCOMPARE(shownText.toPlainText(), comment);
    // A shape without a comment shows none.
    help(shown->mapFromScene(QPointF(750, 750)));
    QTRY_VERIFY(!QToolTip::isVisible());
}

// Numbers far outside the square, from a peer that means harm or made a mistake, draw and click like any.
void TestCanvas::hostileNumbers()
{
    // Values at both ends of the 32-bit range, plus 99999999999, which lies beyond it.
    QVERIFY(build(
        QStringLiteral("{CanvasCircle 10 {{startX \"-2147483648\"} {startY \"2147483647\"} "
                       "{diameter \"-2147483648\"} {fillColor \"red\"}} {}} "
                       "{CanvasOval 11 {{startX \"2147483647\"} {endX \"-2147483648\"} {endY \"99999999999\"}} {}} "
                       "{CanvasLine 12 {{endX \"2147483647\"} {endY \"-2147483648\"} {width \"2147483647\"} "
                       "{fillColor \"blue\"}} {}} "
                       "{CanvasPolygon 13 {{xyList \"2147483647 -2147483648 0 0 -2147483648 2147483647\"} "
                       "{fillColor \"green\"}} {}} "
                       "{CanvasRectangle 14 {{startX \"-2147483648\"} {startY \"-2147483648\"} "
                       "{endX \"2147483647\"} {endY \"2147483647\"}} {}} "
                       "{CanvasArc 15 {{diameter \"2147483647\"} {startDegrees \"2147483647\"} "
                       "{extentDegrees \"-2147483648\"}} {}} "
                       "{CanvasText 16 {{text \"far\"} {startX \"2147483647\"} {startY \"-2147483648\"}} {}}"),
        16));
    FCanvasView* shown = view();
    // A grab that yields an image shows the view painted all of these shapes.
    QVERIFY(!shown->viewport()->grab().toImage().isNull());
    // Rectangle 14 spans from the lowest value to the highest, so a node is found at the centre.
    QVERIFY(view()->nodeAt(QPointF(500, 500)));
}

// The keys a shape names go as the event's values: braces, quotes and the like escaped, so that the
// ZRE reads the event whole.
void TestCanvas::keysFromTheZreAreEscaped()
{
    // The om text escapes a brace, a quote and a backslash inside acceleratorKey1 and
    // acceleratorKey3, which the left and right clicks below send.
    QVERIFY(build(QStringLiteral("{CanvasRectangle 10 {{startX \"0\"} {startY \"1000\"} {endX \"1000\"} "
                                 "{endY \"0\"} {acceleratorKey1 \"\\{open\"} {acceleratorKey3 \"a\\\"b$\\\\\"}} {}}"),
                  10));
    QWidget* viewport = view()->viewport();
    const QPoint centre = view()->mapFromScene(QPointF(500, 500));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, centre);
    // The double space before idRef is part of the exact text.
    QCOMPARE(m_App->nextEvents(), QStringLiteral("{ KeyEvent 0 { { keyName \"\\{open\"}  { idRef \"10\"} } } "));
    // Answers the first event so that the next click's event goes out.
    m_App->zre().sendCommand(QStringLiteral("om 1 {}\n"));
    QTest::mouseClick(viewport, Qt::RightButton, {}, centre);
    // The dollar sign comes back escaped, along with the quote and the backslash.
    QCOMPARE(m_App->nextEvents(), QStringLiteral("{ KeyEvent 0 { { keyName \"a\\\"b\\$\\\\\"}  { idRef \"10\"} } } "));
}

QTEST_MAIN(TestCanvas)
#include "tst_canvas.moc"
