#pragma once
// Notices a host that took a terminal's connection and says nothing. A
// telnet or rlogin server speaks first (a telnet server's greeting, an
// rlogin server's prompt or shell), so a terminal whose output shows
// nothing of the host's for a while waits for good: a wedged server, or a
// port that another service holds. What telnet prints of its own before
// the host speaks ("Trying ...", "Connected to ...", "Escape character
// is ...") is not the host's. An SSH server's greeting is heard by the
// probe, before the terminal starts: ssh itself prints nothing until it
// has logged in, and the command may print nothing either.

#include <QObject>
#include <QString>
#include <QStringView>
#include <QTimer>

class HostSilence : public QObject
{
    Q_OBJECT
public:
    HostSilence();

    // Starts the wait for the host's first word, for a terminal of that
    // type; a type whose host need not be waited for here is not.
    void start(const QString& type, int timeout);
    // The terminal's output, as text: the host's first word ends the wait.
    void feed(QStringView text);
    void stop();

Q_SIGNALS:
    // The host said nothing within the time.
    void silent();

private:
    // Whether the line still coming may be one of telnet's own.
    bool mayBeTelnets() const;

    QTimer m_Timer;
    bool m_Telnet = false;
    // The line still coming, while it may be telnet's own.
    QString m_Line;
};
