#include "modules/rshlink/daemon/RequestProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include "modules/rshlink/net/StopSignal.h"

namespace {
// A descriptor that turns readable when the process ends, or -1 where the
// system has none. (The C library's own wrapper lacks C linkage here.)
int watchExit(pid_t process)
{
    return int(syscall(SYS_pidfd_open, process, 0));
}

// What the keeper may take beyond the serving process's grace and its sweep.
constexpr int keeperMarginMs = 1000;
} // namespace

RequestProcess::RequestProcess(const std::string& program, const LocalAccount& account,
                               const std::vector<std::string>& arguments, int graceMs, int idleMs)
    : m_Program(program)
    , m_Account(account)
    , m_Arguments(arguments)
    , m_GraceMs(graceMs)
    , m_IdleMs(idleMs)
{}

RequestProcess::~RequestProcess()
{
    end();
}

bool RequestProcess::start(const StopSignal& stop, int input, int output, int errors,
                           const AccountStart::KeeperDescriptors& keeper)
{
    // Opened with the client's rights: the account need not be able to
    // reach the folder the program is installed in.
    const OwnedDescriptor program(open(m_Program.c_str(), O_PATH | O_CLOEXEC));
    if (!program.isValid()) {
        m_StartError = errno;
        return false;
    }
    std::vector<std::string> arguments{m_Program};
    arguments.insert(arguments.end(), m_Arguments.begin(), m_Arguments.end());
    const AccountStart start(arguments, m_Account, m_GraceMs, m_IdleMs);
    const OwnedDescriptor none(open("/dev/null", O_RDWR | O_CLOEXEC));
    OwnedDescriptor reports;
    OwnedDescriptor reportsEnd;
    OwnedDescriptor lifeEnd;
    OwnedDescriptor life;
    OwnedDescriptor said;
    OwnedDescriptor startEnd;
    if (!none.isValid() || !OwnedDescriptor::makePipe(reports, reportsEnd)
        || !OwnedDescriptor::makeSocketPair(lifeEnd, life) || !OwnedDescriptor::makePipe(said, startEnd)) {
        m_StartError = errno;
        return false;
    }
    const auto orNone = [&none](int descriptor) { return descriptor >= 0 ? descriptor : none.get(); };
    const AccountStart::Descriptors descriptors{orNone(input), orNone(output), orNone(errors), reportsEnd.get(),
                                                lifeEnd.get()};
    const pid_t process = fork();
    if (process == 0)
        start.run(descriptors, keeper, program.get(), startEnd.get());
    if (process < 0) {
        m_StartError = errno;
        return false;
    }
    startEnd.reset();
    m_Pid = process;
    m_ExitWatch.reset(watchExit(process));
    fcntl(reports.get(), F_SETFL, O_NONBLOCK);
    m_Reports = std::move(reports);
    m_Life = std::move(life);
    if (waitUntilReady(stop, said.get()))
        return true;
    end();
    return false;
}

bool RequestProcess::waitUntilReady(const StopSignal& stop, int pipe)
{
    // Each process that writes there writes one whole value; the pipe ends
    // once the keeper and the serving process run their programs and the
    // latter has said what it had to say.
    const Deadline until = deadlineIn(startWaitMs);
    bool saidReady = false;
    for (;;) {
        pollfd waits[2] = {{pipe, POLLIN, 0}, {stop.descriptor(), POLLIN, 0}};
        const int left = remainingMs(until);
        if (left == 0 || stop.requested()) {
            m_StartError = left == 0 ? ETIMEDOUT : ECANCELED;
            return false;
        }
        const int ready = poll(waits, 2, left);
        if (ready < 0 && errno != EINTR) {
            m_StartError = errno;
            return false;
        }
        if (ready <= 0 || !waits[0].revents)
            continue;
        int value = 0;
        const ssize_t count = read(pipe, &value, sizeof value);
        if (count < 0 && errno == EINTR)
            continue;
        if (count == 0)
            return saidReady;
        m_StartError = count == sizeof value ? value : (count < 0 ? errno : EIO);
        if (m_StartError != 0)
            return false;
        saidReady = true;
    }
}

void RequestProcess::begin()
{
    const char go = 1;
    // A serving process that has gone already shows by the keeper's end.
    [[maybe_unused]] const ssize_t sent = send(m_Life.get(), &go, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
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

void RequestProcess::letGo()
{
    if (m_LetGo)
        return;
    m_LetGo = true;
    m_Life.reset();
    // The keeper gives the serving process its grace and then ends what is left.
    m_Due = deadlineIn(m_GraceMs + serveProtocol::sweepMs + keeperMarginMs);
}

void RequestProcess::end()
{
    if (m_Pid < 0)
        return;
    letGo();
    waitForExit(remainingMs(m_Due));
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
    // What a keeper that did not end in time leaves goes with its group,
    // the serving process among it.
    kill(-m_Pid, SIGKILL);
    kill(m_Pid, SIGKILL);
    while (waitpid(m_Pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_Pid = -1;
    m_ExitWatch.reset();
    m_Life.reset();
}
