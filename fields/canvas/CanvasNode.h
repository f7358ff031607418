#pragma once
// "Canvas": a drawing area on a form. Its children are shapes (arcs,
// circles, lines, ovals, polygons, rectangles) and texts, placed on a
// square of 1000 by 1000 logical units that the view scales to its size.

#include <QPointer>
#include <memory>

#include "core/tree/Node.h"
#include "fields/canvas/FCanvasView.h"

class ItemToolTip;

class CanvasNode : public Node
{
public:
    CanvasNode(Node* parent, const AttributeMap& attributes, View* view);
    ~CanvasNode() override;

    void placeChild(Node* child) override;
    int kind() const override;
    void createWidget() override;

    // Null before the widget is built.
    FCanvasView* canvasView() const { return m_CanvasView; }

private:
    QPointer<FCanvasView> m_CanvasView;
    std::unique_ptr<ItemToolTip> m_ToolTip;
};
