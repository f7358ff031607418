#include "shell/logs/ProtocolLog.h"

#include <QFile>
#include <QTime>

namespace {
// The log may hold what the user typed: only its owner may read it.
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

void append(const QString& path, QIODevice::OpenMode mode, const QByteArray& bytes)
{
    QFile file(path);
    // Write errors are not reported: the line is lost.
    if (file.open(mode | QIODevice::WriteOnly, ownerOnly))
        file.write(bytes);
}
} // namespace

ProtocolLog::ProtocolLog()
    : m_Clock([] { return QTime::currentTime().msecsSinceStartOfDay(); })
{}

QString ProtocolLog::tag(TvlMessageType type)
{
    switch (type) {
    case FromZRE:
        return QStringLiteral("ZRE");
    case FromFrontEnd:
        return QStringLiteral("FE");
    case Comment:
        return QStringLiteral("COMMENT");
    case FromApplicationServer:
        return QStringLiteral("AS");
    }
    return QString();
}

void ProtocolLog::start(const QString& path)
{
    m_Path = path;
    m_Reference.reset();
    // Made anew, never reused: an old file would keep its wider permissions.
    QFile::remove(m_Path);
    append(m_Path, QIODevice::NewOnly, QByteArrayLiteral("LOGVERSION=2\n"));
}

int ProtocolLog::elapsed(TvlMessageType type)
{
    const int now = m_Clock();
    // Across midnight this is negative; the reader mends it.
    const int milliseconds = m_Reference ? now - *m_Reference : 0;
    if (type == FromZRE)
        m_Reference = now;
    return milliseconds;
}

void ProtocolLog::write(const QString& connectionId, const QString& text, TvlMessageType type)
{
    const QString line = QStringLiteral("%1:%2:%3:").arg(connectionId, tag(type), QString::number(elapsed(type))) + text
                         + QLatin1Char('\n');
    append(m_Path, QIODevice::Append, line.toUtf8());
}
