#pragma once
// The keeper of one request: the process between the daemon and the
// process that serves the request as the local account, with the client's
// rights (root's, for a request for another account). As the subreaper of
// all the request starts, it gets every process whose parent has ended, also
// those that called setsid or left their process group, and the account can
// neither stop nor kill it. Once the serving process has ended, or the
// daemon lets go of the request (the life descriptor's hang-up, which also
// comes when the client process ends), it ends every process below itself.

#include <sys/types.h>

#include "modules/rshlink/net/OwnedDescriptor.h"

class RequestKeeper
{
public:
    // The serving process is this one's child; when the daemon lets go of
    // the request it gets the grace to end by itself.
    RequestKeeper(pid_t serving, int graceMs);

    // The exit status of the keeper.
    int run();

private:
    // Reaps what has ended; false when no child is left.
    bool reapChildren();
    // Waits until the serving process has ended or the daemon lets go of the
    // request; then, in the latter case, up to the grace for its end.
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
};
