#pragma once
// One run of the daemon, from taking the port to the last request's end:
// the listening socket, the daemon's thread that accepts, and the clients'
// threads, which the daemon's thread joins as they end and all at its end.
// A client's source port is checked as it is accepted: only clients from
// reserved ports wait, in the waiting room, for their request and a thread,
// and a client refused there for the load of its host is told so.
//
// A thread reads and checks a request whose four strings have come, and
// starts its processes; once the request is granted, they carry it (see
// RunningRequests), and the thread ends. So every thread is held for a
// bounded time, name lookups included, and no running request holds one.
// The threads are shared out by client address all the same: an address
// gets no more than its share of them, so that one address, or a few, can
// never take them all; the address holding the fewest goes first, and of
// those holding as many, the one served longest ago. A checked request whose
// turn to start comes (see RunningRequests) goes before the waiting room.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <thread>

#include "modules/rshlink/daemon/RshContext.h"
#include "modules/rshlink/daemon/WaitingRoom.h"

class RshSession;

class DaemonRun
{
public:
    explicit DaemonRun(const RshOptions& options);
    // Stops and joins every thread of the run, and ends its requests.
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
        std::thread thread;
        std::atomic<bool> finished = false;
    };

    int servicePort() const;
    bool listen();
    void daemonThread();
    // The soonest of the waits of the run, as poll takes it.
    int nextTimeoutMs() const;
    // False after a fatal error.
    bool acceptClient();
    // Tells the client that its host has too many connections waiting, or
    // that all places are taken.
    void refuseForLoad(int descriptor, int number, in_addr_t address, bool ownHost = true);
    // Gives checked requests whose turn has come and then waiting clients
    // their threads, as far as the shares allow; false after a fatal error.
    bool startWaiting();
    // False after a fatal error.
    bool startClient(in_addr_t address, std::function<void()> serve);
    // Where the address stands in the line for a thread (see WaitingRoom),
    // by the threads it holds and then by when it was last served; -1 when
    // it holds its share.
    std::int64_t rankOf(in_addr_t address) const;
    // The threads the address holds.
    int threadsOf(in_addr_t address) const;
    void forgetServedAddresses();
    void serveClient(const WaitingRoom::Connection& connection);
    // Wakes the daemon's thread: a client has ended.
    void clientChanged();
    // Joins the clients that have ended, or all.
    void joinClients(bool all);
    void fatal(const std::string& text, int socketError);

    RshContext m_Context;
    int m_Listener = -1;
    int m_Port = 0;
    // Readable when a client has ended.
    int m_ClientChanged = -1;
    std::thread m_Thread;
    // Touched by the daemon's thread only, once it runs.
    std::list<std::unique_ptr<Client>> m_Clients;
    // When each address with a thread or a connection waiting was last
    // served, as a count of the threads started.
    std::map<in_addr_t, std::uint64_t> m_LastServed;
    std::uint64_t m_Served = 0;
    WaitingRoom m_Room;
};
