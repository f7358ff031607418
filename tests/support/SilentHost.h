#pragma once
// A loopback port whose connection attempts go unanswered, as a host behind
// a firewall that drops them: it listens with no room for a connection
// waiting to be accepted, fills that room, and never accepts, so the
// system drops every further SYN and the caller's connect waits.

#include <QTcpSocket>

class SilentHost
{
public:
    SilentHost();
    ~SilentHost();
    SilentHost(const SilentHost&) = delete;
    SilentHost& operator=(const SilentHost&) = delete;

    // False when the port could not be set up.
    bool isSilent() const { return m_Filler.state() == QAbstractSocket::ConnectedState; }
    quint16 port() const { return m_Port; }

private:
    int m_Listener = -1;
    quint16 m_Port = 0;
    // The one connection the room holds.
    QTcpSocket m_Filler;
};
