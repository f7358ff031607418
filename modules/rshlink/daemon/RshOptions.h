#pragma once
// How a daemon is set up: where its trust file is, its port, the question to
// the workstation user, where its errors go, and its bounds.

#include <string>
#include <vector>

#include "modules/rshlink/daemon/PromptGate.h"
#include "modules/rshlink/net/ErrorLog.h"

struct RshOptions
{
    // The client's program directory: the trust file is ".rhosts" in the etc
    // directory beside it.
    std::string clientDirectory;
    // The program that serves a request as the local account (see
    // RequestProcess), "rshlink-serve" beside the module.
    std::string serveProgram;
    // 0 takes the port of the service "cmd" over "tcp".
    int port = 0;
    // Without one, clients that the trust file does not trust are refused.
    Prompt prompt;
    ErrorLog::Sink errors;
    // How long after an error line its repeats are counted rather than written.
    int errorFoldMs = ErrorLog::foldMs;
    // Clients served at once (their requests read and checked, and their
    // processes started), and at once from one address.
    int maxClients = 32;
    int clientsPerAddress = 8;
    // Connections from reserved ports that may wait for their request and
    // their thread, from all addresses together: one busy host may fill the
    // room while nothing else waits (see WaitingRoom).
    int waitingClients = 256;
    // The pause after a refusal before the connection ends.
    int refusalPauseMs = 1000;
    // How long a connection may take to send its four strings (and to take
    // its error channel's connection): it holds a place in the waiting room
    // no longer.
    int stringWaitMs = 10000;
    // A connection's first moment: it does not count as unfinished, so that
    // a client that has connected is not taken for a silent one while it
    // sets out to send.
    int settleMs = 250;
    // Error channels being connected at once, error channels one address
    // holds in the waiting room, connected or being connected, and how long
    // a connect may be under way before it gives way to another address's.
    int channelConnects = 32;
    int channelsPerAddress = 8;
    int channelHoldMs = 1000;
    // Requests running at once for one address, and in all (0: by what the
    // machine allows, see RunningRequests); how long a request over the
    // bound waits while none of those it waits for ends, and how many may
    // wait at once.
    int runningPerAddress = 64;
    int runningInAll = 0;
    int runningWaitMs = 10000;
    int waitingToRun = 256;
    // How long a client that has been let in may leave the daemon waiting
    // without a byte, for a line or content of a copy, or to take its
    // command's output.
    int idleWaitMs = 60000;
    // After the user refused a host, how long its further clients are
    // refused without a question.
    int refusedHostQuietMs = 30000;
    // How long a request may wait for its client's host name from when the
    // name was asked for, and how long an answer is kept (see NameLookups).
    int nameWaitMs = 2000;
    int nameKeepMs = 60000;
    // The program that looks the names up, with its arguments; empty for
    // the serving program's own lookups (see NameService).
    std::vector<std::string> nameProgram;

    std::string etcDirectory() const { return clientDirectory + "/../etc/"; }
    std::string trustFile() const { return etcDirectory() + ".rhosts"; }
};
