#pragma once
// The terminal's window: the plain text of what the terminal shows, and a
// line to type into. A line is sent with a carriage return when Return is
// pressed; while the program reads a password the line is masked.

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

namespace rezivi {

class TerminalWindow : public QWidget
{
    Q_OBJECT
public:
    // Lines kept in the window.
    static constexpr int maxLines = 5000;

    explicit TerminalWindow(const QString& title);

    void appendText(const QString& text);
    void setMasked(bool masked);

Q_SIGNALS:
    void typed(const QByteArray& bytes);

private:
    QPlainTextEdit m_Text;
    QLineEdit m_Line;
};

} // namespace rezivi
