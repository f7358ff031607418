#pragma once
// One run of the daemon, from taking the port to the last client's end: the
// listening socket, the daemon's thread that accepts, and the clients'
// threads, which the daemon's thread joins as they end and all at its end.
// A client's source port is checked as it is accepted: only clients from
// reserved ports wait for a thread, in the waiting room, and a client refused
// there for the load of its host is told so. The threads are
// shared out by client address: an address gets no more than its share of
// them, nor of those still reading their four strings, so that one address,
// or a few, can never take them all.

#include <atomic>
#include <list>
#include <memory>
#include <netinet/in.h>
#include <thread>

#include "modules/rshlink/daemon/RefusedPeers.h"
#include "modules/rshlink/daemon/RshContext.h"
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
        std::thread thread;
        // Its four strings have come.
        std::atomic<bool> named = false;
        std::atomic<bool> finished = false;
    };

    int servicePort() const;
    bool listen();
    void daemonThread();
    // False after a fatal error.
    bool acceptClient();
    // Tells the client that its host has too many connections waiting.
    void refuseForLoad(int descriptor, int number, in_addr_t address);
    // Gives waiting clients their threads as far as the shares allow; false
    // after a fatal error.
    bool startWaiting();
    // Where the address stands in the line for a thread: the threads it
    // holds, or -1 when it holds its share.
    int rankOf(in_addr_t address) const;
    void serveClient(Client& client, int descriptor, int number);
    // Wakes the daemon's thread: a client has ended or named itself.
    void clientChanged();
    void joinClients(bool all);
    void fatal(const std::string& text, int socketError);

    RshContext m_Context;
    int m_Listener = -1;
    int m_Port = 0;
    // Readable when a client has ended or named itself.
    int m_ClientChanged = -1;
    std::thread m_Thread;
    // Touched by the daemon's thread only, once it runs.
    std::list<std::unique_ptr<Client>> m_Clients;
    RefusedPeers m_Refused;
    WaitingRoom m_Room;
};
