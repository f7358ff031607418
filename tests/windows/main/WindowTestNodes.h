#pragma once
// A stand-in for a form field in the window tests, under the tag "Entry": a
// line edit that records when the user moves into it. The field layer's own
// nodes stay registered under their tags.

#include <QLineEdit>

#include "core/tree/Node.h"
#include "core/tree/NodeFactory.h"
#include "core/tree/NodeKind.h"
#include "core/tree/NodeRoles.h"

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

inline void registerWindowTestNodes()
{
    NodeFactory::registerClass(QStringLiteral("Entry"), &NodeFactory::construct<EntryField>);
}
