#pragma once
// The one place where tags become node classes. Each node class registers
// its constructor under its tag; tags without a class make plain nodes.

#include <QString>
#include <QStringList>

#include "core/tree/Node.h"

class View;

using NodeConstructor = Node* (*)(Node* parent, const AttributeMap& attributes, View* view);

namespace NodeFactory {
// Registers the class made for a tag. "Action" is made by its class only
// under a Dialog; elsewhere it stays a plain node.
void registerClass(const QString& tag, NodeConstructor constructor);
bool isRegistered(const QString& tag);
QStringList registeredTags();
// The tag under which the class that makes a tag is registered ("Screen" is made by "Grid").
QString classTagOf(const QString& tag);

template <class T>
Node* construct(Node* parent, const AttributeMap& attributes, View* view)
{
    return new T(parent, attributes, view);
}
} // namespace NodeFactory

// Makes the node for a tag; "FunctionCall" becomes the View's pending call.
Node* createNode(Node* parent, AttributeMap& attributes, View* view, const QString& tag);
