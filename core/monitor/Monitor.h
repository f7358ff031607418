#pragma once
// The connection side of the monitor window: listening, authorisation,
// connection numbers, trusted hosts, the module table and the front-end
// identifiers.

#include <QAbstractSocket>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/monitor/ModuleTable.h"
#include "core/monitor/PendingConnections.h"
#include "core/monitor/PromptQueue.h"
#include "core/net/ConnectionFlags.h"

class ApplicationRegistry;
class Controller;
class Module;
class MonitorServerSocket;
class MonitorViewBase;
class Socket;

// How a new connection is authorised (the -A option).
enum class AuthenticationMode {
    // Every connection is accepted.
    AcceptAll = 0,
    // The user is asked at once, unless the peer is trusted.
    Ask = 1,
    // The ZRE's front-end identifier is checked; a wrong one is asked about unless the peer is trusted.
    CheckKeyAsk = 2,
    // The ZRE's front-end identifier is checked; a wrong one is refused, trusted or not.
    CheckKeyRefuse = 3,
};

// Whether the Monitor tries the next ports while its port is taken, or ends the client.
enum class PortSearch { NextFree, StrictPort };
// Whether the Monitor serves connections, or only stands for the usage text (no listening).
enum class MonitorUse { Serve, UsageOnly };

class Monitor : public QObject
{
    Q_OBJECT
public:
    static constexpr int defaultPort = 6400;
    // Deep enough for what comes while the listener waits a moment (a hold, a pause for descriptors, the
    // event loop's turn); the system's own bound (somaxconn) applies too.
    static constexpr int listenBacklog = 4096;
    // The time a peer has to present its handshake (a box that asks the user about it does not count).
    static constexpr int defaultHandshakeTimeout = 30000;
    // Connections not admitted yet may hold this share of the process's descriptors: one in so many.
    static constexpr int pendingDescriptorShare = 4;
    // Raises the process's descriptor limit (never past its hard limit) so far that the room of connections
    // not admitted yet is as large as it may be. Once, before a serving client listens.
    static void raiseDescriptorLimit() { PendingConnections::raiseDescriptorLimit(pendingDescriptorShare); }

    // A port of -1 listens nowhere (connections are then handed in by the
    // caller); usage only (the command line asked for help) listens nowhere.
    Monitor(int port, MonitorViewBase* view, PortSearch portSearch, MonitorUse use);
    ~Monitor() override;

    // Connections. In authentication mode Ask an untrusted peer is asked
    // about from the event loop: null is returned and the connection, once
    // accepted, is registered then. A new connection is registered before
    // anything of it is read; what has arrived of it is read at once. One
    // turned away for its address's share is closed at once (null too).
    Controller* newConnection(qintptr descriptor, ConnectionSource source);
    void registerConnection(Controller* controller);
    void removeConnection(Controller* controller);
    // The connection's peer finished its handshake (or, where no key is checked, ran a command): it
    // counts no more against the connections that wait to be admitted, and it is an application
    // from now on (one that ends the client with -X when it is the last).
    void connectionAdmitted(Controller* controller);
    void setHandshakeTimeout(int milliseconds) { m_HandshakeTimeout = milliseconds; }
    // How long a peer's connection waits for it to take its answers, once what it sent ahead fills
    // what is read ahead of it.
    void setStallTimeout(int milliseconds) { m_StallTimeout = milliseconds; }
    // Whether a peer may stay: a trusted peer at once, any other once the
    // user answered the "New connection" box (unless the context is gone
    // by then). A box the queue refuses refuses the peer.
    void authorizeConnection(const QString& peer, bool wrongKey, QObject* context,
                             std::function<void(bool authorised)> decided);
    // The registered connections that still run, oldest first.
    QList<Controller*> connections() const;
    // Connections that wait to be admitted, as their room counts them.
    int pendingCount() const { return m_Pending.count(); }

    // Trusted hosts
    void loadTrustedHosts();
    // Adds the hosts trusted in this run to hosts.xml as the file stands now;
    // the file is written only when that changes it.
    void saveTrustedHosts();
    const QStringList& trustedHosts() const { return m_TrustedHosts; }
    static QString trustedHostsFileName() { return QStringLiteral("hosts.xml"); }

    // Extension modules
    Module* loadModule(const QString& name) { return m_Modules.load(name); }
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
    // Why the client listens nowhere: what refused the last port tried.
    struct ListenFailure
    {
        QAbstractSocket::SocketError error;
        QString text;
    };
    // None while the client listens, or when it was not to listen.
    const std::optional<ListenFailure>& listenFailure() const { return m_ListenFailure; }
    int connectionCount() const { return m_ConnectionCounter; }
    QString frontEndID() const { return m_FrontEndID; }
    QString frontEndID2() const { return m_FrontEndID2; }
    AuthenticationMode authenticationMode() const { return m_AuthenticationMode; }
    void setAuthenticationMode(AuthenticationMode mode) { m_AuthenticationMode = mode; }
    MonitorViewBase* monitorView() const { return m_View; }
    ApplicationRegistry* registry() const { return m_Registry; }

Q_SIGNALS:
    void connectionRemoved(const QString& id);

private:
    void listen();
    enum NewConnectionButton { NewConnectionYes, NewConnectionAlways, NewConnectionNo };
    // A newcomer from an address that holds its share of the full room is closed as it comes, unless
    // what came with it may be a command: nothing is made for it.
    bool turnedAway(qintptr descriptor);
    Controller* acceptPeer(Socket* socket);
    // Authentication mode Ask: a peer that is not trusted waits for the user's answer.
    Controller* acceptAuthorized(Socket* socket);
    Controller* startPeer(Socket* socket, KeyCheck keyCheck);
    static void refuse(Socket* socket);
    // Takes the connection into the room of those waiting to be admitted; while none there may give
    // way to the next, newcomers wait in the system's queue.
    void holdWhileWaiting(QObject* connection, Socket* socket, PendingConnections::Peer peer);
    PromptQueue::Box newConnectionBox(const QString& peer, bool wrongKey) const;
    bool acceptsAnswer(const QString& peer, int button);

    int m_Port;
    bool m_StrictPort;
    MonitorServerSocket* m_Server = nullptr;
    std::optional<ListenFailure> m_ListenFailure;
    ApplicationRegistry* m_Registry = nullptr;
    MonitorViewBase* m_View;
    int m_ConnectionCounter = 0;
    QPixmap m_Icon;
    ModuleTable m_Modules;
    QStringList m_TrustedHosts;
    // Trusted during this run and not yet in hosts.xml.
    QStringList m_UnsavedHosts;
    AuthenticationMode m_AuthenticationMode = AuthenticationMode::AcceptAll;
    QString m_FrontEndID;
    QString m_FrontEndID2;
    QList<QPointer<Controller>> m_Connections;
    PendingConnections m_Pending;
    int m_HandshakeTimeout = defaultHandshakeTimeout;
    int m_StallTimeout;
};
