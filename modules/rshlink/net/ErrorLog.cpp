#include "modules/rshlink/net/ErrorLog.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct ErrorText
{
    int error;
    const char* text;
};

// The socket errors whose codes match one of the socket layer's messages.
constexpr ErrorText errorTexts[] = {
    {EINTR, "A blocking call was cancelled.  This can be caused by\n1) a short response time, or\n2) User interrupts "
            "the process.\n"},
    {EACCES, "The requested address is a broadcast address.\n"},
    {EINVAL, "The socket is not already bound to an address.\n"},
    {EMFILE, "The maximum number of sockets has exceeded.\n"},
    {EINPROGRESS, "A blocking call is in progress.\n"},
    {ENOTSOCK, "Invalid socket descriptor.\n"},
    {EADDRINUSE, "The specified address is already in use.\n"},
    {EADDRNOTAVAIL, "The specified address is not available\nfrom the local machine.\n"},
    {ENETDOWN, "The network subsystem has failed.\n"},
    {ENETUNREACH, "Network cannot be reached from this host at this time.\n"},
    {ENETRESET, "The connection must be reset.\n"},
    {ECONNABORTED, "The virtual circuit was aborted due to timeout or other failure.\n"},
    {ECONNRESET, "The virtual circuit was reset by the remote side.\n"},
    {ENOBUFS, "No buffer space is available.\n"},
    {EISCONN, "The socket is already connected.\n"},
    {ENOTCONN, "The socket is not connected.\n"},
    {ESHUTDOWN, "The socket has been shut down.\n"},
    {ETIMEDOUT, "Attempt to connect timed out without establishing a connection.\n"},
    {ECONNREFUSED, "The connection attempt was refused.\n"},
};

// Writes the text with one write that never waits: the reader of the
// process's error output may have stopped reading (a log pipe that is full)
// or gone. A pipe or terminal is written through a description of its own
// that does not wait, so that the process's own stays as it is; a socket is
// sent to without waiting; a file is written as it is. What does not fit at
// once is dropped.
void writeToErrorOutput(const std::string& text)
{
    struct stat status;
    if (fstat(STDERR_FILENO, &status) != 0)
        return;
    if (S_ISSOCK(status.st_mode)) {
        [[maybe_unused]] const ssize_t sent =
            send(STDERR_FILENO, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        return;
    }
    int output = STDERR_FILENO;
    if (!S_ISREG(status.st_mode)) {
        // A pipe without a reader cannot be opened so: nothing to write to.
        output = open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (output < 0)
            return;
    }
    // A reader that has gone would end the whole client with SIGPIPE: the
    // signal is held back on this thread for the write, the one the write
    // raised taken away.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previousMask;
    if (pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask) == 0) {
        // One that waited already is not this write's to take.
        sigset_t pending;
        sigemptyset(&pending);
        const bool waitedBefore = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        ssize_t written;
        do
            written = ::write(output, text.data(), text.size());
        while (written < 0 && errno == EINTR);
        if (written < 0 && errno == EPIPE && !waitedBefore) {
            const timespec noWait = {};
            while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    }
    if (output != STDERR_FILENO)
        close(output);
}
} // namespace

ErrorLog::ErrorLog(Sink sink, int foldMs)
    : m_Sink(sink ? std::move(sink) : Sink(writeToErrorOutput))
    , m_Fold(std::chrono::milliseconds(foldMs))
    , m_Counted(Clock::now())
{}

bool ErrorLog::refill(Clock::time_point now) const
{
    const double seconds = std::chrono::duration<double>(now - m_Counted).count();
    m_Allowed = std::min(double(burstLines), m_Allowed + seconds * linesPerSecond);
    m_Counted = now;
    return m_Allowed >= 1;
}

std::string ErrorLog::socketErrorText(int socketError)
{
    for (const ErrorText& entry : errorTexts) {
        if (entry.error == socketError)
            return entry.text;
    }
    return "Error number = " + std::to_string(socketError) + ".\n";
}

std::string ErrorLog::systemErrorText(int error)
{
    char buffer[256];
    // The GNU form: the text may be the library's own rather than the buffer.
    return strerror_r(error, buffer, sizeof buffer);
}

void ErrorLog::error(int connection, const std::string& text, int socketError, const Source& source) const
{
    const std::string number = "[" + std::to_string(connection) + "]";
    // One write, so that the lines of two threads do not interleave.
    write("*** " + number + " ERROR: " + text + "\n" + number + " Winsock error: " + socketErrorText(socketError),
          source);
}

void ErrorLog::systemError(int connection, const std::string& text, int error, const Source& source) const
{
    const std::string number = "[" + std::to_string(connection) + "]";
    write("*** " + number + " ERROR: " + text + "\n" + number + " System error: " + systemErrorText(error) + "\n",
          source);
}

std::string ErrorLog::textKey(const std::string& text)
{
    std::string key;
    key.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = at + 1;
        if (text[at] == '[') {
            while (end < text.size() && text[end] >= '0' && text[end] <= '9')
                ++end;
            if (end > at + 1 && end < text.size() && text[end] == ']') {
                key += "[]";
                at = end + 1;
                continue;
            }
            end = at + 1;
        }
        key.append(text, at, end - at);
        at = end;
    }
    return key;
}

void ErrorLog::write(const std::string& text, const Source& source) const
{
    const std::lock_guard lock(m_Mutex);
    const Clock::time_point now = Clock::now();
    writeCounts(now, false);
    writeLeftOut(now);
    const bool byAddress = !source.address.empty();
    std::string key = byAddress ? "a" + std::to_string(int(source.kind)) + ' ' + source.address : "t" + textKey(text);
    if (const auto folded = m_Folded.find(key); folded != m_Folded.end()) {
        ++folded->second.lines;
        folded->second.last = text;
        folded->second.source = source;
        return;
    }
    if (m_Folded.size() >= mostFolded) {
        ration(text, now);
        return;
    }
    // The first line of its moment always goes out: no flood of other
    // addresses or texts hides it.
    m_Sink(text);
    m_FoldOrder.push_back(key);
    m_Folded.emplace(std::move(key), Folded{now, 1, text, source, byAddress});
}

std::string ErrorLog::countOf(const Folded& folded) const
{
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(m_Fold).count();
    std::string moment = std::to_string(milliseconds / 1000);
    if (milliseconds % 1000 != 0)
        moment += "." + std::to_string(milliseconds % 1000 / 100);
    const Source& source = folded.source;
    const std::string count = "*** " + std::to_string(folded.lines);
    if (!folded.byAddress)
        return "*** " + std::to_string(folded.lines - 2) + " more like the next line were left out.\n" + folded.last;
    const std::string within = " from " + source.address + " in " + moment + " s";
    const std::string as = source.user.empty() ? std::string() : ", the last as " + source.user;
    switch (source.kind) {
    case Source::Kind::Root:
        return count + " requests for root" + within + as + "\n";
    case Source::Kind::Account:
        return count + " requests for local accounts" + within + as
               + (source.account.empty() ? std::string() : " for " + source.account) + "\n";
    case Source::Kind::Other:
        break;
    }
    return count + " lines about " + source.address + " in " + moment + " s, the last:\n" + folded.last;
}

void ErrorLog::writeCounts(Clock::time_point now, bool all) const
{
    while (!m_FoldOrder.empty()) {
        const auto folded = m_Folded.find(m_FoldOrder.front());
        if (!all && now - folded->second.written < m_Fold)
            return;
        // As many counts as lines whose moments run, at most: never rationed,
        // so that the record of the attempts stays whole.
        if (folded->second.lines == 2 && !folded->second.byAddress)
            m_Sink(folded->second.last);
        else if (folded->second.lines > 1)
            m_Sink(countOf(folded->second));
        m_Folded.erase(folded);
        m_FoldOrder.pop_front();
    }
}

void ErrorLog::writeLeftOut(Clock::time_point now) const
{
    if (m_LeftOut == 0 || !refill(now))
        return;
    m_Allowed -= 1;
    m_Sink("*** " + std::to_string(m_LeftOut) + " more error lines were left out.\n");
    m_LeftOut = 0;
}

void ErrorLog::ration(const std::string& text, Clock::time_point now) const
{
    // Those left out before are told first, so that the count comes before
    // the line it precedes.
    writeLeftOut(now);
    if (m_LeftOut > 0 || !refill(now)) {
        ++m_LeftOut;
        return;
    }
    m_Allowed -= 1;
    m_Sink(text);
}

void ErrorLog::writeDue(bool all) const
{
    const std::lock_guard lock(m_Mutex);
    const Clock::time_point now = Clock::now();
    writeCounts(now, all);
    writeLeftOut(now);
}

int ErrorLog::nextDueMs() const
{
    const std::lock_guard lock(m_Mutex);
    const Clock::time_point now = Clock::now();
    int next = -1;
    const auto sooner = [&next](Clock::duration left) {
        const int milliseconds =
            int(std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        next = next < 0 ? milliseconds : std::min(next, milliseconds);
    };
    if (!m_FoldOrder.empty())
        sooner(m_Folded.at(m_FoldOrder.front()).written + m_Fold - now);
    if (m_LeftOut > 0) {
        refill(now);
        sooner(std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(std::max(0.0, 1 - m_Allowed) / linesPerSecond)));
    }
    return next;
}
