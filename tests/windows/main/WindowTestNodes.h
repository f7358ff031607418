#pragma once
// Stand-ins for the field layer in the window tests: a form field with a
// line edit that records when the user moves into it, and a node that makes
// its window stretchable as a table does.

#include <QLineEdit>

#include "core/tree/Node.h"
#include "core/tree/NodeFactory.h"
#include "core/tree/NodeKind.h"
#include "core/tree/NodeRoles.h"
#include "tests/support/TestNodes.h"

class EntryField : public Node, public FieldRole
{
public:
    using Node::Node;

    int kind() const override { return NodeKind::FormField; }
    void createWidget() override
    {
        auto* edit = new QLineEdit(parent() ? parent()->widget() : nullptr);
        edit->setObjectName(widgetName());
        // Tall enough that a few dozen of them overflow any screen.
        edit->setMinimumHeight(40);
        setWidget(edit);
    }
    QWidget* editWidget() const override { return widget(); }
    void userEntered(int cursor) override { entered().append(QStringLiteral("%1@%2").arg(idRef()).arg(cursor)); }

    // The fields the user moved into, as "id@cursor".
    static QStringList& entered()
    {
        static QStringList list;
        return list;
    }
};

// Grows its window when "sizable" is "auto", as a table does.
class StretchNode : public TestNode
{
public:
    StretchNode(Node* parent, const AttributeMap& attributes, View* view)
        : TestNode(parent, attributes, view)
    {
        if (WindowRole* window = nodeRole<WindowRole>(windowNode()))
            window->setStretchable(true);
    }
};

inline void registerWindowTestNodes()
{
    TestNode::registerTag(QStringLiteral("Stretch"), NodeKind::Table, true);
    NodeFactory::registerClass(QStringLiteral("Stretch"), &NodeFactory::construct<StretchNode>);
    NodeFactory::registerClass(QStringLiteral("FormField"), &NodeFactory::construct<EntryField>);
}
