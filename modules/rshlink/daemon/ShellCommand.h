#pragma once
// Runs a client's command through "sh -c" (running it is the daemon's job)
// as the local user the request named: no input, its output streamed to the
// connection and its error output to the error channel as they come. It
// runs in a session of its own, without the client's terminal or any other
// descriptor of the client, and ends with the shell; the stop ends the
// command's whole process group at once, and so does the client's leaving:
// its error channel ending or failing, its connection failing, or output it
// no longer takes. A command of another user than the process's runs in that
// user's home directory with that user's groups and an environment of its
// own (HOME, USER, LOGNAME, SHELL, PATH), never with the client's.

#include <string>

struct LocalAccount;
class PeerSocket;
class StopSignal;

class ShellCommand
{
public:
    // Stopped: ended before the shell did, by the stop or the client's
    // leaving.
    enum class Result { Finished, NotStarted, Stopped };

    ShellCommand(const StopSignal& stop, const LocalAccount& account);

    Result run(const std::string& command, PeerSocket& output, PeerSocket& errors);
    // The errno value when the command could not be started.
    int startError() const { return m_StartError; }
    // True when the client stopped taking the output or the error output:
    // the command then got no more of its output through.
    bool sendFailed() const { return m_SendFailed; }

private:
    int spawn(const std::string& command, int output, int errors);
    // Moves what the pipe holds to the socket; false at the pipe's end or
    // when the socket took no more.
    bool forward(int pipe, PeerSocket& socket);
    // True when the client has closed its error channel or it failed.
    static bool channelClosed(int channel);
    // Moves what the pipes hold without waiting for more.
    void drain(int& outputPipe, PeerSocket& output, int& errorPipe, PeerSocket& errors);

    const StopSignal& m_Stop;
    const LocalAccount& m_Account;
    int m_StartError = 0;
    bool m_SendFailed = false;
};
