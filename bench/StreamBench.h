#pragma once
// Om streams fed through a connection's receive path (no socket), one
// command per read. A window of Edit fields is built, its values updated and
// its fields removed in three orders, each pass against bare Qt doing the
// same widget work after tokenizing the same command texts, in the same run.
// Then many nodes without widgets under one parent are removed in the three
// orders, against removing them first to last.

#include <vector>

class Monitor;

void runFieldStreamBench(Monitor& monitor, const std::vector<int>& sizes, int repeats);
void runSiblingBench(Monitor& monitor, const std::vector<int>& sizes, int repeats);
