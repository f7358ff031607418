#pragma once
// One typed key into a field that holds a short and a huge value: a line edit and a text edit, against
// the bare Qt widget taking the same key over the same text in the same run. A key must cost work in
// proportion to the key, not to the value.

#include <vector>

class Monitor;

void runKeyBench(Monitor& monitor, const std::vector<int>& valueSizes, int repeats);
