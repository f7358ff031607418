#pragma once
// Connections that have not been admitted yet (no handshake answered, or a
// box about them still waits): each peer address may hold only so many,
// and all of them together only a share of the process's descriptors, so
// that idle connections never keep an authorised runtime out. When a budget
// is full the oldest connection in it gives way to the new one: a runtime
// that connects and at once presents its handshake is answered before it
// would be the oldest.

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

    // At most so many wait in all (never fewer than one address may hold).
    explicit PendingConnections(int total);

    // Counts the connection from the address; drop ends it when it must give way to a later one.
    void add(QObject* connection, const QString& address, std::function<void()> drop);
    // The connection was admitted or has gone: it counts no more.
    void remove(const QObject* connection);

    // One in so many of the descriptors the process may open.
    static int shareOfDescriptors(int divisor);

private:
    struct Entry
    {
        QPointer<QObject> connection;
        QString address;
        std::function<void()> drop;
    };

    void forgetGone();
    int count() const;
    int countFrom(const QString& address) const;
    // The address that holds the most connections (the earliest of equals).
    QString busiestAddress() const;
    void dropOldestFrom(const QString& address);

    int m_Total;
    // Oldest first.
    QList<Entry> m_Entries;
};
