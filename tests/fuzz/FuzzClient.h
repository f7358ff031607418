#pragma once
// What the fuzz targets that drive connections share: the application they
// run in, a monitor view that keeps nothing and a Monitor that does not listen.

#include "core/monitor/Monitor.h"
#include "tests/support/TestMonitorView.h"

// With KESTREL_FUZZ_TRACE set, the log and Qt's messages are printed, to
// see what a reproducer does.
bool tracing();

// Keeps nothing, so that millions of inputs do not grow a log.
class FuzzMonitorView : public TestMonitorView
{
public:
    void writeLog(const Controller* controller, const QString& text, TvlMessageType type) override;
    void setApplicationName(const QString&, const QString&) override {}
};

struct FuzzClient
{
    FuzzMonitorView view;
    Monitor monitor{-1, &view, PortSearch::NextFree, MonitorUse::Serve};
};

// Makes the application (offscreen, without libFuzzer's flags) and the
// client, and wires the layers; once, from LLVMFuzzerInitialize. The process
// gets a home of its own first (settings store, runtime directory, caches):
// targets and libFuzzer's workers that run side by side never wait on one
// settings file's lock, and no input reaches the user's own files.
void startFuzzClient(char* program);
FuzzClient& fuzzClient();

void processPendingEvents();
// Removes the connection unless, closed by the input, it removed itself.
void removeConnection(const QString& id);
