#include "tests/fuzz/FuzzClient.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QTemporaryDir>
#include <cstdio>

#include "core/net/Controller.h"
#include "shell/app/Startup.h"

namespace {
FuzzClient* g_Client = nullptr;

// Settings, caches and data follow HOME once their XDG variables are unset;
// the runtime directory has no such default and is named itself.
void makeOwnHome()
{
    static QTemporaryDir home;
    if (!home.isValid())
        qFatal("no home of its own for the fuzz target: %s", qPrintable(home.errorString()));
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    if (!QDir().mkdir(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        qFatal("no runtime directory in the fuzz target's home");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"})
        qunsetenv(variable);
}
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
    makeOwnHome();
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
