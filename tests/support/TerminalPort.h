#pragma once
// Stands for a server's terminal port on 127.0.0.1: it takes connections
// and greets each as an SSH server does, at once or after a while, or
// says nothing at all (a wedged server, or a port that a service holds
// which waits for its client to speak first).

#include <QByteArray>
#include <QTcpServer>

class TerminalPort : public QTcpServer
{
public:
    static constexpr char sshGreeting[] = "SSH-2.0-TerminalPort\r\n";

    // Greets after so many milliseconds; never when negative.
    explicit TerminalPort(int greetingDelay = 0, const QByteArray& greeting = QByteArray(sshGreeting));
    // Listens on the address and port instead, as the server it stands for would; false when taken.
    bool listenOn(const QHostAddress& address, quint16 port);
    // Connections taken so far.
    int connectionsTaken() const { return m_Taken; }

private:
    void take();

    int m_GreetingDelay;
    QByteArray m_Greeting;
    int m_Taken = 0;
};
