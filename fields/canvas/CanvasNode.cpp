#include "fields/canvas/CanvasNode.h"

#include <QGraphicsItem>

#include "core/tree/NodeKind.h"
#include "fields/canvas/CanvasItemNode.h"
#include "fields/canvas/CanvasTextNode.h"
#include "fields/canvas/ItemToolTip.h"

CanvasNode::CanvasNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{}

CanvasNode::~CanvasNode()
{
    m_ToolTip.reset();
    // The shapes go after this: they find no Canvas above them any more and leave their items to the
    // scene, which deletes them with the view.
    if (m_CanvasView)
        m_CanvasView->forgetNodes();
}

int CanvasNode::kind() const
{
    return NodeKind::Canvas;
}

void CanvasNode::createWidget()
{
    m_CanvasView =
        new FCanvasView(parent() ? parent()->widget() : nullptr, widgetName(), width(), height(), this, view());
    setWidget(m_CanvasView);
    m_ToolTip = std::make_unique<ItemToolTip>(this, m_CanvasView->viewport());
    if (parent())
        parent()->placeChild(this);
}

void CanvasNode::placeChild(Node* child)
{
    if (!m_CanvasView)
        return;
    if (child->kind() == NodeKind::CanvasText) {
        m_CanvasView->addText(static_cast<CanvasTextNode*>(child));
    } else if (auto* shape = dynamic_cast<CanvasItemNode*>(child)) {
        // The black ellipse first, so that it lies below the fill, and every later shape above earlier ones.
        for (QGraphicsItem* item : shape->items())
            m_CanvasView->registerItem(item, shape);
    }
    m_CanvasView->scheduleUpdate();
}
