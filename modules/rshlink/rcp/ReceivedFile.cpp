/*
 * Receives a file in a temporary entry beside its target. open looks at the existing entry without
 * following it, chooses the temporary's mode, then creates a new name in the same directory with
 * O_EXCL. write appends to that temporary. commit restores mode and owner on a replacement, closes
 * the file and renames it over the target within the one directory. abandon, which the destructor
 * also calls, closes the temporary and unlinks it until commit has cleared its name.
 */
#include "modules/rshlink/rcp/ReceivedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A new name is tried only after EEXIST, and at most 100 times.
constexpr int temporaryAttempts = 100;

// A name of its own beside the target, such as ".rcp4kT9xQ".
std::string temporaryName()
{
    static const char letters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    unsigned char random[6] = {};
    [[maybe_unused]] const ssize_t count = getrandom(random, sizeof random, 0);
    std::string name = ".rcp";
    for (const unsigned char byte : random)
        name += letters[byte % (sizeof letters - 1)];
    return name;
}
} // namespace

ReceivedFile::~ReceivedFile()
{
    abandon();
}

bool ReceivedFile::open(int directory, const std::string& name, mode_t permissions)
{
    m_Directory = directory;
    m_Name = name;
    struct stat existing;
    // AT_SYMLINK_NOFOLLOW makes a link report itself, so it is refused below.
    if (fstatat(directory, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            return false;
        // The creation applies the file-creation mask.
        return createTemporary(permissions & 0777);
    }
    if (!S_ISREG(existing.st_mode)) {
        // A directory gives EISDIR, a link gives ELOOP, and a FIFO, device or socket gives EINVAL.
        errno = S_ISDIR(existing.st_mode) ? EISDIR : S_ISLNK(existing.st_mode) ? ELOOP : EINVAL;
        return false;
    }
    if (!mayReplace(directory, name))
        return false;
    m_Replaces = true;
    // The old mode is put back by fchmod at commit; until then the temporary stays 0600, readable
    // only by its owner.
    m_Mode = existing.st_mode & 0777;
    m_Owner = existing.st_uid;
    m_Group = existing.st_gid;
    return createTemporary(0600);
}

bool ReceivedFile::mayReplace(int directory, const std::string& name)
{
    return faccessat(directory, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

bool ReceivedFile::createTemporary(mode_t mode)
{
    for (int attempt = 0; attempt < temporaryAttempts; ++attempt) {
        const std::string name = temporaryName();
        // O_EXCL with O_NOFOLLOW never opens an entry that already exists, link or not.
        m_Descriptor = openat(m_Directory, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (m_Descriptor >= 0) {
            m_Temporary = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool ReceivedFile::write(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(m_Descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A write of 0 bytes gets ENOSPC, so the caller always has an errno.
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
    bool written = true;
    if (m_Replaces) {
        // A replaced file keeps its owner where the process may give it;
        // where it may not, the file arrives all the same.
        [[maybe_unused]] const bool ownerKept = fchown(m_Descriptor, m_Owner, m_Group) == 0;
        written = fchmod(m_Descriptor, m_Mode) == 0;
    }
    // A failed close also counts, and the rename happens only if every step before it worked.
    written = close(m_Descriptor) == 0 && written;
    m_Descriptor = -1;
    if (!written || renameat(m_Directory, m_Temporary.c_str(), m_Directory, m_Name.c_str()) != 0) {
        // Saved because the close and unlink in abandon may change errno.
        const int error = errno;
        abandon();
        errno = error;
        return false;
    }
    // Once renamed, the temporary name is cleared, so that the destructor's abandon never unlinks
    // that name.
    m_Temporary.clear();
    return true;
}

void ReceivedFile::abandon()
{
    if (m_Descriptor >= 0)
        close(m_Descriptor);
    m_Descriptor = -1;
    if (!m_Temporary.empty())
        unlinkat(m_Directory, m_Temporary.c_str(), 0);
    m_Temporary.clear();
}
