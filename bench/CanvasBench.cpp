/*
 * Compares a canvas of N mixed shapes built through the client with the same items placed directly
 * on a QGraphicsScene. Each side is timed twice: from the drawing's arrival to the viewport's
 * first paint, and from a recolour of every shape to the paint that shows it. MemoryWatch reads
 * /proc/self/status for the peak memory and for what remains after every shape is removed. shapeAt
 * gives both sides the same kinds, positions, sizes and colours. In each repeat the client runs
 * first and records its scene and view settings, which the bare run then applies, and each figure
 * keeps the best across repeats.
 */
#include "bench/CanvasBench.h"

#include <QCoreApplication>
#include <QFile>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QMainWindow>
#include <array>
#include <cstdio>
#include <malloc.h>
#include <memory>

#include "bench/BenchTiming.h"
#include "core/look/FieldSizes.h"
#include "core/net/ControllerVM.h"
#include "core/tree/Node.h"
#include "core/tree/View.h"
#include "fields/canvas/CanvasGeometry.h"

namespace {

using namespace benchTiming;

// The Canvas's size in characters and lines, small enough that its window needs no scroll bars on the
// offscreen platform's screen; and its node id.
constexpr int canvasWidth = 50;
constexpr int canvasHeight = 16;
// The Canvas is the only child of Grid 3 in windowFormGridCommand's tree; its shapes take ids from
// 10 upward.
constexpr int canvasId = 4;
// Shape kinds cycle with the index: 0 circle, 1 oval, 2 arc, 3 rectangle, 4 line, 5 polygon.
constexpr int kinds = 6;
const std::array<const char*, 4> colorNames{"red", "blue", "green", "yellow"};

// One shape of the mix, where both sides draw it.
struct Shape
{
    int kind;
    int x;
    int y;
    int size;
    int color;
};

// Example for index 7: kind 1 (an oval), x 259, y 471, size 69, colour 3 ("yellow"). x stays below
// 900, y within 100 to 979, and size within 20 to 99.
Shape shapeAt(int index)
{
    return {index % kinds, (index * 37) % 900, 100 + (index * 53) % 880, 20 + (index * 7) % 80, index % 4};
}

QString omShape(int index)
{
    const Shape shape = shapeAt(index);
    const QString common = QStringLiteral("{startX \"%1\"} {startY \"%2\"} {fillColor \"%3\"}")
                               .arg(shape.x)
                               .arg(shape.y)
                               .arg(QLatin1String(colorNames.at(shape.color)));
    // endX = x + size and endY = y - size / 2: for index 7 these are 328 and 437.
    const QString corner =
        QStringLiteral("{endX \"%1\"} {endY \"%2\"}").arg(shape.x + shape.size).arg(shape.y - shape.size / 2);
    QString tag;
    QString own;
    switch (shape.kind) {
    case 0:
        tag = QStringLiteral("CanvasCircle");
        own = QStringLiteral("{diameter \"%1\"}").arg(shape.size);
        break;
    case 1:
        tag = QStringLiteral("CanvasOval");
        own = corner;
        break;
    case 2:
        tag = QStringLiteral("CanvasArc");
        own = QStringLiteral("{diameter \"%1\"} {startDegrees \"30\"} {extentDegrees \"120\"}").arg(shape.size);
        break;
    case 3:
        tag = QStringLiteral("CanvasRectangle");
        own = corner;
        break;
    case 4:
        tag = QStringLiteral("CanvasLine");
        own = corner + QStringLiteral(" {width \"2\"}");
        break;
    default:
        tag = QStringLiteral("CanvasPolygon");
        own = QStringLiteral("{xyList \"%1 %2 %3 %4 %5 %6\"}")
                  .arg(shape.y)
                  .arg(shape.x)
                  .arg(shape.y - shape.size)
                  .arg(shape.x + shape.size / 2)
                  .arg(shape.y)
                  .arg(shape.x + shape.size);
        break;
    }
    // The two-string arg fills %3 and %4 in one pass, so no markers are looked for inside the
    // inserted texts.
    return QStringLiteral("{%1 %2 {%3 %4} {}}").arg(tag).arg(10 + index).arg(common, own);
}

QByteArray canvasCommand(int count)
{
    QString shapes;
    for (int i = 0; i < count; ++i)
        shapes += omShape(i);
    return windowFormGridCommand(QStringLiteral("{Canvas %1 {{width \"%2\"} {height \"%3\"}} {%4}}")
                                     .arg(canvasId)
                                     .arg(canvasWidth)
                                     .arg(canvasHeight)
                                     .arg(shapes)
                                     .toLatin1());
}

// Counts the paints of a viewport; waits for the next one.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget* viewport) { viewport->installEventFilter(this); }
    // Lets posted work run (layouts, 0 ms timers, paints) until a pass paints nothing more.
    void settle()
    {
        // paints starts at -1, so at least one pass runs. A pass that saw 3 paints is followed by
        // another, and the first pass that sees none ends the loop.
        for (int paints = -1; paints != m_Paints;) {
            paints = m_Paints;
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    void waitForPaint()
    {
        const int before = m_Paints;
        // Waits for one paint beyond the count on entry; if none comes, runEventsUntil's limit
        // stops the run.
        runEventsUntil([this, before] { return m_Paints != before; }, "the canvas was not painted");
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_Paints;
        return false;
    }

private:
    int m_Paints = 0;
};

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// Memory the process holds above a start: the peak since, and now.
class MemoryWatch
{
public:
    // Construct it right before the work to be measured: both the baseline and the peak reset
    // happen here.
    MemoryWatch()
    {
        // What the run before freed goes back first, so it does not count here; then the peak starts anew.
        malloc_trim(0);
        m_Start = statusKb("VmRSS");
        // Writing 5 to clear_refs resets VmHWM to the current resident size; if the file cannot be
        // opened, the peak keeps its older value.
        QFile references(QStringLiteral("/proc/self/clear_refs"));
        if (references.open(QIODevice::WriteOnly))
            references.write("5");
    }
    double peakMb() const { return double(statusKb("VmHWM") - m_Start) / 1024; }
    double nowMb() const { return double(statusKb("VmRSS") - m_Start) / 1024; }

private:
    long m_Start = 0;
};

// One run of either side; times in nanoseconds, memory in megabytes above the start.
struct Run
{
    double paint = 0;    // from the drawing's arrival to its first paint
    double recolour = 0; // from a new colour for every shape to the paint that shows them
    double peak = 0;     // the most the process held meanwhile
    double left = 0;     // what it still holds once every shape went, the canvas still shown

    void keepBest(const Run& other)
    {
        paint = benchTiming::keepBest(paint, other.paint);
        recolour = benchTiming::keepBest(recolour, other.recolour);
        // As with benchTiming::keepBest, a 0 reading stands for nothing kept yet and is replaced
        // by the next run's value.
        peak = peak == 0 ? other.peak : std::min(peak, other.peak);
        left = left == 0 ? other.left : std::min(left, other.left);
    }
};

// How the client's canvas keeps and paints its items: the floor takes the same, so that the two differ
// only by what the client adds.
struct SceneSettings
{
    // These defaults hold only until of() reads the client's view; runCanvasBench passes a fresh
    // instance to each client run.
    QGraphicsScene::ItemIndexMethod index = QGraphicsScene::BspTreeIndex;
    QGraphicsView::ViewportUpdateMode updates = QGraphicsView::MinimalViewportUpdate;
    QGraphicsView::OptimizationFlags optimizations;

    static SceneSettings of(const QGraphicsView& view)
    {
        return {view.scene()->itemIndexMethod(), view.viewportUpdateMode(), view.optimizationFlags()};
    }
    void applyTo(QGraphicsScene& scene, QGraphicsView& view) const
    {
        scene.setItemIndexMethod(index);
        view.setViewportUpdateMode(updates);
        view.setOptimizationFlags(optimizations);
    }
};

// The three commands of a client run: the drawing, a new colour for every shape, every shape removed.
struct Commands
{
    QByteArray build;
    QByteArray recolour;
    QByteArray removal;
};

int otherColor(int index)
{
    // The next colour in the list, wrapping around: yellow (3) becomes red (0).
    return (shapeAt(index).color + 1) % int(colorNames.size());
}

Commands canvasCommands(int count)
{
    QString recolour;
    QString removal;
    for (int i = 0; i < count; ++i) {
        recolour +=
            QStringLiteral("{un %1 {{fillColor \"%2\"}}}").arg(10 + i).arg(QLatin1String(colorNames.at(otherColor(i))));
        removal += QStringLiteral("{rn %1}").arg(10 + i);
    }
    // The build is om 0, so the recolour and removal follow as om 1 and om 2; every shape gets one
    // un and one rn, both for node 10 + i.
    return {canvasCommand(count), QStringLiteral("om 1 {%1}\n").arg(recolour).toLatin1(),
            QStringLiteral("om 2 {%1}\n").arg(removal).toLatin1()};
}

Run runThroughClient(Monitor& monitor, const Commands& commands, SceneSettings& settings)
{
    Run run;
    // Made before the controller, so the baseline excludes everything the run builds.
    const MemoryWatch memory;
    auto controller = std::make_unique<ControllerVM>(-1, &monitor, ConnectionSource::Replay, KeyCheck::Skip);
    auto start = Clock::now();
    receiveAll(*controller, commands.build);
    Node* canvas = controller->view().nodeById(canvasId);
    // The Canvas widget must be a QGraphicsView; a missing node or any other widget stops the run.
    auto* view = canvas && canvas->hasWidget() ? qobject_cast<QGraphicsView*>(canvas->widget()) : nullptr;
    expect(view != nullptr, "the canvas was not built");
    PaintWatch watch(view->viewport());
    watch.waitForPaint();
    run.paint = elapsedNs(start);
    // Read once the canvas is painted, and handed back to the caller for the bare run of the same
    // repeat.
    settings = SceneSettings::of(*view);
    // Lets every pending paint finish, so the recolour's clock starts with nothing queued.
    watch.settle();

    start = Clock::now();
    receiveAll(*controller, commands.recolour);
    watch.waitForPaint();
    run.recolour = elapsedNs(start);
    watch.settle();

    // What the client holds once the shapes went is its own to give back: nothing here helps it.
    receiveAll(*controller, commands.removal);
    watch.settle();
    // Read after the removal settled and before the controller goes, so the shown, empty canvas is
    // still counted.
    run.peak = memory.peakMb();
    run.left = memory.nowMb();
    controller.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
    return run;
}

// Puts items on a scene as the client does: each above the ones before it.
class Stack
{
public:
    // put only stacks: the item is already on the scene through an add call, and each call raises
    // z by 1, so later items draw above earlier ones.
    explicit Stack(QGraphicsScene& scene)
        : m_Scene(scene)
    {}
    QGraphicsScene& scene() { return m_Scene; }
    template <class Item>
    Item* put(Item* item)
    {
        item->setZValue(m_Z);
        m_Z += 1;
        return item;
    }

private:
    QGraphicsScene& m_Scene;
    qreal m_Z = 0;
};

std::array<QGraphicsEllipseItem*, 2> addEllipses(Stack& stack, const canvasGeometry::Ellipses& geometry,
                                                 const QColor& color)
{
    // A rectangle of the given size centred on geometry.centre: size 10 by 6 at (50, 40) gives
    // (45, 37, 10, 6).
    const auto around = [&geometry](QSize size) {
        return QRectF(geometry.centre.x() - size.width() / 2.0, geometry.centre.y() - size.height() / 2.0, size.width(),
                      size.height());
    };
    // The black outer ellipse goes first, then the inner one, outlined in black and filled with
    // the colour; back() is therefore the filled one.
    return {stack.put(stack.scene().addEllipse(around(geometry.outer), QPen(Qt::NoPen), QBrush(Qt::black))),
            stack.put(stack.scene().addEllipse(around(geometry.inner), QPen(Qt::black), QBrush(color)))};
}

// The items one shape of the mix makes, as the client makes them; answers the one its colour fills.
QGraphicsItem* addItems(Stack& stack, const Shape& shape, const QColor& color)
{
    QGraphicsScene& scene = stack.scene();
    const QPen outline(Qt::black, 1, Qt::SolidLine);
    // The same end corner as omShape's, so both sides draw from the same numbers.
    const int endX = shape.x + shape.size;
    const int endY = shape.y - shape.size / 2;
    switch (shape.kind) {
    case 0:
        return addEllipses(stack, canvasGeometry::circle(shape.x, shape.y, shape.size), color).back();
    case 1:
        return addEllipses(stack, canvasGeometry::oval(shape.x, shape.y, endX, endY), color).back();
    case 2: {
        const auto ellipses = addEllipses(stack, canvasGeometry::circle(shape.x, shape.y, shape.size), color);
        for (QGraphicsEllipseItem* item : ellipses) {
            // QGraphicsEllipseItem counts angles in sixteenths of a degree: 480 and 1920 stand for
            // the 30 and 120 degrees of omShape's arc, and both ellipses are cut.
            item->setStartAngle(30 * 16);
            item->setSpanAngle(120 * 16);
        }
        return ellipses.back();
    }
    case 3:
        // normalized gives the rectangle a positive width and height, whichever corner the
        // geometry puts first.
        return stack.put(scene.addRect(QRectF(canvasGeometry::rectangle(shape.x, shape.y, endX, endY)).normalized(),
                                       outline, QBrush(color)));
    case 4:
        // A line takes its colour from its 2-pixel pen, as omShape's width "2" asks, which is why
        // the recolour gives lines a new pen.
        return stack.put(
            scene.addLine(canvasGeometry::line(shape.x, shape.y, endX, endY), QPen(QBrush(color), 2, Qt::SolidLine)));
    default: {
        // Each vertex's y goes through canvasGeometry::canvasY. The polygon is filled without a
        // pen, and its edges go on as separate lines stacked above it.
        const QList<QPoint> vertices{QPoint(shape.x, canvasGeometry::canvasY(shape.y)),
                                     QPoint(shape.x + shape.size / 2, canvasGeometry::canvasY(shape.y - shape.size)),
                                     QPoint(shape.x + shape.size, canvasGeometry::canvasY(shape.y))};
        QGraphicsItem* polygon =
            stack.put(scene.addPolygon(QPolygonF(QPolygon(vertices)), QPen(Qt::NoPen), QBrush(color)));
        for (const QLine& edge : canvasGeometry::polygonOutline(vertices))
            stack.put(scene.addLine(edge, outline));
        return polygon;
    }
    }
}

Run runWithQt(int count, const SceneSettings& settings)
{
    const std::array<QColor, 4> colors{QColor(Qt::red), QColor(Qt::blue), QColor(Qt::green), QColor(Qt::yellow)};
    Run run;
    const MemoryWatch memory;
    // The clock starts before the window exists, so creating it, adding the items, showing and
    // painting all count.
    auto start = Clock::now();
    auto window = std::make_unique<QMainWindow>();
    auto* form = new QWidget(window.get());
    auto* grid = new QGridLayout(form);
    auto* view = new QGraphicsView(form);
    auto* scene = new QGraphicsScene(0, 0, canvasGeometry::side, canvasGeometry::side, view);
    // The client's index method, update mode and optimisations are set before any item is added.
    settings.applyTo(*scene, *view);
    Stack stack(*scene);
    // The item of each shape that takes its colour: the filled one, or the line.
    std::vector<QGraphicsItem*> coloured;
    coloured.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const Shape shape = shapeAt(i);
        coloured.push_back(addItems(stack, shape, colors.at(shape.color)));
    }
    view->setScene(scene);
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Sized from canvasWidth and canvasHeight through FieldSizes' conversions; with both scroll
    // bars off, only the scaled scene shows.
    view->setFixedSize(charsToPixels(canvasWidth, 0, nullptr), linesToPixels(canvasHeight));
    const int frame = view->frameWidth();
    // Maps the scene's square of canvasGeometry::side onto the view's size, with the frame width
    // passed to canvasGeometry::scale.
    view->setTransform(QTransform::fromScale(canvasGeometry::scale(view->width(), frame),
                                             canvasGeometry::scale(view->height(), frame)));
    grid->addWidget(view, 0, 0);
    window->setCentralWidget(form);
    PaintWatch watch(view->viewport());
    window->show();
    watch.waitForPaint();
    run.paint = elapsedNs(start);
    watch.settle();

    start = Clock::now();
    for (int i = 0; i < count; ++i) {
        QGraphicsItem* item = coloured.at(std::size_t(i));
        const QColor& color = colors.at(otherColor(i));
        // Lines hold their colour in their pen; every other coloured item is an ellipse, rectangle
        // or polygon, whose brush holds it.
        if (auto* line = qgraphicsitem_cast<QGraphicsLineItem*>(item))
            line->setPen(QPen(QBrush(color), 2, Qt::SolidLine));
        else
            static_cast<QAbstractGraphicsShapeItem*>(item)->setBrush(color);
    }
    watch.waitForPaint();
    run.recolour = elapsedNs(start);
    watch.settle();

    // The least bare Qt holds once its items went: the allocator's free pages given back.
    scene->clear();
    watch.settle();
    // Trimmed after the settle, so memory the deleted items freed goes back before the remainder
    // is read; the client's run gets no such call.
    malloc_trim(0);
    run.peak = memory.peakMb();
    run.left = memory.nowMb();
    window.reset();
    return run;
}

} // namespace

void runCanvasBench(Monitor& monitor, const std::vector<int>& sizes, int repeats)
{
    std::printf("\nCanvas of N shapes (circles, ovals, arcs, rectangles, lines, polygons in turn), best of %d\n"
                "paint: from one om command with every shape to the first paint; recolour: from one om command "
                "with a new fillColor for every shape to its paint; MB peak, and MB left once one om command "
                "removed every shape, above what the process held before\n"
                "floor: a bare QGraphicsScene and QGraphicsView in a QMainWindow with the same items and the "
                "client's scene and view settings, shown and painted, recoloured and painted, then cleared (its "
                "MB left with the allocator's free memory given back)\n\n"
                "       N  paint ms client    bare  ratio  recolour ms client    bare  ratio  "
                "MB peak client   bare  MB left client   bare\n",
                repeats);
    // Sizes run one after another and the client always goes first in a repeat, since the floor
    // needs its settings.
    for (int size : sizes) {
        const Commands commands = canvasCommands(size);
        Run client;
        Run floor;
        for (int i = 0; i < repeats; ++i) {
            SceneSettings settings;
            client.keepBest(runThroughClient(monitor, commands, settings));
            floor.keepBest(runWithQt(size, settings));
        }
        // Times print in ms (ns / 1e6) and memory in MB, and each ratio divides the client's
        // figure by the floor's.
        std::printf("%8d %15.1f %7.1f %6.2f %18.1f %7.1f %6.2f %14.1f %6.1f %14.1f %6.1f\n", size, client.paint / 1e6,
                    floor.paint / 1e6, client.paint / floor.paint, client.recolour / 1e6, floor.recolour / 1e6,
                    client.recolour / floor.recolour, client.peak, floor.peak, client.left, floor.left);
    }
}
