#include "modules/rshlink/daemon/TrustList.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "modules/rshlink/net/ErrorLog.h"

namespace {
bool isSeparator(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineEnd(char c)
{
    // The file is read as text: a carriage return ends the line as well.
    return c == '\n' || c == '\r';
}

bool sameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::size_t fieldEnd(const std::string& line, std::size_t from)
{
    while (from < line.size() && !isSeparator(line[from]) && !isLineEnd(line[from]))
        ++from;
    return from;
}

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
    if (m_Complained)
        return;
    m_Complained = true;
    m_Log.write("The trust file " + m_Path + " is not used: " + reason + "\n");
}

int TrustList::openSafely(int flags)
{
    // Never through a link, and never waiting on what is no regular file.
    const int file = open(m_Path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (file < 0) {
        const int error = errno;
        if (error == ELOOP)
            complain("it is a symbolic link.");
        errno = error;
        return -1;
    }
    struct stat status;
    std::string reason;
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
    const std::size_t hostEnd = fieldEnd(line, 0);
    std::size_t userBegin = hostEnd;
    while (userBegin < line.size() && isSeparator(line[userBegin]))
        ++userBegin;
    entry.host = line.substr(0, hostEnd);
    entry.user = line.substr(userBegin, fieldEnd(line, userBegin) - userBegin);
    return true;
}

void TrustList::load()
{
    std::vector<TrustEntry> entries;
    const std::lock_guard lock(m_Mutex);
    const int descriptor = openSafely(O_RDONLY);
    if (FILE* file = descriptor >= 0 ? fdopen(descriptor, "r") : nullptr) {
        char* line = nullptr;
        std::size_t capacity = 0;
        ssize_t length;
        while ((length = getline(&line, &capacity, file)) >= 0) {
            const std::size_t content = std::size_t(length) - (line[length - 1] == '\n' ? 1 : 0);
            TrustEntry entry;
            if (content <= longestLine && parseLine(std::string(line, content), entry))
                entries.push_back(std::move(entry));
        }
        std::free(line);
        std::fclose(file);
    } else if (descriptor >= 0) {
        close(descriptor);
    }
    m_Entries = std::move(entries);
}

bool TrustList::trusts(const std::string& host, const std::string& user, Pairs pairs) const
{
    const std::lock_guard lock(m_Mutex);
    const auto counted = [pairs](const TrustEntry& entry) { return pairs == Pairs::All || !entry.accepted; };
    const auto head = std::find_if(m_Entries.rbegin(), m_Entries.rend(), counted);
    if (head != m_Entries.rend() && sameText(head->host, "+"))
        return true;
    return std::any_of(m_Entries.begin(), m_Entries.end(), [&](const TrustEntry& entry) {
        return counted(entry) && sameText(entry.host, host) && sameText(entry.user, user);
    });
}

bool TrustList::add(const std::string& host, const std::string& user)
{
    const std::lock_guard lock(m_Mutex);
    m_Entries.push_back({host, user, true});
    const int file = openSafely(O_WRONLY | O_APPEND | O_CREAT);
    if (file < 0)
        return false;
    const bool written = writeAll(file, "\n" + host + " " + user);
    return close(file) == 0 && written;
}

std::vector<TrustEntry> TrustList::entries() const
{
    const std::lock_guard lock(m_Mutex);
    return {m_Entries.rbegin(), m_Entries.rend()};
}
