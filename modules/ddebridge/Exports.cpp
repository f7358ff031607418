// The entries Kestrel resolves by name: the front calls, and the calls
// around loading and unloading. One bridge and one backend per process.

#include "modules/ddebridge/DdeBridge.h"
#include "modules/ddebridge/LocalSocketDdeBackend.h"

namespace {
DdeBridge& bridge()
{
    static LocalSocketDdeBackend backend;
    static DdeBridge bridge(backend);
    return bridge;
}
} // namespace

#define DDEBRIDGE_EXPORT extern "C" __attribute__((visibility("default")))

// Each front call under its plain name, handed to the bridge's operation.
#define DDEBRIDGE_FRONT_CALL(name, operation)                                                                          \
    DDEBRIDGE_EXPORT int name(const frontEndInterface* frontEnd)                                                       \
    {                                                                                                                  \
        return bridge().operation(frontEnd);                                                                           \
    }

DDEBRIDGE_FRONT_CALL(DDEConnect, connect)
DDEBRIDGE_FRONT_CALL(DDEExecute, execute)
DDEBRIDGE_FRONT_CALL(DDEPoke, poke)
DDEBRIDGE_FRONT_CALL(DDEPeek, peek)
DDEBRIDGE_FRONT_CALL(DDEFinish, finish)
DDEBRIDGE_FRONT_CALL(DDEFinishAll, finishAll)
DDEBRIDGE_FRONT_CALL(DDEError, error)

// Starts with no conversations, also when loaded again.
DDEBRIDGE_EXPORT void initialize()
{
    bridge().closeAll();
}

// Conversations end before the module goes, so no server keeps one open.
DDEBRIDGE_EXPORT void finalize()
{
    bridge().closeAll();
}
