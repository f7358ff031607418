#pragma once
// How the daemon and the process that serves one request as the local
// account talk, beside that process's input and outputs (descriptors 0 to
// 2): it reports its errors on one pipe, which the daemon passes to its error
// output framed as that connection's, and it ends all it started once the
// daemon closes its side of the other.

#include <cstddef>
#include <functional>
#include <string>

namespace serveProtocol {

// Errors, one a line: the errno value, a blank and the text.
constexpr int reportDescriptor = 3;
// Turns readable (its end) when the daemon lets go of the request.
constexpr int lifeDescriptor = 4;

// Used in the serving process: the report is dropped when the daemon does not
// take it at once, never waited for.
void report(const std::string& text, int error);

// Used in the daemon: what one process reported, bounded, since that process
// is the local account's and may write anything there.
class ReportReader
{
public:
    using Handler = std::function<void(const std::string& text, int error)>;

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
