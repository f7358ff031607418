#pragma once
// How the grid containers (Grid, Group) put a child's widget into cells.

#include <Qt>

class Node;
class QGridLayout;

// A Label's "justify" as alignment in its cell; nothing for every other node.
Qt::Alignment justifyAlignment(const Node* child);

// Puts the child's widget into the cells its position and span name, shifted
// by the offsets; a child without a widget is not placed.
void placeInCells(QGridLayout* grid, const Node* child, qint64 rowOffset = 0, qint64 columnOffset = 0);

// Where a container's children stand: in its own grid, or laid into an ancestor's grid, shifted by
// the container's place there.
enum class CellOrigin {
    OwnGrid,
    AncestorGrid,
};

// Puts the container's child into the cells of the grid (nothing without a grid).
void placeChildInCells(QGridLayout* grid, const Node* container, const Node* child, CellOrigin origin);
