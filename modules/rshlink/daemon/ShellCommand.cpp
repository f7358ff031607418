#include "modules/rshlink/daemon/ShellCommand.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "modules/rshlink/daemon/LocalAccount.h"
#include "modules/rshlink/net/PeerSocket.h"
#include "modules/rshlink/net/StopSignal.h"

extern char** environ;

namespace {
constexpr std::size_t pieceSize = 8192;
// Without a process descriptor, how often the shell's end is looked for.
constexpr int exitPollMs = 50;

// A descriptor that turns readable when the process ends, or -1 where the
// system has none. (The C library's own wrapper lacks C linkage here.)
int watchExit(pid_t process)
{
    return int(syscall(SYS_pidfd_open, process, 0));
}

void closeDescriptor(int& descriptor)
{
    if (descriptor >= 0)
        close(descriptor);
    descriptor = -1;
}

// What the shell starts with, all made before the fork: after it, the child
// of a process with threads may only make system calls.
class ShellStart
{
public:
    ShellStart(const std::string& command, const LocalAccount& account)
        : m_Command(command)
        , m_Account(account)
        , m_Switched(!account.isProcessUser())
    {
        m_Arguments = {m_Shell.data(), m_Option.data(), m_Command.data(), nullptr};
        if (!m_Switched)
            return;
        m_Variables = {"HOME=" + account.home, "USER=" + account.name, "LOGNAME=" + account.name, "SHELL=" + m_Shell,
                       "PATH=/usr/local/bin:/usr/bin:/bin"};
        for (std::string& variable : m_Variables)
            m_Environment.push_back(variable.data());
        m_Environment.push_back(nullptr);
    }

    // In the child: never returns. A failure goes to the report pipe as errno.
    [[noreturn]] void run(int output, int errors, int report) const
    {
        // A session of its own, also its process group: no terminal the
        // client was started from is the command's, so that no other user's
        // command can type into it.
        if (setsid() < 0)
            fail(report);
        struct sigaction defaults = {};
        defaults.sa_handler = SIG_DFL;
        for (const int signal : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2})
            sigaction(signal, &defaults, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int input = open("/dev/null", O_RDONLY);
        if (input < 0 || !moveTo(input, STDIN_FILENO) || !moveTo(output, STDOUT_FILENO)
            || !moveTo(errors, STDERR_FILENO))
            fail(report);
        // Nothing else of the daemon's process is inherited; the report
        // pipe stays open until the exec.
        if (close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
            fail(report);
        if (m_Switched) {
            // Groups and group first: the user switch takes the right to
            // change them. The system calls themselves: this child has one
            // thread.
            if (syscall(SYS_setgroups, m_Account.groups.size(), m_Account.groups.data()) != 0
                || syscall(SYS_setgid, m_Account.gid) != 0 || syscall(SYS_setuid, m_Account.uid) != 0)
                fail(report);
            const bool atHome = !m_Account.home.empty() && chdir(m_Account.home.c_str()) == 0;
            if (!atHome && chdir("/") != 0)
                fail(report);
        }
        execve(m_Shell.c_str(), m_Arguments.data(), m_Switched ? m_Environment.data() : environ);
        fail(report);
    }

private:
    // Puts the descriptor at the number, open across the exec.
    static bool moveTo(int descriptor, int number)
    {
        if (descriptor == number)
            return fcntl(number, F_SETFD, 0) == 0;
        return dup2(descriptor, number) == number;
    }

    [[noreturn]] static void fail(int report)
    {
        const int error = errno;
        [[maybe_unused]] const ssize_t written = write(report, &error, sizeof error);
        _exit(127);
    }

    std::string m_Shell = "/bin/sh";
    std::string m_Option = "-c";
    std::string m_Command;
    const LocalAccount& m_Account;
    bool m_Switched;
    std::array<char*, 4> m_Arguments{};
    std::vector<std::string> m_Variables;
    std::vector<char*> m_Environment;
};
} // namespace

ShellCommand::ShellCommand(const StopSignal& stop, const LocalAccount& account)
    : m_Stop(stop)
    , m_Account(account)
{}

int ShellCommand::spawn(const std::string& command, int output, int errors)
{
    const ShellStart start(command, m_Account);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        m_StartError = errno;
        return -1;
    }
    const pid_t process = fork();
    if (process == 0) {
        close(report[0]);
        start.run(output, errors, report[1]);
    }
    m_StartError = process < 0 ? errno : 0;
    close(report[1]);
    if (process < 0) {
        close(report[0]);
        return -1;
    }
    // The pipe ends at the exec; an errno comes through it when the child
    // could not get there.
    int error = 0;
    ssize_t count;
    do
        count = read(report[0], &error, sizeof error);
    while (count < 0 && errno == EINTR);
    close(report[0]);
    if (count == sizeof error) {
        waitpid(process, nullptr, 0);
        m_StartError = error;
        return -1;
    }
    return process;
}

bool ShellCommand::forward(int pipe, PeerSocket& socket)
{
    char piece[pieceSize];
    ssize_t count;
    do
        count = read(pipe, piece, sizeof piece);
    while (count < 0 && errno == EINTR);
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return true;
    if (count <= 0)
        return false;
    if (!socket.send(piece, std::size_t(count))) {
        m_SendFailed = true;
        return false;
    }
    return true;
}

bool ShellCommand::channelClosed(int channel)
{
    // What the client sends there (signal numbers) is not acted on; only its
    // end matters. One piece a turn, so that a flood does not hold the loop.
    char piece[pieceSize];
    const ssize_t count = recv(channel, piece, sizeof piece, MSG_DONTWAIT);
    if (count < 0)
        return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
    return count == 0;
}

void ShellCommand::drain(int& outputPipe, PeerSocket& output, int& errorPipe, PeerSocket& errors)
{
    for (;;) {
        pollfd waits[2] = {{outputPipe, POLLIN, 0}, {errorPipe, POLLIN, 0}};
        if (poll(waits, 2, 0) <= 0 || m_Stop.requested())
            return;
        if (waits[0].revents && !forward(outputPipe, output))
            closeDescriptor(outputPipe);
        if (waits[1].revents && !forward(errorPipe, errors))
            closeDescriptor(errorPipe);
    }
}

ShellCommand::Result ShellCommand::run(const std::string& command, PeerSocket& output, PeerSocket& errors)
{
    int outputPipe[2];
    int errorPipe[2];
    if (pipe2(outputPipe, O_CLOEXEC) != 0) {
        m_StartError = errno;
        return Result::NotStarted;
    }
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        m_StartError = errno;
        close(outputPipe[0]);
        close(outputPipe[1]);
        return Result::NotStarted;
    }
    const pid_t process = spawn(command, outputPipe[1], errorPipe[1]);
    close(outputPipe[1]);
    close(errorPipe[1]);
    int outputEnd = outputPipe[0];
    int errorEnd = errorPipe[0];
    if (process < 0) {
        closeDescriptor(outputEnd);
        closeDescriptor(errorEnd);
        return Result::NotStarted;
    }
    int exitWatch = watchExit(process);
    // Without a channel of its own the error output shares the connection.
    const int channel = &errors != &output ? errors.descriptor() : -1;
    bool running = true;
    bool clientGone = false;
    while (running && !clientGone && !m_Stop.requested()) {
        // The connection is watched for its end only: the client shuts its
        // sending side once it has no more input, and still reads.
        pollfd waits[6] = {{outputEnd, POLLIN, 0},      {errorEnd, POLLIN, 0},
                           {exitWatch, POLLIN, 0},      {m_Stop.descriptor(), POLLIN, 0},
                           {output.descriptor(), 0, 0}, {channel, POLLIN | POLLRDHUP, 0}};
        if (poll(waits, 6, exitWatch >= 0 ? -1 : exitPollMs) < 0 && errno != EINTR)
            break;
        if (waits[0].revents && !forward(outputEnd, output))
            closeDescriptor(outputEnd);
        if (waits[1].revents && !forward(errorEnd, errors))
            closeDescriptor(errorEnd);
        if (exitWatch < 0 || waits[2].revents)
            running = waitpid(process, nullptr, WNOHANG) == 0;
        // A command whose client has gone would hold its slot for good.
        clientGone = m_SendFailed || (waits[4].revents & (POLLHUP | POLLERR))
                     || (waits[5].revents & (POLLHUP | POLLERR | POLLRDHUP))
                     || ((waits[5].revents & POLLIN) && channelClosed(channel));
    }
    const bool stopped = running;
    if (stopped) {
        kill(-process, SIGKILL);
        waitpid(process, nullptr, 0);
    } else {
        // The shell has ended: what it wrote is in the pipes.
        drain(outputEnd, output, errorEnd, errors);
    }
    closeDescriptor(exitWatch);
    closeDescriptor(outputEnd);
    closeDescriptor(errorEnd);
    return stopped ? Result::Stopped : Result::Finished;
}
