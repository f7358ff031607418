#pragma once
// The monitor: Kestrel's main window. It owns the Monitor, lists the
// shortcuts, the running applications and the terminals, holds the options,
// starts shortcuts, receives the texts of later starts and runs the
// shut-down sequence that ends the event loop.

#include <QFileDialog>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QList>
#include <QStringList>
#include <QTimer>

#include "core/monitor/Monitor.h"
#include "core/monitor/MonitorViewBase.h"
#include "core/monitor/Prompter.h"
#include "shell/app/MonitorArgs.h"
#include "shell/logs/Console.h"
#include "shell/logs/LogPlayer.h"
#include "shell/logs/ProtocolLog.h"
#include "shell/monitor/AboutBox.h"
#include "shell/monitor/ViewTemplate.h"

class AddShortCutDlg;
class DirectSh;
class QTreeWidgetItem;
class Shortcut;
class ShortcutRegistry;
class Term;
class TrayIcon;

class MonitorView : public ViewTemplate, public MonitorViewBase
{
    Q_OBJECT
public:
    static constexpr int endPollInterval = 100;
    static constexpr int terminalKillDelay = 500;

    MonitorView(QWidget* parent, const QString& name, const MonitorArgs& args);
    ~MonitorView() override;

    // MonitorViewBase
    void writeLog(const Controller* controller, const QString& text, TvlMessageType type) override;
    void setApplicationName(const QString& id, const QString& name) override;
    QWidget* windowWidget() override { return this; }
    bool isAdmin() const override { return m_Admin; }
    void fontChoice(QWidget* parent, bool reset) override;
    ApplicationRegistry* createRegistry(Monitor* monitor) override;

    // The path with the platform's separators.
    static QString convertPathToWindows(const QString& path);
    // A list row's icon: the image of the file, else the fallback, in 16 by 16.
    static QIcon listIcon(const QString& file, const QPixmap& fallback);

    Monitor& getMonitor() { return m_Monitor; }
    ShortcutRegistry* registry() const { return m_Registry; }
    TrayIcon* trayIcon() const { return m_TrayIcon; }
    bool isDebug() const { return m_Debug; }
    QString getPathToImages() const;
    QString getIconFileName() const;

    // The application list
    void addApplication(const QString& name, const QString& id, const QString& kind);
    void remApplication(Controller* controller);
    int getApplicationCount() const;
    // The terminal list; the window deletes a terminal when it is removed.
    void addTerminal(Term* term);
    int terminalCount() const { return int(m_TerminalRows.size()); }
    void setToCloseOk();
    void checkClose();

    void startRSHd();

    // Protocol logging and replay
    bool isLogging() const { return m_Recording; }
    Console& console() { return m_Console; }
    LogPlayer& logPlayer() { return m_Player; }
    ProtocolLog& protocolLog() { return m_ProtocolLog; }
    // The last text another start handed over.
    QString instanceText() const { return m_InstanceText; }

public Q_SLOTS:
    void removeTerminal();
    void removeTerminal(Term* term);
    void instanceMessage(const QString& text);
    void setExitStatus(int status) { m_ExitStatus = status; }
    void setDebug(bool on);
    void setAdmin(bool on);
    void startShortcut(QTreeWidgetItem* item);
    // Starts the shortcut of that name; nothing when there is none.
    void startShortcutNamed(const QString& name);
    void invokeShortcut(const QString& name, const QString& user, const QString& host, const QString& password,
                        const QString& command);
    void startDirectConnection(const QString& user, const QString& host, const QString& password,
                               const QString& command, const QString& type);
    void endMonitor() override;
    void dblClickTray();
    void clickTray();
    // Plays every log file of the directory, in name order.
    void replayLogDirectory(const QString& directory);

Q_SIGNALS:
    // A replay stopped or could not start.
    void loggingStopped();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void addShortcut();
    void editShortcutClk();
    void dupShortcutClk();
    void remShortcutClk();
    void startShortcutClk();
    void endTimeOut();
    void slotInvokeShortcut();
    void slotStartDirectConnection();
    void toggleSettings();
    void about(bool usage);
    void killLApplication();
    void imageBrowseClicked();
    void iconBrowseClicked();
    void fontChoiceClicked();
    void fontResetClicked();
    void pathToImageChanged(const QString& path);
    void switchToApp();
    void killTerminal();
    void hideShowTerminal();
    void iconChanged(const QString& path);
    void removeSettings();
    void doInstanceMessage();
    void openConsole();
    void logSaveClicked();
    void logLoadClicked();
    void logRecordClicked(int state);
    void logStopClicked();
    void logPauseClicked(int state);
    void logReplayClicked();
    void logReplayClicked(const QString& file);
    void logTimerTimeout();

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

    void connectForm();
    void translateMenuTexts();
    void applyMainFont();
    void displayFontString();
    void setUpTray();
    void setUpSettingsSwitch();
    void updateIcon();
    void updateShortcuts(const QString& current = QString());
    // Refills the lists after a change and says when it could not be saved.
    void shortcutsChanged(const QString& current = QString());
    // A shared shortcut while config.xml cannot be written.
    bool needsLocalCopy(const Shortcut* shortcut) const;
    // Asks whether to make a copy of the user's own instead.
    bool askLocalCopy(Prompter::Icon icon, const QString& caption);
    void setConfigParameter(const QString& name, const QString& value);
    // The status line of the shortcuts: why config.xml could not be read, and a failed save.
    void showShortcutStatus(const QString& saveError);
    void invokeShortcutDirect(const PendingStart& start);
    void showNormalRaised();
    QTreeWidgetItem* applicationRow(const QString& id) const;
    Term* terminalOf(const QTreeWidgetItem* row) const;
    Shortcut* selectedShortcut() const;
    // Runs the wizard on the shortcut (none: a new one) until its name is
    // not another shortcut's; false when it was cancelled.
    bool runWizard(Shortcut* shortcut);
    bool confirm(const QString& text);
    bool confirmEnd();
    void connectLogControls();
    // The log file the user picks in a file dialog; empty when cancelled.
    QString chooseLogFile(QFileDialog::AcceptMode mode);
    void startClicked();
    void logBox(const QString& text);

    // Before the Monitor: its connections log from their start.
    Console m_Console;
    ProtocolLog m_ProtocolLog;
    bool m_Recording = false;
    Monitor m_Monitor;
    LogPlayer m_Player;
    // The log files of a replayed directory, and the one being played.
    QStringList m_ReplayFiles;
    qsizetype m_ReplayFileIndex = 0;
    // The delay that replaces the recorded ones; -1 keeps them.
    qint32 m_LogTimeout;
    ShortcutRegistry* m_Registry = nullptr;
    TrayIcon* m_TrayIcon = nullptr;
    AboutBox m_AboutBox;
    QTimer m_EndTimer;
    AddShortCutDlg* m_ShortcutDialog;
    bool m_Debug;
    bool m_Admin;
    QHash<Term*, QTreeWidgetItem*> m_TerminalRows;
    // Starts and hand-overs wait here, oldest first: none is lost when
    // several arrive before the event loop takes the first.
    QList<PendingStart> m_PendingShortcuts;
    QList<PendingStart> m_PendingDirect;
    QStringList m_InstanceMessages;
    bool m_CloseOnLast;
    bool m_CloseArmed = false;
    QList<DirectSh*> m_DirectShortcuts;
    QString m_InstanceText;
    int m_ExitStatus = 0;
    // The shut-down sequence runs (or the window is being destroyed).
    bool m_Closing = false;
};
