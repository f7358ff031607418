#include "modules/rshlink/daemon/AccountStart.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "modules/rshlink/daemon/LocalAccount.h"
#include "modules/rshlink/serve/ServeProtocol.h"

extern char** environ;

namespace {
// The first process's limits are the ones every session of the system starts from.
constexpr pid_t firstProcess = 1;
constexpr mode_t loginMask = 022;
} // namespace

AccountStart::AccountStart(const std::vector<std::string>& arguments, const LocalAccount& account, int graceMs,
                           int idleMs)
    : m_Account(account)
    , m_Switched(!account.isProcessUser())
    , m_ArgumentTexts(arguments)
    , m_GraceText(std::to_string(graceMs))
    , m_IdleText(std::to_string(idleMs))
{
    for (std::string& argument : m_ArgumentTexts)
        m_Arguments.push_back(argument.data());
    m_Arguments.push_back(nullptr);
    if (!m_Switched)
        return;
    m_Variables = {"HOME=" + account.home, "USER=" + account.name, "LOGNAME=" + account.name, "SHELL=" + account.shell,
                   "PATH=/usr/local/bin:/usr/bin:/bin"};
    for (std::string& variable : m_Variables)
        m_Environment.push_back(variable.data());
    m_Environment.push_back(nullptr);
    for (int resource = 0; resource < RLIM_NLIMITS; ++resource) {
        Limit limit{resource, {}, {}};
        rlimit own{};
        if (prlimit(firstProcess, static_cast<__rlimit_resource>(resource), nullptr, &limit.value) != 0
            || getrlimit(resource, &own) != 0)
            continue;
        limit.reachable.rlim_max = std::min(limit.value.rlim_max, own.rlim_max);
        limit.reachable.rlim_cur = std::min(limit.value.rlim_cur, limit.reachable.rlim_max);
        m_Limits.push_back(limit);
    }
}

void AccountStart::run(const Descriptors& descriptors, const KeeperDescriptors& keeper, int program, int start) const
{
    // The keeper's session and process group, which the serving process
    // shares: what the keeper cannot end, the daemon ends by it.
    if (setsid() < 0)
        fail(start);
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    for (const int signal : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2})
        sigaction(signal, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Whatever of the request loses its parent comes to the keeper, from its
    // first child on.
    if (!place(descriptors, keeper, program, start) || prctl(PR_SET_CHILD_SUBREAPER, 1) != 0 || chdir("/") != 0)
        fail(start);
    // Without the fork handlers, which a child of a process with threads may not run.
    const pid_t serving = _Fork();
    if (serving == 0)
        startServing(program, start);
    if (serving < 0)
        fail(start);
    // The client's sockets stay the keeper's across its exec.
    for (int index = 0; index < serveProtocol::keeperDescriptorCount; ++index) {
        if (keeper[std::size_t(index)] >= 0 && fcntl(serveProtocol::connectionDescriptor + index, F_SETFD, 0) != 0)
            fail(start);
    }
    char servingText[16] = {};
    std::to_chars(servingText, servingText + sizeof servingText - 1, serving);
    char keep[] = "keep";
    char* const arguments[] = {m_Arguments.front(),
                               keep,
                               servingText,
                               const_cast<char*>(m_GraceText.c_str()),
                               const_cast<char*>(m_IdleText.c_str()),
                               nullptr};
    fexecve(program, arguments, environ);
    const int error = errno;
    kill(serving, SIGKILL);
    errno = error;
    fail(start);
}

void AccountStart::startServing(int program, int start) const
{
    // The start pipe stays open across the exec: the program says on it
    // that it is ready.
    if (dup2(start, serveProtocol::startDescriptor) != serveProtocol::startDescriptor)
        fail(start);
    if (m_Switched && !dropToAccount())
        fail(start);
    const bool atHome = !m_Account.home.empty() && chdir(m_Account.home.c_str()) == 0;
    if (!atHome && chdir("/") != 0)
        fail(start);
    fexecve(program, m_Arguments.data(), m_Switched ? m_Environment.data() : environ);
    fail(start);
}

bool AccountStart::place(const Descriptors& descriptors, const KeeperDescriptors& keeper, int& program, int& start)
{
    // Above the places (the start descriptor's and the keeper's too) first,
    // so that none is overwritten before it moved.
    constexpr int above = serveProtocol::connectionDescriptor + serveProtocol::keeperDescriptorCount;
    const int highStart = fcntl(start, F_DUPFD_CLOEXEC, above);
    if (highStart < 0)
        return false;
    start = highStart;
    const int highProgram = fcntl(program, F_DUPFD_CLOEXEC, above);
    if (highProgram < 0)
        return false;
    program = highProgram;
    Descriptors moved{};
    for (int index = 0; index < descriptorCount; ++index) {
        moved[index] = fcntl(descriptors[index], F_DUPFD_CLOEXEC, above);
        if (moved[index] < 0)
            return false;
    }
    KeeperDescriptors keeperMoved{};
    for (int index = 0; index < serveProtocol::keeperDescriptorCount; ++index) {
        keeperMoved[index] = keeper[index] < 0 ? -1 : fcntl(keeper[index], F_DUPFD_CLOEXEC, above);
        if (keeper[index] >= 0 && keeperMoved[index] < 0)
            return false;
    }
    for (int index = 0; index < descriptorCount; ++index) {
        if (dup2(moved[index], index) != index)
            return false;
    }
    for (int index = 0; index < serveProtocol::keeperDescriptorCount; ++index) {
        const int place = serveProtocol::connectionDescriptor + index;
        if (keeperMoved[index] < 0)
            close(place);
        else if (dup3(keeperMoved[index], place, O_CLOEXEC) != place)
            return false;
    }
    // Nothing else of the daemon's process is inherited; the program and the
    // start pipe stay open until the exec, the keeper's descriptors until the
    // serving process's.
    return close_range(descriptorCount, ~0U, CLOSE_RANGE_CLOEXEC) == 0;
}

bool AccountStart::dropToAccount() const
{
    umask(loginMask);
    // Raising a hard limit takes the rights the user switch gives up.
    for (const Limit& limit : m_Limits) {
        if (setrlimit(limit.resource, &limit.value) != 0 && setrlimit(limit.resource, &limit.reachable) != 0)
            return false;
    }
    // Groups and group first: the user switch takes the right to change
    // them. The system calls themselves: this child has one thread.
    return syscall(SYS_setgroups, m_Account.groups.size(), m_Account.groups.data()) == 0
           && syscall(SYS_setgid, m_Account.gid) == 0 && syscall(SYS_setuid, m_Account.uid) == 0;
}

void AccountStart::fail(int start)
{
    const int error = errno;
    [[maybe_unused]] const ssize_t written = write(start, &error, sizeof error);
    _exit(127);
}
