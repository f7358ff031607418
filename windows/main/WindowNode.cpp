#include "windows/main/WindowNode.h"

#include <QCloseEvent>
#include <QMdiSubWindow>
#include <QStatusBar>

#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "windows/main/FMainWindow.h"
#include "windows/main/FWorkspace.h"
#include "windows/main/MessageNode.h"
#include "windows/main/StatusBar.h"
#include "windows/main/UserInterface.h"

WindowNode::WindowNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{}

WindowNode::~WindowNode()
{
    m_BeingDestroyed = true;
    // The node base deletes the window after this part is gone: no event may reach the filter then.
    if (m_Window)
        m_Window->removeEventFilter(this);
    for (MessageNode* message : std::as_const(m_Messages))
        message->forgetWindow(this);
    if (auto* root = nodeRole<UserInterface>(view()->rootNode()))
        root->forgetWindow(this);
    if (hasWidget()) {
        view()->unregisterToolBarWindow(this);
        view()->unregisterTopMenuWindow(this);
    }
    // The sub-window frame of an MDI child goes with the window.
    if (m_Window)
        if (auto* frame = qobject_cast<QMdiSubWindow*>(m_Window->parentWidget()))
            setWidget(frame);
}

int WindowNode::kind() const
{
    return NodeKind::Window;
}

void WindowNode::attributeChanged(const QString& name, const QString& value)
{
    if (name == attrs::text && m_Window)
        m_Window->setCaption(value);
    else if (name == attrs::hidden && m_Window && value == values::one)
        m_Window->hide();
}

void WindowNode::createWidget()
{
    auto* root = nodeRole<UserInterface>(view()->rootNode());
    // A child application's windows open in its container's workspace.
    const UserInterface* container = root;
    if (root && root->uiType() == UiType::Child) {
        View* containerView = root->containerView();
        container = containerView ? nodeRole<UserInterface>(containerView->rootNode()) : nullptr;
    }
    FWorkspace* workspace = container ? container->workspace() : nullptr;
    if (workspace) {
        m_Window = new FMainWindow(nullptr, widgetName(), this, view(), Qt::Widget);
        workspace->addSubWindow(m_Window)->hide();
        if (root->uiType() == UiType::Container)
            m_SharedStatusBar = root->statusBar();
    } else {
        m_Window = new FMainWindow(root ? root->mainWindow() : nullptr, widgetName(), this, view(),
                                   Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                       | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    }
    setWidget(m_Window);
    m_Window->installEventFilter(this);
    // An MDI child of a container shows its buttons in the container's frames.
    if (!m_SharedStatusBar) {
        m_Frames.build(view(), m_Window, this);
        view()->registerTopMenuWindow(this);
        view()->registerToolBarWindow(this);
        m_Window->updateDockArea(nullptr);
    }
    if (!m_SharedStatusBar) {
        m_StatusBar = std::make_unique<StatusBar>(view(), this, true);
        if (styleAttribute(styleAttrs::defaultStatusBar) == values::zero)
            m_StatusBar->bar()->hide();
    }
    applyAttribute(attrs::text);
}

void WindowNode::widgetsCreated()
{
    if (!isHidden())
        view()->scheduleShowWindow(m_Window);
}

bool WindowNode::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_Window && event->type() == QEvent::Close) {
        // The ZRE decides whether the window closes.
        event->ignore();
        view()->eventQueue().requestClose(this);
        return true;
    }
    return false;
}

const ActionFrames& WindowNode::frames() const
{
    if (m_SharedStatusBar)
        if (const auto* root = nodeRole<const UserInterface>(view()->rootNode()))
            return root->actionFrames();
    return m_Frames;
}

void WindowNode::relayoutActionFrames()
{
    frames().relayout();
}

StatusBarRole* WindowNode::statusBar() const
{
    return m_SharedStatusBar ? m_SharedStatusBar : m_StatusBar.get();
}

bool WindowNode::isExplicitlyHidden() const
{
    return m_Window && m_Window->isHidden() && m_Window->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

void WindowNode::setInsertMode(bool insert)
{
    if (StatusBarRole* bar = statusBar())
        bar->setOverwriteMode(insert);
}

void WindowNode::setCurrent(bool current)
{
    if (!current || !m_Window)
        return;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(m_Window->parentWidget()))
        frame->mdiArea()->setActiveSubWindow(frame);
    else if (m_Window->isVisible())
        m_Window->activateWindow();
}

void WindowNode::setFormWidget(QWidget* widget)
{
    if (m_Window && m_Window->centralWidget() != widget)
        m_Window->setCentralWidget(widget);
}

void WindowNode::addMessage(MessageNode* message)
{
    if (!m_Messages.contains(message))
        m_Messages.append(message);
}

void WindowNode::removeMessage(MessageNode* message)
{
    m_Messages.removeAll(message);
}
