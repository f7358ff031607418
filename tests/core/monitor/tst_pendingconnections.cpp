// The budget of connections that have not been admitted yet: per address,
// and in all. What has arrived is read first; the oldest connection that has
// shown nothing gives way; one whose bytes have arrived never does.

#include <QObject>
#include <QStringList>
#include <QTest>
#include <memory>
#include <vector>

#include "core/monitor/PendingConnections.h"

namespace {
// What a connection has sent when the budget looks at it.
enum class Sent {
    Nothing,
    // Its handshake waits unread: reading it admits the connection.
    Handshake,
    // Part of a handshake: read, it stays without being admitted.
    Part,
};

// Connections, each of which records whether it was told to give way or was admitted.
class Connections
{
public:
    explicit Connections(PendingConnections& pending)
        : m_Pending(pending)
    {}

    QObject* add(const QString& address, Sent sent = Sent::Nothing)
    {
        m_Objects.push_back(std::make_unique<QObject>());
        QObject* connection = m_Objects.back().get();
        connection->setObjectName(address + QString::number(m_Objects.size()));
        m_Pending.add(connection, address,
                      {[this, connection] { dropped.append(connection->objectName()); },
                       [this, connection, sent] {
                           if (sent == Sent::Handshake) {
                               admitted.append(connection->objectName());
                               m_Pending.remove(connection);
                           }
                       },
                       [sent] { return sent == Sent::Nothing; }});
        return connection;
    }
    void addMany(const QString& address, int count, Sent sent = Sent::Nothing)
    {
        for (int i = 0; i < count; ++i)
            add(address, sent);
    }
    void destroy(QObject* connection)
    {
        std::erase_if(m_Objects,
                      [connection](const std::unique_ptr<QObject>& each) { return each.get() == connection; });
    }

    QStringList dropped;
    QStringList admitted;

private:
    PendingConnections& m_Pending;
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
    void whatHasArrivedIsReadNotEvicted();
    void nothingSilentRefusesTheNewcomer();
    void fullBudgetEvictsOnlySilentConnections();
};

void TestPendingConnections::oneAddressGivesWayOldestFirst()
{
    PendingConnections pending(1000);
    Connections connections(pending);
    connections.add(QStringLiteral("b"));
    connections.addMany(QStringLiteral("a"), PendingConnections::perAddress + 2);
    QCOMPARE(connections.dropped, QStringList({QStringLiteral("a2"), QStringLiteral("a3")}));
}

void TestPendingConnections::fullBudgetTakesFromTheBusiestAddress()
{
    constexpr int total = PendingConnections::perAddress + 4;
    PendingConnections pending(total);
    Connections connections(pending);
    for (const auto& [address, count] : {std::pair{"a", 4}, {"b", 10}, {"c", 6}})
        connections.addMany(QString::fromLatin1(address), count);
    QVERIFY(connections.dropped.isEmpty());
    connections.add(QStringLiteral("d"));
    connections.add(QStringLiteral("d"));
    QCOMPARE(connections.dropped, QStringList({QStringLiteral("b5"), QStringLiteral("b6")}));
}

void TestPendingConnections::admittedAndGoneCountNoMore()
{
    PendingConnections pending(1000);
    Connections connections(pending);
    QObject* admitted = connections.add(QStringLiteral("a"));
    QObject* gone = connections.add(QStringLiteral("a"));
    connections.addMany(QStringLiteral("a"), PendingConnections::perAddress - 2);
    pending.remove(admitted);
    connections.destroy(gone);
    connections.addMany(QStringLiteral("a"), 2);
    QVERIFY(connections.dropped.isEmpty());
    connections.add(QStringLiteral("a"));
    QCOMPARE(connections.dropped, QStringList{QStringLiteral("a3")});
}

// A burst from one address: the handshakes that wait are read, and admit their connections, before
// anything gives way; a connection that sent part of one is read and kept.
void TestPendingConnections::whatHasArrivedIsReadNotEvicted()
{
    PendingConnections pending(1000);
    Connections connections(pending);
    connections.add(QStringLiteral("a"), Sent::Handshake);
    connections.add(QStringLiteral("a"), Sent::Part);
    connections.add(QStringLiteral("a"), Sent::Handshake);
    connections.addMany(QStringLiteral("a"), PendingConnections::perAddress - 3);
    connections.addMany(QStringLiteral("a"), 3);
    QCOMPARE(connections.admitted, QStringList({QStringLiteral("a1"), QStringLiteral("a3")}));
    QCOMPARE(connections.dropped, QStringList{QStringLiteral("a4")});
    QCOMPARE(pending.count(), PendingConnections::perAddress);
}

// All of an address's connections have sent something: a new one from it is refused, and no other
// address is in its way.
void TestPendingConnections::nothingSilentRefusesTheNewcomer()
{
    PendingConnections pending(1000);
    Connections connections(pending);
    connections.addMany(QStringLiteral("a"), PendingConnections::perAddress, Sent::Part);
    connections.add(QStringLiteral("a"));
    connections.add(QStringLiteral("b"));
    QCOMPARE(connections.dropped, QStringList{QStringLiteral("a17")});
    QCOMPARE(pending.count(), PendingConnections::perAddress + 1);
}

// A flood of silent connections from many addresses fills the budget beside a host whose runtimes
// sent their handshakes, or parts of them: only silent connections give way.
void TestPendingConnections::fullBudgetEvictsOnlySilentConnections()
{
    constexpr int total = 40;
    PendingConnections pending(total);
    Connections connections(pending);
    connections.addMany(QStringLiteral("host"), 6, Sent::Part);
    connections.addMany(QStringLiteral("host"), 4, Sent::Handshake);
    for (int i = 0; pending.count() < total; ++i)
        connections.add(QStringLiteral("flood%1").arg(i % 15));
    connections.addMany(QStringLiteral("flood"), 10);
    QCOMPARE(connections.admitted.size(), 4);
    QCOMPARE(connections.dropped.size(), 6);
    for (const QString& dropped : std::as_const(connections.dropped))
        QVERIFY2(dropped.startsWith(QLatin1String("flood")), qPrintable(dropped));
    QCOMPARE(pending.count(), total);
}

QTEST_GUILESS_MAIN(TestPendingConnections)
#include "tst_pendingconnections.moc"
