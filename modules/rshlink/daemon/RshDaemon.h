#pragma once
// The remote-shell daemon: listens on the rsh port, reads and checks each
// request in a thread of its own (a bounded number at once), hands a granted
// request to its own processes, and runs until stopped. The port is taken on
// the caller's thread, so that a failed start is known to it; accepting runs
// on the daemon's thread.
//
// Threads: start and stop come from one thread (the GUI thread). A client's
// "rshShutdown" ends the run from its own thread; the next start or stop
// joins what is left of it. Stopping answers a pending prompt No, ends every
// client and its command, and joins every thread, so that it never waits
// for a thread that waits for the caller.

#include <memory>

#include "modules/rshlink/daemon/RshOptions.h"

class DaemonRun;
class TrustList;

class RshDaemon
{
public:
    explicit RshDaemon(RshOptions options);
    ~RshDaemon();
    RshDaemon(const RshDaemon&) = delete;
    RshDaemon& operator=(const RshDaemon&) = delete;

    // Reads the trust file, takes the port and starts accepting; false (the
    // error written) when the port could not be taken. A run still going is
    // stopped first.
    bool start();
    void stop();
    // True while the daemon accepts connections.
    bool isRunning() const;
    // The port of the run, or 0.
    int port() const;
    // The trust list of the run, or null.
    const TrustList* trustList() const;

private:
    RshOptions m_Options;
    std::unique_ptr<DaemonRun> m_Run;
};
