#pragma once
// Runs a client's command as the local user the request named, with that
// account's login shell ("shell -c command", so that a restricted shell
// stays restricted), as the process that serves the request as that account
// (see RequestProcess): no input, its output streamed to the connection and
// its error output to the error channel as they come. It is started before
// the request is granted and runs once it is. The request's keeper ends all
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
    // The program serves the request (see RequestProcess); what it reports
    // goes to the handler.
    ShellCommand(const StopSignal& stop, const LocalAccount& account, const std::string& program,
                 const std::string& command, RequestProcess::ReportHandler reports);

    // Starts the shell's process, which waits until it runs; false when it
    // cannot run the command.
    bool start();
    // See RequestProcess::startError.
    int startError() const { return m_StartError; }
    // Runs the started command until it ends, or until the stop or the
    // client's leaving end it.
    void run(PeerSocket& output, PeerSocket& errors);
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
    RequestProcess::ReportHandler m_Reports;
    RequestProcess m_Process;
    // The read ends of the command's output and error output.
    OwnedDescriptor m_OutputEnd;
    OwnedDescriptor m_ErrorEnd;
    int m_StartError = 0;
    bool m_SendFailed = false;
};
