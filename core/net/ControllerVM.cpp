#include "core/net/ControllerVM.h"

#include <QTimer>

#include "core/monitor/Monitor.h"
#include "core/monitor/MonitorViewBase.h"
#include "core/monitor/PromptQueue.h"
#include "core/protocol/Names.h"

ControllerVM::ControllerVM(qintptr descriptor, Monitor* monitor, ConnectionSource source, KeyCheck keyCheck)
    : ControllerVM(new Socket(descriptor), monitor, source, keyCheck)
{
    m_Socket->setController(this);
}

ControllerVM::ControllerVM(Socket* socket, Monitor* monitor, ConnectionSource source, KeyCheck keyCheck)
    : Controller(monitor, 0, QString())
    , m_Socket(socket)
    , m_Replay(source == ConnectionSource::Replay)
    , m_CheckKey(keyCheck == KeyCheck::Required)
{
    // A file being sent goes on as the peer takes what was written.
    connect(&m_Socket->socket(), &QTcpSocket::bytesWritten, this, [this] { fileTransfer().bytesWritten(); });
}

ControllerVM::~ControllerVM()
{
    m_Socket.reset();
}

void ControllerVM::sendEvent(const QString& events, bool force)
{
    if (m_Replay) {
        // A replayed log has no peer: the next recorded command answers.
        takeToken();
        return;
    }
    Controller::sendEvent(events, force);
}

QString ControllerVM::connectionType() const
{
    return QStringLiteral("VM");
}

void ControllerVM::interrupt(const QString& actionName)
{
    if (actionName != keyWords::interrupt)
        return;
    logComment(actionName);
    if (isEncapsulated())
        sendPacket(QByteArray(), Interrupt);
    else if (!m_Replay)
        m_Socket->sendUrgentByte();
}

void ControllerVM::authorize(const QString& frontEndID, std::function<void(bool authorised)> decided)
{
    const auto decide = [this, decided = std::move(decided)](bool authorised) {
        m_Authorised = authorised;
        decided(authorised);
    };
    if (!m_CheckKey || frontEndID == monitor()->frontEndID())
        decide(true);
    else if (monitor()->authenticationMode() == AuthenticationMode::CheckKeyAsk)
        monitor()->authorizeConnection(m_Socket->peerAddressText(), true, this, decide);
    else
        decide(false);
}

void ControllerVM::inputResumed()
{
    // A replayed log has no peer to read: its player hands in the next commands.
    if (m_Replay)
        return;
    // Bytes that arrived while the input was held raise no signal of their own.
    QTimer::singleShot(0, m_Socket.get(), &Socket::readyRead);
}

void ControllerVM::dropPeer()
{
    m_Socket->dropPeer();
}

bool ControllerVM::supportsEncapsulation() const
{
    return true;
}

qint64 ControllerVM::bytesToWrite() const
{
    return m_Socket->socket().bytesToWrite();
}

void ControllerVM::writeData(const char* data, qint64 length)
{
    // A closed connection writes nothing: a peer that left must not be
    // reported as a network error after the fact.
    if (m_Replay || isClosed())
        return;
    if (m_Socket->write(data, length) < length) {
        QWidget* parent = monitor()->monitorView() ? monitor()->monitorView()->windowWidget() : nullptr;
        PromptQueue::instance().inform(parent, Prompter::Warning, menuTexts::networkError, menuTexts::networkErrorText);
    }
}
