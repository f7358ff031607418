#pragma once
// Where the daemon reports its errors: by default the process's error
// output, as "*** [n] ERROR: text" followed by "[n] Winsock error: " and the
// text of the socket error, n being the connection count; an error of the
// system rather than of a socket (a program that cannot be started, a file
// that cannot be written) is followed by "[n] System error: " and the
// system's own text of it.
//
// Peers decide how often the daemon has something to report, so the lines
// are rationed: a burst of them goes out at once, then a few a second, and
// the next line written after a pause tells how many were left out. The
// process's error output is never waited for: a line its reader cannot take
// at once is dropped.

#include <chrono>
#include <functional>
#include <mutex>
#include <string>

class ErrorLog
{
public:
    using Sink = std::function<void(const std::string& text)>;

    // Lines written at once, and lines a second on average after them.
    static constexpr int burstLines = 50;
    static constexpr int linesPerSecond = 5;

    // A null sink writes to the process's error output.
    explicit ErrorLog(Sink sink = {});

    // The error and the socket error (an errno value, 0 for none).
    void error(int connection, const std::string& text, int socketError) const;
    // The error and the system error (an errno value).
    void systemError(int connection, const std::string& text, int error) const;
    // A line of its own, written as it is.
    void write(const std::string& text) const;

    // The text of the socket error of that errno value: the socket layer's
    // own texts where the codes correspond, else its number.
    static std::string socketErrorText(int socketError);
    // The system's own text of that errno value.
    static std::string systemErrorText(int error);

private:
    using Clock = std::chrono::steady_clock;

    Sink m_Sink;
    mutable std::mutex m_Mutex;
    // Lines that may go out now, and when that was last counted.
    mutable double m_Allowance = burstLines;
    mutable Clock::time_point m_Counted = Clock::now();
    mutable long m_LeftOut = 0;
};
