/*
 * Holds the trusted host and user pairs in one vector whose back is the head. load fills the
 * vector from the trust file and add grows it, under one mutex that load, trusts, add and entries
 * take for both the vector and the file. Every open goes through openSafely, which checks the
 * opened file before anything in it is believed or written. trusts answers from the vector alone,
 * never from the file.
 */
#include "modules/rshlink/daemon/TrustList.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "modules/rshlink/daemon/LocalAccount.h"
#include "modules/rshlink/net/ErrorLog.h"

namespace {
// What begins a line that the workstation user's Yes wrote.
const std::string acceptedMark = "#accepted";

bool isSeparator(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineEnd(char c)
{
    // The file is read as text: a carriage return ends the line as well.
    return c == '\n' || c == '\r';
}

// Equal lengths are required first, so a prefix never matches: "Pc1" and "pc1" are the same text,
// but "pc1" and "pc10" are not.
bool sameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Gives the index just past the field starting at from, which is 3 for "pc1 bob" from 0, or the
// line's size when the field runs to the end.
std::size_t fieldEnd(const std::string& line, std::size_t from)
{
    while (from < line.size() && !isSeparator(line[from]) && !isLineEnd(line[from]))
        ++from;
    return from;
}

// Whether the file is empty or ends with a line feed; none when it cannot be read.
std::optional<bool> endsWithLineFeed(int descriptor)
{
    struct stat status;
    if (fstat(descriptor, &status) != 0)
        return std::nullopt;
    if (status.st_size == 0)
        return true;
    char last = 0;
    if (pread(descriptor, &last, 1, status.st_size - 1) != 1)
        return std::nullopt;
    return last == '\n';
}

// write may take only part of the text, so the loop goes on from where it stopped. An interrupted
// call is retried, while a failed or empty write gives false.
bool writeAll(int descriptor, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = write(descriptor, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += std::size_t(written);
    }
    return true;
}
} // namespace

TrustList::TrustList(std::string path, const ErrorLog& log)
    : m_Log(log)
    , m_Path(std::move(path))
{}

void TrustList::complain(const std::string& reason)
{
    // m_Complained is never cleared, so only the first reason the object meets is ever logged.
    if (m_Complained)
        return;
    m_Complained = true;
    m_Log.write("The trust file " + m_Path + " is not used: " + reason + "\n");
}

int TrustList::openSafely(int flags)
{
    // Never through a link, and never waiting on what is no regular file.
    const int file = open(m_Path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    // errno is saved around complain, whose log write may change it, so the caller still sees
    // ELOOP or ENOENT.
    if (file < 0) {
        const int error = errno;
        if (error == ELOOP)
            complain("it is a symbolic link.");
        errno = error;
        return -1;
    }
    struct stat status;
    std::string reason;
    // The checks are made on the opened descriptor, so they concern the very file that is then
    // read or written.
    if (fstat(file, &status) != 0)
        reason = "it cannot be examined.";
    else if (!S_ISREG(status.st_mode))
        reason = "it is not a regular file.";
    else if (status.st_uid != geteuid() && status.st_uid != 0)
        reason = "it belongs to another user.";
    else if (status.st_mode & (S_IWGRP | S_IWOTH))
        reason = "its group or others may write it.";
    if (reason.empty())
        return file;
    close(file);
    complain(reason);
    errno = EPERM;
    return -1;
}

bool TrustList::parseLine(const std::string& line, TrustEntry& entry)
{
    if (line.empty() || line[0] == '#' || isSeparator(line[0]) || isLineEnd(line[0]))
        return false;
    // For example, "pc1\tbob extra" gives host "pc1" and user "bob". "pc1" alone gives an empty
    // user, as userBegin reaches the end and substr takes nothing.
    const std::size_t hostEnd = fieldEnd(line, 0);
    std::size_t userBegin = hostEnd;
    while (userBegin < line.size() && isSeparator(line[userBegin]))
        ++userBegin;
    entry.host = line.substr(0, hostEnd);
    entry.user = line.substr(userBegin, fieldEnd(line, userBegin) - userBegin);
    return true;
}

bool TrustList::parseAccepted(const std::string& line, TrustEntry& entry)
{
    std::vector<std::string> fields;
    for (std::size_t begin = 0; begin < line.size() && !isLineEnd(line[begin]);) {
        if (isSeparator(line[begin])) {
            ++begin;
            continue;
        }
        const std::size_t end = fieldEnd(line, begin);
        fields.push_back(line.substr(begin, end - begin));
        begin = end;
    }
    // Anything else is no line of ours, and grants nothing.
    if (fields.size() != 4 || fields[0] != acceptedMark)
        return false;
    entry = {fields[1], fields[2], fields[3]};
    return true;
}

void TrustList::load()
{
    std::vector<TrustEntry> entries;
    const std::lock_guard lock(m_Mutex);
    const int descriptor = openSafely(O_RDONLY);
    // fdopen takes over the descriptor and fclose closes it; only when fdopen fails is it closed
    // by hand.
    if (FILE* file = descriptor >= 0 ? fdopen(descriptor, "r") : nullptr) {
        char* line = nullptr;
        std::size_t capacity = 0;
        ssize_t length;
        while ((length = getline(&line, &capacity, file)) >= 0) {
            // getline gives at least one byte per line, so line[length - 1] exists. A line of 1023
            // characters before its line feed passes longestLine and is skipped whole.
            const std::size_t content = std::size_t(length) - (line[length - 1] == '\n' ? 1 : 0);
            const std::string text(line, content);
            TrustEntry entry;
            if (content <= longestLine && (parseLine(text, entry) || parseAccepted(text, entry)))
                entries.push_back(std::move(entry));
        }
        std::free(line);
        std::fclose(file);
    } else if (descriptor >= 0) {
        close(descriptor);
    }
    m_Entries = std::move(entries);
}

bool TrustList::trusts(const std::string& host, const std::string& user, const LocalAccount& account) const
{
    const std::lock_guard lock(m_Mutex);
    const auto byHand = [](const TrustEntry& entry) { return !entry.account; };
    // Accepted pairs never change what the administrator's lines mean.
    const auto head = std::find_if(m_Entries.rbegin(), m_Entries.rend(), byHand);
    // Searching from the back, the first hand line found is the last one read. A "+" host there
    // trusts every client for every account.
    if (head != m_Entries.rend() && sameText(head->host, "+"))
        return true;
    return std::any_of(m_Entries.begin(), m_Entries.end(), [&](const TrustEntry& entry) {
        // This is true only for an entry that has an account equal to the name, and accepted pairs
        // never cover uid 0.
        const bool forAccount = byHand(entry) || (entry.account == account.name && account.uid != 0);
        return forAccount && sameText(entry.host, host) && sameText(entry.user, user);
    });
}

bool TrustList::add(const std::string& host, const std::string& user, const std::string& account)
{
    const std::lock_guard lock(m_Mutex);
    // The pair is pushed first, so it stays trusted for the run even if the file cannot be
    // written.
    m_Entries.push_back({host, user, account});
    const int file = openSafely(O_RDWR | O_APPEND | O_CREAT);
    if (file < 0)
        return false;
    // A line of its own, ended, so that the next line anyone appends stands
    // on its own too.
    const std::string line = acceptedMark + " " + host + " " + user + " " + account + "\n";
    bool written = false;
    // A file ending in "pc1 bob" with no line feed would otherwise read as the user
    // "bob#accepted", so a line feed goes first. If the end cannot be checked, nothing is written
    // and false is returned.
    if (const std::optional<bool> ended = endsWithLineFeed(file))
        written = writeAll(file, *ended ? line : "\n" + line);
    return close(file) == 0 && written;
}

std::vector<TrustEntry> TrustList::entries() const
{
    const std::lock_guard lock(m_Mutex);
    return {m_Entries.rbegin(), m_Entries.rend()};
}
