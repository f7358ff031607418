#include "modules/rshlink/rcp/ReceivedFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The process's file-creation mask, read without changing it (other threads
// create files meanwhile).
mode_t creationMask()
{
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned int value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = mode_t(value);
                break;
            }
        }
        std::fclose(status);
    }
    return mask;
}

std::string directoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Where a symbolic link leads, so that the file it names is replaced and
// not the link.
std::string linkTarget(const std::string& path)
{
    struct stat link;
    if (lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return path;
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string target = resolved;
    std::free(resolved);
    return target;
}
} // namespace

ReceivedFile::~ReceivedFile()
{
    abandon();
}

bool ReceivedFile::open(const std::string& path)
{
    m_Path = linkTarget(path);
    struct stat existing;
    const bool exists = stat(m_Path.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        if (S_ISDIR(existing.st_mode)) {
            errno = EISDIR;
            return false;
        }
        m_Descriptor = ::open(m_Path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
        return m_Descriptor >= 0;
    }
    if (exists) {
        m_Mode = existing.st_mode & 0777;
        m_Owner = existing.st_uid;
        m_Group = existing.st_gid;
    } else {
        m_Mode = 0666 & ~creationMask();
    }
    std::string pattern = directoryOf(m_Path) + "/.rcpXXXXXX";
    m_Descriptor = mkostemp(pattern.data(), O_CLOEXEC);
    if (m_Descriptor < 0)
        return false;
    m_Temporary = pattern;
    return true;
}

bool ReceivedFile::write(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(m_Descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

bool ReceivedFile::commit()
{
    if (m_Temporary.empty()) {
        const int result = close(m_Descriptor);
        m_Descriptor = -1;
        return result == 0;
    }
    // A replaced file keeps its owner where the process may give it; where
    // it may not, the file arrives all the same.
    [[maybe_unused]] const bool ownerKept = m_Owner == uid_t(-1) || fchown(m_Descriptor, m_Owner, m_Group) == 0;
    const bool written = fchmod(m_Descriptor, m_Mode) == 0 && close(m_Descriptor) == 0;
    m_Descriptor = -1;
    if (!written || rename(m_Temporary.c_str(), m_Path.c_str()) != 0) {
        const int error = errno;
        abandon();
        errno = error;
        return false;
    }
    m_Temporary.clear();
    return true;
}

void ReceivedFile::abandon()
{
    if (m_Descriptor >= 0)
        close(m_Descriptor);
    m_Descriptor = -1;
    if (!m_Temporary.empty())
        unlink(m_Temporary.c_str());
    m_Temporary.clear();
}
