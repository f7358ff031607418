// The exports of the rshlink module: Kestrel calls initialize after loading
// it, internalStart at start-up when asked to, the front calls start, stop
// and isStarted for a ZRE application, and finalize before unloading it.
// All of them come on the GUI thread.

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>

#include "core/protocol/FrontEndInterface.h"
#include "modules/rshlink/GuiPrompt.h"
#include "modules/rshlink/daemon/RshDaemon.h"

#define RSHLINK_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Room for the client's directory as "frontEndPath" gives it.
constexpr short pathCapacity = PATH_MAX + 1;

const std::string serveProgramName = "rshlink-serve";

std::unique_ptr<GuiPrompt> g_Prompt;
std::unique_ptr<RshDaemon> g_Daemon;

bool isStarted()
{
    return g_Daemon && g_Daemon->isRunning();
}

// The program that serves requests, beside this module wherever it was
// loaded from; empty when that cannot be told (no request is then served).
std::string serveProgram()
{
    static const int anchor = 0;
    Dl_info module{};
    if (dladdr(&anchor, &module) == 0 || !module.dli_fname)
        return {};
    char* real = realpath(module.dli_fname, nullptr);
    if (!real)
        return {};
    std::string path = real;
    std::free(real);
    return path.substr(0, path.rfind('/') + 1) + serveProgramName;
}

// Starts the daemon for the client's directory; false when it is empty or
// the port could not be taken.
bool startDaemon(const std::string& clientDirectory)
{
    if (clientDirectory.empty())
        return false;
    if (!g_Prompt)
        g_Prompt = std::make_unique<GuiPrompt>();
    RshOptions options;
    options.clientDirectory = clientDirectory;
    options.serveProgram = serveProgram();
    options.prompt = [prompt = g_Prompt.get()](const std::string& host, const std::string& user,
                                               const std::string& account,
                                               std::stop_token stop) { return prompt->ask(host, user, account, stop); };
    g_Daemon = std::make_unique<RshDaemon>(std::move(options));
    return g_Daemon->start();
}

void stopDaemon()
{
    // The daemon's threads end before the window they may wait for goes.
    g_Daemon.reset();
    g_Prompt.reset();
}

// The front calls take no parameter and give one value.
bool hasFrontCallCounts(const frontEndInterface* frontEnd)
{
    return frontEnd && frontEnd->getParamCount() == 0 && frontEnd->getReturnCount() == 1;
}
} // namespace

RSHLINK_EXPORT void initialize()
{}

RSHLINK_EXPORT void finalize()
{
    stopDaemon();
}

RSHLINK_EXPORT int internalStart(const char* directory, short length)
{
    if (!isStarted() && directory && length > 0)
        startDaemon(std::string(directory, strnlen(directory, std::size_t(length))));
    return 0;
}

RSHLINK_EXPORT int start(const frontEndInterface* frontEnd)
{
    if (!hasFrontCallCounts(frontEnd))
        return -1;
    if (isStarted()) {
        frontEnd->pushInteger(0, 0);
        return 0;
    }
    char path[pathCapacity] = {};
    short length = pathCapacity;
    frontEnd->getFrontEndEnv("frontEndPath", path, &length);
    // A path that filled the buffer may have been cut: not started.
    const bool whole = length > 0 && length < pathCapacity - 1;
    frontEnd->pushInteger(whole && startDaemon(std::string(path, std::size_t(length))) ? 1 : 0, 0);
    return 0;
}

RSHLINK_EXPORT int stop(const frontEndInterface* frontEnd)
{
    if (!hasFrontCallCounts(frontEnd))
        return -1;
    stopDaemon();
    frontEnd->pushInteger(1, 0);
    return 0;
}

RSHLINK_EXPORT int isStarted(const frontEndInterface* frontEnd)
{
    if (!hasFrontCallCounts(frontEnd))
        return -1;
    frontEnd->pushInteger(isStarted() ? 1 : 0, 0);
    return 0;
}
