#include "modules/rshlink/serve/ServeProtocol.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <unistd.h>

namespace serveProtocol {

namespace {
constexpr int largestError = 4095;

// The errno value a report begins with, or none.
std::optional<int> errorOf(const std::string& digits)
{
    if (digits.empty() || digits.size() > 4
        || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::min(std::stoi(digits), largestError);
}
} // namespace

void report(const std::string& text, int error, ErrorKind kind)
{
    std::string line = (kind == ErrorKind::System ? "s" : "") + std::to_string(error) + ' '
                       + text.substr(0, ReportReader::longestReport - 8);
    std::replace(line.begin(), line.end(), '\n', ' ');
    line += '\n';
    // One write of at most a pipe's atomic size: whole or not at all.
    [[maybe_unused]] const ssize_t written = write(reportDescriptor, line.data(), line.size());
}

void reportStart(int error)
{
    // Within a pipe's atomic size: whole or not at all.
    [[maybe_unused]] const ssize_t written = write(startDescriptor, &error, sizeof error);
    close(startDescriptor);
}

bool waitForGo()
{
    char go = 0;
    ssize_t count;
    do
        count = ::read(lifeDescriptor, &go, 1);
    while (count < 0 && errno == EINTR);
    return count == 1;
}

bool ReportReader::read(int pipe, const Handler& handler)
{
    char piece[1024];
    for (;;) {
        const ssize_t count = ::read(pipe, piece, sizeof piece);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
        if (count == 0)
            return false;
        for (const char c : std::string_view(piece, std::size_t(count))) {
            if (c == '\n') {
                if (!m_Skipping)
                    take(handler);
                m_Pending.clear();
                m_Skipping = false;
            } else if (m_Pending.size() >= longestReport) {
                m_Skipping = true;
            } else {
                // Nothing of the account's making may start a line of its own
                // or move the terminal the error output is shown on.
                m_Pending += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
            }
        }
    }
}

void ReportReader::take(const Handler& handler)
{
    if (m_Reports >= mostReports)
        return;
    ++m_Reports;
    const std::size_t blank = m_Pending.find(' ');
    const bool system = m_Pending.starts_with('s');
    const std::optional<int> error = errorOf(m_Pending.substr(system ? 1 : 0, blank - (system ? 1 : 0)));
    if (error && blank != std::string::npos)
        handler(m_Pending.substr(blank + 1), *error, system ? ErrorKind::System : ErrorKind::Socket);
    else
        handler(m_Pending, 0, ErrorKind::Socket);
}

} // namespace serveProtocol
