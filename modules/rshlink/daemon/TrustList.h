#pragma once
// The trusted pairs of host and user: the trust file ".rhosts" read at the
// start of a run, and the pairs the workstation user accepted since, most
// recent first. The list and the file change together under one lock.
//
// File format: one pair a line, a host, blanks or tabs, and a user, each
// ending at a blank, tab or line end; lines that are empty or begin with
// "#", a blank or a tab are skipped, and a line with only a host gives an
// empty user. A line longer than the reader takes is skipped whole, never
// split into two. When the last line's host is "+", every client is trusted.
//
// The file is believed, and written, only when it is a regular file (not a
// link) owned by the process's user or root that neither group nor others
// may write; else the list holds only what was accepted during the run, and
// the error output says why, once.

#include <mutex>
#include <string>
#include <vector>

class ErrorLog;

struct TrustEntry
{
    std::string host;
    std::string user;
    // Accepted by the workstation user during this run, not read from the file.
    bool accepted = false;
};

class TrustList
{
public:
    // The longest line the reader takes, without its line feed.
    static constexpr std::size_t longestLine = 1022;

    TrustList(std::string path, const ErrorLog& log);

    const std::string& path() const { return m_Path; }
    // Which pairs a check counts: all, or only those read from the file (as
    // for commands run as root, which no question may grant).
    enum class Pairs { All, FromFile };

    // Replaces the list by the file's pairs; a missing file gives none.
    void load();
    // Host and user compare without regard to case.
    bool trusts(const std::string& host, const std::string& user, Pairs pairs = Pairs::All) const;
    // Puts the pair at the head and appends its line to the file; false
    // when the file could not be written (the pair is trusted all the same
    // until the run ends).
    bool add(const std::string& host, const std::string& user);
    // Head first.
    std::vector<TrustEntry> entries() const;

private:
    static bool parseLine(const std::string& line, TrustEntry& entry);
    // The descriptor opened with the flags when the file may be used; else
    // -1 (errno ENOENT for a file that does not exist), the reason written.
    int openSafely(int flags);
    void complain(const std::string& reason);

    mutable std::mutex m_Mutex;
    const ErrorLog& m_Log;
    bool m_Complained = false;
    std::string m_Path;
    // The head is the back.
    std::vector<TrustEntry> m_Entries;
};
