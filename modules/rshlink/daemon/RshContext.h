#pragma once
// What every thread of one daemon run shares: its options, the error
// output, the trust list with its prompt, the refused clients in their
// pause, the reserved ports, the clients' names, the running requests, the
// stop and the connection count.

#include <atomic>

#include "modules/rshlink/daemon/NameLookups.h"
#include "modules/rshlink/daemon/PromptGate.h"
#include "modules/rshlink/daemon/RefusedPeers.h"
#include "modules/rshlink/daemon/RshOptions.h"
#include "modules/rshlink/daemon/RunningRequests.h"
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
        , names(options.nameProgram.empty() ? std::vector<std::string>{options.serveProgram, "names"}
                                            : options.nameProgram,
                {options.nameWaitMs, options.nameKeepMs}, log)
        , requests(*this, RunningRequests::boundsOf(options))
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
    NameLookups names;
    StopSignal stop;
    // The requests granted and those waiting to start; after the rest: its
    // end ends the requests, which report to the log.
    RunningRequests requests;
    // Set while the daemon accepts connections.
    std::atomic<bool> running = false;
    std::atomic<int> connections = 0;
};
