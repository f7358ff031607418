#pragma once
// The TCP socket of one ZRE connection.

#include <QByteArrayList>
#include <QObject>
#include <QTcpSocket>

class Controller;

class Socket : public QObject
{
    Q_OBJECT
public:
    // A descriptor of -1 makes a socket without connection (log replay).
    explicit Socket(qintptr descriptor);
    ~Socket() override;

    void setController(Controller* controller);
    QString peerAddressText() const;
    void sendUrgentByte();
    QTcpSocket& socket() { return m_Socket; }
    qint64 write(const char* data, qint64 length);
    void closeConnection();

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

    QTcpSocket m_Socket;
    Controller* m_Controller = nullptr;
    bool m_BackedUp = false;
    QByteArrayList m_ReadAhead;
    qint64 m_ReadAheadSize = 0;
};
