#include "core/net/Controller.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHostInfo>
#include <QTextCodec>
#include <QTextDecoder>
#include <QWidget>

#include "core/monitor/Monitor.h"
#include "core/monitor/MonitorViewBase.h"
#include "core/monitor/PromptQueue.h"
#include "core/monitor/Prompter.h"
#include "core/net/LogComments.h"
#include "core/protocol/Names.h"
#include "core/tree/Node.h"

namespace {
const char* const defaultCodec = "ISO8859-15";

QWidget* boxParent(Monitor* monitor)
{
    return monitor && monitor->monitorView() ? monitor->monitorView()->windowWidget() : nullptr;
}
} // namespace

Controller::Controller(Monitor* monitor, int proxyType, const QString& proxyUrl)
    : m_Monitor(monitor)
    , m_FileTransfer(this)
    , m_CommandProcessor(this, &m_View)
    , m_View(this)
    , m_FrontCallRegistry(this)
    , m_Codec(QTextCodec::codecForName(defaultCodec))
    , m_Decoder(m_Codec->makeDecoder())
    , m_ProxyType(proxyType)
    , m_ProxyUrl(proxyUrl)
{
    m_WaitCursorTimer.setSingleShot(true);
    connect(&m_WaitCursorTimer, &QTimer::timeout, this, &Controller::setCursor);
    m_PingTimer.setSingleShot(true);
    connect(&m_PingTimer, &QTimer::timeout, this, &Controller::ping);
    m_HandshakeTimer.setSingleShot(true);
    connect(&m_HandshakeTimer, &QTimer::timeout, this, &Controller::handshakeOverdue);
}

Controller::~Controller() = default;

void Controller::setId(const QString& id)
{
    m_Id = id;
    logComment(logComments::newConnection());
}

QString Controller::encodingName() const
{
    return QString::fromLatin1(m_Codec->name());
}

void Controller::proxyFor(const QString& url, QObject* context, ProxyAnswered answered) const
{
    systemProxyFor(m_ProxyType, m_ProxyUrl, url, context, std::move(answered));
}

void Controller::logComment(const QString& text) const
{
    if (m_Monitor && m_Monitor->monitorView())
        m_Monitor->monitorView()->writeLog(this, text, TvlMessageType::Comment);
}

// Receiving

void Controller::restartPingTimer()
{
    m_PingTimer.start(pingInterval);
}

void Controller::receiveData(const char* data, qint64 length)
{
    if (m_Closed)
        return;
    if (!isReplay())
        restartPingTimer();
    if (isInputHeld()) {
        m_HeldInput.push_back({false, QString(), QByteArray(data, length)});
        return;
    }
    DeleteGuard guard(this);
    if (!m_Encapsulation) {
        m_LineBuffer.append(data, length);
        processLineBuffer();
        return;
    }
    receivePackets(data, length);
}

void Controller::receivePackets(const char* data, qint64 length)
{
    m_Packets.feed(data, length);
    PacketCodec::Packet packet;
    for (;;) {
        switch (m_Packets.next(packet)) {
        case PacketCodec::Result::NeedMore:
            return;
        case PacketCodec::Result::Error:
            stopWithError(tr("Zlib inflate error: %1\nThe Runtime system sent an invalid message.\nThis application "
                             "will be stopped now"),
                          m_Packets.errorText());
            return;
        case PacketCodec::Result::Packet:
            receivePacket(packet);
            // Packets behind a box that holds the input stay in the codec.
            if (m_Closed || m_Holds > 0)
                return;
            break;
        }
    }
}

void Controller::receivePacket(const PacketCodec::Packet& packet)
{
    // An empty packet carries nothing to run; ping, interrupt and terminate
    // payloads mean nothing to the client, and a file-transfer message is
    // never part of a command.
    if (packet.payload.isEmpty())
        return;
    if (packet.type == Transfer) {
        m_FileTransfer.handlePacket(packet.payload);
    } else if (packet.type == Data) {
        m_LineBuffer.append(packet.payload);
        processLineBuffer();
    }
}

void Controller::processLineBuffer()
{
    QByteArray bytes;
    switch (m_LineBuffer.take(bytes)) {
    case CommandBuffer::Result::NeedMore:
        return;
    case CommandBuffer::Result::TooLong:
        m_LineBuffer.clear();
        stopWithError(
            tr("The Runtime system sent a command of more than %1 bytes.\nThis application will be stopped now"),
            QString::number(maxCommandSize));
        return;
    case CommandBuffer::Result::Complete:
        break;
    }
    runCommandNow(m_Decoder->toUnicode(bytes));
    giveWayAfterSlice();
}

bool Controller::giveWayAfterSlice()
{
    if (m_Closed || m_Holds > 0 || !m_View.isBusy() || !m_BusySlice.isSpent())
        return false;
    giveWay();
    return true;
}

// Once a busy application's commands have had their slice of a turn, the next one waits for the
// event loop's next turn: its windows repaint, and the user's input and the other connections go on
// meanwhile. The receive path never runs an event loop of its own, so no box or menu the user opens
// meanwhile can hold it (or every other connection with it).
void Controller::giveWay()
{
    holdInput();
    QTimer::singleShot(0, this, &Controller::releaseInput);
}

void Controller::runCommand(const QString& command)
{
    if (isInputHeld()) {
        m_HeldInput.push_back({true, command, QByteArray()});
        return;
    }
    runCommandNow(command);
}

void Controller::runCommandNow(const QString& command, Logging logging)
{
    DeleteGuard guard(this);
    m_WaitCursorTimer.stop();
    if (logging == Logging::Log && m_Monitor && m_Monitor->monitorView())
        m_Monitor->monitorView()->writeLog(this, command, TvlMessageType::FromZRE);
    const bool ran = m_CommandProcessor.process(command);
    // A peer that presented a handshake is let in by its answer alone.
    if (ran && !m_Admitted && !m_HandshakePresented && isAuthorised())
        admit();
    if (ran && m_View.rootNode()) {
        m_Token = false;
        if (m_ApplicationNamePending) {
            if (m_Monitor)
                m_Monitor->setApplicationName(this, m_View.applicationName());
            m_ApplicationNamePending = false;
            if (Node* root = m_View.rootNode(); root->hasWidget())
                root->widget()->activateWindow();
            if (Node* window = m_View.currentWindow(); window && window->hasWidget())
                window->widget()->activateWindow();
        }
    }
    m_View.eventQueue().scheduleFlush();
}

// Sending

bool Controller::isInterfaceBusy() const
{
    if (m_ExecuteBusy || m_AwaitingDialog)
        return true;
    const Node* root = m_View.rootNode();
    return root && root->attribute(attrs::runtimeStatus) != values::interactive;
}

void Controller::setExecuteBusy(bool busy)
{
    m_ExecuteBusy = busy;
    if (!busy)
        m_View.eventQueue().scheduleFlush();
}

bool Controller::runDialogInTurn(std::function<void()> dialog)
{
    const auto show = [this, dialog = std::move(dialog)] {
        // The application ends once the dialog is gone, not under it.
        DeleteGuard guard(this);
        // A peer that left while its dialog waited wants no answer.
        if (!m_Closed)
            dialog();
        m_AwaitingDialog = false;
        releaseInput();
        m_View.eventQueue().scheduleFlush();
        return 0;
    };
    if (!PromptQueue::instance().run(this, show, nullptr))
        return false;
    m_AwaitingDialog = true;
    holdInput();
    return true;
}

void Controller::sendEvent(const QString& events, bool force)
{
    if (!force && isInterfaceBusy()) {
        qDebug("interface is busy,cancel \"%s\"", qPrintable(events));
        return;
    }
    if (!force && m_Token) {
        qDebug("interface has token busy,cancel \"%s\"", qPrintable(events));
        return;
    }
    m_Token = true;
    const QString line = QStringLiteral("event _om %1{}{%2}\n").arg(m_EventNumber).arg(events);
    ++m_EventNumber;
    if (m_Monitor && m_Monitor->monitorView())
        m_Monitor->monitorView()->writeLog(this, line, TvlMessageType::FromFrontEnd);
    m_WaitCursorTimer.start(waitCursorDelay);
    const QByteArray bytes = m_Codec->fromUnicode(line);
    if (m_Encapsulation)
        sendPacket(bytes, Data);
    else
        writeData(bytes.constData(), bytes.size());
}

void Controller::sendPacket(const QByteArray& payload, quint8 type)
{
    if (m_Closed)
        return;
    const QByteArray packet = m_Packets.encode(payload, type);
    if (m_Packets.deflateFailed())
        stopWithError(tr("Zlib deflate error: %1\nThis application will be stopped now"), m_Packets.errorText());
    writeData(packet.constData(), packet.size());
}

void Controller::writeText(const QByteArray& bytes)
{
    writeData(bytes.constData(), bytes.size());
}

void Controller::stopWithError(const QString& text, const QString& reason)
{
    // Closed first: the box waits its turn in the event loop, and nothing
    // more of this peer is read meanwhile. Its memory and socket go now, not
    // once the box is answered.
    if (!m_Closed)
        closeConnection();
    m_LineBuffer.clear();
    dropPeer();
    PromptQueue::instance().inform(boxParent(m_Monitor), Prompter::Warning, tr("Warning"), text.arg(reason));
}

void Controller::stopStalled(int seconds)
{
    stopWithError(tr("The Runtime system took none of its answers for %1 seconds.\nThis application will be stopped "
                     "now"),
                  QString::number(seconds));
}

// Handshake

void Controller::setEncoding(const QString& codecName)
{
    QTextCodec* codec = QTextCodec::codecForName(codecName.toLatin1());
    if (!codec)
        return;
    m_Codec = codec;
    m_Decoder.reset(m_Codec->makeDecoder());
}

void Controller::enableEncapsulation()
{
    m_Encapsulation = supportsEncapsulation();
}

void Controller::setCompression(const QString& name)
{
    if (name != QLatin1String("zlib") || !supportsEncapsulation())
        return;
    m_Encapsulation = true;
    m_Compression = name;
    m_Packets.setCompressed(true);
}

void Controller::enableFileTransfer()
{
    m_FileTransferOn = supportsEncapsulation();
}

void Controller::sendHandshake()
{
    const QByteArray host = QHostInfo::localHostName().toLocal8Bit().left(256);
    QByteArray line = "client KESTREL " + host + ' ' + Monitor::version().toLatin1()
                      + " connections: " + QByteArray::number(m_Monitor ? m_Monitor->connectionCount() : 0)
                      + " frontEndID2: " + (m_Monitor ? m_Monitor->frontEndID2().toLatin1() : QByteArray());
    if (m_Encapsulation)
        line += " encapsulation: 1";
    if (!m_Compression.isEmpty())
        line += " compression: " + m_Compression.toLatin1();
    if (m_FileTransferOn)
        line += " filetransfer: 1";
    line += '\n';
    if (m_Monitor && m_Monitor->monitorView())
        m_Monitor->monitorView()->writeLog(this, QString::fromLatin1(line), TvlMessageType::FromFrontEnd);
    writeText(line);
}

// Whether the peer may connect is settled first: one that may not puts
// nothing on the screen, not even a question about its version.
void Controller::answerHandshake(const QString& frontEndID, const QString& version)
{
    holdInput();
    m_Authorising = true;
    m_HandshakePresented = true;
    authorize(frontEndID, [this, version](bool authorised) {
        if (!authorised) {
            m_Authorising = false;
            logComment(QStringLiteral("command failed: meta: front end not authorised"));
            closeConnection();
        } else if (version.isNull() || version == metaNames::protocolVersion) {
            m_Authorising = false;
            admitWithAnswer();
        } else {
            askAboutVersion(version);
        }
        releaseInput();
    });
}

void Controller::admitWithAnswer()
{
    admit();
    sendHandshake();
}

void Controller::setHandshakeDeadline(int milliseconds)
{
    if (!m_Admitted)
        m_HandshakeTimer.start(milliseconds);
}

void Controller::admit()
{
    m_Admitted = true;
    m_HandshakeTimer.stop();
    if (m_Monitor)
        m_Monitor->connectionAdmitted(this);
}

void Controller::handshakeOverdue()
{
    // The user decides on a peer a box asks about, however long that takes.
    if (m_Admitted || m_Authorising || m_Closed)
        return;
    logComment(QStringLiteral("no handshake within %1 ms: the connection is closed").arg(m_HandshakeTimer.interval()));
    closeConnection();
}

void Controller::askAboutVersion(const QString& version)
{
    enum { Abort, Continue };
    QWidget* window = boxParent(m_Monitor);
    if (window) {
        window->showNormal();
        window->raise();
        window->activateWindow();
    }
    const PromptQueue::Box box{
        window,
        Prompter::Warning,
        QCoreApplication::translate("QObject", "Error"),
        QCoreApplication::translate("QObject", "Unexpected protocol version sent by the runtime system.\nYou can "
                                               "continue, but the application may be unstable..."),
        {QCoreApplication::translate("QObject", "&Abort"), QCoreApplication::translate("QObject", "&Continue")},
        Abort,
        -1};
    // The user decides, however long that takes; until then the peer is not let in.
    askBeforeGoingOn(box, [this, version](int button) {
        m_Authorising = false;
        if (button == Continue)
            admitWithAnswer();
        else
            refuseVersion(version);
    });
}

void Controller::refuseVersion(const QString& version)
{
    logComment(QStringLiteral("command failed: meta: protocol version %1 refused").arg(version));
    m_View.eventQueue().sendDestroyEvent(QStringLiteral("-2"),
                                         QStringLiteral("Unexpected interface version sent by the runtime system"));
    // The rest of the refused text is not run, as the text of any failed command.
    m_HeldRest.clear();
    // Not let in: it has its handshake time again to go, as the destroy event asks it to.
    if (m_HandshakeTimer.interval() > 0)
        m_HandshakeTimer.start();
}

void Controller::askBeforeGoingOn(const PromptQueue::Box& box, std::function<void(int button)> answered)
{
    holdInput();
    const auto answer = [this, answered](int button) {
        answered(button);
        releaseInput();
    };
    if (!PromptQueue::instance().ask(box, this, answer))
        answer(box.escapeButton);
}

void Controller::holdRest(const QString& text)
{
    if (!text.trimmed().isEmpty())
        m_HeldRest = text;
}

void Controller::releaseInput()
{
    if (--m_Holds == 0)
        QTimer::singleShot(0, this, &Controller::runHeldInput);
}

void Controller::runHeldInput()
{
    if (m_Holds > 0 || m_Closed || !PromptQueue::instance().mayReceive(this, [this] { runHeldInput(); }))
        return;
    PromptQueue::ReceiveScope receiving(this);
    DeleteGuard guard(this);
    // The calls that came in the same command as the one that held the input.
    m_CommandProcessor.runFrontCall();
    if (m_Holds > 0 || m_Closed)
        return;
    std::vector<HeldInput> held = std::exchange(m_HeldInput, {});
    const QString rest = std::exchange(m_HeldRest, QString());
    if (!rest.isEmpty())
        runCommandNow(rest, Logging::LoggedAlready);
    // Packets that came behind the held one.
    if (m_Encapsulation && !m_Closed && m_Holds == 0)
        receivePackets(nullptr, 0);
    for (auto it = held.begin(); it != held.end(); ++it) {
        if (m_Closed)
            return;
        if (m_Holds > 0) {
            // Held again: the rest waits for that box, still in order.
            m_HeldInput.insert(m_HeldInput.begin(), std::make_move_iterator(it), std::make_move_iterator(held.end()));
            return;
        }
        if (it->isCommand)
            runCommandNow(it->command);
        else
            receiveData(it->bytes.constData(), it->bytes.size());
    }
    if (m_Holds == 0 && !m_Closed)
        inputResumed();
}

// Keep-alive and the busy cursor

void Controller::ping()
{
    logComment(QStringLiteral("PING"));
    if (m_Encapsulation)
        sendPacket(QByteArray(), Ping);
    else if (connectionType() == QLatin1String("VM"))
        writeText(QByteArray(" "));
    restartPingTimer();
}

void Controller::setCursor()
{
    m_View.setWaitingForZRE(true);
}

// Ending

void Controller::closeApplication()
{
    if (!m_View.hasRootWidget() || isReplay()) {
        closeConnection();
        return;
    }
    logComment(QStringLiteral("Trying to close the application..."));
    if (m_Encapsulation)
        sendPacket(QByteArray(), Terminate);
    else
        m_View.eventQueue().sendDestroyEvent(QStringLiteral("0"), QStringLiteral("Application was terminated by user"));
    QTimer::singleShot(terminateDelay, this, &Controller::terminate);
}

void Controller::terminate()
{
    enum { Yes, No };
    // The box waits its turn; the answer is for this connection only while it runs.
    PromptQueue::instance().ask({boxParent(m_Monitor),
                                 Prompter::Warning,
                                 tr("Warning"),
                                 tr("The Runtime system is not responding...\nForce terminating the application "
                                    "?\nWarning: data may be lost !"),
                                 {tr("&Yes"), tr("&No")},
                                 Yes,
                                 No},
                                this, [this](int answer) {
                                    if (answer == Yes && !m_Closed)
                                        closeConnection();
                                });
}

void Controller::closeConnection()
{
    logComment(logComments::endOfConnection());
    m_Closed = true;
    m_PingTimer.stop();
    m_WaitCursorTimer.stop();
    QTimer::singleShot(0, this, &Controller::endConnectionMonitor);
}

void Controller::endConnectionMonitor()
{
    // A box or menu of this connection may keep the controller, and its tree, until it closes: a new
    // connection may meanwhile take the names this one had.
    m_View.withdraw();
    if (m_GuardDepth > 0) {
        m_RemovalPending = true;
        return;
    }
    if (m_Monitor)
        m_Monitor->removeConnection(this);
}

Controller::DeleteGuard::DeleteGuard(Controller* controller)
    : m_Controller(controller)
{
    ++m_Controller->m_GuardDepth;
}

Controller::DeleteGuard::~DeleteGuard()
{
    if (--m_Controller->m_GuardDepth == 0 && m_Controller->m_RemovalPending) {
        m_Controller->m_RemovalPending = false;
        QTimer::singleShot(0, m_Controller, &Controller::endConnectionMonitor);
    }
}

Controller::InputHold::InputHold(Controller* controller)
    : m_Guard(controller)
    , m_Controller(controller)
{
    m_Controller->holdInput();
}

Controller::InputHold::~InputHold()
{
    m_Controller->releaseInput();
}
