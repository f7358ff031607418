#include "shell/logs/LogReader.h"

#include <QHash>
#include <algorithm>

#include "core/net/LogComments.h"

namespace {
const QString versionPrefix = QStringLiteral("LOGVERSION=");
const QString continuationPrefix = QStringLiteral("om");
const QString fromZre = QStringLiteral("ZRE");

class Reader
{
public:
    Reader(const QByteArray& bytes, qint32 fixedDelay)
        : m_Lines(bytes.split('\n'))
        , m_FixedDelay(fixedDelay)
    {}

    ReplayScript read();

private:
    bool atEnd() const { return m_Next >= m_Lines.size(); }
    QString nextLine();
    void readRecordLine(const QString& line);
    qint32 delay(const QStringList& fields) const;
    QString recordText(const QStringList& fields);

    QList<QByteArray> m_Lines;
    qsizetype m_Next = 0;
    qint32 m_FixedDelay;
    int m_Version = 1;
    // Log id to the index of the connection opened for it, while it is open.
    QHash<QString, int> m_Open;
    // Whether the last line made a command that an "om" line may continue.
    bool m_Continues = false;
    ReplayScript m_Script;
};

QString Reader::nextLine()
{
    QByteArray line = m_Lines.at(m_Next++);
    if (line.endsWith('\r'))
        line.chop(1);
    // 8-bit text until a version-2 line says that UTF-8 follows.
    return m_Version == 2 ? QString::fromUtf8(line) : QString::fromLatin1(line);
}

ReplayScript Reader::read()
{
    while (!atEnd()) {
        const QString line = nextLine();
        if (line.isEmpty())
            continue;
        if (line.startsWith(versionPrefix)) {
            m_Version = line.mid(versionPrefix.size()).toInt();
            m_Continues = false;
        } else if (line.startsWith(continuationPrefix)) {
            // One command of several lines; an "om" line without a command
            // before it (or after a line of another kind) continues nothing.
            if (m_Continues)
                m_Script.records.last().text += QLatin1Char('\n') + line;
        } else {
            readRecordLine(line);
        }
    }
    m_Script.leftOpen = m_Open.values();
    std::sort(m_Script.leftOpen.begin(), m_Script.leftOpen.end());
    return m_Script;
}

qint32 Reader::delay(const QStringList& fields) const
{
    if (m_FixedDelay != -1)
        return m_FixedDelay;
    return m_Version == 2 ? LogReader::recordedDelay(fields.value(2)) : LogReader::versionOneDelay;
}

QString Reader::recordText(const QStringList& fields)
{
    QString text = fields.mid(m_Version == 2 ? 3 : 2).join(QLatin1Char(':'));
    if (!text.endsWith(QLatin1Char('\\')))
        return text;
    // A line that ends with a backslash goes on up to the next empty line.
    text += QLatin1Char('\n');
    while (!atEnd()) {
        const QString line = nextLine();
        if (line.isEmpty())
            break;
        text += line + QLatin1Char('\n');
    }
    return text;
}

void Reader::readRecordLine(const QString& line)
{
    m_Continues = false;
    const QStringList fields = line.split(QLatin1Char(':'));
    const QString& id = fields.constFirst();
    const qint32 wait = delay(fields);
    const QString text = recordText(fields);
    const auto open = m_Open.constFind(id);
    if (open == m_Open.constEnd()) {
        if (text == logComments::newConnection()) {
            m_Open.insert(id, int(m_Script.connections.size()));
            m_Script.connections.append(id);
        }
        return;
    }
    if (text == logComments::endOfConnection()) {
        m_Script.records.append({ReplayRecord::Kind::End, m_Open.take(id), QString(), wait});
    } else if (fields.value(1) == fromZre) {
        m_Script.records.append({ReplayRecord::Kind::Command, *open, text, wait});
        m_Continues = true;
    }
}
} // namespace

qint32 LogReader::recordedDelay(const QString& field)
{
    const qint32 delay = field.toInt();
    if (delay >= 0)
        return delay;
    return std::max(delay + day, 0);
}

ReplayScript LogReader::read(const QByteArray& bytes, qint32 fixedDelay)
{
    return Reader(bytes, fixedDelay).read();
}
