#pragma once
// How the daemon and the processes that serve one request talk, beside the
// serving process's input and outputs (descriptors 0 to 2). The keeper,
// which stays with the client's rights, starts the serving process, which
// has become the local account, carries the client's sockets once the
// daemon has granted the request, and ends every process below itself once
// the serving process has ended, the client has left or the daemon lets go
// of the request. The
// serving process tells the daemon on the start descriptor that it is
// ready, or why it cannot serve, before the daemon grants anything; it
// begins once the daemon sends the go on the life descriptor, which the
// daemon sends once it has granted the request. Both report their errors on
// the report pipe, which the daemon passes to its error output framed as
// that connection's.

#include <cstddef>
#include <functional>
#include <string>

namespace serveProtocol {

// Errors, one a line: the errno value, a blank and the text; an "s" before
// the value marks an error of the system rather than of a socket.
constexpr int reportDescriptor = 3;
// Carries the go, one byte; its end (hang-up) tells that the daemon let go of
// the request.
constexpr int lifeDescriptor = 4;
// The serving process's only: one int, 0 when it is ready, else an errno
// value; closed after it.
constexpr int startDescriptor = 5;
// The keeper's alone: the client's connection and its error channel, and
// the read ends of a command's output and error output (see ClientRelay);
// one the request has none of is closed.
constexpr int connectionDescriptor = 6;
constexpr int channelDescriptor = 7;
constexpr int outputDescriptor = 8;
constexpr int errorsDescriptor = 9;
constexpr int keeperDescriptorCount = 4;

// How long the keeper goes on ending the processes left below it; what is
// still there after is left to the daemon.
constexpr int sweepMs = 2000;

enum class ErrorKind { Socket, System };

// Used in the serving processes: the report is dropped when the daemon does
// not take it at once, never waited for.
void report(const std::string& text, int error, ErrorKind kind = ErrorKind::Socket);
// Used in the serving process, once: ready (0) or why it cannot serve.
void reportStart(int error);
// Used in the serving process: true once the daemon has granted the
// request, false when it let go of it instead.
bool waitForGo();

// Used in the daemon: what one process reported, bounded, since that process
// is the local account's and may write anything there.
class ReportReader
{
public:
    using Handler = std::function<void(const std::string& text, int error, ErrorKind kind)>;

    static constexpr std::size_t longestReport = 512;
    static constexpr int mostReports = 32;

    // Reads what the pipe holds without waiting and hands on each whole
    // report; false once the pipe has ended.
    bool read(int pipe, const Handler& handler);

private:
    void take(const Handler& handler);

    std::string m_Pending;
    // A report longer than the bound: the rest of it is skipped.
    bool m_Skipping = false;
    int m_Reports = 0;
};

} // namespace serveProtocol
