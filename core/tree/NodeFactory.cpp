/*
 * Maps tags to node constructors and builds nodes with them. createNode records the tag as the
 * internal node name, picks the constructor through classTagOf with plain Node as the fallback,
 * and queues FunctionCall nodes on the View. A tag that is registered only later makes plain nodes
 * until then.
 */
#include "core/tree/NodeFactory.h"

#include <QHash>

#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"

namespace {
QHash<QString, NodeConstructor>& classes()
{
    // Built on first use, so registrations run from other files' static initializers find it
    // ready.
    static QHash<QString, NodeConstructor> constructors;
    return constructors;
}

Node* constructPlain(Node* parent, const AttributeMap& attributes, View* view)
{
    return new Node(parent, attributes, view);
}

// The class made for a tag under its parent; plain nodes for everything else.
NodeConstructor constructorFor(const QString& tag, const Node* parent)
{
    // An Action with no parent, or under a parent that is not a Dialog, stays plain even when its
    // class is registered.
    if (tag == tags::Action && !(parent && parent->kind() == NodeKind::Dialog))
        return constructPlain;
    return classes().value(NodeFactory::classTagOf(tag), constructPlain);
}
} // namespace

void NodeFactory::registerClass(const QString& tag, NodeConstructor constructor)
{
    classes().insert(tag, constructor);
}

bool NodeFactory::isRegistered(const QString& tag)
{
    return classes().contains(tag);
}

QStringList NodeFactory::registeredTags()
{
    return classes().keys();
}

QString NodeFactory::classTagOf(const QString& tag)
{
    // Two tags are made by another tag's class, and answer that class's kind.
    if (tag == tags::Screen)
        return tags::Grid;
    if (tag == tags::PageControl)
        return tags::Folder;
    return tag;
}

Node* createNode(Node* parent, AttributeMap& attributes, View* view, const QString& tag)
{
    attributes.insert(attrs::internalNodeName, tag);
    Node* node = constructorFor(tag, parent)(parent, attributes, view);
    if (tag == tags::FunctionCall)
        view->addPendingFunctionCall(node);
    return node;
}
