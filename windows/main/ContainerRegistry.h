#pragma once
// The process-wide registry of MDI containers by name: child applications
// (other connections) join a container by its name and show their windows in
// its workspace. Also answers the container front calls of the "wci" module.

#include <QHash>
#include <QPointer>
#include <QString>

#include "core/tree/UiHooks.h"

class View;

class ContainerRegistry : public ContainerAnswers
{
public:
    static ContainerRegistry& instance();

    // A second container of a registered name is refused with "-100" (false).
    bool addContainer(const QString& name, View* view);
    // When the name is the view's: sends "-101" to each attached child and destroys its tree; then
    // forgets the name. A name that another container took meanwhile stays its.
    void removeContainer(const QString& name, const View* view);
    // The container's View, or null after "-102" to the child.
    View* attachChild(const QString& name, View* child);

    // The answers of the front calls "containerexists", "childcount" and "childinstances".
    bool exists(const QString& name) const override;
    int childCount(const QString& name) const override;
    // Attached children whose root has "name" equal to appName.
    int childInstances(const QString& name, const QString& appName) const override;

private:
    ContainerRegistry() = default;
    // The error box after the destroy event, from the event loop in its
    // turn: the command being processed is never held up by a box.
    static void showError(const QString& text);

    QHash<QString, QPointer<View>> m_Containers;
};
