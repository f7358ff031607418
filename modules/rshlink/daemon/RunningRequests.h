#pragma once
// The requests of a daemon run from their grant on, and those checked that
// wait for their turn to start. Once a request is granted and its process
// started, its sockets are that process's (its keeper's, see
// RequestKeeper): no thread of the daemon serves it. The daemon's thread
// only watches for its end, passes on what its processes report, and lets
// go of it when its client leaves (its connection or error channel fails)
// or the run ends.
//
// Running requests are bounded per client address, generously, and in all,
// by what the machine allows (see totalBound). A checked request over its
// address's bound, or over the whole, waits for one to end and is told so on
// its error channel. While the requests it waits for end, it waits its
// turn: the address running the fewest goes first, and of its requests the
// one waiting longest. Once none of them has ended for the running wait, it
// is refused for load ("too many requests of your host are running; try
// again later", or "too many requests are running; try again later"). The
// waiting requests are bounded too; beyond them a request is refused at
// once.

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <vector>

#include "modules/rshlink/net/ErrorLog.h"
#include "modules/rshlink/net/OwnedDescriptor.h"

class RequestProcess;
class RshSession;
struct RshContext;
struct RshOptions;

class RunningRequests
{
public:
    struct Bounds
    {
        // Requests running at once for one client address, and for all.
        int perAddress = 0;
        int total = 0;
        // How long a waiting request waits for one of those it waits for to end.
        int waitMs = 0;
        // Requests waiting at once.
        int mostWaiting = 0;
    };
    // The bounds of the options; where they leave the whole to the machine,
    // a share of the processes it allows (the smallest of kernel.pid_max,
    // kernel.threads-max and the process's own limit) and of the descriptors
    // the process may open.
    static Bounds boundsOf(const RshOptions& options);

    RunningRequests(RshContext& context, Bounds bounds);
    // Ends every request.
    ~RunningRequests();
    RunningRequests(const RunningRequests&) = delete;
    RunningRequests& operator=(const RunningRequests&) = delete;

    bool isValid() const { return m_Events.isValid(); }
    const Bounds& bounds() const { return m_Bounds; }
    // Readable when a request has ended or reported, or a client has left.
    int descriptor() const { return m_Events.get(); }

    // By a client's thread, for a checked session: the session back when it
    // may start now, its place held (see add and cancel); null when it waits
    // for its turn, or was refused.
    std::unique_ptr<RshSession> admit(std::unique_ptr<RshSession> session);
    // The held place of the address now runs the started request: its
    // processes and the client's sockets are this one's.
    void add(in_addr_t address, std::unique_ptr<RequestProcess> process, int connection, int channel, int number,
             const ErrorSource& source);
    // The held place of the address was not used.
    void cancel(in_addr_t address);

    // By the daemon's thread: acts on ends, reports, clients that left and
    // keepers due.
    void look();
    // The waiting sessions whose turn has come, at most that many, their
    // places held.
    std::vector<std::unique_ptr<RshSession>> takeStartable(std::size_t most);
    // Refuses the waiting sessions whose wait is over.
    void refuseExpired();
    // Milliseconds until a wait or a keeper is due, or -1.
    int nextTimeoutMs() const;
    // Lets go of every request, waits for their keepers, kills what is left,
    // and closes the waiting sessions.
    void endAll();

private:
    using Clock = std::chrono::steady_clock;

    struct Running
    {
        in_addr_t address = 0;
        int number = 0;
        ErrorSource source;
        std::unique_ptr<RequestProcess> process;
        OwnedDescriptor connection;
        OwnedDescriptor channel;
    };
    struct Waiting
    {
        std::unique_ptr<RshSession> session;
        in_addr_t address = 0;
        Clock::time_point since;
    };
    enum class Role : std::uint64_t { Exit, Reports, Connection, Channel, WaitingConnection, WaitingChannel };

    // Under the lock.
    bool fits(in_addr_t address) const;
    bool mayStartNow(in_addr_t address) const;
    // The address is at its own bound, rather than the whole at its.
    bool atOwnBound(in_addr_t address) const;
    void hold(in_addr_t address);
    void release(in_addr_t address);
    Clock::time_point expiryOf(const Waiting& waiting) const;
    void watch(int descriptor, std::uint64_t id, Role role, bool on);
    void unwatch(Running& running);
    // Ends the request: its reports passed on, its keeper reaped with what
    // is left, the client's sockets closed, its place freed.
    void finish(std::uint64_t id);
    void passReports(Running& running);
    void clientLeft(std::uint64_t id);
    // Refuses the session for the load of its address (at its own bound) or
    // of the whole.
    void refuse(RshSession& session, bool ownBound) const;
    std::string waitLine(const RshSession& session) const;

    RshContext& m_Context;
    Bounds m_Bounds;
    OwnedDescriptor m_Events;
    mutable std::mutex m_Mutex;
    std::uint64_t m_NextId = 0;
    std::map<std::uint64_t, Running> m_Running;
    std::deque<std::pair<std::uint64_t, Waiting>> m_Waiting;
    // Places running or held, by address and in all.
    std::map<in_addr_t, int> m_Places;
    int m_AllPlaces = 0;
    // When a request of each address with a waiting one, and of any, last ended.
    std::map<in_addr_t, Clock::time_point> m_LastEnded;
    Clock::time_point m_LastEndedAny;
};
