#pragma once
// The monitor: Kestrel's main window. It owns the Monitor, lists the running
// applications, receives the texts of later starts and runs the shut-down
// sequence that ends the event loop.

#include <QTimer>
#include <QWidget>

#include "core/monitor/Monitor.h"
#include "core/monitor/MonitorViewBase.h"
#include "shell/app/MonitorArgs.h"

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class ShortcutRegistry;

class MonitorView : public QWidget, public MonitorViewBase
{
    Q_OBJECT
public:
    static constexpr int endPollInterval = 100;

    MonitorView(QWidget* parent, const QString& name, const MonitorArgs& args);
    ~MonitorView() override;

    // MonitorViewBase
    void writeLog(const Controller* controller, const QString& text, TvlMessageType type) override;
    void setApplicationName(const QString& id, const QString& name) override;
    QWidget* windowWidget() override { return this; }
    bool isAdmin() const override { return m_Admin; }
    void fontChoice(QWidget* parent, bool reset) override;
    ApplicationRegistry* createRegistry(Monitor* monitor) override;

    Monitor& getMonitor() { return m_Monitor; }
    bool isDebug() const { return m_Debug; }

    // The application list
    void addApplication(const QString& name, const QString& id, const QString& kind);
    void remApplication(Controller* controller);
    int getApplicationCount() const;
    void setToCloseOk();
    void checkClose();

    void startRSHd();
    // The last text another start handed over.
    QString instanceText() const { return m_InstanceText; }

public Q_SLOTS:
    void instanceMessage(const QString& text);
    void setExitStatus(int status) { m_ExitStatus = status; }
    void invokeShortcut(const QString& name, const QString& user, const QString& host, const QString& password,
                        const QString& command);
    void startDirectConnection(const QString& user, const QString& host, const QString& password,
                               const QString& command, const QString& type);
    void endMonitor() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private Q_SLOTS:
    void endTimeOut();
    void slotInvokeShortcut();
    void about(bool usage);
    void doInstanceMessage();

private:
    struct PendingStart
    {
        QString shortcutName;
        QString user;
        QString host;
        QString password;
        QString command;
        QString type;
    };

    void buildForm();
    void translateMenuTexts();
    void invokeShortcutDirect(const PendingStart& start);
    void showNormalRaised();
    QTreeWidgetItem* applicationRow(const QString& id) const;
    bool confirmEnd();

    Monitor m_Monitor;
    ShortcutRegistry* m_Registry = nullptr;
    QTimer m_EndTimer;
    bool m_Debug;
    bool m_Admin;
    PendingStart m_Pending;
    bool m_CloseOnLast;
    bool m_CloseArmed = false;
    QString m_InstanceText;
    int m_ExitStatus = 0;
    bool m_Ended = false;
    QLineEdit* m_TxtPort = nullptr;
    QTreeWidget* m_Connections = nullptr;
};
