#include "bench/CanvasBench.h"

#include <QCoreApplication>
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
#include <memory>

#include "bench/BenchTiming.h"
#include "core/look/FieldSizes.h"
#include "core/net/ControllerVM.h"
#include "core/tree/View.h"
#include "fields/canvas/CanvasGeometry.h"

namespace {

using namespace benchTiming;

// The Canvas's size in characters and lines, small enough that its window needs no scroll bars on the
// offscreen platform's screen; and its node id.
constexpr int canvasWidth = 50;
constexpr int canvasHeight = 16;
constexpr int canvasId = 4;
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

// Waits until the viewport has painted once after the measurement began.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget* viewport) { viewport->installEventFilter(this); }
    void waitForPaint()
    {
        while (!m_Painted)
            QCoreApplication::processEvents();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_Painted = true;
        return false;
    }

private:
    bool m_Painted = false;
};

double buildThroughClient(Monitor& monitor, const QByteArray& command)
{
    auto controller = std::make_unique<ControllerVM>(-1, &monitor, ConnectionSource::Replay, KeyCheck::Skip);
    const auto start = Clock::now();
    controller->receiveData(command.constData(), command.size());
    Node* canvas = controller->view().nodeById(canvasId);
    auto* view = canvas && canvas->hasWidget() ? qobject_cast<QGraphicsView*>(canvas->widget()) : nullptr;
    if (!view) {
        std::fprintf(stderr, "kestrel_bench: the canvas was not built\n");
        std::exit(EXIT_FAILURE);
    }
    PaintWatch watch(view->viewport());
    watch.waitForPaint();
    const double ns = elapsedNs(start);
    controller.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents();
    return ns;
}

// Puts items on a scene as the client does: each above the ones before it.
class Stack
{
public:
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
    const auto around = [&geometry](QSize size) {
        return QRectF(geometry.centre.x() - size.width() / 2.0, geometry.centre.y() - size.height() / 2.0, size.width(),
                      size.height());
    };
    return {stack.put(stack.scene().addEllipse(around(geometry.outer), QPen(Qt::NoPen), QBrush(Qt::black))),
            stack.put(stack.scene().addEllipse(around(geometry.inner), QPen(Qt::black), QBrush(color)))};
}

// The items one shape of the mix makes, as the client makes them.
void addItems(Stack& stack, const Shape& shape, const QColor& color)
{
    QGraphicsScene& scene = stack.scene();
    const QPen outline(Qt::black, 1, Qt::SolidLine);
    const int endX = shape.x + shape.size;
    const int endY = shape.y - shape.size / 2;
    switch (shape.kind) {
    case 0:
        addEllipses(stack, canvasGeometry::circle(shape.x, shape.y, shape.size), color);
        break;
    case 1:
        addEllipses(stack, canvasGeometry::oval(shape.x, shape.y, endX, endY), color);
        break;
    case 2:
        for (QGraphicsEllipseItem* item :
             addEllipses(stack, canvasGeometry::circle(shape.x, shape.y, shape.size), color)) {
            item->setStartAngle(30 * 16);
            item->setSpanAngle(120 * 16);
        }
        break;
    case 3:
        stack.put(scene.addRect(QRectF(canvasGeometry::rectangle(shape.x, shape.y, endX, endY)).normalized(), outline,
                                QBrush(color)));
        break;
    case 4:
        stack.put(
            scene.addLine(canvasGeometry::line(shape.x, shape.y, endX, endY), QPen(QBrush(color), 2, Qt::SolidLine)));
        break;
    default: {
        const QList<QPoint> vertices{QPoint(shape.x, canvasGeometry::canvasY(shape.y)),
                                     QPoint(shape.x + shape.size / 2, canvasGeometry::canvasY(shape.y - shape.size)),
                                     QPoint(shape.x + shape.size, canvasGeometry::canvasY(shape.y))};
        stack.put(scene.addPolygon(QPolygonF(QPolygon(vertices)), QPen(Qt::NoPen), QBrush(color)));
        for (const QLine& edge : canvasGeometry::polygonOutline(vertices))
            stack.put(scene.addLine(edge, outline));
        break;
    }
    }
}

double buildWithQt(int count)
{
    const std::array<QColor, 4> colors{QColor(Qt::red), QColor(Qt::blue), QColor(Qt::green), QColor(Qt::yellow)};
    const auto start = Clock::now();
    auto window = std::make_unique<QMainWindow>();
    auto* form = new QWidget(window.get());
    auto* grid = new QGridLayout(form);
    auto* view = new QGraphicsView(form);
    auto* scene = new QGraphicsScene(0, 0, canvasGeometry::side, canvasGeometry::side, view);
    Stack stack(*scene);
    for (int i = 0; i < count; ++i) {
        const Shape shape = shapeAt(i);
        addItems(stack, shape, colors.at(shape.color));
    }
    view->setScene(scene);
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setFixedSize(charsToPixels(canvasWidth, 0, nullptr), linesToPixels(canvasHeight));
    const int frame = view->frameWidth();
    view->setTransform(QTransform::fromScale(canvasGeometry::scale(view->width(), frame),
                                             canvasGeometry::scale(view->height(), frame)));
    grid->addWidget(view, 0, 0);
    window->setCentralWidget(form);
    PaintWatch watch(view->viewport());
    window->show();
    watch.waitForPaint();
    const double ns = elapsedNs(start);
    window.reset();
    return ns;
}

} // namespace

void runCanvasBench(Monitor& monitor, const std::vector<int>& sizes, int repeats)
{
    std::printf("\nCanvas of N shapes (circles, ovals, arcs, rectangles, lines, polygons in turn) from one om "
                "command, shown and painted, best of %d\n"
                "floor: a bare QGraphicsScene and QGraphicsView in a QMainWindow with the same items, shown and "
                "painted\n\n"
                "       N   us client    us bare Qt    ratio   us/shape client\n",
                repeats);
    double first = 0;
    double last = 0;
    for (int size : sizes) {
        const QByteArray text = canvasCommand(size);
        double client = 0;
        double floor = 0;
        for (int i = 0; i < repeats; ++i) {
            client = keepBest(client, buildThroughClient(monitor, text));
            floor = keepBest(floor, buildWithQt(size));
        }
        std::printf("%8d %11.0f %13.0f %8.2f %17.2f\n", size, client / 1000, floor / 1000, client / floor,
                    client / 1000 / size);
        last = client / size;
        if (first == 0)
            first = last;
    }
    std::printf("\nus/shape growth from %d to %d shapes (1.0 = flat): x%.2f\n", sizes.front(), sizes.back(),
                last / first);
}
