#include "core/monitor/Monitor.h"
#include "core/Version.h"

#include <QHostAddress>
#include <QTimer>
#include <QUuid>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "core/images/BuiltinIcon.h"
#include "core/images/IcoFormat.h"
#include "core/look/PrototypeWidgets.h"
#include "core/monitor/MonitorKeyFilter.h"
#include "core/monitor/MonitorServerSocket.h"
#include "core/monitor/MonitorViewBase.h"
#include "core/monitor/Prompter.h"
#include "core/monitor/TrustedHostsFile.h"
#include "core/net/ControllerVM.h"
#include "core/settings/EtcFiles.h"
#include "platform/ProxyScript.h"

namespace {
QString createUuidString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

constexpr int highestPort = 65535;
} // namespace

Monitor::Monitor(int port, MonitorViewBase* view, PortSearch portSearch, MonitorUse use)
    : m_Port(port)
    , m_StrictPort(portSearch == PortSearch::StrictPort)
    , m_View(view)
    , m_FrontEndID(createUuidString())
    , m_FrontEndID2(createUuidString())
    , m_Pending(PendingConnections::shareOfDescriptors(pendingDescriptorShare))
    , m_StallTimeout(Socket::defaultStallTimeout)
{
    PrototypeWidgets::instance();
    MonitorKeyFilter::instance().setMonitor(this);
    registerIcoFormat();
    setIcon(QPixmap());
    EtcFiles::createDirectory();
    loadTrustedHosts();
    m_Registry = m_View ? m_View->createRegistry(this) : nullptr;
    // What befalls the system's proxy script (a host it was slow for, a
    // script that could not be had) is told where the user looks.
    connect(&platform::ProxyScript::instance(), &platform::ProxyScript::notice, this, [this](const QString& text) {
        if (m_View)
            m_View->writeLog(nullptr, text, TvlMessageType::Comment);
    });
    if (m_Port != -1 && use == MonitorUse::Serve)
        listen();
}

Monitor::~Monitor()
{
    delete m_Server;
    unloadAllModules();
    saveTrustedHosts();
    if (MonitorKeyFilter::instance().monitor() == this)
        MonitorKeyFilter::instance().setMonitor(nullptr);
}

// Listening

void Monitor::listen()
{
    while (m_Port >= 0 && m_Port <= highestPort) {
        m_Server = new MonitorServerSocket(this);
        m_Server->setListenBacklogSize(listenBacklog);
        if (m_Server->listen(QHostAddress::Any, quint16(m_Port))) {
            m_Port = m_Server->serverPort();
            // A port passed by on the way is no failure.
            m_ListenFailure.reset();
            return;
        }
        m_ListenFailure = ListenFailure{m_Server->serverError(), m_Server->errorString()};
        delete m_Server;
        m_Server = nullptr;
        // The search ends at the last port: past it the client cannot listen.
        if (m_StrictPort || m_Port == highestPort)
            break;
        ++m_Port;
    }
    qWarning("Cannot listen on port %d", m_Port);
    QTimer::singleShot(0, this, [this] {
        if (m_View)
            m_View->endMonitor();
    });
}

bool Monitor::isListening() const
{
    return m_Server && m_Server->isListening();
}

// Connections

Controller* Monitor::newConnection(qintptr descriptor, ConnectionSource source)
{
    if (source == ConnectionSource::Replay) {
        auto* controller = new ControllerVM(descriptor, this, source, KeyCheck::Skip);
        registerConnection(controller);
        return controller;
    }
    if (turnedAway(descriptor))
        return nullptr;
    return acceptPeer(new Socket(descriptor));
}

bool Monitor::turnedAway(qintptr descriptor)
{
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (getpeername(int(descriptor), reinterpret_cast<sockaddr*>(&peer), &size) != 0
        || !m_Pending.turnsAway(PendingConnections::addressOf(QHostAddress(reinterpret_cast<sockaddr*>(&peer)))))
        return false;
    // A runtime's handshake is one line: only what holds a whole line is read as any connection's is. A
    // byte or part of a line gives way like a silent connection.
    char came[4096];
    const ssize_t peeked = recv(int(descriptor), came, sizeof came, MSG_PEEK | MSG_DONTWAIT);
    if (peeked > 0 && std::memchr(came, '\n', size_t(peeked)))
        return false;
    ::close(int(descriptor));
    return true;
}

Controller* Monitor::acceptPeer(Socket* socket)
{
    if (m_AuthenticationMode == AuthenticationMode::Ask)
        return acceptAuthorized(socket);
    return startPeer(socket,
                     m_AuthenticationMode == AuthenticationMode::AcceptAll ? KeyCheck::Skip : KeyCheck::Required);
}

Controller* Monitor::acceptAuthorized(Socket* socket)
{
    // The socket is not read until the connection is accepted.
    const QString peer = socket->peerAddressText();
    if (m_TrustedHosts.contains(peer))
        return startPeer(socket, KeyCheck::Skip);
    // Held by the Monitor while the prompt waits; asked from the event loop.
    socket->setParent(this);
    holdWhileWaiting(socket, socket, {[socket] { refuse(socket); }, [] {}});
    authorizeConnection(peer, false, socket, [this, socket](bool authorised) {
        m_Pending.remove(socket);
        if (authorised)
            startPeer(socket, KeyCheck::Skip);
        else
            refuse(socket);
    });
    return nullptr;
}

Controller* Monitor::startPeer(Socket* socket, KeyCheck keyCheck)
{
    socket->setParent(nullptr);
    auto* controller = new ControllerVM(socket, this, ConnectionSource::Peer, keyCheck);
    // Numbered before a byte of it is read: its handshake answer counts it.
    registerConnection(controller);
    socket->setStallTimeout(m_StallTimeout);
    // The peer may have gone while the prompt was open.
    const bool gone = socket->socket().state() == QAbstractSocket::UnconnectedState;
    socket->setController(controller);
    if (gone) {
        controller->closeConnection();
        return controller;
    }
    // What has arrived is read first: a runtime whose handshake waits already is admitted at once, and
    // counts against no budget.
    socket->readWaiting();
    if (controller->isAdmitted() || controller->isClosed())
        return controller;
    // Until it is admitted it waits in the room of its address's share, and has only so long to present its
    // handshake, whatever it sends meanwhile.
    controller->setHandshakeDeadline(m_HandshakeTimeout);
    holdWhileWaiting(controller, socket,
                     {[controller, socket] {
                          if (!controller->isClosed())
                              controller->closeConnection();
                          // Its descriptor is free at once: a flood evicts many before the event loop deletes them.
                          socket->dropPeer();
                      },
                      [socket] { socket->readWaiting(); }});
    return controller;
}

void Monitor::holdWhileWaiting(QObject* connection, Socket* socket, PendingConnections::Peer peer)
{
    m_Pending.add(connection, PendingConnections::addressOf(socket->socket().peerAddress()), std::move(peer));
    if (const auto wait = m_Pending.untilRoom(); wait.count() > 0 && m_Server)
        m_Server->holdFor(wait);
}

void Monitor::refuse(Socket* socket)
{
    socket->closeConnection();
    socket->deleteLater();
}

void Monitor::registerConnection(Controller* controller)
{
    ++m_ConnectionCounter;
    controller->setId(QString::number(m_ConnectionCounter));
    m_Connections.append(controller);
    if (m_Registry)
        m_Registry->addApplication(controller);
}

void Monitor::connectionAdmitted(Controller* controller)
{
    m_Pending.remove(controller);
    if (m_Registry)
        m_Registry->applicationLetIn(controller);
}

void Monitor::removeConnection(Controller* controller)
{
    m_Pending.remove(controller);
    Q_EMIT connectionRemoved(controller->id());
    m_Connections.removeAll(controller);
    if (!m_Registry || !m_Registry->remApplication(controller))
        controller->deleteLater();
}

QList<Controller*> Monitor::connections() const
{
    QList<Controller*> result;
    for (const QPointer<Controller>& controller : m_Connections)
        if (controller)
            result.append(controller);
    return result;
}

PromptQueue::Box Monitor::newConnectionBox(const QString& peer, bool wrongKey) const
{
    const QString text =
        peer
        + (wrongKey ? tr(" tries to establish a connection, but has not the correct key.\nWould you like to "
                         "authorize it anyway ?")
                    : tr(" tries to establish a connection.\nWould you like to authorize it ?"));
    return {m_View ? m_View->windowWidget() : nullptr,
            Prompter::Warning,
            tr("New connection"),
            text,
            {tr("&Yes"), tr("&Always"), tr("&No")},
            NewConnectionYes,
            -1};
}

bool Monitor::acceptsAnswer(const QString& peer, int button)
{
    if (button == NewConnectionAlways && !m_TrustedHosts.contains(peer)) {
        m_TrustedHosts.append(peer);
        m_UnsavedHosts.append(peer);
        // Saved now: a client that ends by a signal or a crash keeps the answer too.
        saveTrustedHosts();
    }
    return button == NewConnectionYes || button == NewConnectionAlways;
}

void Monitor::authorizeConnection(const QString& peer, bool wrongKey, QObject* context,
                                  std::function<void(bool authorised)> decided)
{
    if (m_TrustedHosts.contains(peer)) {
        decided(true);
        return;
    }
    const auto answered = [this, peer, decided](int button) { decided(acceptsAnswer(peer, button)); };
    if (!PromptQueue::instance().ask(newConnectionBox(peer, wrongKey), context, answered))
        decided(false);
}

// Trusted hosts

void Monitor::loadTrustedHosts()
{
    const QString path = EtcFiles::readPath(trustedHostsFileName());
    if (TrustedHostsFile::read(path, m_TrustedHosts) == TrustedHostsFile::Refused)
        qWarning("%s could not be read: it stays as it is and no peer is trusted", qPrintable(path));
}

void Monitor::saveTrustedHosts()
{
    if (m_UnsavedHosts.isEmpty())
        return;
    // Merged with the file as it stands: another instance, or a hand, may
    // have added hosts since it was read.
    const QString path = EtcFiles::readPath(trustedHostsFileName());
    QStringList hosts;
    if (TrustedHostsFile::read(path, hosts) == TrustedHostsFile::Refused) {
        qWarning("%s could not be read: the hosts trusted now are not saved", qPrintable(path));
        return;
    }
    const qsizetype known = hosts.size();
    for (const QString& host : std::as_const(m_UnsavedHosts))
        if (!hosts.contains(host))
            hosts.append(host);
    if (hosts.size() != known && !TrustedHostsFile::write(EtcFiles::writePath(trustedHostsFileName()), hosts)) {
        qWarning("%s could not be written", qPrintable(EtcFiles::writePath(trustedHostsFileName())));
        return;
    }
    m_UnsavedHosts.clear();
}

// Identity

void Monitor::setApplicationName(Controller* controller, const QString& name)
{
    if (m_View)
        m_View->setApplicationName(controller->id(), name);
}

QString Monitor::version()
{
    return QStringLiteral("%1-%2").arg(versionText(), buildText());
}

QString Monitor::versionText()
{
    return QStringLiteral(KESTREL_VERSION_TEXT);
}

QString Monitor::buildText()
{
    return QStringLiteral(KESTREL_BUILD_TEXT);
}

void Monitor::setIcon(const QPixmap& pixmap)
{
    m_Icon = pixmap.isNull() ? builtinIcon() : pixmap;
}

QString Monitor::mainFontKey()
{
    return QStringLiteral("/Fonts/MainFont/");
}
