/*
 * Reads Linux /proc files of this or another process; when a file cannot be read, the answer is an
 * empty field list, false or -1, or that process is skipped.
 */
#include "tests/support/ProcessProbe.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <unistd.h>

namespace {
// Fields of /proc/<pid>/stat after the command name: state, parent, ...
QList<QByteArray> statFields(const QString& pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The command name may itself hold spaces and parentheses, so splitting starts two characters
    // after the last ')'; index 0 is then the state and index 1 the parent's pid.
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}
} // namespace

int runningChildren()
{
    int count = 0;
    const QByteArray self = QByteArray::number(getpid());
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs)) {
        const QList<QByteArray> fields = statFields(pid);
        // A process that ended between the listing and the read yields no fields and is skipped.
        if (fields.size() > 1 && fields.at(1) == self && fields.at(0) != "Z")
            ++count;
    }
    return count;
}

bool isRunning(qint64 pid)
{
    const QList<QByteArray> fields = statFields(QString::number(pid));
    return !fields.isEmpty() && fields.at(0) != "Z";
}

qint64 cpuTicks()
{
    // In the full stat line utime and stime are fields 14 and 15, here indexes 11 and 12; -1 when
    // the line is short or unreadable.
    const QList<QByteArray> fields = statFields(QStringLiteral("self"));
    // utime and stime
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

qint64 bytesWrittenBy(qint64 pid)
{
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}
