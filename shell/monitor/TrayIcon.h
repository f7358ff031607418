#pragma once
// The client's icon in the system tray: a tool tip, a menu that starts
// shortcuts by type, shows or hides the monitor window and ends the client,
// and click signals with which the window comes forward. The menu entries
// hold shortcut names, so an entry never outlives what it starts.

#include <QMenu>
#include <QObject>
#include <QPixmap>
#include <QSystemTrayIcon>

class MonitorView;
class Shortcut;

class TrayIcon : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString toolTip READ toolTip WRITE setToolTip)
    Q_PROPERTY(QPixmap icon READ icon WRITE setIcon)
public:
    // The system tray shows this many characters of the tool tip.
    static constexpr int maxToolTipLength = 63;

    TrayIcon(const QPixmap& icon, MonitorView* view);
    ~TrayIcon() override;

    // Whether the desktop has a tray to put the icon in.
    static bool isAvailable();

    QPixmap icon() const { return m_Icon; }
    QString toolTip() const { return m_ToolTip; }
    QMenu* menu() { return &m_Menu; }

    // Empties and disables the three shortcut menus.
    void clearApps();
    // Adds the shortcut to the menu of its "connecType" ("direct", "local"
    // or "http", exactly) and enables that menu.
    void addApp(const Shortcut* shortcut);

public Q_SLOTS:
    void setIcon(const QPixmap& icon);
    void setToolTip(const QString& toolTip);
    void show();
    void hide();

Q_SIGNALS:
    void clicked(const QPoint& position);
    void doubleClicked(const QPoint& position);

private:
    QMenu* addShortcutMenu(const QString& title, const QString& objectName);
    void activated(QSystemTrayIcon::ActivationReason reason);

    MonitorView* m_View;
    QMenu m_Menu;
    QMenu* m_DirectMenu;
    QMenu* m_HttpMenu;
    QMenu* m_LocalMenu;
    QPixmap m_Icon;
    QString m_ToolTip;
    QSystemTrayIcon m_Tray;
};
