/*
 * Shows a canvas shape's comment as a tool tip. An event filter on the drawing widget takes each
 * tool-tip event, asks the node's canvas view for the shape under the mouse, and either shows that
 * shape's comment or hides any tip.
 */
#include "fields/canvas/ItemToolTip.h"

#include <QGraphicsItem>
#include <QHelpEvent>
#include <QToolTip>

#include "core/look/PlainToolTip.h"
#include "core/protocol/Names.h"
#include "fields/canvas/CanvasNode.h"
#include "fields/canvas/FCanvasView.h"

ItemToolTip::ItemToolTip(CanvasNode* node, QWidget* widget)
    : m_Node(node)
    , m_Widget(widget)
{
    widget->installEventFilter(this);
}

ItemToolTip::~ItemToolTip() = default;

bool ItemToolTip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_Widget || event->type() != QEvent::ToolTip)
        return false;
    maybeTip(static_cast<QHelpEvent*>(event));
    // Returning true even when the tip is hidden keeps the widget from handling the tool-tip event
    // itself.
    return true;
}

void ItemToolTip::maybeTip(const QHelpEvent* event)
{
    FCanvasView* view = m_Node->canvasView();
    Node* shape = nullptr;
    const QGraphicsItem* item = view ? view->shapeItemAt(view->mapToScene(event->pos()), &shape) : nullptr;
    const QString comment = shape ? shape->attribute(attrs::comment) : QString();
    // No view, no shape under the mouse, or an empty comment all hide a tip left over from another
    // shape.
    if (!item || comment.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    // The tip stays while the mouse is on the shape.
    const QRect area = view->mapFromScene(item->sceneBoundingRect()).boundingRect();
    // The area is the shape's scene bounds mapped into widget coordinates; Qt hides the tip once
    // the mouse leaves it.
    QToolTip::showText(event->globalPos(), plainToolTip(comment), m_Widget, area);
}
