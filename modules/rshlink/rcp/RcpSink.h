#pragma once
// The receiving side of a remote copy (rcp -t): files and directories from
// the remote rcp written below the target. Every name the peer sends is one
// component, opened below the open directory it belongs to without following
// links; a name that is a link, or no regular file where a file goes, is
// refused. An "E" never leads above the target, and the process's working
// directory never changes.

#include <string>
#include <vector>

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
    // Opens the directory the target is, or the one a file target lies in.
    bool openTarget();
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
    void leaveDirectory();

    std::string m_Target;
    bool m_TargetIsDirectory = false;
    // The name a file target is written under, in the first directory.
    std::string m_TargetName;
    // The open directories: the target's (or a file target's parent) and
    // those entered below it.
    std::vector<int> m_Directories;
};
