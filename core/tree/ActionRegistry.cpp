#include "core/tree/ActionRegistry.h"

// Pending: actions by name, their users by window, the accelerator maps and the action states.
ActionRegistry::ActionRegistry(View*)
{}

Node* ActionRegistry::findAction(const QString&) const
{
    return nullptr;
}

Node* ActionRegistry::findByAccelerator(const QString&) const
{
    return nullptr;
}

Node* ActionRegistry::findByAcceleratorChar(const QString&) const
{
    return nullptr;
}

void ActionRegistry::updateDefaultViews()
{}

void ActionRegistry::updateActiveStates()
{}

void ActionRegistry::buildActionPopup(QMenu*) const
{}
