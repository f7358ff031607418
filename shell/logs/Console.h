#pragma once
// The debug console: every protocol line and comment while it is open,
// coloured by the kind of message. It keeps the newest lines only, up to a
// bound, so that a chatty program or connection cannot grow the client
// without end: the oldest lines go first.

#include <QMainWindow>
#include <QTextCharFormat>

#include "core/monitor/MonitorViewBase.h"

class Controller;
class QPlainTextEdit;

class Console : public QMainWindow
{
    Q_OBJECT
public:
    // What the console keeps at most.
    static constexpr int maxLines = 10000;
    static constexpr int maxCharacters = 1024 * 1024;

    explicit Console(QWidget* parent = nullptr);

    // One line: the connection's id and " : " when there is a connection, then the text.
    void append(TvlMessageType type, const Controller* controller, const QString& text);
    QString text() const;

public Q_SLOTS:
    void clearLog();
    // Closing only hides the console; its text stays.
    void exit();

private:
    // Drops the oldest lines (the start of a longer line) beyond the bound.
    void dropOldest();

    QPlainTextEdit* m_Text;
    QTextCharFormat m_Format;
};
