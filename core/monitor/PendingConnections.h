#pragma once
// Connections that have not been admitted yet (no handshake answered, or a
// box about them still waits): each peer address may hold only so many,
// and all of them together only a share of the process's descriptors, so
// that idle connections never keep an authorised runtime out. When a budget
// is full, what has arrived on the connections in it is read first: a
// runtime whose handshake waits is admitted, not evicted. Then the oldest
// connection that has shown nothing gives way to the new one; a connection
// whose bytes have arrived never does. When nothing may give way, the new
// connection is the one refused, and only its own address's connections
// are ever in its way.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class PendingConnections
{
public:
    // Not admitted yet from one address at most.
    static constexpr int perAddress = 16;

    // What the budget asks of a connection it counts.
    struct Peer
    {
        // Ends it: it gives way to a later one, or there is no room for it.
        std::function<void()> drop;
        // Reads what has arrived for it; that may admit it (or end it) at once.
        std::function<void()> readWaiting;
        // Nothing of it has arrived (or it ends anyway): it may give way.
        std::function<bool()> isSilent;
    };

    // At most so many wait in all (never fewer than one address may hold).
    explicit PendingConnections(int total);

    // Counts the connection from the address, unless there is no room for it: then it is dropped, and
    // false returned.
    bool add(QObject* connection, const QString& address, Peer peer);
    // The connection was admitted or has gone: it counts no more.
    void remove(const QObject* connection);
    // The connections counted now.
    int count() const;

    // One in so many of the descriptors the process may open.
    static int shareOfDescriptors(int divisor);

private:
    struct Entry
    {
        QPointer<QObject> connection;
        QString address;
        Peer peer;
    };

    void forgetGone();
    int countFrom(const QString& address) const;
    // The addresses by the connections they hold, most first; of equals, the one whose oldest
    // connection is oldest first.
    QStringList busiestAddresses() const;
    // Reads what waits on the address's connections, oldest first, until one that has shown nothing
    // is found: that one gives way. False when none of them may.
    bool makeRoomFrom(const QString& address);

    int m_Total;
    // Oldest first.
    QList<Entry> m_Entries;
};
