/*
 * Accepts loopback connections, numbers them in arrival order, and keeps a buffer for each; every
 * readyRead appends to it and hands each complete request at its front to the subclass's take.
 */
#include "tests/support/LoopbackHttpServer.h"

#include <QTcpSocket>

qsizetype completeRequestLength(const QByteArray& buffer)
{
    // Example: "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello" finds the blank line at 34, so
    // the total is 34 + 4 + 5 = 43.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return 0;
    qsizetype length = 0;
    for (const QByteArray& line : buffer.left(end).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // Names match in any case; trimming drops the \r left by splitting on \n. With no such
        // header the length is 0.
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            length = line.mid(colon + 1).trimmed().toLongLong();
    }
    const qsizetype total = end + 4 + length;
    return buffer.size() >= total ? total : 0;
}

LoopbackHttpServer::LoopbackHttpServer()
{
    // Port 0 picks any free port, read back through port().
    m_Server.listen(QHostAddress::LocalHost, 0);
    connect(&m_Server, &QTcpServer::newConnection, this, &LoopbackHttpServer::accept);
}

void LoopbackHttpServer::accept()
{
    while (QTcpSocket* socket = m_Server.nextPendingConnection()) {
        m_Numbers.insert(socket, ++m_Connections);
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_Buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHttpServer::readFrom(QTcpSocket* socket)
{
    m_Buffers[socket] += socket->readAll();
    // A take that closes the connection stops the loop, and the buffer is looked up afresh after
    // each take.
    while (socket->state() == QAbstractSocket::ConnectedState) {
        QByteArray& buffer = m_Buffers[socket];
        const qsizetype length = completeRequestLength(buffer);
        if (length == 0)
            return;
        const QByteArray request = buffer.left(length);
        buffer.remove(0, length);
        take(socket, request);
    }
}
