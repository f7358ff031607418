#pragma once
// Notices a terminal that waits for an answer no rule gives: its output ends
// in a line that is not finished (a question, a prompt), nothing was typed
// into the terminal after it, and no more output comes for a while. ssh's
// question about a host whose key it does not know yet is one; a password
// prompt that the shortcut's rules leave unanswered is another.

#include <QChar>
#include <QObject>
#include <QTimer>

class UnansweredPrompt : public QObject
{
    Q_OBJECT
public:
    // Milliseconds an unfinished line waits for more output or an answer.
    static constexpr int patience = 3000;

    UnansweredPrompt();

    // The next character of the output; output coming means the wait starts again.
    void feed(QChar character);
    // A text was typed into the terminal: the line it shows is answered.
    void answered();
    // The output that came is handled: when it ends in an unfinished line,
    // the wait for more output or an answer begins.
    void settle();

Q_SIGNALS:
    void waiting();

private:
    enum class Escape { None, Started, Sequence };

    QTimer m_Timer;
    // Characters were shown on the line and not answered.
    bool m_Open = false;
    // A text was typed since the line began.
    bool m_LineAnswered = false;
    // Escape sequences show nothing.
    Escape m_Escape = Escape::None;
};
