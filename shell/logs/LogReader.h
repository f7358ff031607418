#pragma once
// Reads a protocol log (version 1 or 2) into what a replay feeds: the
// connections the log opens and the recorded runtime commands, each with the
// delay to wait before it.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct ReplayRecord
{
    enum class Kind { Command, End };
    Kind kind;
    // Index into ReplayScript::connections.
    int connection;
    // The command text (empty for the end of the connection).
    QString text;
    qint32 delay;
};

struct ReplayScript
{
    // The connection ids written in the log, one per connection it opens, in order.
    QStringList connections;
    QList<ReplayRecord> records;
    // The connections whose end is not in the log.
    QList<int> leftOpen;
};

namespace LogReader {
// The time between two lines is counted by the clock of the day.
constexpr qint32 day = 24 * 60 * 60 * 1000;
// The delay of a version-1 log, which records none, without a fixed delay.
constexpr qint32 versionOneDelay = 1000;

// Reads the log's bytes. A fixed delay of -1 keeps the recorded delays.
ReplayScript read(const QByteArray& bytes, qint32 fixedDelay);
// A recorded delay as a number; one counted across midnight is negative and
// gets a day added, and no delay is below 0.
qint32 recordedDelay(const QString& field);
} // namespace LogReader
