#pragma once
// Placement shared by containers: dock positions and the stretch that keeps
// grid cells at the top left.

#include <QString>
#include <Qt>

class Node;

// A span from the peer never grows a grid beyond this many rows or columns.
constexpr int maxGridExtent = 4096;

// The dock area of a position word: "left", "bottom", "top", "none" (no
// docking), anything else the right one (the left one right to left).
Qt::ToolBarArea dockFromPosition(const QString& position);

// Adds an expanding empty item after the last row and column of a Grid,
// ScrollGrid or gridded Group.
void addGridStretch(Node* container, bool horizontal, bool vertical);
