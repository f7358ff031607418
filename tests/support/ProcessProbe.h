#pragma once
// What this test process runs: the processes it started that have not
// ended, and the processor time its threads used.

#include <QtGlobal>

// Processes started by this one that have not ended (zombies not counted).
int runningChildren();
// Whether the process runs (a zombie does not).
bool isRunning(qint64 pid);
// Processor time of all threads of this process, in clock ticks.
qint64 cpuTicks();
