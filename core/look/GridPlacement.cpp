/*
 * Clamps the grid positions and spans taken from nodes into the bounds of a grid, finds the
 * ancestor whose grid a node's cell lies in, and manages row and column stretch. boundedGridCell
 * is the single clamp: the extent, end and cell helpers all go through it. gridAncestor returns
 * offsets of the kind gridCellOf takes. addGridStretch keeps cells at the top left by adding an
 * expanding spacer past the last row and column.
 */
#include "core/look/GridPlacement.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QSpacerItem>

#include "core/protocol/Names.h"
#include "core/tree/Node.h"
#include "core/tree/NodeKind.h"

namespace {
// The core knows no FGridLayout class: it sets the grid's "spacers" property by name.
const char* const spacersProperty = "spacers";

bool takesStretch(const Node* container)
{
    const int kind = container->kind();
    // A Group takes stretch only when it sits in a grid; other kinds besides Grid and ScrollGrid
    // never do.
    return kind == NodeKind::Grid || kind == NodeKind::ScrollGrid || (kind == NodeKind::Group && container->isInGrid());
}

// A single Group or Table fills its cell by itself.
bool fillsItself(const Node* container)
{
    // No children, or more than one child, never fill the cell by themselves.
    if (container->children().size() != 1)
        return false;
    const int kind = container->children().first()->kind();
    return kind == NodeKind::Group || kind == NodeKind::Table;
}

QSizePolicy::Policy policy(bool expanding)
{
    return expanding ? QSizePolicy::Expanding : QSizePolicy::Fixed;
}
} // namespace

Qt::ToolBarArea dockFromPosition(const QString& position)
{
    if (position == values::left)
        return Qt::LeftToolBarArea;
    if (position == values::bottom)
        return Qt::BottomToolBarArea;
    if (position == values::top)
        return Qt::TopToolBarArea;
    if (position == values::none)
        return Qt::NoToolBarArea;
    // Any other word, an empty one included, docks on the right, or on the left in a right-to-left
    // layout.
    return QGuiApplication::isRightToLeft() ? Qt::LeftToolBarArea : Qt::RightToolBarArea;
}

GridCell boundedGridCell(qint64 row, qint64 column, qint64 rowSpan, qint64 columnSpan)
{
    const auto bounded = [](qint64 value, qint64 low, qint64 high) { return int(qBound(low, value, high)); };
    // Row -5 gives 0 and row 5000 gives 1023. The span is then clamped to what remains, so row
    // 1020 with span 10 gets span 4.
    const int top = bounded(row, 0, maxGridExtent - 1);
    const int left = bounded(column, 0, maxGridExtent - 1);
    return {top, left, bounded(rowSpan, 1, maxGridExtent - top), bounded(columnSpan, 1, maxGridExtent - left)};
}

int boundedGridExtent(qint64 extent)
{
    // Placed at row 0, the span is clamped to 1 .. maxGridExtent: 0 or a negative extent gives 1,
    // and 5000 gives 1024.
    return boundedGridCell(0, 0, extent, 1).rowSpan;
}

int gridColumnEnd(const Node* node)
{
    const GridCell cell = boundedGridCell(0, node->posX(), 1, node->gridWidth());
    // Column plus span never passes maxGridExtent, so the end lies in 1 .. 1024.
    return cell.column + cell.columnSpan;
}

int gridRowEnd(const Node* node)
{
    const GridCell cell = boundedGridCell(node->posY(), 0, node->gridHeight(), 1);
    return cell.row + cell.rowSpan;
}

GridCell gridCellOf(const Node* node, qint64 rowOffset, qint64 columnOffset)
{
    return boundedGridCell(node->posY() + rowOffset, node->posX() + columnOffset, node->gridHeight(),
                           node->gridWidth());
}

Node* gridAncestor(const Node* node, qint64* rowOffset, qint64* columnOffset)
{
    // Each position is an int, and a tree is not deeper than the parser lets it be: the sums fit.
    *rowOffset = 0;
    *columnOffset = 0;
    // Sums the positions of each node passed while none has a grid layout; the node holding the
    // grid adds nothing. When the walk passes the root, null comes back with the offsets of the
    // whole chain.
    for (; node && !node->gridLayout(); node = node->parent()) {
        *rowOffset += node->posY();
        *columnOffset += node->posX();
    }
    // The const is dropped so callers get a node they can change.
    return const_cast<Node*>(node);
}

void raiseCellStretch(QGridLayout* grid, const GridCell& cell, const QSize& size, bool columns, bool rows)
{
    // Only rows and columns the grid already has are touched, and a stretch is raised but never
    // lowered.
    for (int row = cell.row; rows && row < cell.row + cell.rowSpan && row < grid->rowCount(); ++row) {
        if (grid->rowStretch(row) < size.height())
            grid->setRowStretch(row, size.height());
    }
    for (int column = cell.column; columns && column < cell.column + cell.columnSpan && column < grid->columnCount();
         ++column) {
        if (grid->columnStretch(column) < size.width())
            grid->setColumnStretch(column, size.width());
    }
}

void addGridStretch(Node* container, bool horizontal, bool vertical)
{
    // Nothing is done when neither direction stretches, the container takes no stretch, or its
    // single Group or Table child fills the cell.
    if ((!horizontal && !vertical) || !takesStretch(container) || fillsItself(container))
        return;
    QGridLayout* grid = container->gridLayout();
    if (!grid)
        return;
    // The container's span comes from the peer; the layout's counts are allocated already.
    const int row = qMax(grid->rowCount(), boundedGridExtent(container->gridHeight()));
    const int column = qMax(grid->columnCount(), boundedGridExtent(container->gridWidth()));
    // The spacer goes at or past the first free row and column, whichever is further: the layout's
    // count or the container's bounded span. It expands only in the requested directions.
    grid->addItem(new QSpacerItem(0, 0, policy(horizontal), policy(vertical)), row, column);
    // Records on the layout object, as a named dynamic property, that it now holds a spacer.
    grid->setProperty(spacersProperty, true);
}
