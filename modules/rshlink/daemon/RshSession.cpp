/*
 * Carries one client from its four strings to a running request. check reads the strings, finds
 * the local account, consults the trust list, the host name and the prompt, and sorts the command
 * into a copy or a shell command. start, meant to follow a check that returned true, launches the
 * request's processes before the grant byte is sent, then hands sockets and processes to the
 * running requests. Each refusal hands the connection to the daemon's refused clients, so no pause
 * holds this thread.
 */
#include "modules/rshlink/daemon/RshSession.h"

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>

#include "modules/rshlink/daemon/PeerNames.h"
#include "modules/rshlink/daemon/RequestProcess.h"
#include "modules/rshlink/daemon/RshContext.h"
#include "modules/rshlink/rcp/RcpRequest.h"

namespace {
// Compared with the whole command: only an exact match shuts the daemon down.
const std::string shutdownCommand = "rshShutdown";
// Searched anywhere in the command; text before it makes a copy a prefixed one.
const std::string rcpMark = "rcp -";
} // namespace

RshSession::RshSession(RshContext& context, const WaitingRoom::Connection& connection)
    : m_Context(context)
    , m_Number(connection.number)
    , m_Address(connection.address)
    , m_Connection(connection.descriptor, context.stop)
{
    // An unknown peer or one that is not IPv4 leaves m_PeerKnown false, and checkClient then
    // denies the client.
    socklen_t length = sizeof m_Peer;
    m_PeerKnown = getpeername(connection.descriptor, reinterpret_cast<sockaddr*>(&m_Peer), &length) == 0
                  && m_Peer.sin_family == AF_INET;
    // The request has come: reading it waits for nothing but what is left
    // of the string wait.
    m_Connection.setDeadline(connection.until);
    // Negative when the client asked for no error channel: m_Channel stays null and
    // channelDescriptor gives -1.
    if (connection.channel < 0)
        return;
    m_Channel = std::make_unique<PeerSocket>(connection.channel, m_Context.stop);
    m_Channel->setIdleLimit(m_Context.options.idleWaitMs);
    // A failed keep-alive is only logged; the session goes on without it.
    if (!m_Channel->setKeepAlive())
        error("Cannot set SO_KEEPALIVE!", m_Channel->lastError());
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
    // Before an account is found the source is Other; uid 0 makes it Root, any other uid Account.
    const Kind kind = !m_Account ? Kind::Other : (m_Account->uid == 0 ? Kind::Root : Kind::Account);
    // Without a known peer the address is empty; user names not yet read are empty too.
    return {kind, m_PeerKnown ? peerNames::dottedAddress(m_Peer) : std::string(), m_RemoteUser, m_LocalUser};
}

bool RshSession::check()
{
    if (!m_Connection.setKeepAlive())
        error("Cannot set SO_KEEPALIVE!", m_Connection.lastError());
    m_Connection.setIdleLimit(m_Context.options.idleWaitMs);
    // The error channel the first string names is the waiting room's.
    std::string portText;
    // Read in protocol order; the first failing string ends the check with its own message, and a
    // too long one is refused in readField.
    if (!readField(portText, "Cannot receive client data.") || !readField(m_RemoteUser, "Cannot receive client data.")
        || !readField(m_LocalUser, "Cannot receive local user name.")
        || !readField(m_Command, "Cannot receive remote command."))
        return false;
    // All four strings have come: the string wait's deadline must not cut short the lookups and
    // the prompt that follow.
    m_Connection.clearDeadline();
    if (const std::optional<Refusal> refusal = checkClient()) {
        refuse(refusalText(*refusal));
        return false;
    }
    // Tested only after the client passed every check, so an untrusted client cannot stop the
    // daemon.
    if (m_Command == shutdownCommand) {
        shutDown();
        return false;
    }
    // Example: "cd /tmp; rcp -f x" gives mark 9 and m_Runs "rcp -f x"; if that parses as a copy,
    // m_Copy and m_Prefixed are both true.
    const std::size_t mark = m_Command.find(rcpMark);
    m_Runs = mark == std::string::npos ? m_Command : m_Command.substr(mark);
    m_Copy = mark != std::string::npos && RcpRequest::parse(m_Runs);
    m_Prefixed = m_Copy && mark > 0;
    return true;
}

bool RshSession::grant()
{
    // Sent only once the processes are ready and before they are let begin.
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
        // Refused whole, never cut.
        error(failure, m_Connection.lastError());
        refuse(refusalText(Refusal::TooLong));
        return false;
    // The daemon is stopping: nothing is logged or sent.
    case PeerSocket::Status::Stopped:
        return false;
    // No refusal is sent here; only the error is logged.
    case PeerSocket::Status::Closed:
    case PeerSocket::Status::Failed:
        error(failure, m_Connection.lastError());
        return false;
    }
    return false;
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
    // The first check uses the dotted address, so a trusted address needs no name lookup.
    if (m_Context.trust.trusts(address, m_RemoteUser, *m_Account))
        return std::nullopt;
    // An empty answer makes the dotted address the host for the next checks and the question.
    const std::string name = m_Context.names.nameOf(m_Address, m_Context.stop.token());
    const std::string host = name.empty() ? address : name;
    // The name comes from the lookup rather than the client, yet it is checked like the user names
    // before it reaches the question.
    if (!peerNames::isAcceptable(host)) {
        denied(address);
        return Refusal::Denied;
    }
    // No answer to a question lets a client in as root: only the file's pairs.
    if (m_Account->uid != 0)
        return askTrust(address, host);
    // Root gets a second try by host name against the file alone; failing both, it is denied and
    // never asked.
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
    // The account then needs a login shell, the right to act as it, and an unexpired date; each
    // failure writes its own line.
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
    // The gate may hold this thread while the user is asked; a stop answers a pending question No.
    switch (m_Context.gate.ask(address, host, m_RemoteUser, *m_Account, m_Context.stop.token())) {
    case PromptGate::Answer::Trusted:
    case PromptGate::Answer::Accepted:
        return std::nullopt;
    // The user accepted but the file was not written: the client still gets in, and the log takes
    // errno as the gate left it.
    case PromptGate::Answer::AcceptedNotSaved:
        m_Context.log.systemError(m_Number, "Cannot write to the trust file " + m_Context.trust.path() + ".", errno,
                                  logSource());
        return std::nullopt;
    // Falls through to the denial below, which names the host rather than the address.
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
    // While stopping, the connection is not handed over and stays with the session.
    if (m_Context.stop.requested())
        return;
    // The daemon's thread keeps the client for the pause: this thread is
    // free for the next client at once.
    m_Context.refused.refuse(m_Connection.release(), answer);
}

void RshSession::tellWaiting(const std::string& text) const
{
    // A channel that takes nothing more now gets nothing: the daemon never
    // waits for it.
    if (!m_Channel)
        return;
    // The result is ignored: a full or failed channel just misses the text.
    [[maybe_unused]] const ssize_t sent =
        send(m_Channel->descriptor(), text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

void RshSession::refuseStart(int startError)
{
    const std::string failure = "Cannot run the command as local user " + m_LocalUser;
    // A start cancelled by the daemon's stop is no failure of the client's: nothing is logged or
    // sent.
    if (startError == ECANCELED && m_Context.stop.requested())
        return;
    std::string reason;
    // An errno value is logged as a system error and its text becomes the reason; 0 means the
    // start pipe ended before readiness was said.
    if (startError != 0) {
        m_Context.log.systemError(m_Number, failure + ".", startError, logSource());
        reason = ErrorLog::systemErrorText(startError);
    } else {
        reason = "its program ended as it started";
        note(failure + ": " + reason + "...");
    }
    refuse("\1" + failure + ": " + reason + "\n");
}

void RshSession::shutDown()
{
    // Answered like a granted request, the NUL byte and a line, then the channel is dropped before
    // the stop.
    if (!grant())
        return;
    m_Connection.send("rshd shutdown!\n");
    m_Channel.reset();
    m_Context.requestStop();
}

void RshSession::start()
{
    // The copy and the command are the account's own processes: they read
    // and write with that account's rights alone, and none of the client's.
    // The shell is not asked to end: it does not see the request's end.
    const RshOptions& options = m_Context.options;
    // A copy gets the endWaitMs grace and the prefix flag, pause, idle limit and copy text; a
    // command gets grace 0 and runs m_Runs through the account's shell.
    auto process =
        m_Copy ? std::make_unique<RequestProcess>(options.serveProgram, *m_Account,
                                                  std::vector<std::string>{"copy", m_Prefixed ? "1" : "0",
                                                                           std::to_string(options.refusalPauseMs),
                                                                           std::to_string(options.idleWaitMs), m_Runs},
                                                  RequestProcess::endWaitMs, options.idleWaitMs)
               : std::make_unique<RequestProcess>(options.serveProgram, *m_Account,
                                                  std::vector<std::string>{"command", m_Account->shell, m_Runs}, 0,
                                                  options.idleWaitMs);
    const int connection = m_Connection.descriptor();
    const int channel = channelDescriptor();
    // A command's output and error output go through its keeper, which
    // carries the client's sockets; a copy speaks on the connection itself.
    OwnedDescriptor outputEnd;
    OwnedDescriptor output;
    OwnedDescriptor errorsEnd;
    OwnedDescriptor errors;
    bool started = false;
    int startError = 0;
    // The connection is the copy's input, its outputs go to /dev/null, and the keeper gets both
    // sockets without pipes.
    if (m_Copy) {
        started = process->start(m_Context.stop, connection, -1, -1, {connection, channel, -1, -1});
    } else if (OwnedDescriptor::makePipe(outputEnd, output) && OwnedDescriptor::makePipe(errorsEnd, errors)) {
        started = process->start(m_Context.stop, -1, output.get(), errors.get(),
                                 {connection, channel, outputEnd.get(), errorsEnd.get()});
    } else {
        // The pipe's errno takes the place of the process's start error, which is then 0.
        startError = errno;
    }
    // The address's place is given back on either failure; only a failed start is refused, a
    // failed grant having been logged already.
    if (!started || !grant()) {
        m_Context.requests.cancel(m_Address);
        if (!started)
            refuseStart(startError != 0 ? startError : process->startError());
        return;
    }
    // The go follows the grant, so the serving process begins only after the client has its NUL
    // byte.
    process->begin();
    // The PeerSockets release their descriptors, which now belong to the running requests rather
    // than the session.
    m_Context.requests.add(m_Address, std::move(process), m_Connection.release(), m_Channel ? m_Channel->release() : -1,
                           m_Number, logSource());
}
