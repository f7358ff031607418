#include "modules/rshlink/daemon/RshSession.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>

#include "modules/rshlink/daemon/PeerNames.h"
#include "modules/rshlink/daemon/RshContext.h"
#include "modules/rshlink/daemon/ShellCommand.h"
#include "modules/rshlink/net/ErrorChannel.h"
#include "modules/rshlink/rcp/RcpRequest.h"

namespace {
const std::string shutdownCommand = "rshShutdown";
const std::string rcpMark = "rcp -";

// A port number in decimal digits, or 0 for any other text.
int portNumber(const std::string& text)
{
    if (text.empty() || text.size() > 5
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const int port = std::stoi(text);
    return port <= 65535 ? port : 0;
}

} // namespace

RshSession::RshSession(RshContext& context, int descriptor, int number, ThreadHold& hold, std::function<void()> named,
                       std::optional<Refusal> refusal)
    : m_Context(context)
    , m_Number(number)
    , m_Hold(hold)
    , m_Named(std::move(named))
    , m_Refusal(refusal)
    , m_Connection(descriptor, context.stop)
{
    socklen_t length = sizeof m_Peer;
    m_PeerKnown =
        getpeername(descriptor, reinterpret_cast<sockaddr*>(&m_Peer), &length) == 0 && m_Peer.sin_family == AF_INET;
}

RshSession::~RshSession() = default;

void RshSession::error(const std::string& text, int socketError) const
{
    m_Context.log.error(m_Number, text, socketError, logSource());
}

void RshSession::note(const std::string& text) const
{
    m_Context.log.write("[" + std::to_string(m_Number) + "] " + text + "\n", logSource());
}

ErrorLog::Source RshSession::logSource() const
{
    using Kind = ErrorLog::Source::Kind;
    const Kind kind = !m_Account ? Kind::Other : (m_Account->uid == 0 ? Kind::Root : Kind::Account);
    return {kind, m_PeerKnown ? peerNames::dottedAddress(m_Peer) : std::string()};
}

void RshSession::serve()
{
    if (!m_Connection.setKeepAlive())
        error("Cannot set SO_KEEPALIVE!", m_Connection.lastError());
    m_Connection.setIdleLimit(m_Context.options.idleWaitMs);
    // A client that says nothing holds its thread for the string wait only.
    m_Deadline = deadlineIn(m_Context.options.stringWaitMs);
    m_Connection.setDeadline(m_Deadline);
    std::string portText;
    if (!readField(portText, "Cannot receive client data."))
        return;
    if (!portText.empty() && !openChannel(portText))
        return;
    if (!readField(m_RemoteUser, "Cannot receive client data.")
        || !readField(m_LocalUser, "Cannot receive local user name.")
        || !readField(m_Command, "Cannot receive remote command."))
        return;
    m_Connection.clearDeadline();
    if (!keepThread())
        return;
    if (m_Refusal) {
        refuse(refusalText(*m_Refusal));
        return;
    }
    if (const std::optional<Refusal> refusal = checkClient()) {
        refuse(refusalText(*refusal));
        return;
    }
    runCommand();
}

bool RshSession::grant()
{
    if (m_Connection.send(std::string(1, '\0')))
        return true;
    error("Error sending result status.", m_Connection.lastError());
    return false;
}

bool RshSession::readField(std::string& text, const char* failure)
{
    switch (m_Connection.readString(text, longestString)) {
    case PeerSocket::Status::Ok:
        return true;
    case PeerSocket::Status::TooLong:
        if (!keepThread())
            return false;
        // Refused whole, never cut.
        error(failure, m_Connection.lastError());
        refuse(refusalText(Refusal::TooLong));
        return false;
    case PeerSocket::Status::Stopped:
        return false;
    case PeerSocket::Status::Closed:
    case PeerSocket::Status::Failed:
        if (!isLeaving())
            error(failure, m_Connection.lastError());
        return false;
    }
    return false;
}

bool RshSession::keepThread()
{
    if (!m_Hold.keep())
        return false;
    if (m_Named)
        m_Named();
    return true;
}

bool RshSession::isLeaving() const
{
    return m_Context.stop.requested() || m_Hold.isTakenBack();
}

bool RshSession::openChannel(const std::string& portText)
{
    const int port = portNumber(portText);
    if (port == 0) {
        error("Wrong stderr port number!");
        return true;
    }
    if (!ReservedPorts::isReserved(port)) {
        error("Client stderr port outside the 512-1023 range");
        return false;
    }
    std::string failure;
    int socketError = 0;
    const int channel = ErrorChannel::open(m_Peer, port, m_Connection.descriptor(), m_Context.ports, m_Context.stop,
                                           m_Deadline, failure, socketError);
    if (channel < 0) {
        if (isLeaving())
            return false;
        error(failure, socketError);
        // A client whose connection has ended has nothing more to send.
        return socketError != ECONNABORTED;
    }
    m_Channel = std::make_unique<PeerSocket>(channel, m_Context.stop);
    m_Channel->setIdleLimit(m_Context.options.idleWaitMs);
    if (!m_Channel->setKeepAlive())
        error("Cannot set SO_KEEPALIVE!", m_Channel->lastError());
    return true;
}

std::optional<Refusal> RshSession::checkClient()
{
    if (!m_PeerKnown) {
        error("Cannot determine client's IP address!", ENOTCONN);
        return Refusal::Denied;
    }
    const std::string address = peerNames::dottedAddress(m_Peer);
    // A name that could widen or add a trust-file line, or forge the
    // question's text, is refused before anything is asked or written.
    if (!peerNames::isAcceptable(m_RemoteUser) || !findAccount(address)) {
        denied(address);
        return Refusal::Denied;
    }
    if (m_Context.trust.trusts(address, m_RemoteUser, *m_Account))
        return std::nullopt;
    const std::string name = peerNames::confirmedName(m_Peer, m_Context.options.resolver);
    const std::string host = name.empty() ? address : name;
    if (!peerNames::isAcceptable(host)) {
        denied(address);
        return Refusal::Denied;
    }
    // No answer to a question lets a client in as root: only the file's pairs.
    if (m_Account->uid != 0)
        return askTrust(address, host);
    if (m_Context.trust.trusts(host, m_RemoteUser, *m_Account))
        return std::nullopt;
    note("Commands as root only for pairs of the trust file: access denied to host " + host + " and user "
         + m_RemoteUser + "...");
    return Refusal::Denied;
}

bool RshSession::findAccount(const std::string& address)
{
    if (!peerNames::isAcceptable(m_LocalUser))
        return false;
    m_Account = LocalAccount::find(m_LocalUser);
    // An account without a login shell (a service's, nologin) is no user's
    // to run commands as: it counts as none.
    if (m_Account && !m_Account->hasLoginShell())
        m_Account.reset();
    if (!m_Account) {
        note("No local user " + m_LocalUser + " for host " + address + "...");
        return false;
    }
    if (!m_Account->mayActAs()) {
        note("Cannot run commands as local user " + m_LocalUser + "...");
        return false;
    }
    if (m_Account->hasExpired()) {
        note("The account of local user " + m_LocalUser + " has expired...");
        return false;
    }
    return true;
}

std::optional<Refusal> RshSession::askTrust(const std::string& address, const std::string& host)
{
    switch (m_Context.gate.ask(address, host, m_RemoteUser, *m_Account, m_Context.stop.token())) {
    case PromptGate::Answer::Trusted:
    case PromptGate::Answer::Accepted:
        return std::nullopt;
    case PromptGate::Answer::AcceptedNotSaved:
        m_Context.log.systemError(m_Number, "Cannot write to the trust file " + m_Context.trust.path() + ".", errno,
                                  logSource());
        return std::nullopt;
    case PromptGate::Answer::Refused:
        break;
    case PromptGate::Answer::HostBusy:
        note("Host " + host + " already waits for a question: refused...");
        return Refusal::HostBusy;
    case PromptGate::Answer::Busy:
        note("Too many clients wait for a question: refused...");
        return Refusal::Busy;
    }
    denied(host);
    return Refusal::Denied;
}

void RshSession::denied(const std::string& host)
{
    note("Access denied to host " + host + "...");
}

void RshSession::refuse(const std::string& answer)
{
    if (m_Context.stop.requested())
        return;
    // The daemon's thread keeps the client for the pause: this thread is
    // free for the next client at once.
    m_Context.refused.refuse(m_Connection.release(), answer);
}

void RshSession::refuseStart(int startError)
{
    const std::string failure = "Cannot run the command as local user " + m_LocalUser;
    if (startError == ECANCELED && m_Context.stop.requested())
        return;
    std::string reason;
    if (startError != 0) {
        m_Context.log.systemError(m_Number, failure + ".", startError, logSource());
        reason = ErrorLog::systemErrorText(startError);
    } else {
        reason = "its program ended as it started";
        note(failure + ": " + reason + "...");
    }
    refuse("\1" + failure + ": " + reason + "\n");
}

void RshSession::runCommand()
{
    if (m_Command == shutdownCommand) {
        if (!grant())
            return;
        m_Connection.send("rshd shutdown!\n");
        m_Channel.reset();
        m_Context.requestStop();
        return;
    }
    const std::size_t mark = m_Command.find(rcpMark);
    if (mark == std::string::npos) {
        runShell(m_Command);
        return;
    }
    const std::string text = m_Command.substr(mark);
    if (RcpRequest::parse(text))
        rcpCommand(text, mark > 0);
    else
        runShell(text);
}

void RshSession::runShell(const std::string& command)
{
    ShellCommand shell(m_Context.stop, *m_Account, m_Context.options.serveProgram, command, reportHandler());
    if (!shell.start()) {
        refuseStart(shell.startError());
        return;
    }
    if (!grant())
        return;
    shell.run(m_Connection, m_Channel ? *m_Channel : m_Connection);
    if (shell.sendFailed())
        error("Error sending results.", m_Connection.lastError());
}

void RshSession::rcpCommand(const std::string& text, bool prefixed)
{
    // The copy is the account's own process: it reads and writes with that
    // account's rights alone, and none of the client's.
    const RshOptions& options = m_Context.options;
    RequestProcess copy(options.serveProgram, *m_Account,
                        {"copy", prefixed ? "1" : "0", std::to_string(options.refusalPauseMs),
                         std::to_string(options.idleWaitMs), text},
                        RequestProcess::endWaitMs);
    if (!copy.start(m_Context.stop, m_Connection.descriptor(), -1, -1)) {
        refuseStart(copy.startError());
        return;
    }
    if (!grant())
        return;
    copy.begin();
    copy.waitForEnd(m_Context.stop, m_Connection.descriptor(), reportHandler());
}

RequestProcess::ReportHandler RshSession::reportHandler() const
{
    return [this](const std::string& text, int code, serveProtocol::ErrorKind kind) {
        if (kind == serveProtocol::ErrorKind::System)
            m_Context.log.systemError(m_Number, text, code, logSource());
        else
            error(text, code);
    };
}
