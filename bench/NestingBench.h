#pragma once
// Groups nested N deep in a Window > Form > Grid, built from one om command,
// against bare Qt nesting as many group boxes, framed like the client's, in the same
// run. A deep tree from a hostile peer must cost about as much per level as a
// shallow one.

#include <vector>

class Monitor;

void runNestingBench(Monitor& monitor, const std::vector<int>& depths, int repeats);
