#pragma once
// The heap that one more Edit field takes: a window of fields built through
// the client against bare Qt's window of as many line edits, in the same run.

#include <vector>

class Monitor;

// The two sizes' difference gives the bytes per field, without what every window takes.
void runMemoryBench(Monitor& monitor, const std::vector<int>& sizes, int repeats);
