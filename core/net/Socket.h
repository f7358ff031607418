#pragma once
// The TCP socket of one ZRE connection.

#include <QByteArrayList>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>

class Controller;

class Socket : public QObject
{
    Q_OBJECT
public:
    // How long a peer may take none of its answers while what it sent waits unread.
    static constexpr int defaultStallTimeout = 120000;

    // A descriptor of -1 makes a socket without connection (log replay).
    explicit Socket(qintptr descriptor);
    ~Socket() override;

    void setController(Controller* controller);
    QString peerAddressText() const;
    void sendUrgentByte();
    QTcpSocket& socket() { return m_Socket; }
    qint64 write(const char* data, qint64 length);
    void closeConnection();
    // A runtime that writes before it reads is read ahead; one that goes on writing past that and
    // takes none of its answers for so long is stopped, not waited for for good.
    void setStallTimeout(int milliseconds) { m_StallTimer.setInterval(milliseconds); }

public Q_SLOTS:
    void readyRead();
    void endOfConnection();

private:
    // Too many answers wait for the peer to take them: its input waits too.
    bool isBackedUp();
    void answersTaken();
    // Takes what the peer sends while its answers wait, without running it.
    void readAhead();
    // What comes next for the controller: what was read ahead first.
    QByteArray nextInput();
    // Neither read nor took any answers for the whole stall timeout.
    void stalled();

    QTcpSocket m_Socket;
    Controller* m_Controller = nullptr;
    bool m_BackedUp = false;
    QByteArrayList m_ReadAhead;
    qint64 m_ReadAheadSize = 0;
    // Runs while the read-ahead is full and the peer takes none of its answers.
    QTimer m_StallTimer;
};
