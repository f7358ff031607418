#pragma once
// A Table paged by offset: the cost of one page update for a small and a huge
// array, against a bare QTableView updating the same cells in the same run.

#include <vector>

class Monitor;

void runTableBench(Monitor& monitor, const std::vector<int>& arraySizes, int repeats);
