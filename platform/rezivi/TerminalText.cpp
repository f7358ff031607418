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

// Shown as it is: line feeds, tabs and everything from the space on.
bool isShown(QChar c)
{
    return c == u'\n' || c == u'\t' || c.unicode() >= 0x20;
}
} // namespace

QString TerminalText::filter(const QByteArray& bytes)
{
    const QString text = m_Decoder.decode(bytes);
    QString plain;
    plain.reserve(text.size());
    const QChar* const end = text.constEnd();
    for (const QChar* at = text.constBegin(); at != end; ++at) {
        if (m_State != State::Text) {
            followSequence(*at);
            continue;
        }
        // Text comes in runs, taken whole.
        const QChar* run = at;
        while (run != end && isShown(*run))
            ++run;
        plain.append(at, run - at);
        if (run == end)
            break;
        // Carriage returns, bells, backspaces and the other controls: nothing to show.
        if (*run == escape)
            m_State = State::Escape;
        at = run;
    }
    return plain;
}

void TerminalText::followSequence(QChar c)
{
    switch (m_State) {
    case State::Text:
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

} // namespace rezivi
