// The budget of connections that have not been admitted yet: per address,
// and in all, the oldest giving way.

#include <QObject>
#include <QStringList>
#include <QTest>
#include <memory>
#include <vector>

#include "core/monitor/PendingConnections.h"

namespace {
// Connections, each of which records whether it was told to give way.
class Connections
{
public:
    QObject* add(PendingConnections& pending, const QString& address)
    {
        m_Objects.push_back(std::make_unique<QObject>());
        QObject* connection = m_Objects.back().get();
        connection->setObjectName(address + QString::number(m_Objects.size()));
        pending.add(connection, address, [this, connection] { dropped.append(connection->objectName()); });
        return connection;
    }
    void destroy(QObject* connection)
    {
        std::erase_if(m_Objects,
                      [connection](const std::unique_ptr<QObject>& each) { return each.get() == connection; });
    }

    QStringList dropped;

private:
    std::vector<std::unique_ptr<QObject>> m_Objects;
};
} // namespace

class TestPendingConnections : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void oneAddressGivesWayOldestFirst();
    void fullBudgetTakesFromTheBusiestAddress();
    void admittedAndGoneCountNoMore();
};

void TestPendingConnections::oneAddressGivesWayOldestFirst()
{
    PendingConnections pending(1000);
    Connections connections;
    connections.add(pending, QStringLiteral("b"));
    for (int i = 0; i < PendingConnections::perAddress + 2; ++i)
        connections.add(pending, QStringLiteral("a"));
    QCOMPARE(connections.dropped, QStringList({QStringLiteral("a2"), QStringLiteral("a3")}));
}

void TestPendingConnections::fullBudgetTakesFromTheBusiestAddress()
{
    constexpr int total = PendingConnections::perAddress + 4;
    PendingConnections pending(total);
    Connections connections;
    for (const auto& [address, count] : {std::pair{"a", 4}, {"b", 10}, {"c", 6}})
        for (int i = 0; i < count; ++i)
            connections.add(pending, QString::fromLatin1(address));
    QVERIFY(connections.dropped.isEmpty());
    connections.add(pending, QStringLiteral("d"));
    connections.add(pending, QStringLiteral("d"));
    QCOMPARE(connections.dropped, QStringList({QStringLiteral("b5"), QStringLiteral("b6")}));
}

void TestPendingConnections::admittedAndGoneCountNoMore()
{
    PendingConnections pending(1000);
    Connections connections;
    QObject* admitted = connections.add(pending, QStringLiteral("a"));
    QObject* gone = connections.add(pending, QStringLiteral("a"));
    for (int i = 2; i < PendingConnections::perAddress; ++i)
        connections.add(pending, QStringLiteral("a"));
    pending.remove(admitted);
    connections.destroy(gone);
    connections.add(pending, QStringLiteral("a"));
    connections.add(pending, QStringLiteral("a"));
    QVERIFY(connections.dropped.isEmpty());
    connections.add(pending, QStringLiteral("a"));
    QCOMPARE(connections.dropped, QStringList{QStringLiteral("a3")});
}

QTEST_GUILESS_MAIN(TestPendingConnections)
#include "tst_pendingconnections.moc"
