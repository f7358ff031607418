/*
 * Holds the nodes that carry per-name action defaults and the lookup over them. Neither node kind
 * makes a widget. A list directly under the UserInterface hands itself to the View as the
 * application's list. findActionDefault finds the first ActionDefaultList among a form's children
 * and passes it, or null, to the View's lookup. After widgets are created, a default named
 * interrupt pushes three accelerators onto the registered interrupt action. It prefers the current
 * window's form default to its own attributes.
 */
#include "windows/actions/ActionDefaults.h"

#include "core/protocol/Names.h"
#include "core/tree/ActionNode.h"
#include "core/tree/ActionRegistry.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"

Node* findActionDefault(View* view, Node* form, const QString& name)
{
    // Stays null for a null form or a form without a list, so the View's lookup is given no form
    // list.
    Node* formList = nullptr;
    if (form)
        for (Node* child : form->children())
            if (child->kind() == NodeKind::ActionDefaultList) {
                formList = child;
                // Only the first list child counts.
                break;
            }
    return view->findActionDefault(formList, name);
}

// ActionDefaultNode

ActionDefaultNode::ActionDefaultNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{}

int ActionDefaultNode::kind() const
{
    return NodeKind::ActionDefault;
}

void ActionDefaultNode::createWidget()
{
    // Defaults are data only and never appear on screen.
    markNoWidget();
}

void ActionDefaultNode::widgetsCreated()
{
    // The root's "interrupt" takes its keys from the defaults alone.
    if (attribute(attrs::name) != keyWords::interrupt)
        return;
    ActionRegistry& registry = view()->actionRegistry();
    ActionNode* interrupt = registry.findAction(keyWords::interrupt);
    if (!interrupt)
        return;
    // The current window's form may override the application's interrupt default. The lookup
    // starts there and falls back to this node.
    const Node* current =
        findActionDefault(view(), ActionNode::formOfWindow(view()->currentWindow()), keyWords::interrupt);
    const Node* given = current ? current : this;
    // Accelerator slots 1 to 3 take the three accelerator attributes in order.
    registry.changeAccelerator(1, given->attribute(attrs::acceleratorName), interrupt);
    registry.changeAccelerator(2, given->attribute(attrs::acceleratorName2), interrupt);
    registry.changeAccelerator(3, given->attribute(attrs::acceleratorName3), interrupt);
}

// ActionDefaultListNode

ActionDefaultListNode::ActionDefaultListNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{
    // A form finds its list among its children; the application's is the View's.
    if (parent && parent->kind() == NodeKind::UserInterface)
        view->setGlobalActionDefaults(this);
}

int ActionDefaultListNode::kind() const
{
    return NodeKind::ActionDefaultList;
}

void ActionDefaultListNode::createWidget()
{
    // Like its entries, the list shows nothing.
    markNoWidget();
}
