#include "platform/rezivi/TerminalText.h"

namespace rezivi {
namespace {
constexpr char16_t escape = 0x1b;
constexpr char16_t bell = 0x07;

// Sequences that carry a string up to BEL or ESC "\": operating-system
// commands, device controls, privacy messages, application commands.
bool opensString(QChar c)
{
    return c == u']' || c == u'P' || c == u'^' || c == u'_' || c == u'X';
}

bool endsCsi(QChar c)
{
    return c.unicode() >= 0x40 && c.unicode() <= 0x7e;
}
} // namespace

QString TerminalText::filter(const QByteArray& bytes)
{
    const QString text = m_Decoder.decode(bytes);
    QString plain;
    plain.reserve(text.size());
    for (const QChar c : text) {
        switch (m_State) {
        case State::Text:
            if (c == escape)
                m_State = State::Escape;
            else if (c == u'\n' || c == u'\t' || c.unicode() >= 0x20)
                plain.append(c);
            // Carriage returns, bells, backspaces and the other controls: nothing to show.
            break;
        case State::Escape:
            if (c == u'[')
                m_State = State::Csi;
            else if (opensString(c))
                m_State = State::String;
            // Character-set selections take one character more.
            else if (c == u'(' || c == u')' || c == u'#' || c == u'%')
                m_State = State::OneMore;
            else
                m_State = State::Text;
            break;
        case State::Csi:
            if (endsCsi(c) || c == escape)
                m_State = c == escape ? State::Escape : State::Text;
            break;
        case State::OneMore:
            m_State = State::Text;
            break;
        case State::String:
            if (c == bell)
                m_State = State::Text;
            else if (c == escape)
                m_State = State::StringEscape;
            break;
        case State::StringEscape:
            m_State = c == u'\\' ? State::Text : State::String;
            break;
        }
    }
    return plain;
}

} // namespace rezivi
