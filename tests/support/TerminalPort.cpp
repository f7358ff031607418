/*
 * Listens on an ephemeral loopback port. Each accepted connection is counted and deleted when it
 * disconnects. Unless the delay is negative, it is sent the greeting by a timer that the
 * connection owns.
 */
#include "tests/support/TerminalPort.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

TerminalPort::TerminalPort(int greetingDelay, const QByteArray& greeting)
    : m_GreetingDelay(greetingDelay)
    , m_Greeting(greeting)
{
    connect(this, &QTcpServer::newConnection, this, &TerminalPort::take);
    listen(QHostAddress::LocalHost, 0);
}

bool TerminalPort::listenOn(const QHostAddress& address, quint16 port)
{
    // Closing first gives up the port taken in the constructor; the result is false when the new
    // address cannot be bound.
    close();
    return listen(address, port);
}

void TerminalPort::take()
{
    while (QTcpSocket* connection = nextPendingConnection()) {
        ++m_Taken;
        connect(connection, &QTcpSocket::disconnected, connection, &QObject::deleteLater);
        if (m_GreetingDelay < 0)
            continue;
        const QPointer<QTcpSocket> guard(connection);
        QTimer::singleShot(m_GreetingDelay, connection, [this, guard] {
            if (guard)
                guard->write(m_Greeting);
        });
    }
}
