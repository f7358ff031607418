#pragma once
// A Window > Form > Grid of N labels, then of N Edit fields, built from one om command, against bare
// Qt building the same grid of QLabels or QLineEdits in the same window, in the same run.

#include <vector>

class Monitor;

void runGridBench(Monitor& monitor, const std::vector<int>& sizes, int repeats);
