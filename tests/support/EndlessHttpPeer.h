#pragma once
// An HTTP server on loopback that answers every request with a head (status
// line, header and what may follow) and then one block again and again, as
// fast as the client takes it or one block per interval, without ever ending
// the answer. It stops sending after a bound, so that a test that fails
// still ends.

#include <QByteArray>

#include "tests/support/LoopbackHttpServer.h"

class EndlessHttpPeer : public LoopbackHttpServer
{
    Q_OBJECT
public:
    EndlessHttpPeer(const QByteArray& head, const QByteArray& block, qint64 bound);
    // One block every so many milliseconds (a server that trickles); no
    // block at all after the head when the block is empty.
    void setInterval(int milliseconds) { m_Interval = milliseconds; }
    // Bytes written to clients, heads included.
    qint64 bytesSent() const { return m_Sent; }
    // Connections that the client closed.
    int closedByClient() const { return m_Closed; }

protected:
    void take(QTcpSocket* socket, const QByteArray& request) override;

private:
    void feed(QTcpSocket* socket);

    QByteArray m_Head;
    QByteArray m_Block;
    qint64 m_Bound;
    int m_Interval = 0;
    qint64 m_Sent = 0;
    int m_Closed = 0;
};
