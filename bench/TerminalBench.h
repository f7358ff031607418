#pragma once
// The terminal program's throughput: a server's output through rezivi to its
// client, with the window hidden and shown, against `cat` of the same bytes
// through a bare pseudo-terminal, in the same run and in turns.

#include <vector>

class Monitor;

// The sizes are megabytes of output (lines of 76 bytes).
void runTerminalBench(Monitor& monitor, const std::vector<int>& sizes, int repeats);
