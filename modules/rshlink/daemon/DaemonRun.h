#pragma once
// One run of the daemon, from taking the port to the last client's end: the
// listening socket, the daemon's thread that accepts, and the clients'
// threads, which the daemon's thread joins as they end and all at its end.
// A client's source port is checked as it is accepted: only clients from
// reserved ports get a thread.

#include <atomic>
#include <list>
#include <memory>
#include <thread>

#include "modules/rshlink/daemon/RefusedPeers.h"
#include "modules/rshlink/daemon/RshContext.h"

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
        std::thread thread;
        std::atomic<bool> finished = false;
    };

    int servicePort() const;
    bool listen();
    void daemonThread();
    // False after a fatal error.
    bool acceptClient();
    void serveClient(Client& client, int descriptor, int number);
    void joinClients(bool all);
    void fatal(const std::string& text, int socketError);

    RshContext m_Context;
    int m_Listener = -1;
    int m_Port = 0;
    // Readable when a client's thread has ended.
    int m_ClientEnded = -1;
    std::thread m_Thread;
    // Touched by the daemon's thread only, once it runs.
    std::list<std::unique_ptr<Client>> m_Clients;
    RefusedPeers m_Refused;
};
