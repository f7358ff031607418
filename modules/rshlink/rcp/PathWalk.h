#pragma once
// The paths a copy names, opened one component at a time: the links on the
// way are read and followed here rather than by the system, so that a link
// in a folder that others may write and that is sticky (such as /tmp) is
// followed only when it belongs to the follower or to the folder's owner.
// The system has the same rule for such folders, but it can be switched off
// (fs.protected_symlinks), and another user's link one folder up would
// then lead a copy of root's wherever that user chose.

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

class PathWalk
{
public:
    // Links followed on the way of one path at most, as the system allows.
    static constexpr int mostLinks = 40;

    // Follows links as the account `follower` may.
    explicit PathWalk(uid_t follower);

    // The entry the path names, with every link on the way followed, its
    // last component's too, opened with `flags` (O_NOFOLLOW and O_CLOEXEC
    // added, so that nothing put in its place meanwhile is followed). A
    // relative path starts at the directory `start`; a path that ends with
    // "/" names a directory. -1 with errno set when there is none: EACCES
    // for a link the follower may not take, ELOOP past mostLinks links.
    int open(int start, const std::string& path, int flags) const;

    // Whether the follower may follow the link in that folder: always,
    // unless the folder is sticky and others may write it; then only a link
    // of the follower's own or of the folder's owner.
    static bool mayFollow(const struct stat& folder, const struct stat& link, uid_t follower);

private:
    uid_t m_Follower;
};
