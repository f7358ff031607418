#pragma once
// The bytes of the command stream of one connection until they are complete.
// A command ends with a line end that no backslash continues; what arrived
// up to the last such end is complete and runs as one text, the rest waits
// for more bytes. Each command is bounded on its own: a long batch of short
// commands passes, a single command longer than the bound is refused.

#include <QByteArray>

class CommandBuffer
{
public:
    enum class Result { NeedMore, Complete, TooLong };

    explicit CommandBuffer(qsizetype maxCommandSize);

    void append(const char* data, qint64 length);
    void append(const QByteArray& bytes) { append(bytes.constData(), bytes.size()); }
    // The complete commands at the front, taken out of the buffer. TooLong
    // when one of them, or the command still arriving, is longer than the
    // bound: nothing is taken then.
    Result take(QByteArray& commands);
    void clear();
    qsizetype size() const { return m_Bytes.size(); }

private:
    // Looks for the ends of commands in what was not looked at yet.
    void scan();

    qsizetype m_MaxCommandSize;
    QByteArray m_Bytes;
    // Bytes looked at: none of them ends a command beyond m_Complete.
    qsizetype m_Scanned = 0;
    // The length of the complete commands at the front, and the longest of them.
    qsizetype m_Complete = 0;
    qsizetype m_Longest = 0;
};
