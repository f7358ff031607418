#pragma once
// A long stream of small updates over a real loopback connection, as a
// runtime system writes it: one write per command, then a front call whose
// answer ends the measurement. The application is interactive, or busy with
// its work ("processing") until the stream's last command. The floor is a
// bare socket in the same process reading the same bytes and answering the
// same lines.

#include <vector>

class Monitor;

void runBusyStreamBench(Monitor& monitor, const std::vector<int>& sizes, int repeats);
