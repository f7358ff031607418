#pragma once
// The running applications by connection number, shown in the monitor
// window's application list. The registry owns them: removing one deletes it.

#include <QHash>
#include <QString>

#include "core/monitor/MonitorViewBase.h"

class MonitorView;

class ShortcutRegistry : public ApplicationRegistry
{
public:
    explicit ShortcutRegistry(MonitorView* view);
    ~ShortcutRegistry() override;
    ShortcutRegistry(const ShortcutRegistry&) = delete;
    ShortcutRegistry& operator=(const ShortcutRegistry&) = delete;

    void addApplication(Controller* controller) override;
    bool remApplication(Controller* controller) override;
    Controller* findApplication(const QString& id) const override;

private:
    QHash<QString, Controller*> m_Applications;
    MonitorView* m_View;
};
