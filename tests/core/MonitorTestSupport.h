#pragma once
// Shared pieces of the Monitor tests: free ports and a monitor view whose
// administrator mode and font choice can be watched.

#include <QTcpServer>

#include "tests/support/TestMonitorView.h"

// A port that nobody listens on at the moment, with the next `count - 1`
// ports free as well.
inline quint16 freePorts(int count)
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

class WatchedMonitorView : public TestMonitorView
{
public:
    bool isAdmin() const override { return admin; }
    void fontChoice(QWidget* parent, bool) override { fontParent = parent; }

    bool admin = false;
    QWidget* fontParent = nullptr;
};
