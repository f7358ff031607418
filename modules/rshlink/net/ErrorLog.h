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
// ration is shared out, so that no flood hides a real attempt: lines about
// requests for root, and about requests for other existing accounts, each
// have a part of their own, the rest of the lines the remainder; and within
// each part, the lines about one client address get no more than a third. A
// line
// that says again what one said a moment ago (the same text, the
// connection numbers aside, so from the same address where the text names
// one) is counted rather than written; the first line written after that
// moment is preceded by the last of them and how many more there were. A
// flood of one line so leaves the ration to the lines that differ from it.
// The process's error output is never waited for: a line its reader cannot
// take at once is dropped.

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

// Whom a line is about, for its part of the ration.
struct ErrorSource
{
    // The account a request asked for: root, another that exists, or none.
    enum class Kind { Other, Account, Root };
    Kind kind = Kind::Other;
    // The client's address, empty when the line is about none.
    std::string address;
};

class ErrorLog
{
public:
    using Sink = std::function<void(const std::string& text)>;

    // Lines written at once, and lines a second on average after them.
    static constexpr int burstLines = 50;
    static constexpr int linesPerSecond = 5;
    // How long after a line its repeats are counted rather than written.
    static constexpr int foldMs = 10000;
    // Lines whose repeats are counted at one time, at most; the lines
    // beyond them are only rationed.
    static constexpr std::size_t mostFolded = 256;

    using Source = ErrorSource;
    // The parts of the ration, as a fraction of the whole, by Kind.
    static constexpr int kindCount = 3;
    static constexpr double kindParts[kindCount] = {0.6, 0.2, 0.2};
    // One address's part of its kind's.
    static constexpr double addressPart = 1.0 / 3;
    // Addresses whose rations are kept; beyond, the lines of a new one
    // share one ration.
    static constexpr std::size_t mostAddresses = 1024;

    // A null sink writes to the process's error output.
    explicit ErrorLog(Sink sink = {}, int foldMs = ErrorLog::foldMs);

    // The error and the socket error (an errno value, 0 for none).
    void error(int connection, const std::string& text, int socketError, const Source& source = {}) const;
    // The error and the system error (an errno value).
    void systemError(int connection, const std::string& text, int error, const Source& source = {}) const;
    // A line of its own, written as it is.
    void write(const std::string& text, const Source& source = {}) const;

    // The text of the socket error of that errno value: the socket layer's
    // own texts where the codes correspond, else its number.
    static std::string socketErrorText(int socketError);
    // The system's own text of that errno value.
    static std::string systemErrorText(int error);

private:
    using Clock = std::chrono::steady_clock;

    // A line written, whose repeats are being counted.
    struct Folded
    {
        Clock::time_point written;
        long repeats = 0;
        std::string last;
        Source source;
    };
    // Lines that may go out now, and when that was last counted, of a part
    // of the ration.
    struct Allowance
    {
        double part = 0;
        double lines = 0;
        Clock::time_point counted;
        // Counts what came since; false when not even one line may go out.
        bool refill(Clock::time_point now);
        bool isFull() const { return lines >= burstLines * part; }
    };

    // The text with its connection numbers ("[12]") left out.
    static std::string foldKey(const std::string& text);
    // Writes the counts of the lines whose moment is over. Under the lock.
    void writeRepeats(Clock::time_point now) const;
    // Writes the text when the ration allows, which it stands for `lines`
    // lines of; false when it was left out. Under the lock.
    bool ration(const std::string& text, long lines, const Source& source, Clock::time_point now) const;
    // The allowance of the source's address, or null when it has none.
    // Under the lock.
    Allowance* addressAllowance(const Source& source, Clock::time_point now) const;

    Sink m_Sink;
    const Clock::duration m_Fold;
    mutable std::mutex m_Mutex;
    // By Kind, and by Kind and address.
    mutable Allowance m_Kinds[kindCount];
    mutable std::unordered_map<std::string, Allowance> m_Addresses;
    mutable long m_LeftOut = 0;
    // The lines being counted by their keys, and the keys, oldest first.
    mutable std::unordered_map<std::string, Folded> m_Folded;
    mutable std::deque<std::string> m_FoldOrder;
};
