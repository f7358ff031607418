/*
 * Installs factories in the core's UiHooks singleton, so a Controller or View that asks for a
 * viewer gets one of the shell's hooks. Each hook keeps its owner and makes its window only when
 * it is first needed: the node hook on showNode, the widget hook on showWidget. Until then
 * isVisible is false, and refresh and forgetNode do nothing.
 */
#include "shell/viewers/Viewers.h"

#include "core/tree/UiHooks.h"
#include "shell/viewers/ModelTreeViewer.h"
#include "shell/viewers/WidgetTreeView.h"

namespace {
class NodeViewerHook : public NodeTreeViewer
{
public:
    explicit NodeViewerHook(Controller* owner)
        : m_Owner(owner)
    {}

    bool isVisible() const override { return m_Window && m_Window->isVisible(); }
    void refresh() override
    {
        if (m_Window)
            m_Window->refresh();
    }
    void showNode(const QString& id) override
    {
        if (!m_Window)
            m_Window = std::make_unique<ModelTreeViewer>(m_Owner);
        m_Window->showNode(id);
    }
    void forgetNode(const Node* node) override
    {
        if (m_Window)
            m_Window->forgetNode(node);
    }

private:
    Controller* m_Owner;
    std::unique_ptr<ModelTreeViewer> m_Window;
};

class WidgetViewerHook : public WidgetTreeViewer
{
public:
    explicit WidgetViewerHook(View* owner)
        : m_Owner(owner)
    {}

    // Each call rebuilds the whole tree for the given widget, then restores the window if it is
    // minimised or maximised and brings it to the front.
    void showWidget(QWidget* widget) override
    {
        if (!m_Window)
            m_Window = std::make_unique<WidgetTreeView>(m_Owner);
        m_Window->refresh(widget);
        m_Window->showNormal();
        m_Window->activateWindow();
        m_Window->raise();
    }

private:
    View* m_Owner;
    std::unique_ptr<WidgetTreeView> m_Window;
};
} // namespace

void registerViewers()
{
    UiHooks& hooks = UiHooks::instance();
    // Calling this again replaces both factories; hooks already made by the old ones stay as they
    // are.
    hooks.nodeTreeViewer = [](Controller* owner) { return std::make_unique<NodeViewerHook>(owner); };
    hooks.widgetTreeViewer = [](View* owner) { return std::make_unique<WidgetViewerHook>(owner); };
}
