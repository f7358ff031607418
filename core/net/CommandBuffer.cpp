/*
 * Collects a connection's bytes and cuts them at the last unescaped line end. scan looks only at
 * bytes not yet seen and records both the end of the complete part and its longest command. take
 * checks these against the bound, then hands the complete part out and shifts the counters down by
 * its length.
 */
#include "core/net/CommandBuffer.h"

#include <QtGlobal>

namespace {
// The shortest complete text: two characters and the line end.
constexpr qsizetype shortestText = 3;
} // namespace

CommandBuffer::CommandBuffer(qsizetype maxCommandSize)
    : m_MaxCommandSize(maxCommandSize)
{}

void CommandBuffer::append(const char* data, qint64 length)
{
    if (length > 0)
        m_Bytes.append(data, length);
}

void CommandBuffer::scan()
{
    // A line end at the very front, or behind a backslash, ends nothing.
    for (qsizetype end = m_Bytes.indexOf('\n', qMax(m_Scanned, shortestText - 1)); end >= 0;
         end = m_Bytes.indexOf('\n', end + 1)) {
        if (m_Bytes.at(end - 1) == '\\')
            continue;
        // If m_Complete is 4 and a line end is at index 9, that command is bytes 4 to 9, which is
        // 6 bytes.
        m_Longest = qMax(m_Longest, end + 1 - m_Complete);
        m_Complete = end + 1;
    }
    m_Scanned = m_Bytes.size();
}

CommandBuffer::Result CommandBuffer::take(QByteArray& commands)
{
    scan();
    // The unfinished tail is bounded too.
    if (m_Longest > m_MaxCommandSize || m_Bytes.size() - m_Complete > m_MaxCommandSize)
        return Result::TooLong;
    if (m_Complete == 0)
        return Result::NeedMore;
    commands = m_Bytes.left(m_Complete);
    m_Bytes.remove(0, m_Complete);
    m_Scanned -= m_Complete;
    m_Complete = 0;
    m_Longest = 0;
    return Result::Complete;
}

void CommandBuffer::clear()
{
    m_Bytes.clear();
    m_Scanned = 0;
    m_Complete = 0;
    m_Longest = 0;
}
