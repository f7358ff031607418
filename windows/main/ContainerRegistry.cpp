/*
 * Keeps a process-wide map from names to container Views, held through guarded pointers so a
 * deleted View reads as null. Adding refuses a name held by a live View. Removing tears down every
 * child application attached to the container. Attaching joins a child to a live container. Each
 * refusal sends a destroy event with a negative code and queues an error box.
 */
#include "windows/main/ContainerRegistry.h"

#include <QCoreApplication>

#include "core/monitor/PromptQueue.h"
#include "core/protocol/Names.h"
#include "core/tree/Node.h"
#include "core/tree/View.h"

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("ContainerRegistry", text);
}
} // namespace

ContainerRegistry& ContainerRegistry::instance()
{
    // Created on first use and never deleted.
    static ContainerRegistry* registry = new ContainerRegistry;
    return *registry;
}

void ContainerRegistry::showError(const QString& text)
{
    // Raised by a peer: the box waits its turn, and a repeat joins it.
    PromptQueue::instance().inform(nullptr, Prompter::Critical, tr("Error"), text);
}

bool ContainerRegistry::addContainer(const QString& name, View* view)
{
    // exists reads the guarded pointer, so a name whose View has gone can be registered again;
    // insert then replaces the old entry.
    if (exists(name)) {
        const QString text = tr("The container '%1' already exists").arg(name);
        view->eventQueue().sendDestroyEvent(QStringLiteral("-100"), text);
        showError(text);
        return false;
    }
    m_Containers.insert(name, view);
    return true;
}

void ContainerRegistry::removeContainer(const QString& name, const View* view)
{
    const auto it = m_Containers.constFind(name);
    // Returns if the name is unknown or is held by a different live View; an entry whose View is
    // gone is simply removed.
    if (it == m_Containers.constEnd() || (it->data() && it->data() != view))
        return;
    if (View* container = it->data()) {
        const QString text = tr("The container '%1' was destroyed").arg(name);
        // Destroying a child's tree detaches it: walk a copy.
        const QList<View*> children = container->childApplications();
        for (View* child : children) {
            child->setContainerGone();
            child->eventQueue().sendDestroyEvent(QStringLiteral("-101"), text);
            child->destroyTree();
        }
    }
    m_Containers.remove(name);
}

View* ContainerRegistry::attachChild(const QString& name, View* child)
{
    // An empty name is never looked up and counts as a missing container.
    View* container = name.isEmpty() ? nullptr : m_Containers.value(name).data();
    if (!container) {
        const QString text = tr("The container '%1' doesn't exist").arg(name);
        child->eventQueue().sendDestroyEvent(QStringLiteral("-102"), text);
        showError(text);
        return nullptr;
    }
    container->addChildApplication(child);
    return container;
}

bool ContainerRegistry::exists(const QString& name) const
{
    // An unknown name gives a null QPointer, which converts to false.
    return m_Containers.value(name);
}

int ContainerRegistry::childCount(const QString& name) const
{
    const View* container = m_Containers.value(name).data();
    return container ? int(container->childApplications().size()) : 0;
}

int ContainerRegistry::childInstances(const QString& name, const QString& appName) const
{
    const View* container = m_Containers.value(name).data();
    if (!container)
        return 0;
    int count = 0;
    for (const View* child : container->childApplications()) {
        const Node* root = child->rootNode();
        if (root && root->attribute(attrs::name) == appName)
            ++count;
    }
    return count;
}
