#pragma once
// Runs a client's command as the local user the request named, with that
// account's login shell ("shell -c command", so that a restricted shell
// stays restricted), in the process that serves the request as that account
// (see AccountStart): no input, its output streamed to the connection and
// its error output to the error channel as they come. That process ends all
// the command started, also what left its session, when the shell ends, when
// the daemon stops, and when the client leaves: its error channel ending or
// failing, its connection failing, or output it no longer takes.

#include <string>

#include "modules/rshlink/daemon/RequestProcess.h"

struct LocalAccount;
class PeerSocket;
class StopSignal;

class ShellCommand
{
public:
    // Stopped: ended before the shell did, by the stop or the client's
    // leaving.
    enum class Result { Finished, NotStarted, Stopped };

    // The program serves the request (see RequestProcess); what it reports
    // goes to the handler.
    ShellCommand(const StopSignal& stop, const LocalAccount& account, const std::string& program,
                 RequestProcess::ReportHandler reports);

    Result run(const std::string& command, PeerSocket& output, PeerSocket& errors);
    // The errno value when the command could not be started.
    int startError() const { return m_StartError; }
    // True when the client stopped taking the output or the error output:
    // the command then got no more of its output through.
    bool sendFailed() const { return m_SendFailed; }

private:
    // Moves what the pipe holds to the socket; false at the pipe's end or
    // when the socket took no more.
    bool forward(int pipe, PeerSocket& socket);
    // True when the client has closed its error channel or it failed.
    static bool channelClosed(int channel);
    // Moves what the pipes hold without waiting for more.
    void drain(OwnedDescriptor& outputPipe, PeerSocket& output, OwnedDescriptor& errorPipe, PeerSocket& errors);

    const StopSignal& m_Stop;
    const LocalAccount& m_Account;
    std::string m_Program;
    RequestProcess::ReportHandler m_Reports;
    int m_StartError = 0;
    bool m_SendFailed = false;
};
