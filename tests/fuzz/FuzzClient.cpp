#include "tests/fuzz/FuzzClient.h"

#include <QApplication>
#include <QEvent>
#include <cstdio>

#include "core/net/Controller.h"
#include "shell/app/Startup.h"

namespace {
FuzzClient* g_Client = nullptr;
} // namespace

// fontconfig keeps what it sets up at its first use where LeakSanitizer
// cannot see it: that is none of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

bool tracing()
{
    static const bool trace = qEnvironmentVariableIsSet("KESTREL_FUZZ_TRACE");
    return trace;
}

void FuzzMonitorView::writeLog(const Controller*, const QString& text, TvlMessageType type)
{
    if (tracing())
        std::fprintf(stderr, "[%d] %s\n", int(type), qPrintable(text));
}

void startFuzzClient(char* program)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("KESTRELNOBEEP", "1");
    // Qt keeps its own copy of the arguments: libFuzzer's flags are not Qt's.
    static int qtArgc = 1;
    static char* qtArgv[] = {program, nullptr};
    new QApplication(qtArgc, qtArgv);
    // Warnings (the offscreen platform cannot raise windows, ...) would drown
    // libFuzzer's output; a fatal message still aborts.
    if (!tracing())
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    registerNodeClasses();
    g_Client = new FuzzClient;
}

FuzzClient& fuzzClient()
{
    return *g_Client;
}

void processPendingEvents()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void removeConnection(const QString& id)
{
    processPendingEvents();
    ApplicationRegistry* registry = g_Client->monitor.registry();
    if (Controller* controller = registry->findApplication(id))
        registry->remApplication(controller);
    processPendingEvents();
}
