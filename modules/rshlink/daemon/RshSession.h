#pragma once
// Serves one client's request in a thread of the daemon once its four
// strings have come and its error channel is settled (see WaitingRoom): the
// check of host and user with the prompt, and then the command as the local
// user: "rshShutdown", a remote copy, or a shell command, each of the last
// two in processes of their own (see RequestProcess). Those are started
// before access is granted: a request they cannot serve is refused, with
// the reason. Once granted, the request's sockets are its processes' (see
// RunningRequests), and the thread is free. A checked request whose host,
// or the whole, runs as many requests as it may waits for its turn to start
// without a thread.

#include <memory>
#include <netinet/in.h>
#include <optional>
#include <string>

#include "modules/rshlink/daemon/LocalAccount.h"
#include "modules/rshlink/daemon/Refusal.h"
#include "modules/rshlink/daemon/WaitingRoom.h"
#include "modules/rshlink/net/ErrorLog.h"
#include "modules/rshlink/net/PeerSocket.h"

struct RshContext;

class RshSession
{
public:
    // Protocol strings are at most this long, without their NUL.
    static constexpr std::size_t longestString = 4095;

    // The connection and its error channel are the session's.
    RshSession(RshContext& context, const WaitingRoom::Connection& connection);
    ~RshSession();
    RshSession(const RshSession&) = delete;
    RshSession& operator=(const RshSession&) = delete;

    // Reads the request and checks the client: true when its command is to
    // run (see start); else it has been served or refused.
    bool check();
    // Starts the command's processes, grants the request and hands it over
    // to them; with a running place held for the client's address.
    void start();

    in_addr_t address() const { return m_Address; }
    int number() const { return m_Number; }
    int connectionDescriptor() const { return m_Connection.descriptor(); }
    int channelDescriptor() const { return m_Channel ? m_Channel->descriptor() : -1; }
    // Writes the text on the client's error channel, where it has one,
    // without waiting.
    void tellWaiting(const std::string& text) const;
    // Tells the client why (the byte 1 and a line, see Refusal), and hands
    // it to the daemon's thread for the refusal's pause.
    void refuse(const std::string& answer);
    // Whom the client's lines are about, for their fold.
    ErrorLog::Source logSource() const;

private:
    bool readField(std::string& text, const char* failure);
    // Why the client is turned away, or none when it is let in.
    std::optional<Refusal> checkClient();
    bool findAccount(const std::string& address);
    // The same through the question to the user.
    std::optional<Refusal> askTrust(const std::string& address, const std::string& host);
    void denied(const std::string& host);
    // Refuses a request whose process could not be started, with the errno
    // value (0: it ended before it was ready).
    void refuseStart(int startError);
    // The NUL byte that grants access; false when it could not be sent.
    bool grant();
    // Serves "rshShutdown".
    void shutDown();
    void error(const std::string& text, int socketError = 0) const;
    // A line of its own about this client.
    void note(const std::string& text) const;

    RshContext& m_Context;
    int m_Number;
    in_addr_t m_Address;
    PeerSocket m_Connection;
    std::unique_ptr<PeerSocket> m_Channel;
    sockaddr_in m_Peer{};
    bool m_PeerKnown = false;
    std::string m_RemoteUser;
    std::string m_LocalUser;
    std::string m_Command;
    std::optional<LocalAccount> m_Account;
    // What runs: a remote copy of the text from "rcp -" on, told whether
    // other text stood before it, or the text through the account's shell.
    bool m_Copy = false;
    bool m_Prefixed = false;
    std::string m_Runs;
};
