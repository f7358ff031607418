/*
 * Paints a text over a Canvas's drawing. createWidget files the text once with the view of a
 * Canvas parent; the view then calls paint on every repaint, and the destructor takes the text off
 * the view while the Canvas lives.
 */
#include "fields/canvas/CanvasTextNode.h"

#include <QPainter>

#include "core/look/ColorSpec.h"
#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "fields/canvas/CanvasGeometry.h"
#include "fields/canvas/CanvasNode.h"
#include "fields/canvas/FCanvasView.h"

CanvasTextNode::CanvasTextNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{}

CanvasTextNode::~CanvasTextNode()
{
    if (FCanvasView* view = liveView())
        view->removeText(this);
}

FCanvasView* CanvasTextNode::liveView() const
{
    // While the Canvas itself goes, it no longer answers its kind, and its view has forgotten the texts.
    return parent() && parent()->kind() == NodeKind::Canvas ? m_View.data() : nullptr;
}

int CanvasTextNode::kind() const
{
    return NodeKind::CanvasText;
}

void CanvasTextNode::createWidget()
{
    markNoWidget();
    const auto* canvas = dynamic_cast<const CanvasNode*>(parent());
    // A second call finds m_View set and does not file the text twice.
    if (!canvas || !canvas->canvasView() || m_View)
        return;
    m_View = canvas->canvasView();
    parent()->placeChild(this);
}

// Whatever changed, only a redraw is needed: paint reads every attribute afresh.
void CanvasTextNode::attributeChanged(const QString&, const QString&)
{
    if (FCanvasView* view = liveView())
        view->scheduleUpdate();
}

void CanvasTextNode::paint(QPainter& painter, const QFontMetrics& metrics, QSize visible, int frameWidth) const
{
    const QString text = attribute(attrs::text);
    const QPoint start(intAttribute(attrs::startX), intAttribute(attrs::startY));
    // As wide as the text's advance and as high as the font, the box that textOrigin shifts by the
    // anchor.
    const QSize box(metrics.horizontalAdvance(text), metrics.height());
    painter.setPen(foregroundColorFor(attribute(attrs::fillColor)));
    painter.drawText(canvasGeometry::textOrigin(attribute(attrs::anchor), start, visible, frameWidth, box), text);
}
