// The room of connections that have not been admitted yet: one address may
// fill it while it has space; once it is full, the oldest connection of the
// address that holds the most gives way, or the newcomer's own address's
// oldest. What has arrived on it is read first: a waiting handshake admits
// its connection; one that sent part of a handshake gives way like a silent
// one. IPv6 peers count by their /64. A connection within its grace gives way
// to nobody. Once the room is full, an address that holds its share of it
// has one newcomer a grace taken in; the others are turned away as they come.

#include <QHostAddress>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <chrono>
#include <memory>
#include <vector>

#include "core/monitor/PendingConnections.h"

using namespace std::chrono_literals;

namespace {
// Where the order of giving way is the point, every connection may give way at once.
constexpr std::chrono::milliseconds noGrace = 0ms;
// Long enough that the connections added one after the other in a test are all within it.
constexpr std::chrono::milliseconds grace = 500ms;

// What a connection has sent when the room looks at it.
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
                       }});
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

QString groupOf(const char* peer)
{
    return PendingConnections::addressOf(QHostAddress(QString::fromLatin1(peer)));
}
} // namespace

class TestPendingConnections : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void oneAddressFillsTheRoomWhileItHasSpace();
    void oneAddressGivesWayOldestFirst();
    void fullBudgetTakesFromTheBusiestAddress();
    void admittedAndGoneCountNoMore();
    void whatHasArrivedIsReadNotEvicted();
    void partsOfHandshakesGiveWayToo();
    void aHostKeepsItsShareBesideAFlood();
    void newConnectionsGiveWayToNobody();
    void aRoomOfNewConnectionsHoldsNewcomersBack();
    void newcomersPastTheirShareTurnedAway();
    void addressOf_data();
    void addressOf();
    void oneIPv6NetworkCountsAsOneAddress();
};

// Two hundred runtimes of one application server that wait a while before their handshakes: all of
// them wait in the room.
void TestPendingConnections::oneAddressFillsTheRoomWhileItHasSpace()
{
    PendingConnections pending(256, noGrace);
    Connections connections(pending);
    connections.add(QStringLiteral("b"));
    connections.addMany(QStringLiteral("a"), 200);
    QVERIFY(connections.dropped.isEmpty());
    QCOMPARE(pending.countFrom(QStringLiteral("a")), 200);
    QCOMPARE(pending.count(), 201);
}

void TestPendingConnections::oneAddressGivesWayOldestFirst()
{
    PendingConnections pending(8, noGrace);
    Connections connections(pending);
    connections.add(QStringLiteral("b"));
    connections.addMany(QStringLiteral("a"), 9);
    QCOMPARE(connections.dropped, QStringList({QStringLiteral("a2"), QStringLiteral("a3")}));
}

void TestPendingConnections::fullBudgetTakesFromTheBusiestAddress()
{
    PendingConnections pending(20, noGrace);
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
    constexpr int room = 16;
    PendingConnections pending(room, noGrace);
    Connections connections(pending);
    QObject* admitted = connections.add(QStringLiteral("a"));
    QObject* gone = connections.add(QStringLiteral("a"));
    connections.addMany(QStringLiteral("a"), room - 2);
    pending.remove(admitted);
    connections.destroy(gone);
    connections.addMany(QStringLiteral("a"), 2);
    QVERIFY(connections.dropped.isEmpty());
    connections.add(QStringLiteral("a"));
    QCOMPARE(connections.dropped, QStringList{QStringLiteral("a3")});
}

// The room is full of one address: the handshakes that wait are read, and admit their connections,
// before they would give way; a connection that sent only part of one gives way.
void TestPendingConnections::whatHasArrivedIsReadNotEvicted()
{
    constexpr int room = 16;
    PendingConnections pending(room, noGrace);
    Connections connections(pending);
    connections.add(QStringLiteral("a"), Sent::Handshake);
    connections.add(QStringLiteral("a"), Sent::Part);
    connections.add(QStringLiteral("a"), Sent::Handshake);
    connections.addMany(QStringLiteral("a"), room - 3);
    connections.addMany(QStringLiteral("a"), 3);
    QCOMPARE(connections.admitted, QStringList({QStringLiteral("a1"), QStringLiteral("a3")}));
    QCOMPARE(connections.dropped, QStringList{QStringLiteral("a2")});
    QCOMPARE(pending.count(), room);
}

// Connections from many addresses that each sent a byte and stopped fill the room: a newcomer is
// never refused. One from another address takes the place of the oldest of an address that holds
// the most; one from an address that holds as many as any takes its own address's oldest place.
void TestPendingConnections::partsOfHandshakesGiveWayToo()
{
    constexpr int room = 16;
    PendingConnections pending(room, noGrace);
    Connections connections(pending);
    const QStringList flood = {"a", "b", "c", "d", "e", "f", "g", "h"};
    for (int i = 0; i < room; ++i)
        connections.add(flood.at(i % flood.size()), Sent::Part);
    connections.add(QStringLiteral("x"));
    connections.add(QStringLiteral("b"), Sent::Part);
    connections.add(QStringLiteral("x"));
    QCOMPARE(connections.dropped, QStringList({QStringLiteral("a1"), QStringLiteral("b2"), QStringLiteral("c3")}));
    QCOMPARE(pending.count(), room);
    QCOMPARE(pending.countFrom(QStringLiteral("x")), 2);
}

// A flood from ten addresses fills the room before a host's runtimes come: the host takes the places
// of the flood until it holds as many as the addresses that hold the most, and then gives way only
// among its own.
void TestPendingConnections::aHostKeepsItsShareBesideAFlood()
{
    constexpr int room = 40;
    constexpr int floodAddresses = 10;
    PendingConnections pending(room, noGrace);
    Connections connections(pending);
    for (int i = 0; i < room; ++i)
        connections.add(QStringLiteral("flood%1-").arg(i % floodAddresses), i % 2 ? Sent::Part : Sent::Nothing);
    connections.addMany(QStringLiteral("host"), 20);
    QCOMPARE(pending.countFrom(QStringLiteral("host")), room / floodAddresses);
    for (int i = 0; i < floodAddresses; ++i)
        QVERIFY(pending.countFrom(QStringLiteral("flood%1-").arg(i)) >= room / floodAddresses - 1);
    const QStringList floodDropped = connections.dropped.filter(QStringLiteral("flood"));
    QCOMPARE(floodDropped.size(), room / floodAddresses);
    QCOMPARE(pending.count(), room);
}

// A flood from many addresses, one connection each, fills the room; a host's runtimes have just
// connected, their handshakes still on the way. A flood newcomer takes a flood connection's place,
// not one of theirs, although their address holds the most.
void TestPendingConnections::newConnectionsGiveWayToNobody()
{
    constexpr int room = 8;
    constexpr int runtimes = 3;
    PendingConnections pending(room, grace);
    Connections connections(pending);
    for (int i = 1; i <= room - runtimes; ++i)
        connections.add(QStringLiteral("flood%1-").arg(i));
    QTest::qSleep(int((grace + 100ms).count()));
    connections.addMany(QStringLiteral("host"), runtimes);
    connections.add(QStringLiteral("flood%1-").arg(room));
    connections.add(QStringLiteral("flood1-"));
    QCOMPARE(connections.dropped, QStringList({QStringLiteral("flood1-1"), QStringLiteral("flood2-2")}));
    QCOMPARE(pending.countFrom(QStringLiteral("host")), runtimes);
    QCOMPARE(pending.count(), room);
}

// A room full of connections within their grace has none to give way: its listener holds newcomers
// back until the oldest grace ends, no longer; then a newcomer takes the oldest place again.
void TestPendingConnections::aRoomOfNewConnectionsHoldsNewcomersBack()
{
    constexpr int room = 4;
    PendingConnections pending(room, grace);
    Connections connections(pending);
    connections.addMany(QStringLiteral("a"), room - 1);
    QCOMPARE(pending.untilRoom(), 0ms);
    connections.add(QStringLiteral("b"));
    QVERIFY(pending.untilRoom() > 0ms);
    QVERIFY(pending.untilRoom() <= grace);
    QTest::qSleep(int(pending.untilRoom().count()));
    QCOMPARE(pending.untilRoom(), 0ms);
    connections.add(QStringLiteral("c"));
    QCOMPARE(connections.dropped, QStringList{QStringLiteral("a1")});
    QCOMPARE(pending.count(), room);
}

// Once the room is full, an address that holds its share of it (the room divided among the addresses
// in it), with a connection past its grace, has one newcomer a grace take its own oldest's place; the
// others are turned away as they come. A newcomer from an address below its share, or whose connections
// are all within their grace, is taken in.
void TestPendingConnections::newcomersPastTheirShareTurnedAway()
{
    constexpr int room = 12;
    const QString flood = QStringLiteral("flood");
    const QString host = QStringLiteral("host");
    const auto pastGrace = [] { QTest::qSleep(int((grace + 100ms).count())); };
    PendingConnections pending(room, grace);
    Connections connections(pending);
    connections.addMany(flood, room - 1);
    QVERIFY(!pending.turnsAway(flood));
    connections.add(host);
    QVERIFY(!pending.turnsAway(flood));
    pastGrace();
    QVERIFY(!pending.turnsAway(flood));
    connections.add(flood);
    QCOMPARE(connections.dropped, QStringList{QStringLiteral("flood1")});
    QVERIFY(pending.turnsAway(flood));
    QVERIFY(pending.turnsAway(flood));
    QVERIFY(!pending.turnsAway(host));
    QVERIFY(!pending.turnsAway(QStringLiteral("another")));
    pastGrace();
    QVERIFY(!pending.turnsAway(flood));
    QVERIFY(pending.turnsAway(flood));
    // The host takes the flood's places up to its share.
    connections.addMany(host, room / 2 - 2);
    QVERIFY(!pending.turnsAway(host));
    connections.add(host);
    QCOMPARE(pending.countFrom(host), room / 2);
    QVERIFY(!pending.turnsAway(host));
    QVERIFY(pending.turnsAway(host));
    QCOMPARE(pending.count(), room);
}

void TestPendingConnections::addressOf_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QString>("address");
    QTest::newRow("IPv4") << "192.0.2.7"
                          << "192.0.2.7";
    QTest::newRow("IPv4 in IPv6 form") << "::ffff:192.0.2.7"
                                       << "192.0.2.7";
    QTest::newRow("IPv6 loopback") << "::1"
                                   << "::/64";
    QTest::newRow("IPv6") << "2001:db8:1:2:3:4:5:6"
                          << "2001:db8:1:2::/64";
    QTest::newRow("IPv6, same network") << "2001:db8:1:2:ffff:ffff:ffff:ffff"
                                        << "2001:db8:1:2::/64";
    QTest::newRow("IPv6, next network") << "2001:db8:1:3::6"
                                        << "2001:db8:1:3::/64";
}

void TestPendingConnections::addressOf()
{
    QFETCH(QString, peer);
    QFETCH(QString, address);
    QCOMPARE(PendingConnections::addressOf(QHostAddress(peer)), address);
}

// A peer that uses the addresses of its /64 in turn holds the share of one address: another IPv6
// host's connection stays while that peer's newcomers take their own oldest places.
void TestPendingConnections::oneIPv6NetworkCountsAsOneAddress()
{
    constexpr int room = 16;
    PendingConnections pending(room, noGrace);
    Connections connections(pending);
    connections.add(groupOf("2001:db8:9::1"));
    for (int i = 1; i < room + 8; ++i)
        connections.add(groupOf(qPrintable(QStringLiteral("2001:db8:1:2::%1").arg(i, 0, 16))));
    QCOMPARE(connections.dropped.size(), 8);
    QVERIFY2(connections.dropped.filter(QStringLiteral("2001:db8:9:")).isEmpty(),
             qPrintable(connections.dropped.join(u' ')));
    QCOMPARE(pending.countFrom(groupOf("2001:db8:9::5")), 1);
}

QTEST_GUILESS_MAIN(TestPendingConnections)
#include "tst_pendingconnections.moc"
