/*
 * Runs a separate lookup program and talks to it over a socket pair: each question is one dotted
 * address and a newline, and each answer is a line of an address, a blank and a name. Answers fill
 * a per-address entry in m_Entries that records when the address was asked and, once answered, its
 * name. Callers of nameOf sleep on m_Answered until their entry gets a name, disappears, passes
 * its wait bound, or the stop comes. Only prepare can start or restart the program, because nameOf
 * asks with mayStart false. endProgram drops unanswered entries, and its callers then wake the
 * waiters, which return empty.
 */
#include "modules/rshlink/daemon/NameLookups.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string_view>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

#include "modules/rshlink/net/ErrorLog.h"

// The program inherits the daemon's environment through this.
extern char** environ;

namespace {
// Addresses whose answers or questions are kept at most.
constexpr std::size_t mostEntries = 4096;
// A program that ended is started again after this pause at the soonest.
constexpr auto restartPause = std::chrono::seconds(1);
// An address, a blank and the longest host name.
constexpr std::size_t longestAnswer = INET_ADDRSTRLEN + 1025;
} // namespace

NameLookups::NameLookups(std::vector<std::string> program, Limits limits, const ErrorLog& log)
    : m_Command(std::move(program))
    , m_Limits(limits)
    , m_Log(log)
{}

NameLookups::~NameLookups()
{
    end();
}

void NameLookups::end()
{
    {
        const std::lock_guard lock(m_Mutex);
        endProgram();
    }
    // Notified after the lock is released; waiters find their unanswered entries erased and return
    // empty at once.
    m_Answered.notify_all();
}

void NameLookups::endProgram()
{
    m_Program.reset();
    // A partial line from the ended program must not be joined to the first answer of the next
    // one.
    m_Received.clear();
    // What it was asked will not be answered: nobody waits for it.
    std::erase_if(m_Entries, [](const auto& entry) { return !entry.second.name; });
    if (m_Pid <= 0)
        return;
    kill(m_Pid, SIGKILL);
    // The child is reaped, retrying on EINTR, so that no zombie remains.
    while (waitpid(m_Pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    m_Pid = -1;
}

bool NameLookups::startProgram()
{
    const Clock::time_point now = Clock::now();
    // The first start is never held back, since m_Started is still the default. Later starts are
    // at least restartPause apart, so a program that exits at once is started at most once a
    // second. An empty command means no lookups at all.
    if (m_Command.empty() || (m_Started != Clock::time_point() && now - m_Started < restartPause))
        return false;
    m_Started = now;
    OwnedDescriptor own;
    OwnedDescriptor theirs;
    // errno is captured here because posix_spawn returns its error instead; one variable carries
    // either failure.
    int error = OwnedDescriptor::makeSocketPair(own, theirs) ? 0 : errno;
    if (error == 0) {
        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        // The child reads questions on stdin and writes answers on stdout, both over its end of
        // the same socket.
        posix_spawn_file_actions_adddup2(&actions, theirs.get(), STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, theirs.get(), STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        // Nothing else of the client's: its sockets, files and pipes are its own.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        // An empty mask keeps the child from inheriting signals that are blocked in the daemon's
        // thread.
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        std::vector<char*> arguments;
        for (std::string& argument : m_Command)
            arguments.push_back(argument.data());
        arguments.push_back(nullptr);
        pid_t pid = -1;
        // The first word must be a path, because posix_spawn does not search PATH.
        error = posix_spawn(&pid, m_Command.front().c_str(), &actions, &attributes, arguments.data(), environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (error == 0)
            m_Pid = pid;
    }
    if (error != 0) {
        // Only the first failure over the object's life is logged.
        if (!std::exchange(m_Complained, true))
            m_Log.systemError(0, "Cannot look up the names of clients: no client is known by its name.", error);
        return false;
    }
    // The daemon's end is made nonblocking, in addition to MSG_DONTWAIT, so that neither recv nor
    // send ever stalls the daemon's thread.
    fcntl(own.get(), F_SETFL, O_NONBLOCK);
    m_Program = std::move(own);
    return true;
}

// An entry holds for keepMs from when it was asked, whether or not it was answered. For example,
// with keepMs 60000 and a question asked at t=0, the entry is ignored from about t=60s, and the
// address is asked again.
const NameLookups::Entry* NameLookups::heldEntry(in_addr_t address, Clock::time_point now) const
{
    const auto found = m_Entries.find(address);
    if (found == m_Entries.end() || now - found->second.asked > std::chrono::milliseconds(m_Limits.keepMs))
        return nullptr;
    return &found->second;
}

bool NameLookups::ask(in_addr_t address, bool mayStart)
{
    if (!m_Program.isValid() && !(mayStart && startProgram()))
        return false;
    const Clock::time_point now = Clock::now();
    if (m_Entries.size() >= mostEntries) {
        // Nobody waits for those asked before the wait: first the old ones go, then the rest of them.
        std::erase_if(m_Entries, [this, now](const auto& entry) { return !heldEntry(entry.first, now); });
        std::erase_if(m_Entries, [this, now](const auto& entry) {
            return now - entry.second.asked > std::chrono::milliseconds(m_Limits.waitMs);
        });
        // If all 4096 entries were asked within waitMs, nothing is asked, and the caller gets no
        // name.
        if (m_Entries.size() >= mostEntries)
            return false;
    }
    char text[INET_ADDRSTRLEN] = {};
    const in_addr value{address};
    inet_ntop(AF_INET, &value, text, sizeof text);
    const std::string line = std::string(text) + "\n";
    // A line this short goes whole or not at all; a program that takes no
    // more is not waited for.
    if (send(m_Program.get(), line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL) != ssize_t(line.size()))
        return false;
    // Replaces any older entry, resetting the asked time and clearing an old answer, so that
    // takeAnswer accepts the new one.
    m_Entries[address] = Entry{now, std::nullopt};
    return true;
}

void NameLookups::prepare(in_addr_t address)
{
    const std::lock_guard lock(m_Mutex);
    if (!heldEntry(address, Clock::now()))
        ask(address, true);
}

std::string NameLookups::nameOf(in_addr_t address, std::stop_token stop)
{
    std::unique_lock lock(m_Mutex);
    // When prepare's question was dropped or has expired, nameOf asks again itself, but never
    // starts the program.
    if (!heldEntry(address, Clock::now()) && !ask(address, false))
        return {};
    // The deadline counts from when the question was asked, not from now. With waitMs 2000 and a
    // question asked at t=0, a caller arriving at t=1500 waits at most 500 ms.
    const Clock::time_point until = m_Entries.at(address).asked + std::chrono::milliseconds(m_Limits.waitMs);
    // Also true when the entry was removed by endProgram or by pruning, so the waiter does not
    // sleep until the deadline.
    const auto answered = [this, address] {
        const auto found = m_Entries.find(address);
        return found == m_Entries.end() || found->second.name.has_value();
    };
    m_Answered.wait_until(lock, stop, until, answered);
    const auto found = m_Entries.find(address);
    return found != m_Entries.end() && found->second.name ? *found->second.name : std::string();
}

void NameLookups::takeAnswers()
{
    char piece[4096];
    for (;;) {
        // Reading continues until EAGAIN. A count of 0 means the program closed its end, and any
        // other error likewise ends it.
        const ssize_t count = recv(m_Program.get(), piece, sizeof piece, MSG_DONTWAIT);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        const std::lock_guard lock(m_Mutex);
        if (count <= 0) {
            endProgram();
            break;
        }
        for (const char c : std::string_view(piece, std::size_t(count))) {
            if (c != '\n') {
                // Bytes beyond longestAnswer+1 are not kept, and the check below then drops the
                // overlong line whole; the line after its newline is read normally.
                if (m_Received.size() <= longestAnswer)
                    m_Received += c;
                continue;
            }
            if (m_Received.size() <= longestAnswer)
                takeAnswer(m_Received);
            m_Received.clear();
        }
    }
    // A single wakeup is sent after all pending data has been taken.
    m_Answered.notify_all();
}

void NameLookups::takeAnswer(const std::string& line)
{
    // A line with no blank is an answer of "no name", stored as an empty string.
    const std::size_t blank = line.find(' ');
    in_addr address{};
    if (inet_pton(AF_INET, line.substr(0, blank).c_str(), &address) != 1)
        return;
    const auto found = m_Entries.find(address.s_addr);
    // Only entries that were asked and are not yet answered take an answer; answers for addresses
    // never asked, and repeated answers, are ignored.
    if (found != m_Entries.end() && !found->second.name)
        found->second.name = blank == std::string::npos ? std::string() : line.substr(blank + 1);
}
