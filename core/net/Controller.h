#pragma once
// One connection to one ZRE, that is one running application.

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "core/monitor/PromptQueue.h"
#include "core/net/CommandBuffer.h"
#include "core/net/FileTransfer.h"
#include "core/net/PacketCodec.h"
#include "core/net/ReceiveSlice.h"
#include "core/net/SystemProxy.h"
#include "core/protocol/CommandProcessor.h"
#include "core/protocol/FrontCallRegistry.h"
#include "core/tree/View.h"

class Monitor;
class QTextCodec;
class QTextDecoder;

class Controller : public QObject
{
    Q_OBJECT
public:
    static constexpr int pingInterval = 300000;
    static constexpr int waitCursorDelay = 1500;
    static constexpr int terminateDelay = 3000;
    // The longest command a peer may send, in bytes; a longer one stops the
    // application instead of filling the memory. Each command of a batch
    // counts on its own.
    static constexpr qsizetype maxCommandSize = 64 * 1024 * 1024;

    using PacketType = PacketCodec::PacketType;
    static constexpr PacketType Data = PacketCodec::Data;
    static constexpr PacketType Ping = PacketCodec::Ping;
    static constexpr PacketType Interrupt = PacketCodec::Interrupt;
    static constexpr PacketType Terminate = PacketCodec::Terminate;
    static constexpr PacketType Transfer = PacketCodec::Transfer;

    Controller(Monitor* monitor, int proxyType, const QString& proxyUrl);
    ~Controller() override;

    // Virtual operations, in the order the variants know them.
    virtual void closeConnection();
    virtual void sendEvent(const QString& events, bool force);
    virtual QString connectionType() const = 0;
    virtual void interrupt(const QString& actionName) = 0;
    virtual void sendPacket(const QByteArray& payload, quint8 type);
    virtual void setEncoding(const QString& codecName);
    // Decides whether the peer that presented this front-end identifier may
    // stay; decided runs with the answer, at once or once a box is answered.
    virtual void authorize(const QString& frontEndID, std::function<void(bool authorised)> decided) = 0;
    virtual bool supportsEncapsulation() const = 0;
    virtual void writeData(const char* data, qint64 length) = 0;
    // Bytes written but not yet taken by the connection.
    virtual qint64 bytesToWrite() const { return 0; }

    // Identity
    void setId(const QString& id);
    QString id() const { return m_Id; }
    QString encodingName() const;
    Monitor* monitor() const { return m_Monitor; }
    // The proxy for a URL (empty for none), from this connection's proxy
    // type and URL; answered as systemProxyFor answers.
    void proxyFor(const QString& url, QObject* context, ProxyAnswered answered) const;
    int proxyType() const { return m_ProxyType; }
    QString proxyUrl() const { return m_ProxyUrl; }

    // Receiving
    void receiveData(const char* data, qint64 length);
    void runCommand(const QString& command);

    // Handshake
    void enableEncapsulation();
    void setCompression(const QString& name);
    void enableFileTransfer();
    void sendHandshake();
    // Answers a "meta Connection" once what must be asked is answered (an
    // unexpected protocol version, a wrong key). While such a box waits for
    // its turn and its answer, nothing more of this peer is run: what it
    // sends waits, in order.
    void answerHandshake(const QString& frontEndID, const QString& version);
    // Closes the connection unless its peer is admitted within the time: it presented an authorised
    // handshake or, where no key is checked, ran a command. A box that asks the user about the peer
    // stops the clock.
    void setHandshakeDeadline(int milliseconds);
    // The peer passed its handshake (or, where no key is checked, ran a command): it is let in.
    bool isAdmitted() const { return m_Admitted; }
    bool isInputHeld() const { return m_Holds > 0 || !m_HeldRest.isNull() || !m_HeldInput.empty(); }
    // True while a box or dialog holds the input: nothing more of this peer runs until it is answered.
    bool holdsInput() const { return m_Holds > 0; }
    // The rest of a command text that came behind the point where input was held.
    void holdRest(const QString& text);
    // Whether a busy application's commands had their slice of this turn: the next ones wait for the next.
    bool giveWayAfterSlice();

    // Ending
    void closeApplication();
    // The peer took none of its answers for so long while what it sent waited unread.
    void stopStalled(int seconds);
    bool isClosed() const { return m_Closed; }
    bool isPingScheduled() const { return m_PingTimer.isActive(); }

    // State
    View& view() { return m_View; }
    CommandProcessor& commandProcessor() { return m_CommandProcessor; }
    FileTransfer& fileTransfer() { return m_FileTransfer; }
    FrontCallRegistry& frontCallRegistry() { return m_FrontCallRegistry; }
    bool hasToken() const { return m_Token; }
    bool isEncapsulated() const { return m_Encapsulation; }
    bool isFileTransferOn() const { return m_FileTransferOn; }
    QString compression() const { return m_Compression; }
    int eventNumber() const { return m_EventNumber; }
    bool isExecuteBusy() const { return m_ExecuteBusy; }
    void setExecuteBusy(bool busy);
    // Runs a front call's dialog in its turn among the client's boxes, from the event loop and never
    // inside the receive path, so that the other connections go on while it is open. Until it has run
    // (and answered the call), the application is busy: no event goes out, typed keys wait, and its
    // later calls and commands wait, in order. False when no more boxes may wait: nothing runs then.
    bool runDialogInTurn(std::function<void()> dialog);
    bool isAwaitingDialog() const { return m_AwaitingDialog; }
    bool isInterfaceBusy() const;
    QTextCodec* codec() const { return m_Codec; }
    virtual bool isReplay() const { return false; }
    // False while a connection whose key is checked has not passed an
    // authorised handshake: it may run no command until then.
    virtual bool isAuthorised() const { return true; }

    // Logs a comment line for this connection.
    void logComment(const QString& text) const;

    // Keeps the controller alive while one of its own boxes or callbacks
    // runs: a removal asked for meanwhile waits until the last guard ends.
    class DeleteGuard
    {
    public:
        explicit DeleteGuard(Controller* controller);
        ~DeleteGuard();
        DeleteGuard(const DeleteGuard&) = delete;
        DeleteGuard& operator=(const DeleteGuard&) = delete;

    private:
        Controller* m_Controller;
    };
    bool isGuarded() const { return m_GuardDepth > 0; }

    // Keeps the peer's commands waiting, and the controller alive, while a loop of the user's runs
    // inside a widget whose own code goes on with it afterwards (a drag): the commands run once it ended.
    class InputHold
    {
    public:
        explicit InputHold(Controller* controller);
        ~InputHold();
        InputHold(const InputHold&) = delete;
        InputHold& operator=(const InputHold&) = delete;

    private:
        DeleteGuard m_Guard;
        Controller* m_Controller;
    };

public Q_SLOTS:
    // The not-responding prompt.
    virtual void terminate();
    void endConnectionMonitor();
    void setCursor();
    void ping();

protected:
    // Input held for a box runs again: the variants read their peer again.
    virtual void inputResumed() {}
    // The connection was stopped: what it holds of the peer goes at once, not when it is deleted.
    virtual void dropPeer() {}
    // The peer is let in: it counts no more against those waiting, and it is an application now.
    void admit();
    void restartPingTimer();
    void takeToken() { m_Token = true; }
    void writeText(const QByteArray& bytes);
    virtual bool restartsPingOnReplay() const { return false; }

private:
    void receivePackets(const char* data, qint64 length);
    void receivePacket(const PacketCodec::Packet& packet);
    void processLineBuffer();
    void stopWithError(const QString& text, const QString& reason);
    void giveWay();
    // Whether a text is written to the protocol log as it runs: the rest of a text that waited was
    // logged when the text came.
    enum class Logging { Log, LoggedAlready };
    void runCommandNow(const QString& command, Logging logging = Logging::Log);
    void handshakeOverdue();
    // Lets the peer in as its handshake is answered.
    void admitWithAnswer();
    void askAboutVersion(const QString& version);
    void refuseVersion(const QString& version);
    // Holds the input until the box is answered; answered then runs.
    void askBeforeGoingOn(const PromptQueue::Box& box, std::function<void(int button)> answered);
    void holdInput() { ++m_Holds; }
    void releaseInput();
    void runHeldInput();

    Monitor* m_Monitor;
    qint32 m_EventNumber = 0;
    QString m_Id;
    QTimer m_WaitCursorTimer;
    bool m_Token = true;
    bool m_Encapsulation = false;
    bool m_FileTransferOn = false;
    FileTransfer m_FileTransfer;
    CommandProcessor m_CommandProcessor;
    View m_View;
    FrontCallRegistry m_FrontCallRegistry;
    QTextCodec* m_Codec;
    std::unique_ptr<QTextDecoder> m_Decoder;
    CommandBuffer m_LineBuffer{maxCommandSize};
    // A busy application's commands run in batches, one per turn of the event loop.
    ReceiveSlice m_BusySlice;
    QString m_Compression;
    bool m_ApplicationNamePending = true;
    bool m_ExecuteBusy = false;
    bool m_AwaitingDialog = false;
    PacketCodec m_Packets;
    bool m_Closed = false;
    QTimer m_PingTimer;
    int m_ProxyType;
    QString m_ProxyUrl;
    QTimer m_HandshakeTimer;
    bool m_Admitted = false;
    // A box asks the user about the peer (its key or its version): its handshake clock stops.
    bool m_Authorising = false;
    // Its handshake came: only the answer to it lets the peer in.
    bool m_HandshakePresented = false;
    int m_GuardDepth = 0;
    bool m_RemovalPending = false;
    // Input held while a box of the handshake waits: the rest of the text
    // it came in, then what arrived meanwhile (command texts or bytes).
    struct HeldInput
    {
        bool isCommand;
        QString command;
        QByteArray bytes;
    };
    int m_Holds = 0;
    QString m_HeldRest;
    std::vector<HeldInput> m_HeldInput;
};
