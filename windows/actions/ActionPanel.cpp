/*
 * Defines the interfaces' destructors and finds a node's action panel through the
 * ActionPanelHolder role of its window node.
 */
#include "windows/actions/ActionPanel.h"

#include "core/tree/Node.h"
#include "core/tree/NodeRoles.h"

ActionPanel::~ActionPanel() = default;
ActionPanelHolder::~ActionPanelHolder() = default;

ActionPanel* actionPanelOf(const Node* node)
{
    const auto* holder = nodeRole<const ActionPanelHolder>(node->windowNode());
    return holder ? holder->actionPanel() : nullptr;
}
