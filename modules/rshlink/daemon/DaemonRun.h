#pragma once
// One run of the daemon, from taking the port to the last client's end: the
// listening socket, the daemon's thread that accepts, and the clients'
// threads, which the daemon's thread joins as they end and all at its end.
// A client's source port is checked as it is accepted: only clients from
// reserved ports wait for a thread, in the waiting room, and a client refused
// there for the load of its host is told so. The threads are
// shared out by client address: an address gets no more than its share of
// them, nor of those still reading their four strings, so that one address,
// or a few, can never take them all; the address holding the fewest goes
// first, and of those holding as many, the one served longest ago.
//
// A thread that is still reading its client's request after the reading
// hold may be taken back when every thread is taken and a connection that
// waits for the daemon waits for one: the oldest such of the address holding
// the most threads, when that address holds more than the waiting one's, or
// whatever it holds when the waiting one's four strings are in. Its client
// is told that its host has too many connections. So connections that name
// an error channel and then say nothing hold the threads only until somebody
// else needs them, and a thread that has read its request is never taken.
//
// A host whose threads all serve requests that have been read keeps its
// further requests waiting while those requests start and end; once none
// has for the running host's wait, each waiting one is told at once that its
// host has too many requests running: one without an error channel by the
// daemon's thread, one that names it by a thread that connects it and reads
// the request first, as its client reads no answer before.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <thread>

#include "modules/rshlink/daemon/Refusal.h"
#include "modules/rshlink/daemon/RshContext.h"
#include "modules/rshlink/daemon/ThreadHold.h"
#include "modules/rshlink/daemon/WaitingRoom.h"

class DaemonRun
{
public:
    explicit DaemonRun(const RshOptions& options);
    // Stops and joins every thread of the run.
    ~DaemonRun();
    DaemonRun(const DaemonRun&) = delete;
    DaemonRun& operator=(const DaemonRun&) = delete;

    // False with the error written when the run could not start.
    bool start();
    RshContext& context() { return m_Context; }
    const RshContext& context() const { return m_Context; }
    int port() const { return m_Port; }

private:
    struct Client
    {
        in_addr_t address = 0;
        int number = 0;
        std::thread thread;
        ThreadHold hold;
        std::chrono::steady_clock::time_point started;
        // The daemon's own descriptor of the connection while the thread
        // reads the request, through which it tells the client that the
        // thread is taken back; -1 once that cannot happen.
        int spare = -1;
        std::atomic<bool> finished = false;
        // It only tells its client that its host has too many requests running.
        bool refusing = false;
    };

    int servicePort() const;
    bool listen();
    void daemonThread();
    // False after a fatal error.
    bool acceptClient();
    // Tells the client that its host has too many connections waiting.
    void refuseForLoad(int descriptor, int number, in_addr_t address);
    // Gives waiting clients their threads as far as the shares allow, and
    // takes a thread back for them when none is free; false after a fatal
    // error.
    bool startWaiting();
    // Tells the waiting connections of the hosts whose requests have stood
    // still for the running host's wait (see above); false after a fatal
    // error.
    bool refuseRunningHosts();
    // The address's threads all serve requests that have been read.
    bool runsItsShare(in_addr_t address) const;
    // False after a fatal error.
    bool startClient(const WaitingRoom::Connection& connection, std::optional<Refusal> refusal = std::nullopt);
    void takeThreadBack();
    // Where the address stands in the line for a thread (see WaitingRoom),
    // by the threads it holds and then by when it was last served; -1 when
    // it holds its share.
    std::int64_t rankOf(in_addr_t address) const;
    // The threads the address holds, those being taken back left out.
    int threadsOf(in_addr_t address) const;
    void forgetServedAddresses();
    void serveClient(Client& client, int descriptor, std::optional<Refusal> refusal);
    // Wakes the daemon's thread: a client has ended or named itself.
    void clientChanged();
    // Joins the clients that have ended, or all; lets go of the descriptors
    // of those whose threads are theirs for good.
    void joinClients(bool all);
    void fatal(const std::string& text, int socketError);

    RshContext m_Context;
    int m_Listener = -1;
    int m_Port = 0;
    // Readable when a client has ended or named itself.
    int m_ClientChanged = -1;
    std::thread m_Thread;
    // Touched by the daemon's thread only, once it runs.
    // In the order their threads started.
    std::list<std::unique_ptr<Client>> m_Clients;
    // Milliseconds until a reading thread may be taken back for a waiting
    // connection, or -1 when none waits for that.
    int m_TakeBackInMs = -1;
    // When each address with a thread or a connection waiting was last
    // served, as a count of the threads started.
    std::map<in_addr_t, std::uint64_t> m_LastServed;
    std::uint64_t m_Served = 0;
    // When a request of each address in m_LastServed last started or ended.
    std::map<in_addr_t, std::chrono::steady_clock::time_point> m_LastMoved;
    // Milliseconds until a host's requests will have stood still for the
    // running host's wait, or -1 when no connection waits for that.
    int m_RunningWaitInMs = -1;
    WaitingRoom m_Room;
};
