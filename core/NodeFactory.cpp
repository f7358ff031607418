/*
 * Keeps a process-wide table from tag name to node constructor and builds nodes by tag, falling
 * back to a plain Node.
 */
#include "core/NodeFactory.h"

#include <QHash>

#include "core/Names.h"
#include "core/NodeKind.h"
#include "core/View.h"

namespace {
QHash<QString, NodeConstructor>& classes()
{
    // A function-local static, built on first use, so registration works from any point of
    // start-up.
    static QHash<QString, NodeConstructor> table;
    return table;
}

Node* constructPlain(Node* parent, const AttributeMap& attributes, View* view)
{
    return new Node(parent, attributes, view);
}
} // namespace

void NodeFactory::registerClass(const QString& tag, NodeConstructor constructor)
{
    // A second registration of the same tag replaces the first.
    classes().insert(tag, constructor);
}

bool NodeFactory::isRegistered(const QString& tag)
{
    return classes().contains(tag);
}

Node* createNode(Node* parent, AttributeMap& attributes, View* view, const QString& tag)
{
    // The caller's attributes receive the tag under internalNodeName before the node is built.
    attributes.insert(attrs::internalNodeName, tag);
    NodeConstructor constructor = constructPlain;
    // An Action gets its registered class only under a Dialog parent; a FunctionCall is always a
    // plain Node, queued on the view, which must then be non-null.
    if (tag == tags::Action) {
        if (parent && parent->kind() == NodeKind::Dialog)
            constructor = classes().value(tag, constructPlain);
    } else if (tag != tags::FunctionCall) {
        constructor = classes().value(tag, constructPlain);
    }
    Node* node = constructor(parent, attributes, view);
    if (tag == tags::FunctionCall)
        view->addPendingFunctionCall(node);
    return node;
}
