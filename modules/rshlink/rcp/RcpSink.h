#pragma once
// The receiving side of a remote copy (rcp -t): files and directories from
// the remote rcp written below the target. The links on the way to the
// target are followed as the account may (see PathWalk); its last component
// and every name the peer sends (one component) are opened below the open
// directory they belong to without following links; a name that is a link,
// or no regular file where a file goes, is refused, and so is a file the
// account may not write. An "E" never leads above the target, and the
// process's working directory never changes.

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "modules/rshlink/net/OwnedDescriptor.h"
#include "modules/rshlink/rcp/RcpTransfer.h"

class ReceivedFile;
struct RcpEntry;

class RcpSink : public RcpTransfer
{
public:
    explicit RcpSink(const RcpContext& context);
    // Closes the directories still open.
    ~RcpSink();
    RcpSink(const RcpSink&) = delete;
    RcpSink& operator=(const RcpSink&) = delete;

    void rcpSink(const std::string& target, bool directoryRequired);

private:
    bool prepare(const std::string& targetText, bool directoryRequired);
    // Opens the directory the target is (the entry of that name in the
    // parent), or keeps the parent a file target lies in.
    bool openTarget(OwnedDescriptor parent, const std::string& name);
    // Handles one control line; false when the transfer ends.
    bool handle(const std::string& line);
    bool readEntry(const std::string& line, RcpEntry& entry);
    bool receiveFile(const std::string& line);
    bool receiveContent(const RcpEntry& entry, ReceivedFile& file, const std::string& shown);
    // Some content; false (a failure written) when none came.
    bool receive(char* buffer, std::size_t size, std::size_t& received);
    bool enterDirectory(const std::string& line);
    // The reply for a directory entry that cannot be entered.
    void directoryFailure(const std::string& name, int error);
    // False with the error reply when the parent is no longer the one entered from.
    bool leaveDirectory();
    // Makes the open directory the current one and notes where it is.
    bool descend(int directory);

    std::string m_Target;
    bool m_TargetIsDirectory = false;
    // The name a file target is written under, in the first directory.
    std::string m_TargetName;
    // The directory entries go to: the target's (or a file target's
    // parent), or the one last entered below it. Only it stays open, so that
    // a deep tree takes no more of the process's descriptors.
    int m_Directory = -1;
    // Each directory from the target's down to the current one, by device
    // and inode: leaving one for its parent must come back to the one entered
    // from, never to where a rename on the way took it.
    std::vector<std::pair<dev_t, ino_t>> m_Levels;
};
