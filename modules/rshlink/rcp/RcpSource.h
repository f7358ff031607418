#pragma once
// The sending side of a remote copy (rcp -f): the named files, or with -r
// the directories with their content, sent to the remote rcp. It first
// takes the remote side's opening acknowledgement, so that every reply it
// reads answers its own last line. Paths are opened through the walk that
// follows no link another user put in a sticky folder others may write. An
// entry whose name holds a line feed, and one behind such a link, is
// skipped with an error line, which the remote rcp shows and answers with
// nothing.

#include <cstdint>
#include <string>
#include <vector>

#include "modules/rshlink/rcp/RcpTransfer.h"

class RcpSource : public RcpTransfer
{
public:
    explicit RcpSource(const RcpContext& context);

    void rcpSource(const std::string& source, bool recursive);

private:
    bool checkFirst(const std::string& path);
    // The entries, then with -r the "E" that ends their directory.
    bool sendEntries(const std::vector<std::string>& paths);
    bool sendEntry(const std::string& path);
    bool sendDirectory(const std::string& path);
    bool sendFile(const std::string& path);
    bool sendContent(int file, std::uint64_t size, const std::string& path);
    // The name with its line feeds written as "\n", for an error line.
    static std::string shownName(const std::string& name);

    bool m_Recursive = false;
};
