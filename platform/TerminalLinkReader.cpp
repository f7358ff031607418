/*
 * Cuts the bytes fed to it into link messages: append keeps what is left after a start offset, and
 * next reads the header found there, checks its kind and length, and moves the offset past one
 * whole message.
 */
#include "platform/TerminalLinkReader.h"

#include <QtEndian>

namespace platform {
namespace {
bool isKind(char byte)
{
    return byte == TerminalLink::Text || byte == TerminalLink::Show || byte == TerminalLink::Hide;
}
} // namespace

void TerminalLinkReader::append(QByteArrayView bytes)
{
    if (m_Broken)
        return;
    // What was taken goes before more comes: the buffer holds only what is left.
    m_Buffer.remove(0, m_Start);
    m_Start = 0;
    m_Buffer.append(bytes);
}

std::optional<TerminalLinkReader::Message> TerminalLinkReader::next()
{
    const qsizetype available = m_Buffer.size() - m_Start;
    if (m_Broken || available < TerminalLink::headerSize)
        return std::nullopt;
    const char* header = m_Buffer.constData() + m_Start;
    const quint32 length = qFromBigEndian<quint32>(header + TerminalLink::lengthOffset);
    if (!isKind(header[0]) || length > TerminalLink::maxPayload) {
        m_Broken = true;
        m_Buffer.clear();
        m_Start = 0;
        return std::nullopt;
    }
    // With 16 bytes available and a length of 5, 3 < 5: the message waits for more bytes.
    if (available - TerminalLink::headerSize < qsizetype(length))
        return std::nullopt;
    Message message{TerminalLink::Kind(header[0]), qFromBigEndian<quint64>(header + TerminalLink::numberOffset),
                    m_Buffer.mid(m_Start + TerminalLink::headerSize, length)};
    m_Start += TerminalLink::headerSize + length;
    return message;
}

} // namespace platform
