#include "shell/shortcuts/ShortcutRegistry.h"

#include <QTreeWidget>
#include <algorithm>

#include "core/net/Controller.h"
#include "core/tree/UiHooks.h"
#include "shell/monitor/MonitorView.h"
#include "shell/monitor/TrayIcon.h"
#include "shell/shortcuts/Shortcut.h"

ShortcutRegistry::ShortcutRegistry(MonitorView* view)
    : m_View(view)
{
    // The image loader finds its picture directories among the configuration's parameters.
    UiHooks::instance().configParameter = [this](const QString& name) { return m_Config.getParameter(name); };
}

ShortcutRegistry::~ShortcutRegistry()
{
    UiHooks::instance().configParameter = nullptr;
    qDeleteAll(std::exchange(m_Applications, {}));
}

// Running applications

void ShortcutRegistry::addApplication(Controller* controller)
{
    m_Applications.insert(controller->id(), controller);
    m_View->addApplication(QStringLiteral("application"), controller->id(), controller->connectionType());
}

void ShortcutRegistry::applicationLetIn(Controller*)
{
    // A port scan or a health check that connects and goes is no application: only one let in
    // ends the client with -X when it is the last.
    m_View->setToCloseOk();
}

bool ShortcutRegistry::remApplication(Controller* controller)
{
    if (controller->id().isEmpty() || m_Applications.value(controller->id()) != controller)
        return false;
    m_View->remApplication(controller);
    m_Applications.remove(controller->id());
    // The controller asks for its removal from one of its own slots.
    controller->deleteLater();
    m_View->checkClose();
    return true;
}

Controller* ShortcutRegistry::findApplication(const QString& id) const
{
    return m_Applications.value(id);
}

// Shortcuts

bool ShortcutRegistry::addShortcut(Shortcut* shortcut)
{
    m_Config.insert(shortcut);
    return m_Config.save();
}

bool ShortcutRegistry::replaceShortcut(Shortcut* old, Shortcut* replacement)
{
    m_Config.take(old);
    // A start of the old shortcut may still be on the stack.
    old->deleteLater();
    return addShortcut(replacement);
}

bool ShortcutRegistry::removeShortcut(Shortcut* shortcut)
{
    m_Config.take(shortcut);
    shortcut->deleteLater();
    return m_Config.save();
}

Shortcut* ShortcutRegistry::duplicateShortcut(const Shortcut* source, const QString& name, bool perUser)
{
    Shortcut* copy = Shortcut::createCopy(*source, source->type());
    copy->setParameter(Shortcut::nameParameter(), name);
    if (perUser)
        copy->setParameter(Shortcut::localParameter(), QStringLiteral("1"));
    addShortcut(copy);
    return copy;
}

QString ShortcutRegistry::freeCopyName(const QString& name) const
{
    for (int number = 1;; ++number) {
        const QString copy = QStringLiteral("%1 (%2)").arg(name, QString::number(number));
        if (!findShortcut(copy))
            return copy;
    }
}

void ShortcutRegistry::fillShortcutList(QTreeWidget* list, TrayIcon* tray) const
{
    list->clear();
    const QPixmap fallback = m_View->getMonitor().icon();
    QList<Shortcut*> shortcuts = m_Config.shortcuts();
    for (const Shortcut* shortcut : std::as_const(shortcuts)) {
        auto* row = new QTreeWidgetItem(list, {shortcut->name(), shortcut->parameter(Shortcut::typeParameter())});
        row->setIcon(0, MonitorView::listIcon(shortcut->parameter(Shortcut::iconParameter()), fallback));
    }
    if (!tray)
        return;
    tray->clearApps();
    std::stable_sort(shortcuts.begin(), shortcuts.end(),
                     [](const Shortcut* a, const Shortcut* b) { return a->name().toLower() < b->name().toLower(); });
    for (const Shortcut* shortcut : std::as_const(shortcuts))
        tray->addApp(shortcut);
}
