/*
 * Runs a command under the shell and then ends everything the command left running. run makes this
 * process a child subreaper, so that descendants orphaned by the command are reparented here
 * instead of escaping. It then forks the shell and waits until the shell ends or the life
 * descriptor reports the daemon's side. After that it kills and reaps every process below it,
 * round after round. The exit code is the shell's status, 128 plus the signal that ended it, 137
 * when the wait gave up, or 127 when the shell never started.
 */
#include "modules/rshlink/serve/CommandSupervisor.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "modules/rshlink/serve/ServeProtocol.h"

namespace {
// Up to 200 rounds 10 ms apart, so the sweep stops after about two seconds of pauses.
constexpr int sweepRounds = 200;
constexpr int sweepPauseMs = 10;
// Without a process descriptor, how often the shell's end is looked for.
constexpr int exitPollMs = 50;
// The status shells give a command that could not be run.
constexpr int notStarted = 127;

// The parent of the process, from its stat line, or 0 when it is gone.
pid_t parentOf(const char* process)
{
    const std::string path = std::string("/proc/") + process + "/stat";
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 0;
    char line[512];
    const ssize_t count = read(file, line, sizeof line - 1);
    close(file);
    if (count <= 0)
        return 0;
    line[count] = '\0';
    // The name in parentheses may hold anything, parentheses too.
    const char* close = std::strrchr(line, ')');
    int parent = 0;
    return close && std::sscanf(close + 1, " %*c %d", &parent) == 1 ? pid_t(parent) : 0;
}

// Every process below this one, as the system lists them now.
std::vector<pid_t> descendants()
{
    // One pass over /proc maps each parent to its children; only entries that start with 1 to 9
    // are process IDs. A process that is already gone maps under parent 0.
    std::multimap<pid_t, pid_t> children;
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir("/proc"), closedir);
    if (!listing)
        return {};
    while (const dirent* entry = readdir(listing.get())) {
        const char* name = entry->d_name;
        if (*name >= '1' && *name <= '9')
            children.emplace(parentOf(name), pid_t(std::atoi(name)));
    }
    std::vector<pid_t> found;
    // A depth-first walk from this process, so children, grandchildren and any deeper descendants
    // are all found.
    std::vector<pid_t> parents{getpid()};
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        const auto [first, last] = children.equal_range(parent);
        for (auto child = first; child != last; ++child) {
            found.push_back(child->second);
            parents.push_back(child->second);
        }
    }
    return found;
}
} // namespace

CommandSupervisor::CommandSupervisor(std::string shell, std::string command)
    : m_Shell(std::move(shell))
    , m_Command(std::move(command))
{}

int CommandSupervisor::run()
{
    // Without subreaper status, the command's orphans would move to another process and never be
    // found or reaped here.
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        serveProtocol::report("Cannot run the command.", errno);
        return notStarted;
    }
    const pid_t shell = startShell();
    if (shell < 0) {
        serveProtocol::report("Cannot run the command.", errno);
        return notStarted;
    }
    int status = 0;
    const bool ended = waitForShell(shell, status);
    endDescendants();
    if (!ended || WIFSIGNALED(status))
        return 128 + (ended ? WTERMSIG(status) : SIGKILL);
    return WEXITSTATUS(status);
}

pid_t CommandSupervisor::startShell() const
{
    // As rsh daemons run it: the shell's own name, not a login shell's.
    const std::string name = m_Shell.substr(m_Shell.rfind('/') + 1);
    const pid_t shell = fork();
    if (shell != 0)
        return shell;
    // An ignored SIGPIPE would survive exec, so it is reset to give the command the default action
    // on a broken pipe.
    signal(SIGPIPE, SIG_DFL);
    execl(m_Shell.c_str(), name.c_str(), "-c", m_Command.c_str(), static_cast<char*>(nullptr));
    // Reached only when execl failed; _exit leaves the parent's buffers and exit handlers
    // untouched.
    serveProtocol::report("Cannot run the command.", errno);
    _exit(notStarted);
}

bool CommandSupervisor::waitForShell(pid_t shell, int& status)
{
    // The pidfd becomes readable when the shell ends. Without one the descriptor is -1, which poll
    // ignores, and the shell's end is checked every 50 ms.
    const int exitWatch = int(syscall(SYS_pidfd_open, shell, 0));
    bool ended = false;
    for (;;) {
        pollfd waits[2] = {{serveProtocol::lifeDescriptor, POLLIN, 0}, {exitWatch, POLLIN, 0}};
        if (poll(waits, 2, exitWatch >= 0 ? -1 : exitPollMs) < 0 && errno != EINTR)
            break;
        // The shell is checked before the life descriptor, so a shell that ended in the same wait
        // still counts as ended.
        if (waitpid(shell, &status, WNOHANG) == shell) {
            ended = true;
            break;
        }
        if (waits[0].revents)
            break;
    }
    if (exitWatch >= 0)
        close(exitWatch);
    return ended;
}

void CommandSupervisor::endDescendants()
{
    for (int round = 0; round < sweepRounds; ++round) {
        // What a killed process leaves behind comes to this one: the next
        // round finds it.
        for (const pid_t process : descendants())
            kill(process, SIGKILL);
        pid_t reaped;
        // Reaps any ended child, whatever its ID, until none is left to reap right now.
        while ((reaped = waitpid(-1, nullptr, WNOHANG)) > 0) {
        }
        // waitpid gives 0 while children remain that have not ended; ECHILD means none remain, and
        // the sweep is done.
        if (reaped < 0 && errno == ECHILD)
            return;
        poll(nullptr, 0, sweepPauseMs);
    }
}
