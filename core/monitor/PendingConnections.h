#pragma once
// Connections that have not been admitted yet (no handshake answered, or a
// box about them still waits) share a room of a bounded size, a share of the
// process's descriptors, so that connections that never finish their
// handshake never keep an authorised runtime out. While the room has space,
// one address may fill it: a burst of runtimes from one application server,
// each loading its program before it sends its handshake, all wait there.
// Once it is full, a newcomer takes the place of the oldest waiting
// connection of the address that holds the most, when that address holds
// more than the newcomer's own; otherwise of its own address's oldest. What
// has arrived on that connection is read first: a runtime whose handshake
// waits is admitted, never put out. So a peer with many addresses keeps no
// other address out, and one that sends a byte and stops holds its place no
// better than one that sends nothing.
//
// A connection is accepted as soon as it is made, often before the bytes its
// peer sent with it have come: for a short grace it has shown nothing because
// it could not have, and it gives way to nobody. Only addresses whose oldest
// connection is past its grace give way then. When every waiting connection is
// within its grace, the room has none to give, and the listener holds further
// newcomers back until the oldest grace ends (untilRoom): a flood that keeps
// all its connections young only slows the accepting down, it never swells
// the room, and what it shields from giving way is what was accepted within
// one grace.
//
// A flood from one address comes faster than connections can be made and
// put out: once the room is full and the address holds its share of it, one
// of its newcomers a grace takes the place of its own oldest connection, and
// the others are turned away as they come (turnsAway), before anything is
// made for them. So the listener's queue is emptied faster than one address
// fills it, and a runtime of that address that comes after the flood's
// connections still finds its place.
//
// An address here is an IPv4 address (IPv4 in IPv6 form included), or an
// IPv6 network of 64 bits: one IPv6 host may use every address of its /64.

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>

class QHostAddress;

class PendingConnections
{
public:
    // What the room asks of a connection it holds.
    struct Peer
    {
        // Ends it: it gives way to a newcomer.
        std::function<void()> drop;
        // Reads what has arrived for it; that may admit it (or end it) at once.
        std::function<void()> readWaiting;
    };

    // Whatever the descriptor limit says, no more than this many wait at once.
    static constexpr int mostWaiting = 4096;
    // How long a new connection gives way to nobody: a runtime's handshake leaves within a
    // millisecond of its connect; the rest is for a loaded machine, where the runtime, or the
    // client reading it, may wait that long for a processor.
    static constexpr std::chrono::milliseconds defaultGrace{20};

    // At most so many wait at once (at least one).
    explicit PendingConnections(int total, std::chrono::milliseconds grace = defaultGrace);

    // Takes the connection from the address into the room, making room for it when it is full. Past
    // the room only when none may give way, while its listener should have held newcomers back.
    void add(QObject* connection, const QString& address, Peer peer);
    // The connection was admitted or has gone: it counts no more.
    void remove(const QObject* connection);
    // The connections the room holds now, from all addresses, or from one.
    int count() const;
    int countFrom(const QString& address) const { return m_Addresses.value(address).count; }
    // How long a newcomer has to wait for a place: zero while the room has space or a connection
    // may give way, else until the oldest connection's grace ends.
    std::chrono::milliseconds untilRoom() const;
    // Whether a newcomer from the address is turned away as it comes, before anything is made for it:
    // the room is full, the address holds its share of it or more (the room divided among the addresses
    // in it) and its oldest connection is past its grace, so that it would only give way among its own;
    // and one of its newcomers has taken its own oldest's place within the last grace. Asked once for
    // each newcomer: one that is not turned away may take that place.
    bool turnsAway(const QString& address);

    // The address a peer's connections count against.
    static QString addressOf(const QHostAddress& peer);
    // One in so many of the descriptors the process may open.
    static int shareOfDescriptors(int divisor);
    // Raises the process's own descriptor limit as far as its share could use, at most to the hard limit.
    static void raiseDescriptorLimit(int divisor);

private:
    using Clock = std::chrono::steady_clock;
    struct Entry
    {
        QPointer<QObject> connection;
        QString address;
        Peer peer;
        // When it may give way.
        Clock::time_point graceEnds;
    };
    // What the room holds of an address.
    struct Address
    {
        int count = 0;
        Clock::time_point oldestGraceEnds;
        // Once it gives way among its own: when its next newcomer may take a place.
        Clock::time_point nextTurn;
    };

    void forgetGone();
    // A connection of the address, whose grace ended then, counts no more.
    void countOut(const QString& address, Clock::time_point graceEnds);
    void take(QList<Entry>::iterator entry);
    // The address that gives way to a newcomer from the address; none when every connection is
    // within its grace.
    QString giverFor(const QString& address) const;
    // Puts out the oldest connection of the address, once what arrived on it is read; a connection
    // that reading admits or ends makes the room so.
    void makeRoomFrom(const QString& address);

    int m_Total;
    std::chrono::milliseconds m_Grace;
    // Oldest first.
    QList<Entry> m_Entries;
    QHash<QString, Address> m_Addresses;
};
