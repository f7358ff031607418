#pragma once
// A server on loopback that splits what each connection sends into whole
// HTTP requests (header and the body its content-length announces) and
// hands them to the subclass one by one.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

class LoopbackHttpServer : public QObject
{
    Q_OBJECT
public:
    LoopbackHttpServer();
    quint16 port() const { return m_Server.serverPort(); }
    int connectionCount() const { return m_Connections; }
    // Connections that sent something and are still open.
    int openConnections() const { return int(m_Buffers.size()); }

protected:
    virtual void take(QTcpSocket* socket, const QByteArray& request) = 0;
    // 1 for the first connection accepted, and so on.
    int connectionNumber(QTcpSocket* socket) const { return m_Numbers.value(socket); }

private:
    void accept();
    void readFrom(QTcpSocket* socket);

    QTcpServer m_Server;
    QHash<QTcpSocket*, QByteArray> m_Buffers;
    QHash<QTcpSocket*, int> m_Numbers;
    int m_Connections = 0;
};

// The length of the whole request at the start of the buffer, or 0 while it is incomplete.
qsizetype completeRequestLength(const QByteArray& buffer);
