#pragma once
// What the two sides of a remote copy share: the client's connection, the
// error reply that ends a transfer, acknowledgements, the error output and
// the walk that opens the paths the command names.

#include <functional>
#include <string>

#include "modules/rshlink/rcp/PathWalk.h"

class PeerSocket;
class StopSignal;

struct RcpContext
{
    PeerSocket& connection;
    const StopSignal& stop;
    // Where the transfer's errors go, with the socket error (an errno
    // value, 0 for none).
    std::function<void(const std::string& text, int socketError)> report;
    // Other text stood before "rcp -" in the command.
    bool prefixed = false;
    // The pause after an error reply before the transfer ends.
    int refusalPauseMs = 1000;
    // Where a path without a leading "/" starts: the local account's home
    // (or "/"), as "host:" means to rcp, never the client's own working
    // directory.
    std::string startDirectory = "/";
};

class RcpTransfer
{
public:
    // Control lines are at most this long, their line feed included.
    static constexpr std::size_t longestLine = 8192;
    static constexpr std::size_t pieceSize = 8192;

protected:
    explicit RcpTransfer(const RcpContext& context);

    // The byte 1 and the message, then the pause; the transfer ends.
    void reply(const std::string& message);
    // The byte 1 and the message, and the transfer goes on.
    void warn(const std::string& message);
    // The message with the path in place of its "%s".
    static std::string withPath(const char* message, const std::string& path);
    bool sendAck();
    // Reads the peer's reply; false (with the error written) unless it is an ack.
    bool readAck(const char* failure);
    void error(const std::string& text, int socketError) const;
    void error(const std::string& text) const;

    const RcpContext& m_Context;
    // Links followed as the account the copy runs as may.
    const PathWalk m_Walk;
};
