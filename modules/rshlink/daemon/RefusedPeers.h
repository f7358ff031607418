#pragma once
// Clients refused before they get a thread, for a source port outside the
// reserved range or for the load of their host: the daemon's own thread
// answers them, so that they never take a client's thread, and closes each
// after the refusal's pause. A bounded number lingers; beyond it the oldest
// is closed at once.

#include <cstddef>
#include <deque>
#include <string>

#include "modules/rshlink/net/Deadline.h"

class RefusedPeers
{
public:
    static constexpr std::size_t mostLingering = 256;

    explicit RefusedPeers(int pauseMs);
    ~RefusedPeers();
    RefusedPeers(const RefusedPeers&) = delete;
    RefusedPeers& operator=(const RefusedPeers&) = delete;

    // Sends the refusal (the byte 1 and a line) without waiting and takes the
    // descriptor, which is closed after the pause.
    void refuse(int descriptor, const std::string& refusal);
    // Closes those whose pause has passed.
    void closeExpired();
    // Milliseconds until the next one is due, or -1 when none lingers.
    int nextTimeoutMs() const;

private:
    struct Lingering
    {
        int descriptor;
        Deadline due;
    };

    static void closePeer(int descriptor);

    int m_PauseMs;
    std::deque<Lingering> m_Peers;
};
