#pragma once
// Window: one window of an application, a top-level window of its own or an
// MDI child in a container's workspace. It chooses where the window opens,
// remembers its state and position, keeps the keyboard focus with the
// current window and turns the user's window operations into requests to
// the ZRE.

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <memory>

#include "core/protocol/Names.h"
#include "core/tree/Node.h"
#include "core/tree/NodeRoles.h"
#include "windows/actions/ActionFrames.h"
#include "windows/actions/ActionPanel.h"
#include "windows/main/FMainWindow.h"

class FWorkspace;
class MessageNode;
class NodeSettings;
class QWindowStateChangeEvent;
class StatusBar;
class UserInterface;

class WindowNode : public QObject, public Node, public WindowRole, public ActionPanelHolder
{
    Q_OBJECT
public:
    using Node::children;
    using Node::parent;

    WindowNode(Node* parent, const AttributeMap& attributes, View* view);
    ~WindowNode() override;

    bool eventFilter(QObject* watched, QEvent* event) override;

    int kind() const override;
    void attributeChanged(const QString& name, const QString& value) override;
    // Windows are shown from the event loop, never inside the command.
    void show() override {}
    QString widgetName() const override;
    void createWidget() override;
    void setColors(const ColorSpec& text, const ColorSpec& background) override;
    void setBackgroundPixmap(const QPixmap& pixmap, bool inherited) override;
    void widgetsCreated() override;
    QObject* object() override { return this; }

    // WindowRole
    StatusBarRole* statusBar() const override;
    bool isBeingDestroyed() const override { return m_BeingDestroyed; }
    bool isExplicitlyHidden() const override;
    void setInsertMode(bool insert) override;
    void relayoutActionFrames() override;
    QString startMenuAccelerator() const override { return m_StartMenuKey; }
    void attachStartMenu() override;
    void detachStartMenu() override;
    void setStretchable(bool stretchable) override;

    void setCurrent(bool current);
    // The window takes the size of its contents; an MDI child's frame takes it with it.
    void takeNaturalSize();
    // The form's widget becomes the window's central widget.
    void setFormWidget(QWidget* widget);
    void addMessage(MessageNode* message);
    void removeMessage(MessageNode* message);

    bool isMdiChild() const { return m_Flags & MdiChild; }
    bool isStretchable() const { return m_Flags & Stretchable; }
    bool hasToolBar() const;
    QString toolBarPosition() const;
    QString actionPanelButtonSize() const { return frameStyle(styleAttrs::actionPanelButtonSize); }
    QString ringMenuButtonSize() const { return frameStyle(styleAttrs::ringMenuButtonSize); }
    QString actionPanelButtonSpace() const { return frameStyle(styleAttrs::actionPanelButtonSpace); }
    QString ringMenuButtonSpace() const { return frameStyle(styleAttrs::ringMenuButtonSpace); }
    // The first active Dialog of the window, or null.
    Node* activeDialog() const;
    int formCount() const;
    // The first Form of the window that is not hidden, or null.
    Node* visibleForm() const;

    FMainWindow* mainWindow() const { return m_Window; }

    // ActionPanelHolder: the window's own frames, or the container's for its MDI children.
    ActionPanel* actionPanel() const override { return frames().actionPanel(); }
    ActionPanel* ringMenu() const override { return frames().ringMenu(); }

public Q_SLOTS:
    void resetCurrentWindow();
    void resetCurrentFocus();
    void doShowEvent();
    void moveMDIChild();

    // The window's action frames: a container's for its MDI children.
    const ActionFrames& frames() const;

private:
    enum Flag { MdiChild = 1, Stretchable = 2 };
    enum GeometryFlag { DefaultGeometry = 1, FirstShowPending = 2 };

    UserInterface* root() const;
    UiType uiType() const;
    bool isSizable() const;
    QString frameStyle(const QString& name) const;
    FWorkspace* workspaceFor(const QString& windowType) const;
    void buildMdiChild(FWorkspace* workspace, Qt::WindowFlags flags);
    void buildTopLevel(Qt::WindowFlags flags, bool sizable);
    void makeStartMenuKey();
    // "/Application/<application>/Windows/<name>/": nothing when either name is empty.
    NodeSettings geometrySettings() const;
    void restoreGeometry();
    void saveGeometry();
    void moveToReferenceScreen();
    // The widget that moves an MDI child: its frame, or the window itself without a border.
    QWidget* mdiMover() const;
    // Whether the runtime or the stored settings put an MDI child somewhere.
    bool isMdiChildPlaced() const;
    // The widget whose window state the user changes: an MDI child's frame, else the window.
    QWidget* stateWidget() const;
    QRect referenceScreenGeometry() const;
    void keepOnScreen();
    bool filterWindowEvent(QEvent* event);
    bool filterStateChange(QWindowStateChangeEvent* event);
    void filterKeyPress(QObject* watched, QKeyEvent* event);

    QPointer<FMainWindow> m_Window;
    ActionFrames m_Frames;
    std::unique_ptr<StatusBar> m_StatusBar;
    // The container's status bar, for an MDI child of a container application.
    StatusBarRole* m_SharedStatusBar = nullptr;
    int m_Flags = Stretchable;
    QString m_StartMenuKey;
    bool m_StartMenuAttached = false;
    QString m_StartMenuPosition;
    int m_GeometryFlags = DefaultGeometry | FirstShowPending;
    // The stored position of an MDI child, applied when it is first shown; (0, 0) when none.
    QPoint m_MdiPosition;
    // Just below the widget that had the focus when the window came; (0, 0) when none.
    QPoint m_FieldPosition;
    QList<MessageNode*> m_Messages;
    bool m_BeingDestroyed = false;
};
