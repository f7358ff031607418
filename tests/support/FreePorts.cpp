#include "tests/support/FreePorts.h"

#include <QFile>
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

bool isListening(quint16 port, qint64 pid)
{
    const QString process = pid > 0 ? QString::number(pid) : QStringLiteral("self");
    const QByteArray local = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const char* table : {"tcp", "tcp6"}) {
        QFile file(QStringLiteral("/proc/%1/net/%2").arg(process, QLatin1String(table)));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.readLine();
        while (!file.atEnd()) {
            // "sl local-address remote-address state ...": 0A is LISTEN.
            const QList<QByteArray> fields = file.readLine().simplified().split(' ');
            if (fields.size() > 3 && fields.at(3) == "0A" && fields.at(1).endsWith(local))
                return true;
        }
    }
    return false;
}
