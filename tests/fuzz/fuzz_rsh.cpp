// Arbitrary bytes from an rsh peer: the daemon's reader of the four request
// strings, and both sides of a remote copy (control lines C, D, E and T with
// their content as the sink reads them, and the acknowledgements and error
// lines the source reads), each on a real socket whose peer sent the input.
//
// Input: byte 0 picks what is tried: its value modulo 4 the part (0 the
// strings, 1 the sink into a folder, 2 the source of a tree, 3 a command
// text as an rcp request), bit 2 -d (sink) or -r (source), bit 3 a file as
// the sink's target, bit 4 text before "rcp -". The rest is what the peer
// sends. The sink writes below a folder of its own in the working folder,
// emptied after each input; the source reads a small tree made once.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "modules/rshlink/daemon/RshSession.h"
#include "modules/rshlink/net/PeerSocket.h"
#include "modules/rshlink/net/StopSignal.h"
#include "modules/rshlink/rcp/RcpRequest.h"
#include "modules/rshlink/rcp/RcpSink.h"
#include "modules/rshlink/rcp/RcpSource.h"

namespace {
namespace fs = std::filesystem;

constexpr std::uint8_t directoryFlag = 0x04;
constexpr std::uint8_t fileTargetFlag = 0x08;
constexpr std::uint8_t prefixedFlag = 0x10;
// Room for every input and every answer: neither side waits on the other.
constexpr int socketBuffer = 1 << 20;

const fs::path& sinkFolder()
{
    static const fs::path folder = fs::absolute("fuzz-rsh-sink");
    return folder;
}

// A tree to send: files, a folder, and a name with a line feed.
const fs::path& sourceTree()
{
    static const fs::path tree = [] {
        const fs::path root = fs::absolute("fuzz-rsh-source");
        fs::create_directories(root / "sub");
        std::ofstream(root / "a") << "abc";
        std::ofstream(root / "sub" / "b") << "b";
        std::ofstream(root / "bad\nC0644 1 x") << "x";
        return root;
    }();
    return tree;
}

void readStrings(PeerSocket& connection)
{
    std::string text;
    for (int field = 0; field < 4; ++field) {
        if (connection.readString(text, RshSession::longestString) != PeerSocket::Status::Ok)
            return;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t control = data[0];
    const std::string sent(reinterpret_cast<const char*>(data + 1), size - 1);
    if (control % 4 == 3) {
        (void)RcpRequest::parse(sent);
        return 0;
    }
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return 0;
    for (const int socket : sockets) {
        setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &socketBuffer, sizeof socketBuffer);
        setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &socketBuffer, sizeof socketBuffer);
    }
    // The peer says all it has and hangs up.
    if (!sent.empty() && write(sockets[1], sent.data(), sent.size()) != ssize_t(sent.size()))
        std::abort();
    shutdown(sockets[1], SHUT_WR);
    const StopSignal stop;
    {
        PeerSocket connection(sockets[0], stop);
        const RcpContext context{connection, stop, [](const std::string&, int) {}, (control & prefixedFlag) != 0,
                                 0,          "/"};
        switch (control % 4) {
        case 0:
            readStrings(connection);
            break;
        case 1: {
            fs::create_directories(sinkFolder());
            const fs::path target = control & fileTargetFlag ? sinkFolder() / "file" : sinkFolder();
            RcpSink(context).rcpSink(target.string(), (control & directoryFlag) != 0);
            fs::remove_all(sinkFolder());
            break;
        }
        case 2:
            RcpSource(context).rcpSource(sourceTree().string(), (control & directoryFlag) != 0);
            break;
        }
    }
    close(sockets[1]);
    return 0;
}
