#include "shell/shortcuts/TermTail.h"

#include <QStringList>

namespace {
// The end of the output kept: more than the lines reported can fill.
constexpr qsizetype keptCharacters = 2 * TermTail::maxLines * TermTail::maxLineLength;
constexpr char16_t escape = 0x1b;
constexpr char16_t bell = 0x07;

// The text the terminal shows, without escape sequences ("ESC [ ... m",
// "ESC ] ... BEL") and control characters other than line feeds.
QString shownText(const QString& text)
{
    enum class State { Text, Escape, Sequence, String };
    State state = State::Text;
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        switch (state) {
        case State::Text:
            if (c == escape)
                state = State::Escape;
            else if (c == u'\n' || c == u'\t' || c.isPrint())
                shown.append(c == u'\t' ? QChar(u' ') : c);
            break;
        case State::Escape:
            state = c == u'[' ? State::Sequence : c == u']' ? State::String : State::Text;
            break;
        case State::Sequence:
            if (c.unicode() >= 0x40 && c.unicode() <= 0x7e)
                state = State::Text;
            break;
        case State::String:
            if (c == bell)
                state = State::Text;
            else if (c == escape)
                state = State::Escape;
            break;
        }
    }
    return shown;
}
} // namespace

void TermTail::add(const QString& text)
{
    m_Text += text;
    // Cut now and then, not at every piece.
    if (m_Text.size() > 2 * keptCharacters)
        m_Text.remove(0, m_Text.size() - keptCharacters);
}

QString TermTail::lines(const QString& secret) const
{
    QString shown = shownText(m_Text);
    if (!secret.isEmpty())
        shown.replace(secret, QStringLiteral("********"));
    QStringList kept;
    const QStringList all = shown.split(u'\n');
    for (auto line = all.crbegin(); line != all.crend() && kept.size() < maxLines; ++line) {
        const QString trimmed = line->trimmed();
        if (!trimmed.isEmpty())
            kept.prepend(trimmed.left(maxLineLength));
    }
    return kept.join(u'\n');
}
