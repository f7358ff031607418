#include "modules/rshlink/daemon/ShellCommand.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Attributes of the shell: a process group of its own, so that stopping
// reaches everything it started; no blocked signals, and default handlers
// for those a program expects at their defaults.
class SpawnAttributes
{
public:
    SpawnAttributes()
    {
        posix_spawnattr_init(&m_Attributes);
        posix_spawnattr_setflags(&m_Attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        posix_spawnattr_setpgroup(&m_Attributes, 0);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&m_Attributes, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2})
            sigaddset(&defaults, signal);
        posix_spawnattr_setsigdefault(&m_Attributes, &defaults);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_Attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* get() const { return &m_Attributes; }

private:
    posix_spawnattr_t m_Attributes;
};

// Input from nowhere, output and error output to the pipes, nothing else
// of the daemon's process inherited.
class SpawnActions
{
public:
    SpawnActions(int output, int errors)
    {
        posix_spawn_file_actions_init(&m_Actions);
        posix_spawn_file_actions_addopen(&m_Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&m_Actions, output, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&m_Actions, errors, STDERR_FILENO);
        posix_spawn_file_actions_addclosefrom_np(&m_Actions, STDERR_FILENO + 1);
    }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&m_Actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    const posix_spawn_file_actions_t* get() const { return &m_Actions; }

private:
    posix_spawn_file_actions_t m_Actions;
};
} // namespace

ShellCommand::ShellCommand(const StopSignal& stop)
    : m_Stop(stop)
{}

int ShellCommand::spawn(const std::string& command, int output, int errors)
{
    const SpawnAttributes attributes;
    const SpawnActions actions(output, errors);
    std::string shell = "sh";
    std::string option = "-c";
    std::string text = command;
    std::array<char*, 4> arguments{shell.data(), option.data(), text.data(), nullptr};
    pid_t process = -1;
    m_StartError = posix_spawn(&process, "/bin/sh", actions.get(), attributes.get(), arguments.data(), environ);
    return m_StartError == 0 ? process : -1;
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
    bool running = true;
    while (running && !m_Stop.requested()) {
        pollfd waits[4] = {
            {outputEnd, POLLIN, 0}, {errorEnd, POLLIN, 0}, {exitWatch, POLLIN, 0}, {m_Stop.descriptor(), POLLIN, 0}};
        if (poll(waits, 4, exitWatch >= 0 ? -1 : exitPollMs) < 0 && errno != EINTR)
            break;
        if (waits[0].revents && !forward(outputEnd, output))
            closeDescriptor(outputEnd); // the command now gets a broken pipe, as from a closed socket
        if (waits[1].revents && !forward(errorEnd, errors))
            closeDescriptor(errorEnd);
        if (exitWatch < 0 || waits[2].revents)
            running = waitpid(process, nullptr, WNOHANG) == 0;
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
