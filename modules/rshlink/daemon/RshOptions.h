#pragma once
// How a daemon is set up: where its trust file is, its port, the question to
// the workstation user, where its errors go, and its bounds.

#include <string>

#include "modules/rshlink/daemon/PeerNames.h"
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
    // Clients served at once, and at once from one address; of those of one
    // address, how many may still be sending their four strings.
    int maxClients = 32;
    int clientsPerAddress = 8;
    int unnamedPerAddress = 4;
    // Connections from reserved ports that may wait for their thread, from
    // all addresses together: one busy host may fill the room while nothing
    // else waits (see WaitingRoom).
    int waitingClients = 256;
    // The pause after a refusal before the connection ends.
    int refusalPauseMs = 1000;
    // How long a client may take to send its four strings (and to take its
    // error channel's connection) once it has its thread, and how long one
    // may wait in the waiting room without sending what a client sends
    // before the daemon answers: it holds a thread, or a place in the
    // waiting room, no longer.
    int stringWaitMs = 10000;
    // How long a request of a host whose threads all serve its requests may
    // wait for one of them to end: as long as they start and end, it waits
    // its turn; once none has for this long, it is told that its host has
    // too many requests running (see DaemonRun).
    int runningHostWaitMs = 2000;
    // How long a client's thread may read its request (connect its error
    // channel, take its strings) and stay sure of its thread: past it, a
    // connection that waits for a thread when none is free may take it (see
    // DaemonRun). A client on a working network needs a small part of it.
    int readingHoldMs = 1000;
    // How long a client that has been let in may leave the daemon waiting
    // without a byte, for a line or content of a copy, or to take its
    // command's output.
    int idleWaitMs = 60000;
    // After the user refused a host, how long its further clients are
    // refused without a question.
    int refusedHostQuietMs = 30000;
    // How the client's address is turned into a host name.
    peerNames::Resolver resolver = peerNames::Resolver::system();

    std::string etcDirectory() const { return clientDirectory + "/../etc/"; }
    std::string trustFile() const { return etcDirectory() + ".rhosts"; }
};
