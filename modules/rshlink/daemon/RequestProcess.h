#pragma once
// The process that serves one request as the local account, seen from the
// daemon: started with the request's descriptors (see AccountStart), its
// reports passed on as they come, and ended with all it started once the
// request is over. It is asked first, by the end of its life pipe, so that
// it can end what it started and remove what it left unfinished; one that
// does not end within a moment is killed with its whole process group.

#include <string>
#include <sys/types.h>
#include <vector>

#include "modules/rshlink/net/OwnedDescriptor.h"
#include "modules/rshlink/serve/ServeProtocol.h"

struct LocalAccount;
class StopSignal;

class RequestProcess
{
public:
    using ReportHandler = serveProtocol::ReportReader::Handler;

    // How long a process that was asked to end may take.
    static constexpr int endWaitMs = 2000;

    // The program's arguments after its name.
    RequestProcess(const std::string& program, const LocalAccount& account, const std::vector<std::string>& arguments);
    // Ends the process when it still runs.
    ~RequestProcess();
    RequestProcess(const RequestProcess&) = delete;
    RequestProcess& operator=(const RequestProcess&) = delete;

    // Starts it with the descriptors as its input, output and error output
    // (-1 for none: /dev/null); false when it could not be started.
    bool start(int input, int output, int errors);
    // The errno value when the process could not be started.
    int startError() const { return m_StartError; }
    // Readable when the process has ended.
    int exitDescriptor() const { return m_ExitWatch.get(); }
    // The timeout of a wait that watches the exit descriptor: where the
    // system has no process descriptor, the end is looked for now and then.
    int pollTimeout() const { return m_ExitWatch.isValid() ? -1 : exitPollMs; }
    // Readable when the process has reported something, or its pipe ended.
    int reportDescriptor() const { return m_Reports.get(); }
    void passReports(const ReportHandler& handler);
    // True once the process has ended by itself.
    bool hasEnded();
    // Asks the process to end all it started and waits a moment for it; then
    // kills what is left of its process group.
    void end();
    // Waits until the process ends by itself, passing its reports on; the
    // stop ends it, and so does the failure of the client's connection.
    void waitForEnd(const StopSignal& stop, int connection, const ReportHandler& handler);

private:
    static constexpr int exitPollMs = 50;

    // True once the process has ended, without reaping it.
    bool exited();
    // Waits up to the time for the process's end.
    void waitForExit(int milliseconds);
    // Kills what is left of its process group and reaps it; the process
    // has ended or is to end now.
    void reap();

    std::string m_Program;
    const LocalAccount& m_Account;
    std::vector<std::string> m_Arguments;
    pid_t m_Pid = -1;
    int m_StartError = 0;
    OwnedDescriptor m_ExitWatch;
    OwnedDescriptor m_Reports;
    // Its end asks the process to end.
    OwnedDescriptor m_Life;
    serveProtocol::ReportReader m_Reader;
};
