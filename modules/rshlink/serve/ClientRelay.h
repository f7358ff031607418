#pragma once
// What a request's keeper carries of the client once the daemon has handed
// the request over: the client's connection and its error channel, and for
// a command its output and error output, which it moves to the connection
// and the channel as they come (the error output to the connection when the
// client has no channel). It never waits itself: the keeper's loop waits for
// what it asks. A copy's process reads and writes the connection itself;
// then only the connection's end is watched.
//
// The client has left when its connection fails, when its error channel
// ends or fails (what it sends there, signal numbers, is not acted on), or
// when it takes nothing of the output for the idle limit; a client that
// only shuts its sending side at the end of its input still gets all the
// output. A send that fails is reported to the daemon. The descriptors are
// closed with the object.

#include <poll.h>
#include <string>
#include <vector>

#include "modules/rshlink/net/Deadline.h"

class ClientRelay
{
public:
    // Descriptors the request has none of are -1; the object owns the others.
    ClientRelay(int connection, int channel, int output, int errors, int idleMs);
    ~ClientRelay();
    ClientRelay(const ClientRelay&) = delete;
    ClientRelay& operator=(const ClientRelay&) = delete;

    // The waits it needs, always waitCount of them, appended.
    static constexpr std::size_t waitCount = 4;
    void addWaits(std::vector<pollfd>& waits) const;
    // Acts on what its waits reported; false once the client has left.
    bool handle(const pollfd* waits);
    // Milliseconds until the client has taken nothing for the idle limit,
    // or -1 while nothing waits for it.
    int nextTimeoutMs() const;
    // Moves what the command's pipes hold once it has ended, without waiting
    // for more of it, until the client takes it all or leaves, or the life
    // descriptor (the daemon's hold on the request) hangs up.
    void drain(int life);

private:
    struct Target
    {
        int socket = -1;
        // What was read for it and it has not taken yet.
        std::string pending;
        Deadline idleUntil{};
    };
    struct Flow
    {
        int pipe = -1;
        Target* target = nullptr;
    };

    // Reads what the pipe holds for its target, once that has nothing
    // pending; false when nothing came.
    bool read(Flow& flow);
    // Sends what is pending; false when the client no longer takes it.
    bool send(Target& target);
    bool channelEnded() const;
    void reportFailure(int error) const;

    Target m_Connection;
    Target m_Channel;
    Flow m_Output;
    Flow m_Errors;
    int m_IdleMs;
    // After the command's end: a pipe with nothing to read is at its end.
    bool m_Draining = false;
};
