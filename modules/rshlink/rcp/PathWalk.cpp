#include "modules/rshlink/rcp/PathWalk.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

#include "modules/rshlink/net/OwnedDescriptor.h"

namespace {
// Looks at an entry without following or opening it.
constexpr int lookFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

// Puts the components of the path (not empty) before those still to walk.
// A path that ends with "/" ends with "." (the directory itself), so that
// its last component must be a directory, as the system has it; "/" alone
// is the root's ".".
void putFirst(std::deque<std::string>& rest, const std::string& path)
{
    std::vector<std::string> components;
    std::size_t begin = 0;
    while (begin < path.size()) {
        const std::size_t slash = path.find('/', begin);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > begin)
            components.push_back(path.substr(begin, end - begin));
        begin = end + 1;
    }
    if (path.ends_with('/'))
        components.emplace_back(".");
    rest.insert(rest.begin(), components.begin(), components.end());
}

int openRoot()
{
    return ::open("/", lookFlags | O_DIRECTORY);
}

// What the link (opened with O_PATH) holds; empty with errno set when it cannot be read.
std::string linkTarget(int link)
{
    char target[PATH_MAX];
    const ssize_t length = readlinkat(link, "", target, sizeof target);
    if (length <= 0 || std::size_t(length) >= sizeof target) {
        if (length >= 0)
            errno = length == 0 ? ENOENT : ENAMETOOLONG;
        return {};
    }
    return std::string(target, std::size_t(length));
}
} // namespace

PathWalk::PathWalk(uid_t follower)
    : m_Follower(follower)
{}

bool PathWalk::mayFollow(const struct stat& folder, const struct stat& link, uid_t follower)
{
    constexpr mode_t guarded = S_ISVTX | S_IWOTH;
    return (folder.st_mode & guarded) != guarded || link.st_uid == follower || link.st_uid == folder.st_uid;
}

int PathWalk::open(int start, const std::string& path, int flags) const
{
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    std::deque<std::string> rest;
    putFirst(rest, path);
    OwnedDescriptor here(path.front() == '/' ? openRoot() : openat(start, ".", lookFlags | O_DIRECTORY));
    int links = 0;
    while (here.isValid()) {
        const std::string name = std::move(rest.front());
        rest.pop_front();
        if (name == "." && !rest.empty())
            continue;
        OwnedDescriptor entry(openat(here.get(), name.c_str(), lookFlags));
        struct stat status;
        if (!entry.isValid() || fstat(entry.get(), &status) != 0)
            return -1;
        if (S_ISLNK(status.st_mode)) {
            struct stat folder;
            if (fstat(here.get(), &folder) != 0)
                return -1;
            if (!mayFollow(folder, status, m_Follower)) {
                errno = EACCES;
                return -1;
            }
            if (++links > mostLinks) {
                errno = ELOOP;
                return -1;
            }
            const std::string target = linkTarget(entry.get());
            if (target.empty())
                return -1;
            putFirst(rest, target);
            if (target.front() == '/')
                here.reset(openRoot());
            continue;
        }
        if (rest.empty())
            return openat(here.get(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
        if (!S_ISDIR(status.st_mode)) {
            errno = ENOTDIR;
            return -1;
        }
        here = std::move(entry);
    }
    return -1;
}
