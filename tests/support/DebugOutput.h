#pragma once
// The process's debug output (qDebug, qWarning...) kept for a test, so that
// it can check what the client wrote there; each message is still printed.

#include <QString>

// From now on every message is kept as well as printed.
void recordDebugOutput();
// The messages kept so far, one a line; a test may clear it.
QString& recordedDebugOutput();
