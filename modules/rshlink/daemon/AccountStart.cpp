#include "modules/rshlink/daemon/AccountStart.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "modules/rshlink/daemon/LocalAccount.h"

extern char** environ;

namespace {
// The first process's limits are the ones every session of the system starts from.
constexpr pid_t firstProcess = 1;
constexpr mode_t loginMask = 022;
} // namespace

AccountStart::AccountStart(const std::string& program, const std::vector<std::string>& arguments,
                           const LocalAccount& account)
    : m_Account(account)
    , m_Switched(!account.isProcessUser())
    , m_Program(program)
    , m_ArgumentTexts(arguments)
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

void AccountStart::run(const Descriptors& descriptors, int failure) const
{
    // Also its process group: the daemon ends the request's processes by it.
    if (setsid() < 0)
        fail(failure);
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    for (const int signal : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2})
        sigaction(signal, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (!place(descriptors, failure))
        fail(failure);
    if (m_Switched && !dropToAccount())
        fail(failure);
    const bool atHome = !m_Account.home.empty() && chdir(m_Account.home.c_str()) == 0;
    if (!atHome && chdir("/") != 0)
        fail(failure);
    execve(m_Program.c_str(), m_Arguments.data(), m_Switched ? m_Environment.data() : environ);
    fail(failure);
}

bool AccountStart::place(const Descriptors& descriptors, int& failure)
{
    // Above the places first, so that none is overwritten before it moved.
    const int highFailure = fcntl(failure, F_DUPFD_CLOEXEC, descriptorCount);
    if (highFailure < 0)
        return false;
    failure = highFailure;
    Descriptors moved{};
    for (int index = 0; index < descriptorCount; ++index) {
        moved[index] = fcntl(descriptors[index], F_DUPFD_CLOEXEC, descriptorCount);
        if (moved[index] < 0)
            return false;
    }
    for (int index = 0; index < descriptorCount; ++index) {
        if (dup2(moved[index], index) != index)
            return false;
    }
    // Nothing else of the daemon's process is inherited; the failure pipe
    // stays open until the exec.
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

void AccountStart::fail(int failure)
{
    const int error = errno;
    [[maybe_unused]] const ssize_t written = write(failure, &error, sizeof error);
    _exit(127);
}
