#pragma once
// What this test process runs: the processes it started that have not
// ended, and the processor time its threads used; and what a process wrote.

#include <QtGlobal>

// Processes started by this one that have not ended (zombies not counted).
int runningChildren();
// Whether the process runs (a zombie does not).
bool isRunning(qint64 pid);
// Processor time of all threads of this process, in clock ticks.
qint64 cpuTicks();
// Bytes the process has written so far, to anything; -1 when it cannot be read.
qint64 bytesWrittenBy(qint64 pid);
