#pragma once
// A file that rcp receives: written beside its target and renamed over it
// once whole, so that a cut transfer leaves the old file as it was. The name
// is one entry of an open directory and is never followed: a link, a FIFO,
// a device or a directory there is refused, and nothing waits on it. A file
// the account may not write is not replaced, though the rename that puts
// the new one in place needs only the directory's permission. A new
// file gets no more permissions than the source sent, under the process's
// file-creation mask; a replaced one keeps its mode and owner.

#include <string>
#include <sys/types.h>

class ReceivedFile
{
public:
    ReceivedFile() = default;
    // Abandons what was not committed.
    ~ReceivedFile();
    ReceivedFile(const ReceivedFile&) = delete;
    ReceivedFile& operator=(const ReceivedFile&) = delete;

    // The entry of that name in the directory, which stays open until the
    // file is committed or abandoned; false with errno set when it cannot
    // be written.
    bool open(int directory, const std::string& name, mode_t permissions);
    bool write(const char* data, std::size_t size);
    // Puts the file in place; false with errno set when that failed.
    bool commit();

    // The account may write the existing entry of that name in the
    // directory (a link's own permission counts, not its target's).
    static bool mayReplace(int directory, const std::string& name);

private:
    bool createTemporary(mode_t mode);
    void abandon();

    int m_Directory = -1;
    std::string m_Name;
    std::string m_Temporary;
    int m_Descriptor = -1;
    bool m_Replaces = false;
    mode_t m_Mode = 0;
    uid_t m_Owner = uid_t(-1);
    gid_t m_Group = gid_t(-1);
};
