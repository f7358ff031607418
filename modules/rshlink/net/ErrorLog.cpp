#include "modules/rshlink/net/ErrorLog.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iterator>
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
{
    const Clock::time_point now = Clock::now();
    for (int kind = 0; kind < kindCount; ++kind)
        m_Kinds[kind] = {kindParts[kind], burstLines * kindParts[kind], now};
}

bool ErrorLog::Allowance::refill(Clock::time_point now)
{
    const double seconds = std::chrono::duration<double>(now - counted).count();
    lines = std::min(burstLines * part, lines + seconds * linesPerSecond * part);
    counted = now;
    return lines >= 1;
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

std::string ErrorLog::foldKey(const std::string& text)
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
    writeRepeats(now);
    std::string key = foldKey(text);
    if (const auto folded = m_Folded.find(key); folded != m_Folded.end()) {
        ++folded->second.repeats;
        folded->second.last = text;
        return;
    }
    if (!ration(text, 1, source, now) || m_Folded.size() >= mostFolded)
        return;
    m_FoldOrder.push_back(key);
    m_Folded.emplace(std::move(key), Folded{now, 0, {}, source});
}

void ErrorLog::writeRepeats(Clock::time_point now) const
{
    while (!m_FoldOrder.empty()) {
        const auto folded = m_Folded.find(m_FoldOrder.front());
        if (now - folded->second.written < m_Fold)
            return;
        // The last repeat is written; those before it are counted.
        if (const long repeats = folded->second.repeats; repeats > 1)
            ration("*** " + std::to_string(repeats - 1) + " more like the next line were left out.\n"
                       + folded->second.last,
                   repeats, folded->second.source, now);
        else if (repeats == 1)
            ration(folded->second.last, 1, folded->second.source, now);
        m_Folded.erase(folded);
        m_FoldOrder.pop_front();
    }
}

ErrorLog::Allowance* ErrorLog::addressAllowance(const Source& source, Clock::time_point now) const
{
    if (source.address.empty())
        return nullptr;
    const int kind = int(source.kind);
    const double part = kindParts[kind] * addressPart;
    std::string key = std::to_string(kind) + ' ' + source.address;
    auto found = m_Addresses.find(key);
    if (found == m_Addresses.end()) {
        // Those back at their full ration are as good as new.
        for (auto entry = m_Addresses.begin(); m_Addresses.size() >= mostAddresses && entry != m_Addresses.end();) {
            entry->second.refill(now);
            entry = entry->second.isFull() ? m_Addresses.erase(entry) : std::next(entry);
        }
        // Past the bound, the new addresses of a kind share one ration.
        if (m_Addresses.size() >= mostAddresses)
            key = std::to_string(kind);
        found = m_Addresses.try_emplace(std::move(key), Allowance{part, burstLines * part, now}).first;
    }
    found->second.refill(now);
    return &found->second;
}

bool ErrorLog::ration(const std::string& text, long lines, const Source& source, Clock::time_point now) const
{
    Allowance& kind = m_Kinds[int(source.kind)];
    Allowance* const address = addressAllowance(source, now);
    if (!kind.refill(now) || (address && address->lines < 1)) {
        m_LeftOut += lines;
        return false;
    }
    kind.lines -= 1;
    if (address)
        address->lines -= 1;
    // Under the lock, so that the count comes before the line it precedes.
    if (m_LeftOut > 0)
        m_Sink("*** " + std::to_string(m_LeftOut) + " more error lines were left out.\n" + text);
    else
        m_Sink(text);
    m_LeftOut = 0;
    return true;
}
