#pragma once
// The plain text of a terminal's output: escape sequences and control
// characters are dropped (no emulation), line ends become line feeds. The
// filter keeps its state between pieces, so a sequence or a character
// split across two reads is still recognised. The output is UTF-8; the
// 8-bit controls (CSI 0x9b, the strings of 0x90, 0x98, 0x9d, 0x9e and 0x9f,
// ended by 0x9c) are recognised as raw bytes outside a UTF-8 character and
// as characters alike.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace platform {

class TerminalText
{
public:
    QString filter(const QByteArray& bytes);

private:
    enum class State { Text, Escape, Csi, OneMore, String, StringEscape };

    // The bytes with each raw 8-bit control written as its UTF-8 character.
    QByteArray encodeControls(const QByteArray& bytes);
    // One character inside an escape sequence.
    void followSequence(QChar c);

    QStringDecoder m_Decoder{QStringDecoder::Utf8};
    State m_State = State::Text;
    // Bytes still to come of the UTF-8 character begun.
    int m_Continuations = 0;
};

} // namespace platform
