#include "core/net/ReadAheadRoom.h"

#include <QTimer>
#include <algorithm>

#include "core/net/Socket.h"

ReadAheadRoom& ReadAheadRoom::instance()
{
    static ReadAheadRoom room;
    return room;
}

void ReadAheadRoom::take(const Socket* socket, qint64 bytes)
{
    if (bytes <= 0)
        return;
    m_Held[socket] += bytes;
    m_Taken += bytes;
}

void ReadAheadRoom::giveBack(const Socket* socket, qint64 bytes)
{
    const auto held = m_Held.find(socket);
    if (held == m_Held.end() || bytes <= 0)
        return;
    bytes = qMin(bytes, *held);
    m_Taken -= bytes;
    if ((*held -= bytes) == 0)
        m_Held.erase(held);
    // From the event loop: the one who gave back may be in the middle of its own reading. Each reads
    // again and waits again when it finds no room.
    for (const QPointer<Socket>& waiting : std::exchange(m_Waiting, {}))
        if (waiting)
            QTimer::singleShot(0, waiting.data(), &Socket::readyRead);
}

void ReadAheadRoom::waitForRoom(Socket* socket)
{
    if (!m_Waiting.contains(socket))
        m_Waiting.append(socket);
    holdClocks();
}

void ReadAheadRoom::stopWaiting(const Socket* socket)
{
    m_Waiting.removeIf([socket](const QPointer<Socket>& each) { return !each || each == socket; });
    holdClocks();
}

void ReadAheadRoom::holdClocks()
{
    const bool everyHolderWaits = std::all_of(m_Held.keyBegin(), m_Held.keyEnd(), [this](const Socket* holder) {
        return std::any_of(m_Waiting.cbegin(), m_Waiting.cend(),
                           [holder](const QPointer<Socket>& each) { return each == holder; });
    });
    const auto most = std::max_element(m_Held.cbegin(), m_Held.cend());
    const Socket* running = everyHolderWaits && most != m_Held.cend() ? most.key() : nullptr;
    for (const QPointer<Socket>& waiting : std::as_const(m_Waiting))
        if (waiting)
            waiting->holdStallClock(waiting != running);
}
