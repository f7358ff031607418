#pragma once
// Defaults for the views of an action, by action name: its text, image,
// comment, accelerators and default view. A form's list comes before the
// application's.

#include "core/tree/Node.h"

class ActionDefaultNode : public Node
{
public:
    ActionDefaultNode(Node* parent, const AttributeMap& attributes, View* view);

    int kind() const override;
    void createWidget() override;
    void widgetsCreated() override;
};

class ActionDefaultListNode : public Node
{
public:
    ActionDefaultListNode(Node* parent, const AttributeMap& attributes, View* view);

    int kind() const override;
    void createWidget() override;
};

// The ActionDefault of that name for a form: the form's list first, then the application's.
Node* findActionDefault(View* view, Node* form, const QString& name);
