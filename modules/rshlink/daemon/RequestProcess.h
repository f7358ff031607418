#pragma once
// The processes that serve one request, seen from the daemon: the keeper,
// the daemon's child, and below it the process that serves the request as
// the local account (see AccountStart and ServeProtocol). They are started
// before anything is granted and wait for the go, the keeper with the
// client's sockets, which it carries from then on; their reports are passed
// on as they come, and they are ended with all they started once the
// request is over. The keeper is asked first, by the hang-up of the life
// descriptor, so that it can end all the request started and the serving
// process can remove what it left unfinished; a keeper that does not end
// within its time is killed with its whole process group.

#include <string>
#include <sys/types.h>
#include <vector>

#include "modules/rshlink/daemon/AccountStart.h"
#include "modules/rshlink/net/Deadline.h"
#include "modules/rshlink/net/OwnedDescriptor.h"
#include "modules/rshlink/serve/ServeProtocol.h"

struct LocalAccount;
class StopSignal;

class RequestProcess
{
public:
    using ReportHandler = serveProtocol::ReportReader::Handler;

    // How long a serving process that was asked to end may take, and how
    // long the serving process may take to tell that it is ready.
    static constexpr int endWaitMs = 2000;
    static constexpr int startWaitMs = 10000;

    // The program's arguments after its name; the serving process gets the
    // grace to end by itself once it was asked to (0 for one that is not
    // asked, such as a command's shell), and the client the idle limit to
    // take what the keeper sends it.
    RequestProcess(const std::string& program, const LocalAccount& account, const std::vector<std::string>& arguments,
                   int graceMs, int idleMs);
    // Ends the processes when they still run.
    ~RequestProcess();
    RequestProcess(const RequestProcess&) = delete;
    RequestProcess& operator=(const RequestProcess&) = delete;

    // Starts them with the descriptors as the serving process's input,
    // output and error output (-1 for none: /dev/null) and the keeper's, and
    // waits until the serving process is ready to begin; false when it
    // cannot serve (the stop too).
    bool start(const StopSignal& stop, int input, int output, int errors,
               const AccountStart::KeeperDescriptors& keeper);
    // The errno value when the processes could not be started, 0 when the
    // serving process ended before it was ready.
    int startError() const { return m_StartError; }
    // Lets the serving process begin: the request has been granted.
    void begin();
    // Readable when the keeper has ended.
    int exitDescriptor() const { return m_ExitWatch.get(); }
    // The timeout of a wait that watches the exit descriptor: where the
    // system has no process descriptor, the end is looked for now and then.
    int pollTimeout() const { return m_ExitWatch.isValid() ? -1 : exitPollMs; }
    // Readable when the processes have reported something, or their pipe ended.
    int reportDescriptor() const { return m_Reports.get(); }
    void passReports(const ReportHandler& handler);
    // True once the keeper has ended, with all the request started, and
    // reaped.
    bool hasEnded();
    // Lets go of the request without waiting: the keeper ends all it
    // started, by the time due.
    void letGo();
    bool isLetGo() const { return m_LetGo; }
    // When a keeper that was let go must have ended.
    Deadline due() const { return m_Due; }
    // Kills what is left of the keeper's process group and reaps the keeper.
    void reap();
    // Lets go of the request and waits for the keeper to end all it started;
    // then kills what is left of its process group.
    void end();

    static constexpr int exitPollMs = 50;

private:
    // Reads what the start pipe says until it ends; true when the serving
    // process is ready and no failure came.
    bool waitUntilReady(const StopSignal& stop, int pipe);
    // True once the keeper has ended, without reaping it.
    bool exited();
    // Waits up to the time for the keeper's end.
    void waitForExit(int milliseconds);

    std::string m_Program;
    const LocalAccount& m_Account;
    std::vector<std::string> m_Arguments;
    int m_GraceMs;
    int m_IdleMs;
    bool m_LetGo = false;
    Deadline m_Due{};
    pid_t m_Pid = -1;
    int m_StartError = 0;
    OwnedDescriptor m_ExitWatch;
    OwnedDescriptor m_Reports;
    // Carries the go; its end lets go of the request.
    OwnedDescriptor m_Life;
    serveProtocol::ReportReader m_Reader;
};
