/*
 * Builds the graphics items of each canvas shape on its Canvas's scene and files them with that
 * Canvas's view. createWidget runs once under a Canvas whose view exists: the subclass builds its
 * items in buildItems, fillColor is applied, and the Canvas then registers the items. liveView
 * gates recolouring, redraws and the hand-back of the items on destruction, which the view deletes
 * at its next update.
 */
#include "fields/canvas/CanvasItemNode.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsPolygonItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPen>

#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "fields/canvas/CanvasGeometry.h"
#include "fields/canvas/CanvasNode.h"
#include "fields/canvas/FCanvasView.h"

namespace {
QPen outlinePen()
{
    return QPen(Qt::black, 1, Qt::SolidLine);
}
} // namespace

CanvasItemNode::CanvasItemNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{}

CanvasItemNode::~CanvasItemNode()
{
    // The view hides and forgets the items at once and deletes them at its next update; once the
    // Canvas has gone, its scene deletes them instead.
    if (FCanvasView* view = liveView())
        view->discardItems(m_Items);
}

FCanvasView* CanvasItemNode::liveView() const
{
    // While the Canvas itself goes, it no longer answers its kind: its scene deletes the items.
    return parent() && parent()->kind() == NodeKind::Canvas ? m_View.data() : nullptr;
}

QList<QGraphicsItem*> CanvasItemNode::items() const
{
    return liveView() ? m_Items : QList<QGraphicsItem*>();
}

void CanvasItemNode::placeChild(Node*)
{}

void CanvasItemNode::createWidget()
{
    markNoWidget();
    const auto* canvas = dynamic_cast<const CanvasNode*>(parent());
    // Only once, and only under a Canvas whose view exists: a second call finds m_View set and
    // returns.
    if (!canvas || !canvas->canvasView() || m_View)
        return;
    m_View = canvas->canvasView();
    buildItems(*m_View->canvas());
    applyAttribute(attrs::fillColor);
    // Last, because placeChild reads items(), which stays empty until m_View is set and buildItems
    // has run.
    parent()->placeChild(this);
}

void CanvasItemNode::addFilledItem(QAbstractGraphicsShapeItem* item)
{
    m_Filled = item;
    addItem(item);
}

void CanvasItemNode::setFillColor(const QColor& color)
{
    if (m_Filled)
        m_Filled->setBrush(color);
}

void CanvasItemNode::attributeChanged(const QString& name, const QString& value)
{
    FCanvasView* view = liveView();
    // Nothing to recolour or redraw before createWidget or after the Canvas goes.
    if (!view)
        return;
    if (name == attrs::fillColor)
        setFillColor(QColor::fromString(value));
    // Any other attribute, geometry included, only redraws: the items keep the geometry they were
    // built with.
    view->scheduleUpdate();
}

std::array<QGraphicsEllipseItem*, 2> CanvasEllipseNode::addEllipses(QGraphicsScene& canvas, QPoint centre, QSize outer,
                                                                    QSize inner)
{
    // A rectangle of that size centred on centre, halved as reals: 185 wide about x 200 spans
    // 107.5 to 292.5.
    const auto around = [centre](QSize size) {
        return QRectF(centre.x() - size.width() / 2.0, centre.y() - size.height() / 2.0, size.width(), size.height());
    };
    // The ring has no outline; the fill, added after it, carries the black outline pen.
    QGraphicsEllipseItem* ring = canvas.addEllipse(around(outer), QPen(Qt::NoPen), QBrush(Qt::black));
    QGraphicsEllipseItem* fill = canvas.addEllipse(around(inner), outlinePen());
    addItem(ring);
    addFilledItem(fill);
    return {ring, fill};
}

int CanvasCircleNode::kind() const
{
    return NodeKind::CanvasCircle;
}

void CanvasCircleNode::buildItems(QGraphicsScene& canvas)
{
    const canvasGeometry::Ellipses shape =
        canvasGeometry::circle(intAttribute(attrs::startX), intAttribute(attrs::startY), intAttribute(attrs::diameter));
    addEllipses(canvas, shape.centre, shape.outer, shape.inner);
}

int CanvasArcNode::kind() const
{
    return NodeKind::CanvasArc;
}

void CanvasArcNode::buildItems(QGraphicsScene& canvas)
{
    const canvasGeometry::Ellipses shape =
        canvasGeometry::circle(intAttribute(attrs::startX), intAttribute(attrs::startY), intAttribute(attrs::diameter));
    // Angles in sixteenths of a degree, counter-clockwise from three o'clock.
    const int start = canvasGeometry::logical(intAttribute(attrs::startDegrees)) * 16;
    // Clamped before the multiplication, so the product fits an int; 90 degrees becomes 1440.
    const int length = canvasGeometry::logical(intAttribute(attrs::extentDegrees)) * 16;
    for (QGraphicsEllipseItem* ellipse : addEllipses(canvas, shape.centre, shape.outer, shape.inner)) {
        ellipse->setStartAngle(start);
        ellipse->setSpanAngle(length);
    }
}

int CanvasOvalNode::kind() const
{
    return NodeKind::CanvasOval;
}

void CanvasOvalNode::buildItems(QGraphicsScene& canvas)
{
    const canvasGeometry::Ellipses shape = canvasGeometry::oval(
        intAttribute(attrs::startX), intAttribute(attrs::startY), intAttribute(attrs::endX), intAttribute(attrs::endY));
    addEllipses(canvas, shape.centre, shape.outer, shape.inner);
}

int CanvasRectangleNode::kind() const
{
    return NodeKind::CanvasRectangle;
}

void CanvasRectangleNode::buildItems(QGraphicsScene& canvas)
{
    // Corners (300, 200) to (100, 800) come back with width -199 and height -601; normalized, the
    // rectangle starts at (101, 199) and is 199 by 601.
    const QRect shape = canvasGeometry::rectangle(intAttribute(attrs::startX), intAttribute(attrs::startY),
                                                  intAttribute(attrs::endX), intAttribute(attrs::endY));
    // Corners given the other way round make the same rectangle, not one of negative size.
    addFilledItem(canvas.addRect(QRectF(shape).normalized(), outlinePen()));
}

int CanvasLineNode::kind() const
{
    return NodeKind::CanvasLine;
}

void CanvasLineNode::buildItems(QGraphicsScene& canvas)
{
    // The line is filed with addItem only: its colour is its pen, set by setFillColor.
    m_Line = canvas.addLine(canvasGeometry::line(intAttribute(attrs::startX), intAttribute(attrs::startY),
                                                 intAttribute(attrs::endX), intAttribute(attrs::endY)));
    addItem(m_Line);
}

void CanvasLineNode::setFillColor(const QColor& color)
{
    // A negative width is taken as 0, which QPen draws as a cosmetic line one pixel wide.
    m_Line->setPen(QPen(QBrush(color), qMax(0, canvasGeometry::logical(intAttribute(attrs::width))), Qt::SolidLine));
}

int CanvasPolygonNode::kind() const
{
    return NodeKind::CanvasPolygon;
}

void CanvasPolygonNode::buildItems(QGraphicsScene& canvas)
{
    // With fewer than two vertices the outline has no lines.
    const QList<QPoint> vertices = canvasGeometry::polygonVertices(attribute(attrs::xyList));
    addFilledItem(canvas.addPolygon(QPolygonF(QPolygon(vertices)), QPen(Qt::NoPen)));
    // The outline lies above the fill.
    for (const QLine& edge : canvasGeometry::polygonOutline(vertices))
        addItem(canvas.addLine(edge, outlinePen()));
}
