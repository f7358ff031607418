/*
 * Turns a child node's grid position and span into cells of a QGridLayout, optionally shifted by
 * the place its container holds in an ancestor's grid. Labels are aligned in their cells by their
 * justify attribute.
 */
#include "windows/layouts/CellPlacement.h"

#include <QGridLayout>

#include "core/look/GridPlacement.h"
#include "core/protocol/Names.h"
#include "core/tree/Node.h"
#include "core/tree/NodeKind.h"

Qt::Alignment justifyAlignment(const Node* child)
{
    const int kind = child->kind();
    // Only Label and RipLABEL nodes that carry justify get an alignment. Any other value gives an
    // empty alignment, so the widget fills its cell.
    if ((kind != NodeKind::Label && kind != NodeKind::RipLABEL) || !child->hasAttribute(attrs::justify))
        return {};
    const QString justify = child->attribute(attrs::justify);
    if (justify == values::right)
        return Qt::AlignRight;
    if (justify == values::center)
        return Qt::AlignHCenter;
    if (justify == values::left)
        return Qt::AlignLeft;
    return {};
}

void placeInCells(QGridLayout* grid, const Node* child, qint64 rowOffset, qint64 columnOffset)
{
    if (!child->hasWidget())
        return;
    const GridCell cell = gridCellOf(child, rowOffset, columnOffset);
    grid->addWidget(child->widget(), cell.row, cell.column, cell.rowSpan, cell.columnSpan, justifyAlignment(child));
}

void placeChildInCells(QGridLayout* grid, const Node* container, const Node* child, CellOrigin origin)
{
    if (!grid)
        return;
    qint64 rowOffset = 0;
    qint64 columnOffset = 0;
    // With OwnGrid the offsets stay 0, while gridAncestor fills them with the container's place in
    // the ancestor grid.
    if (origin == CellOrigin::AncestorGrid)
        gridAncestor(container, &rowOffset, &columnOffset);
    placeInCells(grid, child, rowOffset, columnOffset);
}
