#include "modules/rshlink/net/ErrorLog.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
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

// A reader of the error output that has gone (a log pipe that ended) would
// end the whole client with SIGPIPE: the signal is held back on this thread
// for the write, the one the write raised taken away, and the line dropped.
void writeToErrorOutput(const std::string& text)
{
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    sigset_t previousMask;
    if (pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask) != 0)
        return;
    // One that waited already is not this write's to take.
    sigset_t pending;
    sigemptyset(&pending);
    const bool waitedBefore = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    const char* data = text.data();
    std::size_t left = text.size();
    bool broken = false;
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            broken = written < 0 && errno == EPIPE;
            break;
        }
        data += written;
        left -= std::size_t(written);
    }
    if (broken && !waitedBefore) {
        const timespec noWait = {};
        while (sigtimedwait(&pipeSignal, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}
} // namespace

ErrorLog::ErrorLog(Sink sink)
    : m_Sink(sink ? std::move(sink) : Sink(writeToErrorOutput))
{}

std::string ErrorLog::socketErrorText(int socketError)
{
    for (const ErrorText& entry : errorTexts) {
        if (entry.error == socketError)
            return entry.text;
    }
    return "Error number = " + std::to_string(socketError) + ".\n";
}

void ErrorLog::error(int connection, const std::string& text, int socketError) const
{
    const std::string number = "[" + std::to_string(connection) + "]";
    // One write, so that the lines of two threads do not interleave.
    m_Sink("*** " + number + " ERROR: " + text + "\n" + number + " Winsock error: " + socketErrorText(socketError));
}

void ErrorLog::write(const std::string& text) const
{
    m_Sink(text);
}
