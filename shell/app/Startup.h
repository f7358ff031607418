#pragma once
// The program entry's work: single-instance hand-over, catalogues, the
// command line, the monitor window and the event loop.

#include <QString>

#include "shell/app/MonitorArgs.h"

class MonitorView;
class QApplication;
namespace platform {
class SingleInstance;
}

// The text by which starts of the same release find each other.
QString singleInstanceId();
// The product text, also the monitor window's caption.
QString productText();

// Wires every layer: the node classes and hooks of core, windows and fields, and the shell's debug
// viewers. The program, the tests and the benchmarks all start with it, so they run the same classes.
void registerNodeClasses();

// Builds the monitor window and hands it every text the instance receives,
// also those received while it was being built.
MonitorView* startMonitorView(platform::SingleInstance& instance, const MonitorArgs& args);

// Before the application object is made: when no platform was chosen, one
// whose display cannot be opened falls back to drawing off screen instead of
// ending the process, so that the program can still answer --help, hand a
// start over and say which display it could not open.
void allowStartWithoutDisplay(int argc, char** argv);
// After it is made: puts the environment back as it was for the programs
// the client starts.
void endDisplayFallback();

// Runs the client and returns the process's exit code; the arguments are
// those that the application object left.
int runKestrel(QApplication& application, int argc, char** argv);
