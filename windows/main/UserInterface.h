#pragma once
// The root of an application's tree. A normal application keeps an unseen
// root window (its task-bar entry) and shows its windows at top level; a
// container shows one main window with an MDI workspace; a child application
// shows its windows in the workspace of the container it joins by name.

#include <QObject>
#include <QPointer>
#include <memory>

#include "core/tree/Node.h"
#include "core/tree/NodeRoles.h"
#include "core/tree/View.h"
#include "windows/actions/ActionFrames.h"
#include "windows/actions/ActionPanel.h"
#include "windows/main/FMainWindow.h"
#include "windows/main/FWorkspace.h"

class NodeSettings;
class StatusBar;
class WindowNode;

class UserInterface : public QObject, public Node, public RootRole, public ActionPanelHolder
{
    Q_OBJECT
public:
    UserInterface(Node* parent, const AttributeMap& attributes, View* view);
    ~UserInterface() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    void placeChild(Node* child) override;
    void setFocusInPlace() override;
    int kind() const override;
    void setImage(const QPixmap& pixmap, const QString& name, bool background) override;
    void attributeChanged(const QString& name, const QString& value) override;
    void show() override;
    void hide() override;
    QString widgetName() const override;
    void createWidget() override;
    void applyFontAndBackground() override;
    void setColors(const ColorSpec& text, const ColorSpec& background) override;
    void setBackgroundPixmap(const QPixmap& pixmap, bool inherited) override;
    QString styleAttribute(const QString& name) const override;
    void endUpdate() override;
    void widgetsCreated() override;
    QObject* object() override { return this; }

    // RootRole
    UiType uiType() const override { return m_UiType; }
    View* containerView() const override { return m_ContainerView; }
    void scheduleEnsureVisible() override;
    void attachStartMenu() override;
    void detachStartMenu() override;
    void withdraw() override;

    // Called by a Window that goes away.
    void forgetWindow(const WindowNode* window);

    FMainWindow* mainWindow() const { return m_Window; }
    // A container's frames, which its MDI children and its child applications share.
    const ActionFrames& actionFrames() const;
    ActionPanel* actionPanel() const override { return actionFrames().actionPanel(); }
    ActionPanel* ringMenu() const override { return actionFrames().ringMenu(); }
    FWorkspace* workspace() const { return m_Workspace; }
    StatusBar* statusBar() const { return m_StatusBar.get(); }

private:
    enum Flag { CurrentWindowChanged = 1, DefaultGeometry = 2, StartMenuAttached = 4 };

    Qt::WindowFlags windowFlags() const;
    void buildContainer();
    void showStartMenu();
    // The container's geometry: read when built, written when the root goes.
    NodeSettings geometrySettings() const;
    void restoreGeometry();
    void saveGeometry();
    void applyRuntimeStatus();
    void setInterruptActive(bool active);
    bool filterWindowEvent(QEvent* event);
    void showChildWindows(QEvent* event);
    void activateFocusWindow();
    UserInterface* containerRoot() const;
    // A child leaves the container it joined, whatever its attributes say now.
    void leaveContainer();
    // A container gives its name up, unless it was refused or gave it up already.
    void releaseContainerName();

    QPointer<FMainWindow> m_Window;
    ActionFrames m_Frames;
    std::unique_ptr<StatusBar> m_StatusBar;
    UiType m_UiType = UiType::Normal;
    int m_Flags = CurrentWindowChanged | DefaultGeometry;
    QPointer<FWorkspace> m_Workspace;
    WindowNode* m_CurrentWindow = nullptr;
    // The container a child joined; another connection's, so it may go first.
    QPointer<View> m_ContainerView;
    // The child is in that container's list of child applications.
    bool m_Joined = false;
    // The name under which this container is registered; empty when refused or given up.
    QString m_RegisteredName;
};
