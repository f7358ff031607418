#pragma once
// Message: one message of the ZRE for the status bar of a window.

#include <QPointer>

#include "core/tree/Node.h"
#include "core/tree/NodeRoles.h"

class WindowNode;

class MessageNode : public Node, public MessageRole
{
public:
    MessageNode(Node* parent, const AttributeMap& attributes, View* view);
    ~MessageNode() override;

    int kind() const override;
    // A changed message is queued again and shown after the command.
    void endUpdate() override;

    void setWindow(Node* window) override;
    // Called by a Window that goes away.
    void forgetWindow(const WindowNode* window);

private:
    WindowNode* m_Window = nullptr;
};
