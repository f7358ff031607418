#pragma once
// The program entry's work: single-instance hand-over, catalogues, the
// command line, the monitor window and the event loop.

#include <QString>

class QApplication;

// The text by which starts of the same release find each other.
QString singleInstanceId();
// The product text, also the monitor window's caption.
QString productText();

// Runs the client and returns the process's exit code; the arguments are
// those that the application object left.
int runKestrel(QApplication& application, int argc, char** argv);
