#pragma once
// A file that rcp receives: written beside its target and renamed over it
// once whole, so that a cut transfer leaves the old file as it was. A new
// file gets the usual mode; a replaced one keeps its mode and owner. A
// target that is no plain file (a device) is written in place.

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

    // False with errno set when it cannot be written.
    bool open(const std::string& path);
    bool write(const char* data, std::size_t size);
    // Puts the file in place; false with errno set when that failed.
    bool commit();

private:
    void abandon();

    std::string m_Path;
    std::string m_Temporary;
    int m_Descriptor = -1;
    mode_t m_Mode = 0;
    uid_t m_Owner = uid_t(-1);
    gid_t m_Group = gid_t(-1);
};
