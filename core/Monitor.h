/*
 * Declares a QObject that owns the listening server if there is one, the registry made by its view
 * and the table of loaded modules, and that numbers connections from one counter. The view may be
 * null. A port of -1 means no server is made. The server socket calls newConnection, which
 * registers the controller. removeConnection emits connectionRemoved before the controller is let
 * go.
 */
#pragma once
// The connection side of the monitor window: listening, authorisation,
// connection numbers, trusted hosts, the module table and the front-end
// identifiers.

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>

class ApplicationRegistry;
class Controller;
class MonitorViewBase;
class QLibrary;
class QTcpServer;

class Monitor : public QObject
{
    Q_OBJECT
public:
    // 6400 is offered as a default for callers; the constructor uses only the port it is given.
    static constexpr int defaultPort = 6400;
    // Passed to the server's setListenBacklogSize before it listens.
    static constexpr int listenBacklog = 100;

    Monitor(int port, MonitorViewBase* view, bool strictPort, bool usageOnly);
    ~Monitor() override;

    Controller* newConnection(qintptr descriptor, bool replay);
    void registerConnection(Controller* controller);
    void removeConnection(Controller* controller);
    bool authorizeConnection(const QString& peer, bool wrongKey);
    void loadTrustedHosts();
    void saveTrustedHosts();
    const QStringList& trustedHosts() const { return m_TrustedHosts; }

    QLibrary* loadModule(const QString& name);
    bool unloadModule(const QString& name);
    bool isModuleLoaded(const QString& name) const;
    void unloadAllModules();

    void setApplicationName(Controller* controller, const QString& name);
    static QString version();
    QPixmap icon() const { return m_Icon; }
    void setIcon(const QPixmap& pixmap);
    static QString mainFontKey();

    int port() const { return m_Port; }
    bool isListening() const;
    int connectionCount() const { return m_ConnectionCounter; }
    QString frontEndID() const { return m_FrontEndID; }
    QString frontEndID2() const { return m_FrontEndID2; }
    int authenticationMode() const { return m_AuthenticationMode; }
    // Narrowed to qint16, so modes outside -32768 to 32767 wrap.
    void setAuthenticationMode(int mode) { m_AuthenticationMode = qint16(mode); }
    MonitorViewBase* monitorView() const { return m_View; }
    ApplicationRegistry* registry() const { return m_Registry; }

Q_SIGNALS:
    void connectionRemoved(const QString& id);

private:
    void listen();

    int m_Port;
    bool m_StrictPort;
    // Stays null unless the constructor called listen, and isListening reports false while it is.
    QTcpServer* m_Server = nullptr;
    ApplicationRegistry* m_Registry = nullptr;
    MonitorViewBase* m_View;
    int m_ConnectionCounter = 0;
    QPixmap m_Icon;
    // Module names to their QLibrary objects, which unloadAllModules deletes.
    QHash<QString, QLibrary*> m_Modules;
    QStringList m_TrustedHosts;
    qint16 m_AuthenticationMode = 0;
    QString m_FrontEndID;
    QString m_FrontEndID2;
};
