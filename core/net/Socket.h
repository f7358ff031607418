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
    // How long a peer owed more answers than it may be owed has to take some.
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
    // Frees the connection at once: it is closed, and what waits for the peer or from it is dropped.
    void dropPeer();
    // A peer owed more answers than it may be owed has so long to take some, from the moment it is and
    // again from each answer it takes; what it sends meanwhile is read ahead, so that a runtime that
    // writes before it reads gets to its reading.
    void setStallTimeout(int milliseconds) { m_StallTimer.setInterval(milliseconds); }

    // Held, the stall clock waits: the peer waits for read-ahead room that others hold.
    void holdStallClock(bool held);

    // Reads at once what the peer has sent so far, as the next turn of the event loop would.
    void readWaiting();

public Q_SLOTS:
    void readyRead();
    void endOfConnection();

private:
    // Too many answers wait for the peer to take them: its input waits too.
    bool isBackedUp();
    void answersTaken();
    // The peer owes the client the taking of its answers: it has the stall time from now.
    void startStallClock();
    // Takes what the peer sends while its answers wait, without running it.
    void readAhead();
    // What comes next for the controller: what was read ahead first.
    QByteArray nextInput();
    void dropReadAhead();
    // Took none of its answers for the whole stall timeout.
    void stalled();
    qint64 bytesInSystem() const;

    QTcpSocket m_Socket;
    Controller* m_Controller = nullptr;
    bool m_BackedUp = false;
    // Held back for want of room among all peers; and its clock held meanwhile.
    bool m_WaitingForRoom = false;
    bool m_ClockHeld = false;
    QByteArrayList m_ReadAhead;
    qint64 m_ReadAheadSize = 0;
    // Runs while the peer is owed more answers than it may be and takes none of them.
    QTimer m_StallTimer;
};
