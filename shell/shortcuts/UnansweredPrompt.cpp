#include "shell/shortcuts/UnansweredPrompt.h"

namespace {
constexpr char16_t escape = 0x1b;

// The last character of a control sequence ("ESC [ ... m").
bool endsSequence(QChar character)
{
    return character.unicode() >= 0x40 && character.unicode() <= 0x7e;
}
} // namespace

UnansweredPrompt::UnansweredPrompt()
{
    m_Timer.setSingleShot(true);
    m_Timer.setInterval(patience);
    connect(&m_Timer, &QTimer::timeout, this, &UnansweredPrompt::waiting);
}

void UnansweredPrompt::feed(QChar character)
{
    m_Timer.stop();
    switch (m_Escape) {
    case Escape::Started:
        m_Escape = character == u'[' ? Escape::Sequence : Escape::None;
        return;
    case Escape::Sequence:
        if (endsSequence(character))
            m_Escape = Escape::None;
        return;
    case Escape::None:
        break;
    }
    if (character == escape) {
        m_Escape = Escape::Started;
    } else if (character == u'\n') {
        m_Open = false;
        m_LineAnswered = false;
    } else if (character.isPrint() && !character.isSpace()) {
        // A rule may answer before its line is whole: the rest of the line is the same question.
        m_Open = !m_LineAnswered;
    }
}

void UnansweredPrompt::answered()
{
    m_Open = false;
    m_LineAnswered = true;
    m_Timer.stop();
}

void UnansweredPrompt::settle()
{
    if (m_Open)
        m_Timer.start();
}
