#pragma once
// The shapes of a Canvas that are items of its drawing: arcs, circles,
// lines, ovals, polygons and rectangles. A shape builds its items on the
// Canvas's scene when the Canvas places it, and only there: a shape under
// any other parent builds nothing. Its geometry is read once; later changes
// of "fillColor" recolour it, and every change redraws the canvas.

#include <QList>
#include <QPointer>
#include <array>

#include "core/tree/Node.h"

class FCanvasView;
class QAbstractGraphicsShapeItem;
class QColor;
class QGraphicsEllipseItem;
class QGraphicsItem;
class QGraphicsLineItem;
class QGraphicsScene;

class CanvasItemNode : public Node
{
public:
    CanvasItemNode(Node* parent, const AttributeMap& attributes, View* view);
    ~CanvasItemNode() override;

    void placeChild(Node* child) override;
    void createWidget() override;
    void attributeChanged(const QString& name, const QString& value) override;

    // The items in the order they lie, lowest first; empty while the shape has none.
    QList<QGraphicsItem*> items() const;

protected:
    // Builds the items on the scene, lowest first.
    virtual void buildItems(QGraphicsScene& canvas) = 0;
    // "fillColor": the brush of the item that shows the fill.
    virtual void setFillColor(const QColor& color);
    // The shape's items, in the order they lie; the node deletes them when it goes before its Canvas.
    void addItem(QGraphicsItem* item) { m_Items.append(item); }
    // The item that "fillColor" fills, added like the others.
    void addFilledItem(QAbstractGraphicsShapeItem* item);

private:
    // The view of the Canvas above, while both live: the items live as long as its scene.
    FCanvasView* liveView() const;

    QPointer<FCanvasView> m_View;
    QList<QGraphicsItem*> m_Items;
    QAbstractGraphicsShapeItem* m_Filled = nullptr;
};

// A circle, oval or arc: a filled ellipse on a black one 15 units larger, which shows as a black ring.
class CanvasEllipseNode : public CanvasItemNode
{
public:
    using CanvasItemNode::CanvasItemNode;

protected:
    // Both ellipses with their centre and sizes; answers them, the black one first.
    std::array<QGraphicsEllipseItem*, 2> addEllipses(QGraphicsScene& canvas, QPoint centre, QSize outer, QSize inner);
};

class CanvasCircleNode : public CanvasEllipseNode
{
public:
    using CanvasEllipseNode::CanvasEllipseNode;
    int kind() const override;

protected:
    void buildItems(QGraphicsScene& canvas) override;
};

class CanvasArcNode : public CanvasEllipseNode
{
public:
    using CanvasEllipseNode::CanvasEllipseNode;
    int kind() const override;

protected:
    void buildItems(QGraphicsScene& canvas) override;
};

class CanvasOvalNode : public CanvasEllipseNode
{
public:
    using CanvasEllipseNode::CanvasEllipseNode;
    int kind() const override;

protected:
    void buildItems(QGraphicsScene& canvas) override;
};

class CanvasRectangleNode : public CanvasItemNode
{
public:
    using CanvasItemNode::CanvasItemNode;
    int kind() const override;

protected:
    void buildItems(QGraphicsScene& canvas) override;
};

// A line: "fillColor" is its colour, drawn "width" units wide.
class CanvasLineNode : public CanvasItemNode
{
public:
    using CanvasItemNode::CanvasItemNode;
    int kind() const override;

protected:
    void buildItems(QGraphicsScene& canvas) override;
    void setFillColor(const QColor& color) override;

private:
    QGraphicsLineItem* m_Line = nullptr;
};

// A polygon from "xyList", filled, and outlined by black lines above the fill.
class CanvasPolygonNode : public CanvasItemNode
{
public:
    using CanvasItemNode::CanvasItemNode;
    int kind() const override;

protected:
    void buildItems(QGraphicsScene& canvas) override;
};
