/*
 * Builds the registry through the view and listens unless the port is -1 or the use is usage only.
 * Each accepted socket becomes a ControllerVM, which registerConnection numbers and hands to the
 * registry. On removal, the id is signalled and the controller's deletion is left to the registry
 * or to deleteLater.
 */
#include "core/Monitor.h"

#include <QLibrary>
#include <QTcpServer>
#include <QTimer>
#include <QUuid>

#include "core/ControllerVM.h"
#include "core/MonitorServerSocket.h"
#include "core/MonitorViewBase.h"

namespace {
QString createUuidString()
{
    // Each call gives a fresh random UUID, so the two front-end identifiers differ from each
    // other.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}
} // namespace

Monitor::Monitor(int port, MonitorViewBase* view, bool strictPort, bool usageOnly)
    : m_Port(port)
    , m_StrictPort(strictPort)
    , m_View(view)
    , m_FrontEndID(createUuidString())
    , m_FrontEndID2(createUuidString())
{
    // With no view there is no registry; registerConnection and removeConnection both allow for
    // that null.
    m_Registry = m_View ? m_View->createRegistry(this) : nullptr;
    if (m_Port != -1 && !usageOnly)
        listen();
}

Monitor::~Monitor()
{
    delete m_Server;
    unloadAllModules();
}

void Monitor::listen()
{
    m_Server = new MonitorServerSocket(this);
    m_Server->setListenBacklogSize(listenBacklog);
    m_Server->listen(QHostAddress::Any, quint16(m_Port));
}

bool Monitor::isListening() const
{
    return m_Server && m_Server->isListening();
}

Controller* Monitor::newConnection(qintptr descriptor, bool replay)
{
    auto* controller = new ControllerVM(descriptor, this, replay, false);
    registerConnection(controller);
    return controller;
}

void Monitor::registerConnection(Controller* controller)
{
    // The counter only grows, so ids run "1", "2", … and are never reused, and connectionCount
    // counts every connection ever registered, not the open ones.
    ++m_ConnectionCounter;
    controller->setId(QString::number(m_ConnectionCounter));
    if (m_Registry)
        m_Registry->addApplication(controller);
}

void Monitor::removeConnection(Controller* controller)
{
    Q_EMIT connectionRemoved(controller->id());
    // Only when there is no registry, or remApplication returns false, does the monitor delete the
    // controller itself, and it does so later, from the event loop.
    if (!m_Registry || !m_Registry->remApplication(controller))
        controller->deleteLater();
}

bool Monitor::authorizeConnection(const QString& peer, bool)
{
    // An exact string match against the list; the wrong-key flag plays no part.
    return m_TrustedHosts.contains(peer);
}

void Monitor::loadTrustedHosts()
{}

void Monitor::saveTrustedHosts()
{}

QLibrary* Monitor::loadModule(const QString&)
{
    return nullptr;
}

bool Monitor::unloadModule(const QString&)
{
    return false;
}

bool Monitor::isModuleLoaded(const QString& name) const
{
    return m_Modules.contains(name);
}

void Monitor::unloadAllModules()
{
    qDeleteAll(m_Modules);
    m_Modules.clear();
}

void Monitor::setApplicationName(Controller* controller, const QString& name)
{
    if (m_View)
        m_View->setApplicationName(controller->id(), name);
}

QString Monitor::version()
{
    // Gives "version-build" from the two build macros.
    return QStringLiteral("%1-%2").arg(QStringLiteral(KESTREL_VERSION_TEXT), QStringLiteral(KESTREL_BUILD_TEXT));
}

void Monitor::setIcon(const QPixmap& pixmap)
{
    m_Icon = pixmap;
}

QString Monitor::mainFontKey()
{
    return QStringLiteral("/Fonts/MainFont/");
}
