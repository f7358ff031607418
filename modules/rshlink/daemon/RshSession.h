#pragma once
// Serves one client's connection, in the client's own thread: its four
// strings (error channel port, remote user, local user, command) within the
// string wait, the error channel, the check of host and user with the
// prompt, and then the command as the local user: "rshShutdown", a remote
// copy, or a shell command, each of the last two in a process of the
// account's own (see RequestProcess). That process is started before access
// is granted: a request it cannot serve is refused, with the reason. The
// daemon has checked the client's source port. Until the request is read,
// the daemon may take the thread back (see ThreadHold): the session then
// ends without a word, the daemon having told the client why.

#include <functional>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <string>

#include "modules/rshlink/daemon/LocalAccount.h"
#include "modules/rshlink/daemon/Refusal.h"
#include "modules/rshlink/daemon/RequestProcess.h"
#include "modules/rshlink/daemon/ThreadHold.h"
#include "modules/rshlink/net/ErrorLog.h"
#include "modules/rshlink/net/PeerSocket.h"

struct RshContext;

class RshSession
{
public:
    // Protocol strings are at most this long, without their NUL.
    static constexpr std::size_t longestString = 4095;

    // Named is called once the four strings have come and the thread is
    // the client's for good. With a refusal, the request is read and then
    // refused so, unchecked: a client that names its error channel reads no
    // answer before the daemon has connected it.
    RshSession(RshContext& context, int descriptor, int number, ThreadHold& hold, std::function<void()> named,
               std::optional<Refusal> refusal = std::nullopt);
    ~RshSession();
    RshSession(const RshSession&) = delete;
    RshSession& operator=(const RshSession&) = delete;

    void serve();

private:
    bool readField(std::string& text, const char* failure);
    // Keeps the thread for this client; false when it was taken back.
    bool keepThread();
    // The daemon stops, or has taken the thread back: the client hears
    // nothing more from this thread.
    bool isLeaving() const;
    // False when the client is to be dropped at once.
    bool openChannel(const std::string& portText);
    // Why the client is turned away, or none when it is let in.
    std::optional<Refusal> checkClient();
    bool findAccount(const std::string& address);
    // The same through the question to the user.
    std::optional<Refusal> askTrust(const std::string& address, const std::string& host);
    void denied(const std::string& host);
    // Tells the client why (the byte 1 and a line, see Refusal), and hands
    // it to the daemon's thread for the refusal's pause.
    void refuse(const std::string& answer);
    // Refuses a request whose process could not be started, with the errno
    // value (0: it ended before it was ready).
    void refuseStart(int startError);
    // The NUL byte that grants access; false when it could not be sent.
    bool grant();
    void runCommand();
    void runShell(const std::string& command);
    // The text is the command from "rcp -" on.
    void rcpCommand(const std::string& text, bool prefixed);
    // Passes what the request's process reports to the error output.
    RequestProcess::ReportHandler reportHandler() const;
    void error(const std::string& text, int socketError = 0) const;
    // A line of its own about this client.
    void note(const std::string& text) const;
    // Whom the client's lines are about, for their ration.
    ErrorLog::Source logSource() const;

    RshContext& m_Context;
    int m_Number;
    ThreadHold& m_Hold;
    std::function<void()> m_Named;
    std::optional<Refusal> m_Refusal;
    PeerSocket m_Connection;
    std::unique_ptr<PeerSocket> m_Channel;
    sockaddr_in m_Peer{};
    bool m_PeerKnown = false;
    std::string m_RemoteUser;
    std::string m_LocalUser;
    std::string m_Command;
    std::optional<LocalAccount> m_Account;
    // The end of the string wait.
    Deadline m_Deadline{};
};
