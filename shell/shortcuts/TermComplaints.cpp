/*
 * Splits the program's standard error into lines, keeps the last maxLines that show something, and
 * cuts each at maxLineLength bytes. A line equal to the link's clean-end line only sets the flag
 * and is never reported.
 */
#include "shell/shortcuts/TermComplaints.h"

#include "platform/TerminalLink.h"

void TermComplaints::add(const QByteArray& bytes)
{
    QByteArrayView rest(bytes);
    for (qsizetype newline = rest.indexOf('\n'); newline >= 0; newline = rest.indexOf('\n')) {
        // Bytes past the limit are dropped, not wrapped: with 190 bytes held and a 30-byte line
        // ending, only 10 more are added.
        m_Partial += rest.first(qMin(newline, maxLineLength - m_Partial.size()));
        endLine();
        rest = rest.sliced(newline + 1);
    }
    m_Partial += rest.first(qMin(rest.size(), maxLineLength - m_Partial.size()));
}

void TermComplaints::endLine()
{
    if (m_Partial == platform::TerminalLink::watchedCleanEndLine) {
        m_WatchedCleanEnd = true;
    } else if (const QString line = shown(m_Partial); !line.isEmpty()) {
        m_Lines.append(line);
        if (m_Lines.size() > maxLines)
            m_Lines.removeFirst();
    }
    m_Partial.clear();
}

QString TermComplaints::shown(const QByteArray& line)
{
    QString text = QString::fromLocal8Bit(line);
    // Only what can be read: no control character reaches a box.
    text.removeIf([](QChar c) { return !c.isPrint(); });
    return text.trimmed();
}

QStringList TermComplaints::lines() const
{
    QStringList all = m_Lines;
    if (const QString last = shown(m_Partial); !last.isEmpty())
        all.append(last);
    return all.mid(qMax(qsizetype(0), all.size() - maxLines));
}
