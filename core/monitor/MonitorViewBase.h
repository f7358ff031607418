#pragma once
// What the connection side needs of the monitor window. The window itself
// lives in the shell; the core reaches it only through this interface.

#include <QString>

class ApplicationRegistry;
class Controller;
class Monitor;
class QWidget;

// The kind of a logged message.
enum TvlMessageType : int {
    FromZRE = 0,
    FromFrontEnd = 1,
    Comment = 2,
    FromApplicationServer = 3,
};

class MonitorViewBase
{
public:
    virtual ~MonitorViewBase();

    // The one logging entry for protocol lines and comments.
    virtual void writeLog(const Controller* controller, const QString& text, TvlMessageType type) = 0;
    virtual void setApplicationName(const QString& id, const QString& name) = 0;
    // Ends the client (the shut-down sequence of the monitor window).
    virtual void endMonitor() = 0;
    // The window over which boxes are shown.
    virtual QWidget* windowWidget() = 0;
    virtual bool isAdmin() const = 0;
    virtual void fontChoice(QWidget* parent, bool reset) = 0;
    // The registry of running applications, made once by the Monitor.
    virtual ApplicationRegistry* createRegistry(Monitor* monitor) = 0;

    // The directory of the application server's pictures, below its base URL.
    virtual QString getPictureUrl() const { return defaultPictureUrl(); }
    static QString defaultPictureUrl() { return QStringLiteral("/tvl/pics"); }

    // The program's directory, computed once per process.
    static QString getAppPath();
};

// The registry of running applications by connection number.
class ApplicationRegistry
{
public:
    virtual ~ApplicationRegistry();
    virtual void addApplication(Controller* controller) = 0;
    // The registered connection was let in: it passed its authorisation and its handshake (a
    // connection of the application server: its server answered). Until then it is no application
    // that the client waits for or ends after.
    virtual void applicationLetIn(Controller* controller) = 0;
    // Removes and deletes the controller; false when it was not registered.
    virtual bool remApplication(Controller* controller) = 0;
    virtual Controller* findApplication(const QString& id) const = 0;
};
