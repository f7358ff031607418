#pragma once
// Start-up: from starting the program until the first window of an
// application is drawn, against a bare Qt program drawing the same window,
// each started afresh as a process of its own, in turns.

#include <vector>

class Monitor;

// Whether the arguments ask this process to be one of the started programs.
bool isStartupChild(int argc, char** argv);
// Runs it, before any application object exists; returns the exit code.
int runStartupChild(int argc, char** argv);

// The window holds as many Edit fields as the size says.
void runStartupBench(Monitor& monitor, const std::vector<int>& sizes, int repeats);
