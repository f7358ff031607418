#pragma once
// The monitor window's form: the Information group, the tabs of shortcuts,
// options, connections and terminals, and the Exit and About buttons. Every
// text is set by languageChange() in the context "ViewTemplate".

#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTreeWidget;

class ViewTemplate : public QWidget
{
    Q_OBJECT
public:
    explicit ViewTemplate(QWidget* parent, Qt::WindowFlags flags);

protected:
    void languageChange();
    void changeEvent(QEvent* event) override;

    QGroupBox* grp_Information;
    QLabel* lblVersion;
    QLabel* lblPort;
    QLabel* lblBuild;
    QLineEdit* txtVersion;
    QLineEdit* txtPort;
    QLineEdit* txtBuild;
    QPushButton* btnExit;
    QPushButton* btnAbout;
    QTabWidget* tab;

    QWidget* tab_shortcuts;
    QTreeWidget* lvShortcuts;
    QGroupBox* grpShortcuts;
    QPushButton* btnRemoveShortcut;
    QPushButton* btnAddShortcut;
    QPushButton* btnStart;
    QPushButton* btnDupShortcut;
    QPushButton* btnEditShortcut;
    // Says when config.xml could not be read or a change not saved.
    QLabel* lblShortcutStatus;

    QWidget* tab_options;
    QGroupBox* grpLog;
    QLineEdit* txtLogFile;
    QPushButton* btnLoadLog;
    QPushButton* btnLogStop;
    QPushButton* btnLogPause;
    QPushButton* btnLogRecord;
    QPushButton* btnLogStart;
    QProgressBar* pbLog;
    QLabel* lblLog;
    QPushButton* btnSaveLog;
    QGroupBox* grpDirectories;
    QLabel* lblPathImages;
    QLineEdit* txtPathImages;
    QPushButton* btnPathImageBrowse;
    QLabel* lblPathIcon;
    QLineEdit* txtPathIcon;
    QPushButton* btnPathIconBrowse;
    QGroupBox* grpFont;
    QLabel* lblFont;
    QLineEdit* txtFont;
    QPushButton* btnFontChoice;
    QPushButton* btnFontReset;

    QWidget* tab_connections;
    QTreeWidget* lvConnections;
    QGroupBox* gbDebug;
    QPushButton* btnConsole;
    QCheckBox* check_ignoreSettings;
    QPushButton* btnRemove;
    QGroupBox* grpConnection;
    QPushButton* btnTerminateConnec;
    QPushButton* btnSwitchConnec;

    QWidget* tab_terminals;
    QGroupBox* grpTerminals;
    QPushButton* btnShowHide;
    QPushButton* btnTerminateTerminal;
    QTreeWidget* lvTerminals;

private:
    void buildShortcutsPage();
    void buildOptionsPage();
    void buildConnectionsPage();
    void buildTerminalsPage();
};
