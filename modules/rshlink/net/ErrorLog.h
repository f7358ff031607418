#pragma once
// Where the daemon reports its errors: by default the process's error
// output, as "*** [n] ERROR: text" followed by "[n] Winsock error: " and the
// text of the socket error, n being the connection count; an error of the
// system rather than of a socket (a program that cannot be started, a file
// that cannot be written) is followed by "[n] System error: " and the
// system's own text of it.
//
// Peers decide how often the daemon has something to report, so the lines
// are folded: the lines about one client address and one kind (requests for
// root, requests for other existing accounts, the rest) make one line and a
// count a moment. The first line about an address and kind is written at
// once; those that follow it within the moment are counted, and when the
// moment is over a line tells how many there were and the last of them
// ("12 requests for root from 192.0.2.7 in 10 s, the last as mallory"). So
// an address that floods takes two lines a moment, whatever names it makes
// up, and a new address always gets its line. A line about no address is
// folded with those of the same text, the connection numbers aside.
//
// Lines folded at one time are bounded, and so are the lines that open and
// close their moments; beyond them the lines are rationed: a burst goes out
// at once, then a few a second, and once the ration allows again a line
// tells how many were left out. The counts and that line are written when
// they are due (see writeDue), without waiting for another line. The
// process's error output is never waited for: a line its reader cannot take
// at once is dropped.

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

// Whom a line is about, for its fold.
struct ErrorSource
{
    // The account a request asked for: root, another that exists, or none.
    enum class Kind { Other, Account, Root };
    Kind kind = Kind::Other;
    // The client's address, empty when the line is about none.
    std::string address;
    // The remote user and the local account the request named, where known.
    std::string user;
    std::string account;
};

class ErrorLog
{
public:
    using Sink = std::function<void(const std::string& text)>;

    // Rationed lines (those beyond the folded ones) written at once, and a
    // second on average after them.
    static constexpr int burstLines = 50;
    static constexpr int linesPerSecond = 5;
    // How long the moment of a line lasts, in which the lines folded with it
    // are counted rather than written.
    static constexpr int foldMs = 10000;
    // Lines whose moments run at one time, at most: a new address or text
    // beyond them is only rationed.
    static constexpr std::size_t mostFolded = 256;

    using Source = ErrorSource;

    // A null sink writes to the process's error output.
    explicit ErrorLog(Sink sink = {}, int foldMs = ErrorLog::foldMs);

    // The error and the socket error (an errno value, 0 for none).
    void error(int connection, const std::string& text, int socketError, const Source& source = {}) const;
    // The error and the system error (an errno value).
    void systemError(int connection, const std::string& text, int error, const Source& source = {}) const;
    // A line of its own, written as it is.
    void write(const std::string& text, const Source& source = {}) const;
    // Writes the counts of the moments that are over (all of them at the
    // end: `all`), and how many lines were left out once the ration allows.
    void writeDue(bool all = false) const;
    // Milliseconds until writeDue has something to write, or -1.
    int nextDueMs() const;

    // The text of the socket error of that errno value: the socket layer's
    // own texts where the codes correspond, else its number.
    static std::string socketErrorText(int socketError);
    // The system's own text of that errno value.
    static std::string systemErrorText(int error);

private:
    using Clock = std::chrono::steady_clock;

    // A line written, and those counted in its moment since.
    struct Folded
    {
        Clock::time_point written;
        long lines = 1;
        std::string last;
        Source source;
        // Folded by its address and kind, not by its text.
        bool byAddress = false;
    };

    // The text with its connection numbers ("[12]") left out.
    static std::string textKey(const std::string& text);
    // The line that stands for a moment's folded lines. Under the lock.
    std::string countOf(const Folded& folded) const;
    // Writes the counts of the moments over by then (or all). Under the lock.
    void writeCounts(Clock::time_point now, bool all) const;
    // Writes the count of the lines left out when the ration allows. Under the lock.
    void writeLeftOut(Clock::time_point now) const;
    // Writes the text when the ration allows; else counts it as left out.
    // Under the lock.
    void ration(const std::string& text, Clock::time_point now) const;
    // Counts what came into the ration since; true when a line may go out.
    bool refill(Clock::time_point now) const;

    Sink m_Sink;
    const Clock::duration m_Fold;
    mutable std::mutex m_Mutex;
    mutable double m_Allowed = burstLines;
    mutable Clock::time_point m_Counted;
    mutable long m_LeftOut = 0;
    // The lines in their moments by their keys, and the keys, oldest first.
    mutable std::unordered_map<std::string, Folded> m_Folded;
    mutable std::deque<std::string> m_FoldOrder;
};
