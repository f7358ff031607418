/*
 * Holds what both rcp sides share. Error lines start with the byte 1: reply sends one and then
 * pauses, and the caller ends the transfer; warn sends one and the transfer goes on. A single zero
 * byte is the acknowledgement both ways.
 */
#include "modules/rshlink/rcp/RcpTransfer.h"

#include <unistd.h>

#include "modules/rshlink/net/PeerSocket.h"
#include "modules/rshlink/net/StopSignal.h"

RcpTransfer::RcpTransfer(const RcpContext& context)
    : m_Context(context)
    , m_Walk(geteuid())
{}

std::string RcpTransfer::withPath(const char* message, const std::string& path)
{
    std::string text = message;
    // Only the first "%s" is replaced; a message without one comes back as it is.
    const std::size_t mark = text.find("%s");
    if (mark != std::string::npos)
        text.replace(mark, 2, path);
    return text;
}

void RcpTransfer::reply(const std::string& message)
{
    warn(message);
    // Waits refusalPauseMs (1000 unless the context sets it), or less if the stop signal ends the
    // wait.
    m_Context.stop.waitFor(m_Context.refusalPauseMs);
}

void RcpTransfer::warn(const std::string& message)
{
    if (!m_Context.connection.send("\1" + message))
        error("Error writing error status.", m_Context.connection.lastError());
}

bool RcpTransfer::sendAck()
{
    if (m_Context.connection.send(std::string(1, '\0')))
        return true;
    error("Error sending result status.", m_Context.connection.lastError());
    return false;
}

bool RcpTransfer::readAck(const char* failure)
{
    // Starts at 1, so a read that fills nothing is never taken for an ack.
    char answer = 1;
    const PeerSocket::Status status = m_Context.connection.readByte(answer);
    if (status == PeerSocket::Status::Ok && answer == '\0')
        return true;
    // A read cut short by the stop signal ends quietly, without an error report.
    if (status != PeerSocket::Status::Stopped)
        error(failure, m_Context.connection.lastError());
    return false;
}

void RcpTransfer::error(const std::string& text, int socketError) const
{
    m_Context.report(text, socketError);
}

void RcpTransfer::error(const std::string& text) const
{
    error(text, 0);
}
