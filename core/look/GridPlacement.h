#pragma once
// Placement shared by containers: dock positions and the stretch that keeps
// grid cells at the top left.

#include <QString>
#include <Qt>

class Node;
class QGridLayout;
class QSize;

// A span from the peer never grows a grid beyond this many rows or columns.
constexpr int maxGridExtent = 4096;

// The cells a node takes in its container's grid. Positions and spans come
// from the peer: a negative position would index before the first row and a
// huge one would grow the grid without bound, so they are clamped here, where
// they enter a layout.
struct GridCell
{
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
};

// A position as a layout may take it: 0 to maxGridExtent - 1.
int clampGridPosition(int value);
// A span as a layout may take it: 1 to maxGridExtent.
int clampGridSpan(int value);
// The column after the node's last one, and the row after its last one, clamped;
// each asks the node for one span only (a container's span asks its children).
int gridColumnEnd(const Node* node);
int gridRowEnd(const Node* node);
// The node's posY, posX, gridHeight and gridWidth, shifted by the offsets, clamped.
GridCell gridCellOf(const Node* node, int rowOffset = 0, int columnOffset = 0);

// The dock area of a position word: "left", "bottom", "top", "none" (no
// docking), anything else the right one (the left one right to left).
Qt::ToolBarArea dockFromPosition(const QString& position);

// The nearest node from this one up whose grid places its cells (a container that lays its children
// into an ancestor's grid has none of its own), and the sums of the posY and posX of the nodes on the
// way, by which their cells are shifted in that grid. Null when no node up the tree has a grid.
Node* gridAncestor(const Node* node, int* rowOffset, int* columnOffset);

// Raises the stretch of the grid's rows and columns that the cell spans, inside the grid, to the given
// height and width.
void raiseCellStretch(QGridLayout* grid, const GridCell& cell, const QSize& size, bool columns, bool rows);

// Adds an expanding empty item after the last row and column of a Grid,
// ScrollGrid or gridded Group.
void addGridStretch(Node* container, bool horizontal, bool vertical);
