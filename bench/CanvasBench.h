#pragma once
// A Canvas of N shapes (circles, ovals, arcs, rectangles, lines and polygons) built from one om command
// and painted, against a bare QGraphicsScene and QGraphicsView holding the same items, in the same run.

#include <vector>

class Monitor;

void runCanvasBench(Monitor& monitor, const std::vector<int>& sizes, int repeats);
