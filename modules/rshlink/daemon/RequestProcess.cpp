#include "modules/rshlink/daemon/RequestProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include "modules/rshlink/daemon/AccountStart.h"
#include "modules/rshlink/net/Deadline.h"
#include "modules/rshlink/net/StopSignal.h"

namespace {
// A descriptor that turns readable when the process ends, or -1 where the
// system has none. (The C library's own wrapper lacks C linkage here.)
int watchExit(pid_t process)
{
    return int(syscall(SYS_pidfd_open, process, 0));
}
} // namespace

RequestProcess::RequestProcess(const std::string& program, const LocalAccount& account,
                               const std::vector<std::string>& arguments)
    : m_Program(program)
    , m_Account(account)
    , m_Arguments(arguments)
{}

RequestProcess::~RequestProcess()
{
    end();
}

bool RequestProcess::start(int input, int output, int errors)
{
    std::vector<std::string> arguments{m_Program};
    arguments.insert(arguments.end(), m_Arguments.begin(), m_Arguments.end());
    const AccountStart start(m_Program, arguments, m_Account);
    const OwnedDescriptor none(open("/dev/null", O_RDWR | O_CLOEXEC));
    OwnedDescriptor reports;
    OwnedDescriptor reportsEnd;
    OwnedDescriptor lifeEnd;
    OwnedDescriptor life;
    OwnedDescriptor failure;
    OwnedDescriptor failureEnd;
    if (!none.isValid() || !OwnedDescriptor::makePipe(reports, reportsEnd) || !OwnedDescriptor::makePipe(lifeEnd, life)
        || !OwnedDescriptor::makePipe(failure, failureEnd)) {
        m_StartError = errno;
        return false;
    }
    const auto orNone = [&none](int descriptor) { return descriptor >= 0 ? descriptor : none.get(); };
    const AccountStart::Descriptors descriptors{orNone(input), orNone(output), orNone(errors), reportsEnd.get(),
                                                lifeEnd.get()};
    const pid_t process = fork();
    if (process == 0)
        start.run(descriptors, failureEnd.get());
    if (process < 0) {
        m_StartError = errno;
        return false;
    }
    // The child's copy of the failure pipe ends at the exec; an errno comes
    // through it when the child could not get there.
    failureEnd.reset();
    int error = 0;
    ssize_t count;
    do
        count = read(failure.get(), &error, sizeof error);
    while (count < 0 && errno == EINTR);
    if (count == sizeof error) {
        waitpid(process, nullptr, 0);
        m_StartError = error;
        return false;
    }
    m_Pid = process;
    m_ExitWatch.reset(watchExit(process));
    fcntl(reports.get(), F_SETFL, O_NONBLOCK);
    m_Reports = std::move(reports);
    m_Life = std::move(life);
    return true;
}

void RequestProcess::passReports(const ReportHandler& handler)
{
    // An ended pipe would keep every wait on it awake.
    if (m_Reports.isValid() && !m_Reader.read(m_Reports.get(), handler))
        m_Reports.reset();
}

bool RequestProcess::exited()
{
    if (m_Pid < 0)
        return true;
    siginfo_t info{};
    // Not reaped yet: its number stays its own, and its group's, until then.
    if (waitid(P_PID, id_t(m_Pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid != 0;
}

bool RequestProcess::hasEnded()
{
    if (!exited())
        return false;
    reap();
    return true;
}

void RequestProcess::end()
{
    if (m_Pid < 0)
        return;
    m_Life.reset();
    waitForExit(endWaitMs);
    reap();
}

void RequestProcess::waitForExit(int milliseconds)
{
    const Deadline until = deadlineIn(milliseconds);
    while (!exited()) {
        const int left = remainingMs(until);
        if (left == 0)
            return;
        pollfd exit{m_ExitWatch.get(), POLLIN, 0};
        poll(&exit, 1, m_ExitWatch.isValid() ? left : std::min(left, exitPollMs));
    }
}

void RequestProcess::reap()
{
    if (m_Pid < 0)
        return;
    // Whatever of the request escaped its own end goes with its group.
    kill(-m_Pid, SIGKILL);
    kill(m_Pid, SIGKILL);
    while (waitpid(m_Pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_Pid = -1;
    m_ExitWatch.reset();
    m_Life.reset();
}

void RequestProcess::waitForEnd(const StopSignal& stop, int connection, const ReportHandler& handler)
{
    bool clientGone = false;
    while (!clientGone && !hasEnded() && !stop.requested()) {
        // The connection is the process's to read: only its failure is watched.
        pollfd waits[4] = {{m_ExitWatch.get(), POLLIN, 0},
                           {m_Reports.get(), POLLIN, 0},
                           {stop.descriptor(), POLLIN, 0},
                           {connection, 0, 0}};
        if (poll(waits, 4, pollTimeout()) < 0 && errno != EINTR)
            break;
        passReports(handler);
        clientGone = waits[3].revents & (POLLHUP | POLLERR);
    }
    end();
    passReports(handler);
}
