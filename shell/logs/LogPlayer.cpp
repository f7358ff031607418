/*
 * Turns a read replay script into live replay connections and feeds them its records one at a
 * time. load opens one replay connection for each connection in the script, pairs each record with
 * its connection, and keeps the ones the log left open. playNext runs the record at m_Next and,
 * while the state is Playing, restarts the single-shot timer with the delay of the record after
 * it. Connections are held by QPointer, so one that is deleted reads as null and isRunning skips
 * its records.
 */
#include "shell/logs/LogPlayer.h"

#include "core/monitor/Monitor.h"
#include "core/monitor/MonitorViewBase.h"
#include "core/net/Controller.h"

LogPlayer::LogPlayer(Monitor& monitor, QObject* parent)
    : QObject(parent)
    , m_Monitor(monitor)
{
    m_Timer.setSingleShot(true);
}

void LogPlayer::load(const ReplayScript& script)
{
    // The connections are made in script order, so the i-th one made here is the one that a
    // record's connection index i refers to.
    QList<QPointer<Controller>> connections;
    for (qsizetype index = 0; index < script.connections.size(); ++index)
        connections.append(m_Monitor.newConnection(-1, ConnectionSource::Replay));
    m_Records.clear();
    // value() gives a null pointer for an index outside the list, so such a record is skipped when
    // it is played.
    for (const ReplayRecord& record : script.records)
        m_Records.append({connections.value(record.connection), record});
    m_Open.clear();
    for (int connection : script.leftOpen)
        m_Open.append(connections.value(connection));
    // Playing starts again from the first record, whatever an earlier script had reached.
    m_Next = 0;
}

bool LogPlayer::isRunning(const Controller* controller) const
{
    const ApplicationRegistry* registry = m_Monitor.registry();
    // A connection counts as running only while the registry still lists this very object under
    // its id, so a null, closed or replaced connection does not.
    return controller && !controller->isClosed() && registry
           && registry->findApplication(controller->id()) == controller;
}

bool LogPlayer::playNext()
{
    if (m_Next < m_Records.size()) {
        // m_Next moves on even when the record is skipped, so an ended connection never holds up
        // the records after it.
        const Record current = m_Records.at(m_Next++);
        if (isRunning(current.controller)) {
            if (current.record.kind == ReplayRecord::Kind::End)
                current.controller->closeConnection();
            else
                current.controller->runCommand(current.record.text);
        }
    }
    // Paused or stopped meanwhile (a command may open a box that lets the user act).
    if (m_State != PlayerState::Playing)
        return false;
    if (m_Next >= m_Records.size())
        return true;
    // A record's delay is the wait before that record runs, so the timer waits the following
    // record's delay and not the current one's.
    m_Timer.start(m_Records.at(m_Next).record.delay);
    return false;
}

void LogPlayer::forget(const Controller* controller)
{
    m_Open.removeIf([controller](const QPointer<Controller>& open) { return open.data() == controller; });
}

void LogPlayer::removeOpenConnections()
{
    // m_Open is emptied before the loop, so the loop works on its own list and later changes to
    // m_Open cannot disturb it.
    const QList<QPointer<Controller>> open = std::exchange(m_Open, {});
    for (const QPointer<Controller>& controller : open)
        if (isRunning(controller))
            m_Monitor.removeConnection(controller);
}
