#pragma once
// A client of the rsh daemon for the tests, on plain sockets so that it can
// connect from a reserved port and say what a real rsh would not: strings
// in any pieces, of any length, from any port. Every wait has a time-out.

#include <QByteArray>
#include <QList>

class RshPeer
{
public:
    static constexpr int timeoutMs = 30000;

    RshPeer() = default;
    ~RshPeer();
    RshPeer(const RshPeer&) = delete;
    RshPeer& operator=(const RshPeer&) = delete;

    // Connects to the port on 127.0.0.1 from a reserved port (needs root) or
    // from one the system picks.
    bool connect(int port, bool reservedSource = true);
    // The loopback address that connections from reserved ports come from,
    // such as 127.0.0.2 for another host (in host order); by default the
    // one the system picks.
    void setSourceAddress(quint32 address) { m_SourceAddress = address; }
    int sourcePort() const { return m_SourcePort; }
    bool send(const QByteArray& bytes);
    // Each text followed by its NUL, in one piece.
    bool sendStrings(const QList<QByteArray>& texts);
    // Up to the count of bytes, or fewer when the daemon closes first.
    QByteArray read(int count);
    // Up to and with the next line feed; what came when the daemon closes first.
    QByteArray readLine();
    // Everything until the daemon closes the connection.
    QByteArray readToEnd();
    // True when the daemon closes the connection without sending more.
    bool waitClosed();
    // True when the daemon neither sends a byte nor closes for that long.
    bool quietFor(int milliseconds);
    void close();
    // Leaves at once with a reset, as a client that crashed or was killed.
    void reset();

    // Binds the socket to a free port of 512 to 1023 (of the address, in
    // host order); the port or 0.
    static int bindReserved(int socket, quint32 address = 0);
    // A new socket connected, or connecting when it does not block, to the
    // port on 127.0.0.1, from a reserved port of the address or from one the
    // system picks; -1 when it could not be made.
    static int openConnection(int port, bool reservedSource, quint32 sourceAddress = 0, bool blocking = true);
    // True when the process may bind reserved ports.
    static bool mayBindReserved();
    // The port of the rsh service ("cmd" over "tcp").
    static int rshPort();
    // Why a daemon cannot take the rsh port here, or empty when it can.
    static QByteArray rshPortUnavailable();

private:
    int m_Socket = -1;
    int m_SourcePort = 0;
    quint32 m_SourceAddress = 0;
};

// The client's side of an error channel: a listening socket on a reserved
// port that the daemon connects to.
class ChannelListener
{
public:
    ChannelListener();
    ~ChannelListener();
    ChannelListener(const ChannelListener&) = delete;
    ChannelListener& operator=(const ChannelListener&) = delete;

    int port() const { return m_Port; }
    // True when a connection waits to be accepted, without waiting for one.
    bool hasPending() const;
    // Waits for the daemon's connection; its source port, or 0.
    int accept();
    // What the daemon sent on the channel until it closed it.
    QByteArray readToEnd();
    // Closes the accepted channel and stops listening.
    void close();

private:
    int m_Listener = -1;
    int m_Channel = -1;
    int m_Port = 0;
};
