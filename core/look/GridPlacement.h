#pragma once
// Placement shared by containers: dock positions and the stretch that keeps
// grid cells at the top left.

#include <QString>
#include <Qt>

class Node;
class QGridLayout;
class QSize;

// A grid never holds more rows or columns than this. Its cells are characters
// and lines: no form shows a thousand of them across or down (a record list's
// largest page of rows fits), while laying a grid out costs its rows times its
// columns on every pass, so a span from the peer beyond what a form can show
// would only freeze the client.
constexpr int maxGridExtent = 1024;

// The cells a node takes in its container's grid.
struct GridCell
{
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
};

// The one bound on what enters a grid. Positions, spans and the offsets added to them come from the
// peer: a negative position would index before the first row, and a huge one or a huge span would grow
// the grid without bound. The cell's position lies in 0 .. maxGridExtent - 1 and its span, at least 1,
// ends by maxGridExtent; taken in 64 bits, so sums near the end of int do not wrap.
GridCell boundedGridCell(qint64 row, qint64 column, qint64 rowSpan, qint64 columnSpan);
// An extent (rows or columns) as a grid may take it: 1 .. maxGridExtent, by the same bound.
int boundedGridExtent(qint64 extent);
// The column after the node's last one, and the row after its last one, bounded;
// each asks the node for one span only (a container's span asks its children).
int gridColumnEnd(const Node* node);
int gridRowEnd(const Node* node);
// The node's posY, posX, gridHeight and gridWidth, shifted by the offsets, bounded.
GridCell gridCellOf(const Node* node, qint64 rowOffset = 0, qint64 columnOffset = 0);

// The dock area of a position word: "left", "bottom", "top", "none" (no
// docking), anything else the right one (the left one right to left).
Qt::ToolBarArea dockFromPosition(const QString& position);

// The nearest node from this one up whose grid places its cells (a container that lays its children
// into an ancestor's grid has none of its own), and the sums of the posY and posX of the nodes on the
// way, by which their cells are shifted in that grid. Null when no node up the tree has a grid.
Node* gridAncestor(const Node* node, qint64* rowOffset, qint64* columnOffset);

// Raises the stretch of the grid's rows and columns that the cell spans, inside the grid, to the given
// height and width.
void raiseCellStretch(QGridLayout* grid, const GridCell& cell, const QSize& size, bool columns, bool rows);

// Adds an expanding empty item after the last row and column of a Grid,
// ScrollGrid or gridded Group.
void addGridStretch(Node* container, bool horizontal, bool vertical);
