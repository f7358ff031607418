#pragma once
// The link between the client and a terminal program: the client types
// texts into the terminal and shows or hides its window.
//
// The wire. The terminal program prints its handle (a decimal number from
// 1 to 4294967295) as its first line of output and listens on the local
// socket "rezivi-<handle>" in the user-only directory of the client's
// sockets ($XDG_RUNTIME_DIR/kestrel/). Each end checks that the other runs
// as the same user. The client sends messages, one at a time:
//
//   byte 0       kind: 'T' text, 'S' show the window, 'H' hide it
//   bytes 1-8    the message's number, unsigned 64-bit big-endian: from 1
//                up, in the order the client sends its messages
//   bytes 9-12   payload length n, unsigned 32-bit big-endian (0 for 'S', 'H')
//   bytes 13..   n bytes of payload: the text, 8-bit, no terminating NUL
//
// and waits for the one byte 0x06 that the terminal program answers once
// it has acted on the message (the text is taken for the terminal, the
// window shown or hidden).
//
// A message is acted on once or not at all, and the client knows which:
// - a message that is not answered (no program listens yet, the connection
//   broke, no answer within answerPatience) is sent again, under the same
//   number, on a new connection, until it is answered;
// - the terminal program acts on a number once: a message whose number is
//   not above the highest it took is answered and not acted on again (it
//   was sent again because its answer did not arrive);
// - a message whose connection the client closed before it was taken is
//   not acted on (the client sends it again, or no longer wants it).
// A kind that is not known, or a length above maxPayload, ends the
// connection unanswered.
//
// The terminal program's standard error carries its complaints, one a
// line, for the client to report; and, as its last line, watchedCleanEndLine
// when the user typed into its window while it was shown, it was still
// shown when the session ended, and the session ended cleanly: with exit
// code 0, or after the user's own "exit" or "logout" was the last line he
// typed. The user then watched the end he wanted himself.

#include <QByteArray>
#include <QList>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

namespace platform {

class TerminalLinkReader;

class TerminalLink : public QObject
{
    Q_OBJECT
public:
    enum Kind : char { Text = 'T', Show = 'S', Hide = 'H' };
    static constexpr char acknowledgement = '\x06';
    static constexpr int numberOffset = 1;
    static constexpr int lengthOffset = 9;
    static constexpr int headerSize = 13;
    // Far above any text a person or a login types; it bounds what a
    // terminal program reads into memory.
    static constexpr quint32 maxPayload = 1024 * 1024;
    // Milliseconds a message waits for its answer, connecting included; a
    // program that takes longer is stopped, hung or busy, and is not waited
    // for on that connection: it is dropped and the message sent again.
    static constexpr int answerPatience = 5000;
    // Milliseconds between two tries of a message.
    static constexpr int retryInterval = 500;
    // The terminal program's last line on its standard error when the user watched the session end cleanly.
    static constexpr char watchedCleanEndLine[] = "rezivi: the user watched the session end cleanly";

    // delivered: the terminal program acted on the message (once). Not
    // delivered: it never will, as the link no longer sends it: no terminal
    // program is known, the handle changed while it was being sent, or the
    // program at the handle is not one of this user's that speaks the link.
    using Answered = std::function<void(bool delivered)>;

    explicit TerminalLink(QObject* parent = nullptr);
    ~TerminalLink() override;

    // The socket of the terminal program with that handle; empty when there
    // is no private directory.
    static QString socketPath(quint32 handle);
    // The message as it goes on the wire.
    static QByteArray frame(Kind kind, quint64 number, const QByteArray& payload);

    // The terminal program to talk to; 0 when it is not known. The message
    // tried with the former handle is answered as not delivered; the others
    // go to the new one.
    void setHandle(quint32 handle);
    quint32 handle() const { return m_Handle; }
    // Queues the message under the next number; answered runs from the
    // event loop once it was acknowledged (true) or given up (false), unless
    // the context is gone by then.
    void send(Kind kind, const QByteArray& payload, QObject* context, Answered answered);

private:
    struct Message
    {
        QByteArray bytes;
        QPointer<QObject> context;
        Answered answered;
    };

    void sendNext();
    void readAnswer();
    // The message was not answered on this connection: it goes again on a new one.
    void retry();
    // The message cannot be delivered: it is answered as not delivered.
    void giveUp();
    void dropConnection();
    void finish(bool delivered);

    quint32 m_Handle = 0;
    quint64 m_LastNumber = 0;
    QLocalSocket m_Socket;
    QTimer m_AnswerTimer;
    QTimer m_RetryTimer;
    QList<Message> m_Queue;
    // The first message of the queue is on its way.
    bool m_Sending = false;
    // The first message of the queue was tried and waits to go again.
    bool m_Tried = false;
};

// The terminal program's end: listens under a handle of its own and hands
// on what the client sends.
class TerminalLinkServer : public QObject
{
    Q_OBJECT
public:
    explicit TerminalLinkServer(QObject* parent = nullptr);
    ~TerminalLinkServer() override;

    // Listens under the handle, or a new random one when it is 0; false
    // when no private socket could be made.
    bool listen(quint32 handle = 0);
    quint32 handle() const { return m_Handle; }
    // While held, no further message is read (the one received last is
    // answered): the client waits, and what it sends stays in its socket.
    void setHeld(bool held);

Q_SIGNALS:
    // A message arrived that was not taken before; it is acknowledged once
    // the signal returns.
    void received(platform::TerminalLink::Kind kind, const QByteArray& payload);

private:
    struct Connection;

    void acceptConnections();
    void readMessages(Connection& connection);
    // Closes the connections whose client has gone: what they hold is not
    // read, and their sockets do not pile up while the server is held.
    void dropClosedConnections();

    QLocalServer m_Server;
    quint32 m_Handle = 0;
    QList<std::shared_ptr<Connection>> m_Connections;
    bool m_Held = false;
    // The highest message number acted on.
    quint64 m_Taken = 0;
};

} // namespace platform
