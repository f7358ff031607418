#pragma once
// The keeper of one request: the process between the daemon and the
// process that serves the request as the local account, with the client's
// rights (root's, for a request for another account). It carries the
// client's sockets once the daemon has granted the request (see
// ClientRelay), so that a running request holds no thread of the daemon. As
// the subreaper of all the request starts, it gets every process whose
// parent has ended, also those that called setsid or left their process
// group, and the account can neither stop nor kill it. Once the serving
// process has ended, the client has left, or the daemon lets go of the
// request (the life descriptor's hang-up, which also comes when the client
// process ends), it ends every process below itself; then it sends what a
// command that ended wrote last, and closes the client's sockets.

#include <sys/types.h>

#include "modules/rshlink/net/OwnedDescriptor.h"
#include "modules/rshlink/serve/ClientRelay.h"

class RequestKeeper
{
public:
    // The serving process is this one's child; when the daemon lets go of
    // the request, or the client leaves, it gets the grace to end by itself.
    // The client may take nothing of what is sent for the idle limit.
    RequestKeeper(pid_t serving, int graceMs, int idleMs);

    // The exit status of the keeper.
    int run();

private:
    enum class Ending { ServingEnded, LetGo, ClientLeft };

    // Reaps what has ended; false when no child is left.
    bool reapChildren();
    // Carries the client's sockets until the serving process ends, the
    // daemon lets go of the request or the client leaves.
    Ending carry();
    // Waits up to the grace for the serving process's end.
    void waitForServing();
    // Waits up to the time for a child's end.
    void waitForChild(int milliseconds) const;
    // Kills every process below this one, until none is left or the time is up.
    void endDescendants();

    pid_t m_Serving;
    int m_GraceMs;
    bool m_ServingEnded = false;
    // Readable when a child has ended.
    OwnedDescriptor m_ChildEnded;
    ClientRelay m_Relay;
};
