#include "shell/shortcuts/HostSilence.h"

#include <algorithm>

namespace {
// The lines telnet prints of its own while it connects.
const QStringView telnetsOwn[] = {u"Trying ", u"Connected to ", u"Escape character is "};
// Longer than any of them: a line this long is the host's.
constexpr qsizetype longestOwnLine = 512;
} // namespace

HostSilence::HostSilence()
{
    m_Timer.setSingleShot(true);
    connect(&m_Timer, &QTimer::timeout, this, &HostSilence::silent);
}

void HostSilence::start(const QString& type, int timeout)
{
    m_Line.clear();
    m_Telnet = type == QLatin1String("TELNET");
    if (m_Telnet || type == QLatin1String("RLOGIN"))
        m_Timer.start(timeout);
    else
        m_Timer.stop();
}

void HostSilence::stop()
{
    m_Timer.stop();
    m_Line.clear();
}

void HostSilence::feed(QStringView text)
{
    if (!m_Timer.isActive())
        return;
    if (!m_Telnet) {
        if (!text.isEmpty())
            stop();
        return;
    }
    for (const QChar c : text) {
        if (c == u'\r')
            continue;
        if (c == u'\n') {
            // A whole line of telnet's own: the host is still to speak.
            if (m_Line.isEmpty() || mayBeTelnets()) {
                m_Line.clear();
                continue;
            }
            stop();
            return;
        }
        m_Line += c;
        if (!mayBeTelnets()) {
            stop();
            return;
        }
    }
}

bool HostSilence::mayBeTelnets() const
{
    if (m_Line.size() > longestOwnLine)
        return false;
    return std::any_of(std::begin(telnetsOwn), std::end(telnetsOwn),
                       [this](QStringView own) { return m_Line.startsWith(own) || own.startsWith(m_Line); });
}
