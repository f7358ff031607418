#include "tests/support/FreePorts.h"

#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QTcpServer>

namespace {

// The first port the kernel hands out to outgoing connections: a port below it
// cannot be taken by another test's client between the check and the listen.
int firstEphemeralPort()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (!range.open(QIODevice::ReadOnly))
        return 32768;
    bool ok = false;
    const int first = range.readAll().simplified().split(' ').value(0).toInt(&ok);
    return ok ? first : 32768;
}

} // namespace

quint16 freePorts(int count)
{
    const int lowest = 10000;
    const int highest = qMax(lowest + count, firstEphemeralPort()) - count;
    for (;;) {
        // A random start keeps test programs that run side by side apart.
        const int first = int(QRandomGenerator::global()->bounded(lowest, highest + 1));
        bool allFree = true;
        QList<QTcpServer*> held;
        for (int i = 0; i < count && allFree; ++i) {
            auto* server = new QTcpServer;
            held.append(server);
            allFree = server->listen(QHostAddress::Any, quint16(first + i));
        }
        qDeleteAll(held);
        if (allFree)
            return quint16(first);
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
