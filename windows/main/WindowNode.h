#pragma once
// Window: a top-level window, or an MDI child in a container's workspace,
// with its own status bar.
// Pending: the rest of the Window node (geometry settings, action frames, tool bars, top menus, start menu,
// window types and styles, current-window reset, modal and menu windows).

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

#include "core/tree/Node.h"
#include "core/tree/NodeRoles.h"
#include "windows/actions/ActionFrames.h"
#include "windows/actions/ActionPanel.h"
#include "windows/main/FMainWindow.h"

class MessageNode;
class StatusBar;

class WindowNode : public QObject, public Node, public WindowRole, public ActionPanelHolder
{
    Q_OBJECT
public:
    WindowNode(Node* parent, const AttributeMap& attributes, View* view);
    ~WindowNode() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    int kind() const override;
    void attributeChanged(const QString& name, const QString& value) override;
    // Windows are shown from the event loop, never inside the command.
    void show() override {}
    void createWidget() override;
    void widgetsCreated() override;
    QObject* object() override { return this; }

    // WindowRole
    StatusBarRole* statusBar() const override;
    bool isBeingDestroyed() const override { return m_BeingDestroyed; }
    bool isExplicitlyHidden() const override;
    void setInsertMode(bool insert) override;
    void relayoutActionFrames() override;
    QString startMenuAccelerator() const override { return QString(); }
    void attachStartMenu() override {}
    void detachStartMenu() override {}

    void setCurrent(bool current);
    // The form's widget becomes the window's central widget.
    void setFormWidget(QWidget* widget);
    void addMessage(MessageNode* message);
    void removeMessage(MessageNode* message);

    FMainWindow* mainWindow() const { return m_Window; }

    // ActionPanelHolder: the window's own frames, or the container's for its MDI children.
    ActionPanel* actionPanel() const override { return frames().actionPanel(); }
    ActionPanel* ringMenu() const override { return frames().ringMenu(); }

private:
    const ActionFrames& frames() const;

    QPointer<FMainWindow> m_Window;
    ActionFrames m_Frames;
    std::unique_ptr<StatusBar> m_StatusBar;
    // The container's status bar, for an MDI child of a container application.
    StatusBarRole* m_SharedStatusBar = nullptr;
    QList<MessageNode*> m_Messages;
    bool m_BeingDestroyed = false;
};
