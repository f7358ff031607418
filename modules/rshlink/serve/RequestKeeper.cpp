#include "modules/rshlink/serve/RequestKeeper.h"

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
#include <string>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "modules/rshlink/net/Deadline.h"
#include "modules/rshlink/serve/ServeProtocol.h"

namespace {
constexpr int sweepPauseMs = 10;
// Without a descriptor for the ends of children, how often they are looked for.
constexpr int childPollMs = 50;

// A field of the process's stat line after its name (0: its state), as a
// number, or 0 when it is gone.
pid_t statField(pid_t process, int field)
{
    const std::string path = "/proc/" + std::to_string(process) + "/stat";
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
    if (!close)
        return 0;
    const char* at = close + 1;
    for (int skipped = 0; skipped < field && at; ++skipped)
        at = std::strchr(at + 1, ' ');
    return at ? pid_t(std::atoi(at + 1)) : 0;
}

pid_t parentOf(pid_t process)
{
    return statField(process, 1);
}

pid_t groupOf(pid_t process)
{
    return statField(process, 2);
}

// The processes of the system by their parents, as the system lists them now.
std::multimap<pid_t, pid_t> processesByParent()
{
    std::multimap<pid_t, pid_t> children;
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir("/proc"), closedir);
    if (!listing)
        return children;
    while (const dirent* entry = readdir(listing.get())) {
        const char* name = entry->d_name;
        if (*name >= '1' && *name <= '9') {
            const pid_t process = pid_t(std::atoi(name));
            children.emplace(parentOf(process), process);
        }
    }
    return children;
}

// A descriptor that holds the process, or -1 (errno ENOSYS where the system
// has none). (The C library's own wrappers lack C linkage here.)
int holdProcess(pid_t process)
{
    return int(syscall(SYS_pidfd_open, process, 0));
}

bool hasEnded(const OwnedDescriptor& held)
{
    pollfd end{held.get(), POLLIN, 0};
    return held.isValid() && poll(&end, 1, 0) > 0;
}

// Kills every process below this one as the system lists them now. Each is
// held by its descriptor before it is checked to be the child of one held
// already that has not ended (or of this one): a number that has passed to
// a process of someone else in the meantime is never signalled, whatever the
// keeper's rights.
void killDescendants()
{
    struct Held
    {
        pid_t process;
        OwnedDescriptor handle;
        // A child of this one, which stays in its group until reaped here.
        bool ownChild;
    };
    const std::multimap<pid_t, pid_t> byParent = processesByParent();
    std::vector<Held> held;
    // Each found process with the index of its parent among the held, -1 for this one.
    std::vector<std::pair<pid_t, int>> found;
    const auto addChildren = [&](pid_t parent, int index) {
        const auto [first, last] = byParent.equal_range(parent);
        for (auto child = first; child != last; ++child)
            found.emplace_back(child->second, index);
    };
    addChildren(getpid(), -1);
    for (std::size_t next = 0; next < found.size(); ++next) {
        const auto [process, parentIndex] = found[next];
        OwnedDescriptor handle(holdProcess(process));
        if (!handle.isValid() && errno != ENOSYS)
            continue;
        const pid_t parent = parentIndex < 0 ? getpid() : held[std::size_t(parentIndex)].process;
        if (parentOf(process) != parent || (parentIndex >= 0 && hasEnded(held[std::size_t(parentIndex)].handle)))
            continue;
        held.push_back({process, std::move(handle), parentIndex < 0});
        addChildren(process, int(held.size() - 1));
    }
    // First their process groups, other than this one's (the daemon ends
    // that): a group's signal reaches every member at once, also one forked
    // meanwhile, so that a process that forks its successor and ends, faster
    // than the system's list is read, is caught all the same. The groups of
    // the request's processes hold no other processes: this one's session is
    // the request's, and every other session of theirs was made by one of
    // them. A group is signalled only while a member held here is in it (a
    // child of this one until it is reaped, another until it ends), so that
    // its number is still that group's.
    std::vector<pid_t> groups;
    for (const Held& each : held) {
        const pid_t group = groupOf(each.process);
        if (group > 0 && group != getpgrp() && std::find(groups.begin(), groups.end(), group) == groups.end()
            && (each.ownChild || !hasEnded(each.handle)) && kill(-group, SIGKILL) == 0)
            groups.push_back(group);
    }
    for (const Held& each : held) {
        if (each.handle.isValid())
            syscall(SYS_pidfd_send_signal, each.handle.get(), SIGKILL, nullptr, 0);
        else
            kill(each.process, SIGKILL);
    }
}
} // namespace

namespace {
// The descriptor when the daemon handed it over, else -1.
int handedOver(int descriptor)
{
    return fcntl(descriptor, F_GETFD) >= 0 ? descriptor : -1;
}
} // namespace

RequestKeeper::RequestKeeper(pid_t serving, int graceMs, int idleMs)
    : m_Serving(serving)
    , m_GraceMs(graceMs)
    , m_Relay(handedOver(serveProtocol::connectionDescriptor), handedOver(serveProtocol::channelDescriptor),
              handedOver(serveProtocol::outputDescriptor), handedOver(serveProtocol::errorsDescriptor), idleMs)
{}

int RequestKeeper::run()
{
    // Set before the serving process was started; once more all the same.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // The request's input and outputs are the serving process's alone: they
    // end with it.
    const int none = open("/dev/null", O_RDWR | O_CLOEXEC);
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor)
        dup2(none, descriptor);
    if (none > STDERR_FILENO)
        close(none);
    sigset_t childSignal;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    sigprocmask(SIG_BLOCK, &childSignal, nullptr);
    m_ChildEnded.reset(signalfd(-1, &childSignal, SFD_CLOEXEC | SFD_NONBLOCK));
    const Ending ending = carry();
    // The serving process learns it as from the daemon: a copy removes what
    // it left unfinished.
    if (ending == Ending::ClientLeft)
        shutdown(serveProtocol::lifeDescriptor, SHUT_RDWR);
    if (ending != Ending::ServingEnded)
        waitForServing();
    endDescendants();
    // The command has ended with all it started: what it wrote is in the pipes.
    if (ending == Ending::ServingEnded)
        m_Relay.drain(serveProtocol::lifeDescriptor);
    return 0;
}

bool RequestKeeper::reapChildren()
{
    signalfd_siginfo info;
    while (m_ChildEnded.isValid() && read(m_ChildEnded.get(), &info, sizeof info) == sizeof info) {
    }
    for (;;) {
        const pid_t ended = waitpid(-1, nullptr, WNOHANG);
        if (ended > 0) {
            m_ServingEnded = m_ServingEnded || ended == m_Serving;
            continue;
        }
        if (ended < 0 && errno == EINTR)
            continue;
        return ended == 0;
    }
}

void RequestKeeper::waitForChild(int milliseconds) const
{
    pollfd ended{m_ChildEnded.get(), POLLIN, 0};
    poll(&ended, 1, m_ChildEnded.isValid() ? milliseconds : std::min(milliseconds, childPollMs));
}

RequestKeeper::Ending RequestKeeper::carry()
{
    std::vector<pollfd> waits;
    bool childEnded = true;
    for (;;) {
        // Only when a child may have ended: a command's output passes by here.
        if (childEnded || !m_ChildEnded.isValid())
            reapChildren();
        if (m_ServingEnded)
            return Ending::ServingEnded;
        // Its hang-up alone: the go on it is the serving process's to read.
        waits.assign({{serveProtocol::lifeDescriptor, 0, 0}, {m_ChildEnded.get(), POLLIN, 0}});
        m_Relay.addWaits(waits);
        int timeout = m_Relay.nextTimeoutMs();
        if (!m_ChildEnded.isValid())
            timeout = timeout < 0 ? childPollMs : std::min(timeout, childPollMs);
        if (poll(waits.data(), waits.size(), timeout) < 0 && errno != EINTR)
            return Ending::LetGo;
        if (waits[0].revents)
            return Ending::LetGo;
        childEnded = waits[1].revents != 0;
        if (!m_Relay.handle(waits.data() + 2))
            return Ending::ClientLeft;
    }
}

void RequestKeeper::waitForServing()
{
    const Deadline until = deadlineIn(m_GraceMs);
    while (reapChildren() && !m_ServingEnded && remainingMs(until) > 0)
        waitForChild(remainingMs(until));
}

void RequestKeeper::endDescendants()
{
    // Bounded by the daemon's wait for this one's end.
    const Deadline until = deadlineIn(serveProtocol::sweepMs);
    // What a killed process leaves behind comes to this one: the next round
    // finds it. No child left, nothing is left below.
    while (reapChildren()) {
        killDescendants();
        if (remainingMs(until) == 0)
            return;
        waitForChild(sweepPauseMs);
    }
}
