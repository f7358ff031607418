#include "windows/main/MessageNode.h"

#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "windows/main/WindowNode.h"

MessageNode::MessageNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{
    view->addMessage(this);
}

MessageNode::~MessageNode()
{
    view()->removeMessage(this);
    if (!m_Window)
        return;
    // The window forgets the message in every case, also while the tree is
    // torn down (a window tells the messages it still knows when it goes).
    m_Window->removeMessage(this);
    if (!view()->isTreeEmpty()) {
        if (StatusBarRole* bar = m_Window->statusBar()) {
            bar->setComment(QString());
            bar->setError(nullptr);
        }
    }
}

int MessageNode::kind() const
{
    return NodeKind::Message;
}

void MessageNode::endUpdate()
{
    view()->removeMessage(this);
    view()->addMessage(this);
}

void MessageNode::setWindow(Node* window)
{
    if (m_Window)
        m_Window->removeMessage(this);
    m_Window = nodeRole<WindowNode>(window);
    if (m_Window)
        m_Window->addMessage(this);
}

void MessageNode::forgetWindow(const WindowNode* window)
{
    if (m_Window == window)
        m_Window = nullptr;
}
