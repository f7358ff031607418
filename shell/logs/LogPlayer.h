#pragma once
// Plays a read protocol log: one replay connection for each connection the
// log opens, and the recorded commands fed to them from single-shot timers,
// so that they interleave with the event loop like network input.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "shell/logs/LogReader.h"

class ApplicationRegistry;
class Controller;
class Monitor;

enum class PlayerState { Idle, Playing, Paused, Recording };

class LogPlayer : public QObject
{
    Q_OBJECT
public:
    explicit LogPlayer(Monitor& monitor, QObject* parent = nullptr);

    // Opens the script's connections (listed as applications at once) and
    // takes its records, the first one next.
    void load(const ReplayScript& script);
    qsizetype recordCount() const { return m_Records.size(); }
    qsizetype nextRecord() const { return m_Next; }

    PlayerState state() const { return m_State; }
    void setState(PlayerState state) { m_State = state; }
    // The timer that feeds the records; its timeout asks for playNext().
    QTimer& timer() { return m_Timer; }

    // Runs the next record on its connection, unless that connection has
    // ended; then, while playing, waits the following record's delay.
    // True when the replay has finished: it was playing and no record follows.
    bool playNext();
    // Forgets a connection that ends by itself or is closed by the user.
    void forget(const Controller* controller);
    // Removes the connections the log left open.
    void removeOpenConnections();

private:
    struct Record
    {
        QPointer<Controller> controller;
        ReplayRecord record;
    };

    bool isRunning(const Controller* controller) const;

    Monitor& m_Monitor;
    QList<Record> m_Records;
    qsizetype m_Next = 0;
    QList<QPointer<Controller>> m_Open;
    PlayerState m_State = PlayerState::Idle;
    QTimer m_Timer;
};
