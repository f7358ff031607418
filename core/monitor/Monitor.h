#pragma once
// The connection side of the monitor window: listening, authorisation,
// connection numbers, trusted hosts, the module table and the front-end
// identifiers.

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "core/monitor/ModuleTable.h"

class ApplicationRegistry;
class Controller;
class MonitorViewBase;
class QLibrary;
class QTcpServer;

class Monitor : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultPort = 6400;
    static constexpr int listenBacklog = 100;

    // A port of -1 listens nowhere (connections are then handed in by the
    // caller); usage only (the command line asked for help) listens nowhere.
    Monitor(int port, MonitorViewBase* view, bool strictPort, bool usageOnly);
    ~Monitor() override;

    // Connections
    Controller* newConnection(qintptr descriptor, bool replay);
    void registerConnection(Controller* controller);
    void removeConnection(Controller* controller);
    bool authorizeConnection(const QString& peer, bool wrongKey);
    // The registered connections that still run, oldest first.
    QList<Controller*> connections() const;

    // Trusted hosts
    void loadTrustedHosts();
    void saveTrustedHosts();
    const QStringList& trustedHosts() const { return m_TrustedHosts; }
    static QString trustedHostsFileName() { return QStringLiteral("hosts.xml"); }

    // Extension modules
    QLibrary* loadModule(const QString& name) { return m_Modules.load(name); }
    bool unloadModule(const QString& name) { return m_Modules.unload(name); }
    bool isModuleLoaded(const QString& name) const { return m_Modules.isLoaded(name); }
    void unloadAllModules() { m_Modules.unloadAll(); }

    void setApplicationName(Controller* controller, const QString& name);
    // "version-build", as the handshake and the launchers give it.
    static QString version();
    static QString versionText();
    static QString buildText();
    QPixmap icon() const { return m_Icon; }
    // A null pixmap selects the built-in icon.
    void setIcon(const QPixmap& pixmap);
    static QString mainFontKey();

    // The port taken (after the search for a free one).
    int port() const { return m_Port; }
    bool isListening() const;
    int connectionCount() const { return m_ConnectionCounter; }
    QString frontEndID() const { return m_FrontEndID; }
    QString frontEndID2() const { return m_FrontEndID2; }
    int authenticationMode() const { return m_AuthenticationMode; }
    void setAuthenticationMode(int mode) { m_AuthenticationMode = qint16(mode); }
    MonitorViewBase* monitorView() const { return m_View; }
    ApplicationRegistry* registry() const { return m_Registry; }

Q_SIGNALS:
    void connectionRemoved(const QString& id);

private:
    void listen();
    Controller* acceptAuthorized(qintptr descriptor);

    int m_Port;
    bool m_StrictPort;
    QTcpServer* m_Server = nullptr;
    ApplicationRegistry* m_Registry = nullptr;
    MonitorViewBase* m_View;
    int m_ConnectionCounter = 0;
    QPixmap m_Icon;
    ModuleTable m_Modules;
    QStringList m_TrustedHosts;
    // False when hosts.xml exists but could not be read: it is then kept.
    bool m_TrustedHostsWritable = true;
    qint16 m_AuthenticationMode = 0;
    QString m_FrontEndID;
    QString m_FrontEndID2;
    QList<QPointer<Controller>> m_Connections;
};
