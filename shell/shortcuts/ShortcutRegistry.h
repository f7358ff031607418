#pragma once
// The shortcuts by name, kept in their configuration, and the running
// applications by connection number, shown in the monitor window's
// application list. The registry owns the applications: removing one deletes
// it (from the event loop, since it is removed from inside its own slot).

#include <QHash>
#include <QString>

#include "core/monitor/MonitorViewBase.h"
#include "shell/shortcuts/ShortcutConfig.h"

class MonitorView;
class QTreeWidget;
class Shortcut;
class TrayIcon;

class ShortcutRegistry : public ApplicationRegistry
{
public:
    explicit ShortcutRegistry(MonitorView* view);
    ~ShortcutRegistry() override;
    ShortcutRegistry(const ShortcutRegistry&) = delete;
    ShortcutRegistry& operator=(const ShortcutRegistry&) = delete;

    // Running applications
    void addApplication(Controller* controller) override;
    void applicationLetIn(Controller* controller) override;
    bool remApplication(Controller* controller) override;
    Controller* findApplication(const QString& id) const override;

    // Shortcuts. Every change is saved at once; a change that could not be
    // saved whole answers false (or the copy, for a duplicate) and the
    // configuration's errorString() says what was not saved and why.
    ShortcutConfig& config() { return m_Config; }
    Shortcut* findShortcut(const QString& name) const { return m_Config.find(name); }
    bool addShortcut(Shortcut* shortcut);
    // Saves after a shortcut was edited in place.
    bool saveShortcuts() { return m_Config.save(); }
    // Puts a new shortcut in the place of an old one, which is deleted.
    bool replaceShortcut(Shortcut* old, Shortcut* replacement);
    bool removeShortcut(Shortcut* shortcut);
    // A copy of the source (rules and what its stored form kept included)
    // under a new name, per user when asked.
    Shortcut* duplicateShortcut(const Shortcut* source, const QString& name, bool perUser);
    // The first "name (n)" that no shortcut has, n counting from 1.
    QString freeCopyName(const QString& name) const;

    // Fills the list (name, type, icon) and the tray's menus, when given.
    void fillShortcutList(QTreeWidget* list, TrayIcon* tray) const;

private:
    QHash<QString, Controller*> m_Applications;
    MonitorView* m_View;
    ShortcutConfig m_Config;
};
