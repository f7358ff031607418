#include "shell/shortcuts/ShortcutRegistry.h"

#include "core/net/Controller.h"
#include "shell/monitor/MonitorView.h"

ShortcutRegistry::ShortcutRegistry(MonitorView* view)
    : m_View(view)
{}

ShortcutRegistry::~ShortcutRegistry()
{
    qDeleteAll(std::exchange(m_Applications, {}));
}

void ShortcutRegistry::addApplication(Controller* controller)
{
    m_Applications.insert(controller->id(), controller);
    m_View->addApplication(QStringLiteral("application"), controller->id(), controller->connectionType());
    m_View->setToCloseOk();
}

bool ShortcutRegistry::remApplication(Controller* controller)
{
    if (controller->id().isEmpty() || m_Applications.value(controller->id()) != controller)
        return false;
    m_View->remApplication(controller);
    m_Applications.remove(controller->id());
    delete controller;
    m_View->checkClose();
    return true;
}

Controller* ShortcutRegistry::findApplication(const QString& id) const
{
    return m_Applications.value(id);
}
