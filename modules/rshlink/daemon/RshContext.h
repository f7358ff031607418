#pragma once
// What every thread of one daemon run shares: its options, the error
// output, the trust list with its prompt, the refused clients in their
// pause, the reserved ports, the stop and the connection count.

#include <atomic>

#include "modules/rshlink/daemon/PromptGate.h"
#include "modules/rshlink/daemon/RefusedPeers.h"
#include "modules/rshlink/daemon/RshOptions.h"
#include "modules/rshlink/daemon/TrustList.h"
#include "modules/rshlink/net/ErrorLog.h"
#include "modules/rshlink/net/ReservedPorts.h"
#include "modules/rshlink/net/StopSignal.h"

struct RshContext
{
    explicit RshContext(const RshOptions& options)
        : options(options)
        , log(options.errors, options.errorFoldMs)
        , trust(options.trustFile(), log)
        , gate(trust, options.prompt, options.refusedHostQuietMs)
        , refused(options.refusalPauseMs)
    {}

    // Ends accepting, answers a pending prompt No and ends every client;
    // callable from any thread (a client's "rshShutdown" among them).
    void requestStop()
    {
        running = false;
        stop.request();
    }

    const RshOptions& options;
    ErrorLog log;
    TrustList trust;
    PromptGate gate;
    RefusedPeers refused;
    ReservedPorts ports;
    StopSignal stop;
    // Set while the daemon accepts connections.
    std::atomic<bool> running = false;
    std::atomic<int> connections = 0;
};
