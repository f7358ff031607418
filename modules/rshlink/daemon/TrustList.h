#pragma once
// The trusted pairs of host and user: the trust file ".rhosts" read at the
// start of a run, and the pairs the workstation user accepted since, most
// recent first. The list and the file change together under one lock.
//
// File format: one pair a line, a host, blanks or tabs, and a user, each
// ending at a blank, tab or line end; lines that are empty or begin with
// "#", a blank or a tab are skipped, and a line with only a host gives an
// empty user. A line longer than the reader takes is skipped whole, never
// split into two. When the last such line's host is "+", every client is
// trusted. These lines are the administrator's: each trusts its pair for
// every local account, root included.
//
// A pair the workstation user accepted is appended as a line of its own,
// "#accepted", the host, the user and the local account the question named,
// ended by a line feed, and after one where the file did not end with one.
// It trusts the pair for that account alone, and never for an account with
// the superuser's id. Being a comment to every reader of the plain format,
// it cannot let anyone in as another account, however the file is read.
//
// The file is believed, and written, only when it is a regular file (not a
// link) owned by the process's user or root that neither group nor others
// may write; else the list holds only what was accepted during the run, and
// the error output says why, once.

#include <mutex>
#include <optional>
#include <string>
#include <vector>

class ErrorLog;
struct LocalAccount;

struct TrustEntry
{
    std::string host;
    std::string user;
    // The one local account an accepted pair may act as; none on a line
    // written by hand.
    std::optional<std::string> account;
};

class TrustList
{
public:
    // The longest line the reader takes, without its line feed.
    static constexpr std::size_t longestLine = 1022;

    TrustList(std::string path, const ErrorLog& log);

    const std::string& path() const { return m_Path; }

    // Replaces the list by the file's pairs; a missing file gives none.
    void load();
    // Whether the pair may act as the local account. Host and user compare
    // without regard to case, the account's name exactly.
    bool trusts(const std::string& host, const std::string& user, const LocalAccount& account) const;
    // Puts the pair, accepted for the account, at the head and appends its
    // line to the file; false when the file could not be written (the pair
    // is trusted all the same until the run ends).
    bool add(const std::string& host, const std::string& user, const std::string& account);
    // Head first.
    std::vector<TrustEntry> entries() const;

private:
    static bool parseLine(const std::string& line, TrustEntry& entry);
    static bool parseAccepted(const std::string& line, TrustEntry& entry);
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
