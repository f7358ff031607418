#pragma once
// The protocol log file while recording: one line per message, "id:tag:ms:"
// and the text, where ms is the time since the last line from the ZRE.

#include <QString>
#include <functional>
#include <optional>

#include "core/monitor/MonitorViewBase.h"

class ProtocolLog
{
public:
    // Milliseconds since the start of the day by the local clock.
    using Clock = std::function<int()>;

    ProtocolLog();

    // The tag a message of that type is written with; empty for an unknown type.
    static QString tag(TvlMessageType type);

    // Creates the file afresh with the version line; no line from the ZRE
    // has been written yet.
    void start(const QString& path);
    // Appends one message of the connection to the file (opened and closed
    // for this line, so that a crash loses at most this line).
    void write(const QString& connectionId, const QString& text, TvlMessageType type);
    QString path() const { return m_Path; }

    // Tests give their own clock.
    void setClock(Clock clock) { m_Clock = std::move(clock); }

private:
    int elapsed(TvlMessageType type);

    QString m_Path;
    Clock m_Clock;
    // The time of the last line from the ZRE; none before the first.
    std::optional<int> m_Reference;
};
