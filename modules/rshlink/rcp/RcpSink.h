#pragma once
// The receiving side of a remote copy (rcp -t): files and directories from
// the remote rcp written below the target. Every name the peer sends is one
// component, an "E" never leads above the target, and paths are built from
// the target down: the process's working directory never changes.

#include <string>
#include <vector>

#include "modules/rshlink/rcp/RcpTransfer.h"

class ReceivedFile;
struct RcpEntry;

class RcpSink : public RcpTransfer
{
public:
    explicit RcpSink(const RcpContext& context);

    void rcpSink(const std::string& target, bool directoryRequired);

private:
    bool prepare(const std::string& targetText, bool directoryRequired);
    // Handles one control line; false when the transfer ends.
    bool handle(const std::string& line);
    bool readEntry(const std::string& line, RcpEntry& entry);
    bool receiveFile(const std::string& line);
    bool receiveContent(const RcpEntry& entry, ReceivedFile& file, const std::string& shown);
    bool enterDirectory(const std::string& line);

    std::string m_Target;
    bool m_TargetIsDirectory = false;
    // The target and the directories entered below it.
    std::vector<std::string> m_Directories;
};
