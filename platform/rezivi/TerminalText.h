#pragma once
// The plain text of a terminal's output: escape sequences and control
// characters are dropped (no emulation), line ends become line feeds. The
// filter keeps its state between pieces, so a sequence or a character
// split across two reads is still recognised.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

namespace rezivi {

class TerminalText
{
public:
    QString filter(const QByteArray& bytes);

private:
    enum class State { Text, Escape, Csi, OneMore, String, StringEscape };

    // One character inside an escape sequence.
    void followSequence(QChar c);

    QStringDecoder m_Decoder{QStringDecoder::Utf8};
    State m_State = State::Text;
};

} // namespace rezivi
