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
    return kind == NodeKind::Grid || kind == NodeKind::ScrollGrid || (kind == NodeKind::Group && container->isInGrid());
}

// A single Group or Table fills its cell by itself.
bool fillsItself(const Node* container)
{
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
    return QGuiApplication::isRightToLeft() ? Qt::LeftToolBarArea : Qt::RightToolBarArea;
}

int clampGridPosition(int value)
{
    return qBound(0, value, maxGridExtent - 1);
}

int clampGridSpan(int value)
{
    return qBound(1, value, maxGridExtent);
}

int gridColumnEnd(const Node* node)
{
    return clampGridPosition(node->posX()) + clampGridSpan(node->gridWidth());
}

int gridRowEnd(const Node* node)
{
    return clampGridPosition(node->posY()) + clampGridSpan(node->gridHeight());
}

GridCell gridCellOf(const Node* node, int rowOffset, int columnOffset)
{
    // Summed in 64 bits: a position and an offset near the limits of int must not wrap.
    const auto position = [](int value, int offset) {
        return clampGridPosition(int(qBound<qint64>(0, qint64(value) + offset, qint64(maxGridExtent))));
    };
    return {position(node->posY(), rowOffset), position(node->posX(), columnOffset), clampGridSpan(node->gridHeight()),
            clampGridSpan(node->gridWidth())};
}

Node* gridAncestor(const Node* node, int* rowOffset, int* columnOffset)
{
    *rowOffset = 0;
    *columnOffset = 0;
    for (; node && !node->gridLayout(); node = node->parent()) {
        *rowOffset = clampGridPosition(*rowOffset + clampGridPosition(node->posY()));
        *columnOffset = clampGridPosition(*columnOffset + clampGridPosition(node->posX()));
    }
    return const_cast<Node*>(node);
}

void raiseCellStretch(QGridLayout* grid, const GridCell& cell, const QSize& size, bool columns, bool rows)
{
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
    if ((!horizontal && !vertical) || !takesStretch(container) || fillsItself(container))
        return;
    QGridLayout* grid = container->gridLayout();
    if (!grid)
        return;
    // The container's span comes from the peer; the layout's counts are allocated already.
    const int row = qMax(grid->rowCount(), qMin(container->gridHeight(), maxGridExtent));
    const int column = qMax(grid->columnCount(), qMin(container->gridWidth(), maxGridExtent));
    grid->addItem(new QSpacerItem(0, 0, policy(horizontal), policy(vertical)), row, column);
    grid->setProperty(spacersProperty, true);
}
