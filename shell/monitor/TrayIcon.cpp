/*
 * Builds the tray icon and its menu: three shortcut submenus by connection type, followed by
 * Show/Hide and Exit, which call into the monitor view. The submenus start empty and disabled;
 * addApp fills one and enables it, and clearApps resets all three. Activations of the icon become
 * clicked or doubleClicked signals that carry the cursor position.
 */
#include "shell/monitor/TrayIcon.h"

#include <QCursor>

#include "shell/monitor/MonitorView.h"
#include "shell/shortcuts/Shortcut.h"

// m_Menu is declared before the three submenu pointers, so it already exists when addShortcutMenu
// adds to it. The submenus therefore come before the separators and actions added below.
TrayIcon::TrayIcon(const QPixmap& icon, MonitorView* view)
    : m_View(view)
    , m_DirectMenu(addShortcutMenu(tr("Direct"), QStringLiteral("directMenu")))
    , m_HttpMenu(addShortcutMenu(tr("HTTP"), QStringLiteral("httpMenu")))
    , m_LocalMenu(addShortcutMenu(tr("Local"), QStringLiteral("localMenu")))
    , m_Icon(icon)
    , m_Tray(this)
{
    m_Menu.setObjectName(QStringLiteral("trayMenu"));
    m_Menu.addSeparator();
    m_Menu.addAction(tr("Show/Hide"), view, &MonitorView::dblClickTray);
    m_Menu.addSeparator();
    m_Menu.addAction(tr("Exit"), view, &MonitorView::endMonitor);
    clearApps();
    m_Tray.setIcon(m_Icon);
    m_Tray.setContextMenu(&m_Menu);
    connect(&m_Tray, &QSystemTrayIcon::activated, this, &TrayIcon::activated);
}

TrayIcon::~TrayIcon()
{
    // Hidden here so that the icon leaves the tray when this object is destroyed.
    m_Tray.hide();
}

bool TrayIcon::isAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QMenu* TrayIcon::addShortcutMenu(const QString& title, const QString& objectName)
{
    QMenu* menu = m_Menu.addMenu(title);
    menu->setObjectName(objectName);
    // The entry holds the shortcut's name: a shortcut removed meanwhile is
    // looked up and not found, never reached through a stale pointer.
    connect(menu, &QMenu::triggered, m_View,
            [this](QAction* action) { m_View->startShortcutNamed(action->data().toString()); });
    return menu;
}

void TrayIcon::clearApps()
{
    for (QMenu* menu : {m_DirectMenu, m_HttpMenu, m_LocalMenu}) {
        menu->clear();
        menu->setEnabled(false);
    }
}

void TrayIcon::addApp(const Shortcut* shortcut)
{
    const QString type = shortcut->parameter(Shortcut::typeParameter());
    // Any other type, or no type at all, adds no entry.
    QMenu* menu = type == QLatin1String("direct")  ? m_DirectMenu
                  : type == QLatin1String("http")  ? m_HttpMenu
                  : type == QLatin1String("local") ? m_LocalMenu
                                                   : nullptr;
    if (!menu)
        return;
    QAction* action = menu->addAction(shortcut->name());
    // The name serves as both the entry's text and the data that the submenu's triggered handler
    // starts by.
    action->setData(shortcut->name());
    const QPixmap image(shortcut->parameter(Shortcut::iconParameter()));
    if (!image.isNull())
        action->setIcon(image);
    menu->setEnabled(true);
}

void TrayIcon::setIcon(const QPixmap& icon)
{
    m_Icon = icon;
    m_Tray.setIcon(icon);
}

void TrayIcon::setToolTip(const QString& toolTip)
{
    m_ToolTip = toolTip;
    // The full text is kept for toolTip(), but the tray gets only the first maxToolTipLength
    // characters.
    m_Tray.setToolTip(toolTip.left(maxToolTipLength));
}

void TrayIcon::show()
{
    m_Tray.show();
}

void TrayIcon::hide()
{
    m_Tray.hide();
}

void TrayIcon::activated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger)
        Q_EMIT clicked(QCursor::pos());
    else if (reason == QSystemTrayIcon::DoubleClick)
        Q_EMIT doubleClicked(QCursor::pos());
}
