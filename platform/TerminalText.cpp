#include "platform/TerminalText.h"

#include <algorithm>

namespace platform {
namespace {
constexpr char16_t escape = 0x1b;
constexpr char16_t bell = 0x07;
constexpr char16_t csi8 = 0x9b;
constexpr char16_t stringTerminator8 = 0x9c;

// Sequences that carry a string up to BEL or ESC "\": operating-system
// commands, device controls, privacy messages, application commands.
bool opensString(QChar c)
{
    return c == u']' || c == u'P' || c == u'^' || c == u'_' || c == u'X';
}

// The same as 8-bit controls: DCS, SOS, OSC, PM and APC.
bool opensString8(QChar c)
{
    return c == u'\x90' || c == u'\x98' || c == u'\x9d' || c == u'\x9e' || c == u'\x9f';
}

bool isControl8(QChar c)
{
    return c.unicode() >= 0x7f && c.unicode() <= 0x9f;
}

bool endsCsi(QChar c)
{
    return c.unicode() >= 0x40 && c.unicode() <= 0x7e;
}

// Shown as it is: line feeds, tabs and everything from the space on but
// the delete and the 8-bit controls.
bool isShown(QChar c)
{
    return c == u'\n' || c == u'\t' || (c.unicode() >= 0x20 && !isControl8(c));
}

// Continuation bytes that follow a UTF-8 lead byte; 0 for any other byte.
int continuationsAfter(uchar byte)
{
    if (byte >= 0xc2 && byte <= 0xdf)
        return 1;
    if (byte >= 0xe0 && byte <= 0xef)
        return 2;
    if (byte >= 0xf0 && byte <= 0xf4)
        return 3;
    return 0;
}
} // namespace

QByteArray TerminalText::encodeControls(const QByteArray& bytes)
{
    // Plain ASCII, the usual output, goes as it is.
    if (m_Continuations == 0 && std::all_of(bytes.cbegin(), bytes.cend(), [](char byte) { return uchar(byte) < 0x80; }))
        return bytes;
    // At most two bytes for each.
    QByteArray encoded(2 * bytes.size(), Qt::Uninitialized);
    char* out = encoded.data();
    for (const char byte : bytes) {
        const auto value = uchar(byte);
        if (m_Continuations > 0 && (value & 0xc0) == 0x80) {
            --m_Continuations;
        } else {
            m_Continuations = continuationsAfter(value);
            // Not inside a character: a raw 8-bit control.
            if (value >= 0x80 && value <= 0x9f)
                *out++ = '\xc2';
        }
        *out++ = byte;
    }
    encoded.truncate(out - encoded.data());
    return encoded;
}

QString TerminalText::filter(const QByteArray& bytes)
{
    const QString text = m_Decoder.decode(encodeControls(bytes));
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
        else if (*run == csi8)
            m_State = State::Csi;
        else if (opensString8(*run))
            m_State = State::String;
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
        if (c == escape)
            m_State = State::Escape;
        else if (endsCsi(c))
            m_State = State::Text;
        break;
    case State::OneMore:
        m_State = State::Text;
        break;
    case State::String:
        if (c == bell || c == stringTerminator8)
            m_State = State::Text;
        else if (c == escape)
            m_State = State::StringEscape;
        break;
    case State::StringEscape:
        m_State = c == u'\\' ? State::Text : State::String;
        break;
    }
}

} // namespace platform
