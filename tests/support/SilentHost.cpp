/*
 * Opens a raw listening socket on an ephemeral loopback port and connects a Qt socket to it
 * without ever accepting, so the filler holds the only queue slot.
 */
#include "tests/support/SilentHost.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

SilentHost::SilentHost()
{
    m_Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // A backlog of 0 leaves room for one connection that was not accepted.
    if (m_Listener < 0 || ::bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_Listener, 0) != 0
        || ::getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_Port = ntohs(address.sin_port);
    // isSilent() reports this connection; if any step above fails, the port stays 0 and the filler
    // stays unconnected.
    m_Filler.connectToHost(QHostAddress::LocalHost, m_Port);
    m_Filler.waitForConnected(5000);
}

SilentHost::~SilentHost()
{
    m_Filler.abort();
    if (m_Listener >= 0)
        ::close(m_Listener);
}
