/*
 * Builds a Grid node's widget and FGridLayout, and places children in its cells through
 * placeInCells. After all widgets exist, widgetsCreated adds the grid stretch and then spaceGroups
 * pads each group frame on every side where another group lies, judged against the bounding box of
 * all the group cells.
 */
#include "windows/layouts/GridNode.h"

#include "core/look/GridPlacement.h"
#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "windows/layouts/CellPlacement.h"
#include "windows/layouts/FGridLayout.h"
#include "windows/layouts/GroupNode.h"

GridNode::GridNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{}

GridNode::~GridNode() = default;

void GridNode::placeChild(Node* child)
{
    placeInCells(m_Layout, child);
}

int GridNode::kind() const
{
    return NodeKind::Grid;
}

QGridLayout* GridNode::gridLayout() const
{
    return m_Layout;
}

void GridNode::attributeChanged(const QString& name, const QString& value)
{
    // Only the hidden attribute matters here; values::one hides, and any other value shows the
    // whole tree.
    if (name != attrs::hidden)
        return;
    if (value == values::one)
        hide();
    else
        showTree();
}

void GridNode::createWidget()
{
    // With no parent node the widget has no parent widget.
    auto* widget = new QWidget(parent() ? parent()->widget() : nullptr);
    widget->setObjectName(widgetName());
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setWidget(widget);
    m_Layout = new FGridLayout(widget, widgetName() + QLatin1Char('_') + objectNames::GridLayout, this, 1, 1, 0,
                               formSpacing());
    // The layout must exist before the parent places this node.
    if (parent())
        parent()->placeChild(this);
}

void GridNode::widgetsCreated()
{
    addGridStretch(this, m_StretchHorizontal, m_StretchVertical);
    spaceGroups();
}

void GridNode::spaceGroups()
{
    QList<GroupNode*> groups;
    for (Node* child : children()) {
        // Only children of kind Group that already have a frame take part.
        if (auto* group = child->kind() == NodeKind::Group ? static_cast<GroupNode*>(child) : nullptr;
            group && group->frame())
            groups.append(group);
    }
    if (groups.isEmpty())
        return;
    // Only a formSpacing() of exactly 6 picks the smaller spacing.
    const bool compact = formSpacing() == 6;
    // The bounds start at the far ends, so the min and max below shrink them to the cells the
    // groups actually use.
    int left = gridWidth();
    int right = 0;
    int top = gridHeight();
    int bottom = 0;
    for (const GroupNode* group : std::as_const(groups)) {
        const GridCell cell = gridCellOf(group);
        left = qMin(left, cell.column);
        right = qMax(right, cell.column + cell.columnSpan - 1);
        top = qMin(top, cell.row);
        bottom = qMax(bottom, cell.row + cell.rowSpan - 1);
    }
    const int sideSpacing = compact ? 2 : 3;
    const int endSpacing = compact ? 0 : 1;
    // Example: one group in column 0 and one in columns 1 to 2 give left 0 and right 2. The first
    // group ends at 0 < 2 and gets right spacing; the second starts at 1 > 0 and gets left
    // spacing, but it ends at 2, so it gets no right spacing.
    for (GroupNode* group : std::as_const(groups)) {
        const GridCell cell = gridCellOf(group);
        if (cell.column > left)
            group->frame()->setLeftSpacing(sideSpacing);
        if (cell.row > top)
            group->frame()->setTopSpacing(endSpacing);
        if (cell.column + cell.columnSpan - 1 < right)
            group->frame()->setRightSpacing(sideSpacing);
        if (cell.row + cell.rowSpan - 1 < bottom)
            group->frame()->setBottomSpacing(endSpacing);
    }
}
