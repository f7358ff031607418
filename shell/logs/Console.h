#pragma once
// The debug console: every protocol line and comment while it is open,
// coloured by the kind of message.

#include <QMainWindow>

#include "core/monitor/MonitorViewBase.h"

class Controller;
class QTextEdit;

class Console : public QMainWindow
{
    Q_OBJECT
public:
    explicit Console(QWidget* parent = nullptr);

    // One line: the connection's id and " : " when there is a connection, then the text.
    void append(TvlMessageType type, const Controller* controller, const QString& text);
    QString text() const;

public Q_SLOTS:
    void clearLog();
    // Closing only hides the console; its text stays.
    void exit();

private:
    QTextEdit* m_Text;
};
