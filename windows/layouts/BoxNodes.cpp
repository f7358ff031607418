/*
 * Builds the widgets and box layouts of HBox and VBox nodes and keeps each child's widget at its
 * visible index. createWidget makes the widget and its layout, and buildBox hands the new box to
 * its parent's placeChild. Each child then arrives through this box's placeChild, which moves its
 * widget into the layout and sets its stretch. Grid extents add up along the box's direction and
 * take the largest child across it. An HBox becomes a field row once a field child is placed;
 * later children then get no stretch, and the box takes its parent's font.
 */
#include "windows/layouts/BoxNodes.h"

#include <QShowEvent>

#include "core/look/GridPlacement.h"
#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "windows/layouts/FBoxLayout.h"
#include "windows/layouts/SpacerItemNode.h"

namespace {
bool isField(int kind)
{
    return kind == NodeKind::FormField || kind == NodeKind::Button || kind == NodeKind::SpacerItem
           || kind == NodeKind::Label || kind == NodeKind::Image || kind == NodeKind::Canvas;
}
} // namespace

HBoxWidget::HBoxWidget(QWidget* parent, bool fixed)
    : QWidget(parent)
    , m_Fixed(fixed)
{}

void HBoxWidget::showEvent(QShowEvent* event)
{
    // Each show caps the width at what it is then, so the box can shrink later but never grows
    // past the width it showed with.
    if (m_Fixed)
        setMaximumWidth(width());
    QWidget::showEvent(event);
}

// Both boxes

QBoxLayout* BoxNode::boxLayout() const
{
    return m_Layout;
}

void BoxNode::buildBox(QWidget* widget, FBoxLayout* layout)
{
    widget->setObjectName(widgetName());
    // The widget is set first because the parent's insertChildWidget skips a child that has no
    // widget yet.
    setWidget(widget);
    m_Layout = layout;
    if (parent())
        parent()->placeChild(this);
}

bool BoxNode::insertChildWidget(Node* child)
{
    if (!child->hasWidget() || !m_Layout)
        return false;
    // Removing first lets the same call move a widget that is already in the layout. It goes in
    // with stretch 0 and no alignment, and callers set the stretch afterwards.
    m_Layout->removeWidget(child->widget());
    m_Layout->insertWidget(visibleIndexOf(child), child->widget(), 0, {});
    return true;
}

void BoxNode::reserveAlong(Node* child, bool horizontal, bool columns, bool rows, bool propagate)
{
    if (!m_Layout)
        return;
    // Only the box's own direction counts, so an HBox reserving rows or a VBox reserving columns
    // changes no stretch. The stretch is the size in pixels: children 100 and 300 pixels wide
    // share extra space 1:3.
    if (horizontal ? columns : rows) {
        if (QWidget* outer = child->outerWidget(this))
            m_Layout->setStretchFactor(outer, horizontal ? outer->width() : outer->height());
    }
    if (propagate)
        reserveSpaceInParent(columns, rows, propagate);
    // Applies the new stretches now rather than at the next layout pass.
    m_Layout->activate();
}

// HBox

HBoxNode::HBoxNode(Node* parent, const AttributeMap& attributes, View* view)
    : BoxNode(parent, attributes, view)
{}

HBoxNode::~HBoxNode() = default;

int HBoxNode::gridWidth() const
{
    // An explicit gridWidth attribute wins over the children's sum.
    if (hasAttribute(attrs::gridWidth))
        return Node::gridWidth();
    // The sum is kept in 64 bits and then bounded, so many wide children cannot overflow an int.
    // For example, children of width 2 and 3 give 5, unless the node's own width is larger.
    qint64 sum = 0;
    for (const Node* child : children())
        sum += child->gridWidth();
    return qMax(Node::gridWidth(), boundedGridExtent(sum));
}

int HBoxNode::gridHeight() const
{
    int height = Node::gridHeight();
    for (const Node* child : children())
        height = qMax(height, child->gridHeight());
    return height;
}

void HBoxNode::placeChild(Node* child)
{
    // Once true, the flag stays true for the rest of the box's life.
    if (!m_FieldRow)
        m_FieldRow = isField(child->kind());
    if (child->kind() == NodeKind::SpacerItem) {
        // A spacer is moved as a layout item, not as a widget, and gets no stretch.
        if (QSpacerItem* spacer = static_cast<SpacerItemNode*>(child)->spacer(); spacer && m_Layout) {
            m_Layout->removeItem(spacer);
            m_Layout->insertItem(visibleIndexOf(child), spacer);
        }
        return;
    }
    // Stretch 1 applies only before the box becomes a field row; afterwards children keep stretch
    // 0 and their natural width.
    if (insertChildWidget(child) && !m_FieldRow)
        m_Layout->setStretchFactor(child->widget(), 1);
}

int HBoxNode::kind() const
{
    return NodeKind::HBox;
}

void HBoxNode::reserveGridSpace(Node* child, bool columns, bool rows, bool propagate)
{
    reserveAlong(child, true, columns, rows, propagate);
}

void HBoxNode::createWidget()
{
    auto* widget =
        new HBoxWidget(parent() ? parent()->widget() : nullptr, attribute(attrs::sizePolicy) == values::fixed);
    buildBox(widget, new FHBoxLayout(widget, 0, formSpacing()));
}

QFont HBoxNode::font() const
{
    return m_FieldRow && parent() ? parent()->font() : Node::font();
}

// VBox

VBoxNode::VBoxNode(Node* parent, const AttributeMap& attributes, View* view)
    : BoxNode(parent, attributes, view)
{}

VBoxNode::~VBoxNode() = default;

int VBoxNode::gridWidth() const
{
    int width = Node::gridWidth();
    for (const Node* child : children())
        width = qMax(width, child->gridWidth());
    return width;
}

int VBoxNode::gridHeight() const
{
    // A VBox adds heights the way an HBox adds widths, in 64 bits and bounded.
    qint64 sum = 0;
    for (const Node* child : children())
        sum += child->gridHeight();
    return qMax(Node::gridHeight(), boundedGridExtent(sum));
}

void VBoxNode::placeChild(Node* child)
{
    // Every VBox child that has a widget stretches equally.
    if (insertChildWidget(child))
        m_Layout->setStretchFactor(child->widget(), 1);
}

int VBoxNode::kind() const
{
    return NodeKind::VBox;
}

void VBoxNode::reserveGridSpace(Node* child, bool columns, bool rows, bool propagate)
{
    reserveAlong(child, false, columns, rows, propagate);
}

void VBoxNode::createWidget()
{
    auto* widget = new QWidget(parent() ? parent()->widget() : nullptr);
    buildBox(widget, new FVBoxLayout(widget, 0, formSpacing()));
}
