#pragma once
// Refused clients for the refusal's pause: those refused before they get a
// thread (for a source port outside the reserved range or for the load of
// their host), whom the daemon's own thread answers, and those a client's
// thread has answered and hands over, so that no refusal's pause holds a
// client's thread. The daemon's thread closes each after the pause. A
// bounded number lingers; beyond it the oldest is closed at once.

#include <cstddef>
#include <deque>
#include <mutex>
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
    // descriptor, which is closed after the pause. Callable from any thread.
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
    mutable std::mutex m_Mutex;
    std::deque<Lingering> m_Peers;
};
