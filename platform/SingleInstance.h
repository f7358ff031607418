#pragma once
// One running client per user and identifier: a later start finds the
// running one and hands it a text. The texts travel over a local socket in a
// directory that only this user may enter, and the receiver checks the
// sender's user as well, so no other account can drive the client.

#include <QLocalServer>
#include <QObject>
#include <QString>

class QLocalSocket;

namespace platform {

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // Texts longer than this are refused before anything is read into memory.
    static constexpr quint32 maxMessageLength = 64 * 1024;
    // A sender that stalls is dropped after this time.
    static constexpr int receiveTimeout = 5000;

    explicit SingleInstance(const QString& identifier, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Another process of this user runs with the same identifier (also
    // while it is too busy to take a connection).
    bool isRunning() const;
    // Hands a text to the running instance; true when it acknowledged the
    // text within the time-out (in milliseconds).
    bool sendMessage(const QString& text, int timeout);
    // Makes this process the one that receives texts (true also when it
    // already is). A socket left behind by an instance that ended without
    // cleaning up is replaced; a live one is left alone (false).
    bool initialize();
    // The socket's path; empty when no private directory could be had, in
    // which case every start is a first one.
    QString socketPath() const { return m_SocketPath; }

    // The byte that acknowledges a received text.
    static constexpr char acknowledgement = '\x06';

Q_SIGNALS:
    void messageReceived(const QString& text);

private:
    void acceptConnections();
    void readMessage(QLocalSocket* socket);

    QString m_SocketPath;
    QLocalServer m_Server;
};

} // namespace platform
