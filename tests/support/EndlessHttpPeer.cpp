/*
 * Answers each connection that LoopbackHttpServer hands over with the head, then keeps writing the
 * block until m_Sent reaches the bound. With an interval set, a timer writes one block per tick.
 * Otherwise writing continues whenever written bytes leave room under the backlog.
 */
#include "tests/support/EndlessHttpPeer.h"

#include <QTcpSocket>
#include <QTimer>

namespace {
// Bytes kept waiting in the socket: enough to keep the client busy.
constexpr qint64 backlog = 256 * 1024;
} // namespace

EndlessHttpPeer::EndlessHttpPeer(const QByteArray& head, const QByteArray& block, qint64 bound)
    : m_Head(head)
    , m_Block(block)
    , m_Bound(bound)
{}

void EndlessHttpPeer::take(QTcpSocket* socket, const QByteArray&)
{
    // Counts the disconnects that closedByClient reports.
    connect(socket, &QTcpSocket::disconnected, this, [this] { ++m_Closed; });
    socket->write(m_Head);
    m_Sent += m_Head.size();
    if (m_Block.isEmpty())
        return;
    if (m_Interval > 0) {
        auto* timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, this, [this, socket] {
            if (socket->state() == QAbstractSocket::ConnectedState && m_Sent < m_Bound) {
                socket->write(m_Block);
                m_Sent += m_Block.size();
            }
        });
        timer->start(m_Interval);
        return;
    }
    // bytesWritten refills the backlog as the client reads; the first feed call starts the flow.
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { feed(socket); });
    feed(socket);
}

void EndlessHttpPeer::feed(QTcpSocket* socket)
{
    // The bound is checked before each write, so m_Sent may pass it by up to one block.
    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < backlog && m_Sent < m_Bound) {
        socket->write(m_Block);
        m_Sent += m_Block.size();
    }
}
