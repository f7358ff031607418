#include "tests/support/FreePorts.h"

#include <QList>
#include <QTcpServer>

quint16 freePorts(int count)
{
    for (;;) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::Any, 0) || probe.serverPort() > 65535 - count)
            continue;
        const quint16 first = probe.serverPort();
        probe.close();
        bool allFree = true;
        QList<QTcpServer*> held;
        for (int i = 0; i < count && allFree; ++i) {
            auto* server = new QTcpServer;
            held.append(server);
            allFree = server->listen(QHostAddress::Any, quint16(first + i));
        }
        qDeleteAll(held);
        if (allFree)
            return first;
    }
}
