#pragma once
// The per-application state on the client: the node tree and its widgets,
// the after-command cycle, focus, messages and windows waiting to be shown.

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>

#include "core/images/ImageLoader.h"
#include "core/tree/ActionRegistry.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/NodeRoles.h"
#include "core/tree/NodeTable.h"
#include "core/tree/WidgetBudget.h"
#include "core/tree/WindowDecorations.h"

class Controller;
class Node;
class QContextMenuEvent;
class QMenu;
class QWidget;
class FieldWidgetRole;
class StatusBarRole;
class StyleResolver;
class ViewServices;
class WidgetTreeViewer;

// The cursor values that are no position. The View's cursor text is the not-reported one except
// between a cursor report and the end of the command cycle after it, and the focus-moving one while
// the View moves the focus to a field whose own "cursor" is positive. A report of the node's cursor
// takes the node's own "cursor" attribute.
enum class CursorSentinel { NotReported = -1, FocusMoving = -2, NodeCursor = -100 };
inline QString cursorText(CursorSentinel sentinel)
{
    return QString::number(int(sentinel));
}

class View : public QObject
{
    Q_OBJECT
public:
    explicit View(Controller* owner);
    ~View() override;

    Controller* controller() const { return m_Owner; }
    ControllerUI& eventQueue() { return m_EventQueue; }
    ActionRegistry& actionRegistry() { return m_ActionRegistry; }
    ImageLoader& imageLoader() { return m_ImageLoader; }
    StyleResolver& styleResolver() { return *m_StyleResolver; }
    // The parts of the View that the window layer provides.
    ViewServices* services() const { return m_Services.get(); }

    // Node table and identity
    void registerNode(Node* node);
    void unregisterNode(Node* node);
    Node* nodeById(int id) const { return m_Nodes.value(id); }
    Node* rootNode() const { return m_Nodes.value(0); }
    bool isTreeEmpty() const;
    bool hasRootWidget() const;
    void addNewNode(int id);
    void destroyTree();
    // Deletes a node with its subtree (the root too).
    void deleteNode(Node* node);
    Node* focusNode() const;
    Node* currentWindow() const;
    QString applicationName() const;
    UiType uiType() const;
    View* containerView() const;
    QString settingsPrefix() const;
    void setProcId(const QString& procId);
    static View* findByProcId(const QString& procId);
    // The number of window-system objects the process holds: its native windows.
    static int countGuiResources();
    void addChildApplication(View* child);
    void removeChildApplication(View* child);
    // The child applications that are still there, in the order they joined.
    QList<View*> childApplications() const;
    // The connection went: the names and places it registered for others to find (its container name,
    // its place among a container's children, its process id) are given up now, even while the tree
    // stays for a menu that is open on it, so that a new connection may take them. Its boxes go too.
    void withdraw();
    int nodeCount() const { return int(m_Nodes.size()); }

    // A new action frame in the window, docked at the position (UiHooks::actionFrame); null without a window layer.
    QObject* createActionFrame(QWidget* window, Qt::ToolBarArea position, const QString& buttonSizeWord,
                               bool textHidden);

    // The FunctionCall nodes made by the current command, oldest first.
    void addPendingFunctionCall(Node* node);
    Node* takePendingFunctionCall();
    void clearPendingFunctionCalls() { m_PendingFunctionCalls.clear(); }
    bool hasPendingFunctionCall() const { return !m_PendingFunctionCalls.isEmpty(); }

    // Nodes the widgets report on
    Node* focusInNode() const { return m_FocusInNode; }
    void setFocusInNode(Node* node) { m_FocusInNode = node; }
    Node* clickedButtonNode() const { return m_ClickedButtonNode; }
    void setClickedButtonNode(Node* node) { m_ClickedButtonNode = node; }
    Node* editedNode() const { return m_EditedNode; }
    void setEditedNode(Node* node) { m_EditedNode = node; }
    Node* previousFocusNode() const { return m_PreviousFocusNode; }

    // Widgets
    void registerWidget(QWidget* widget, Node* node);
    // Refuses the tree once the container holds more widgets than one container shows.
    void countChildren(const QWidget* container);
    void unregisterWidget(QWidget* widget);
    // Files one more of what the node built besides its widgets: a menu entry or separator, a tree
    // item, its filing as an action or an action's view. Past a bound the tree is refused; answers
    // whether building goes on.
    bool fileBuilt(const Node* node);
    void releaseBuilt(const Node* node);
    Node* nodeOfWidget(const QWidget* widget) const;
    QString nodeIdOfWidget(const QWidget* widget) const;
    int widgetCount() const { return int(m_WidgetMap.size()); }
    WidgetBudget& widgetBudget() { return m_WidgetBudget; }
    QWidget* focusWidget() const;
    void trackFocusWidget();
    QWidget* trackedFocusWidget() const { return m_TrackedFocusWidget; }
    bool activateCurrentWindow();
    StatusBarRole* statusBar() const;
    void showWidgetTree(QWidget* widget);
    void execContextMenu(FieldWidgetRole* field, QContextMenuEvent* event);
    // Runs the menu, which this call takes over, in a loop of its own. The tree may change meanwhile:
    // the connection of the view, when there is one, stays until the menu closes, and the menu, which
    // belongs to no widget, goes only here.
    static void execMenu(View* view, QMenu* menu, const QPoint& at);
    // The menu of a field without its edit menu: the application's actions and "Copy Field".
    void fillFieldMenu(QMenu* menu, FieldWidgetRole* field);

    // Waiting state
    bool isWaitingForZRE() const { return m_Waiting; }
    bool isBusy() const;
    bool isInteractive() const;

    // Command cycle
    void afterCommand();
    bool isClosing() const { return m_Closing; }
    void setClosing() { m_Closing = true; }
    // Ends the application over a tree the client will not show: the runtime system is told why,
    // nothing more of the tree is built and the connection closes. The command fails.
    void refuseTree(const QString& reason);
    bool isTreeRefused() const { return m_TreeRefused; }
    bool isContainerGone() const { return m_ContainerGone; }
    void setContainerGone() { m_ContainerGone = true; }

    // Windows
    // Shows the window on the next turn of the event loop; a modal one waits while a box of the client
    // is open.
    void scheduleShowWindow(QWidget* widget);
    // Takes back a window that was to be shown and is hidden before it was.
    void cancelShowWindow(QWidget* widget);
    int windowsToShowCount() const { return int(m_WindowsToShow.size()); }

    // Messages
    void addMessage(Node* message);
    void removeMessage(Node* message);
    void showMessages();
    void showMessage(Node* message);

    // Cursor and insert mode
    QString cursor() const { return m_Cursor; }
    void setCursorText(const QString& cursor) { m_Cursor = cursor; }
    void setCursorPosition(Node* node, int position);
    void toggleInsertMode() { setInsertMode(!m_InsertMode); }
    void setInsertMode(bool insert);
    bool insertMode() const { return m_InsertMode; }

    // Images
    void loadImage(Node* node, const QString& name, bool useCache, bool placeholder, bool iconSet, bool background);
    void loadImage(Node* node, const QString& name) { loadImage(node, name, true, true, true, false); }

    // Printing
    void print();

    // Global tool bars, top menus and start menu
    void addToolBar(Node* toolBar) { m_ToolBars.add(toolBar); }
    void removeToolBar(Node* toolBar) { m_ToolBars.remove(toolBar); }
    void registerToolBarWindow(Node* window) { m_ToolBars.registerWindow(window); }
    void unregisterToolBarWindow(Node* window) { m_ToolBars.unregisterWindow(window); }
    bool isToolBarWindow(Node* window) const { return m_ToolBars.hasWindow(window); }
    void addTopMenu(Node* topMenu) { m_TopMenus.add(topMenu); }
    void removeTopMenu(Node* topMenu) { m_TopMenus.remove(topMenu); }
    void registerTopMenuWindow(Node* window) { m_TopMenus.registerWindow(window); }
    void unregisterTopMenuWindow(Node* window) { m_TopMenus.unregisterWindow(window); }
    void setStartMenu(Node* startMenu);
    Node* startMenu() const { return m_StartMenu; }
    void attachStartMenu();
    void detachStartMenu();
    void showStartMenuAsMenu(Node* window);
    void showStartMenuAsTree(Node* window);
    void hideStartMenu(Node* window);
    void setGlobalActionDefaults(Node* list) { m_GlobalActionDefaults = list; }
    Node* findActionDefault(Node* windowList, const QString& name) const;
    bool toolBarToggle() const { return m_ToolBarToggle; }
    void setToolBarToggle(bool on) { m_ToolBarToggle = on; }

public Q_SLOTS:
    void slotPrint();
    void showWindows();
    void removeWindowToBeShown(QObject* object);
    void setWaitingForZRE(const bool waiting);

Q_SIGNALS:
    void viewDeleted(const View* view);

private:
    // How the focus node gets the focus after a command.
    enum FocusOutcome { Move, Raise, InPlace, Leave };

    void buildNewSubtrees();
    void refreshEditedNode();
    FocusOutcome focusOutcome(Node* focus);
    FocusOutcome checked(FocusOutcome outcome) const;
    bool startMenuHasFocus() const;
    void applyFocus(Node* focus, FocusOutcome outcome);
    void forgetNode(Node* node);
    // The process id leads to this View no more.
    void forgetProcId();
    // Hides the modal windows of the tree (menus shown as dialog boxes, message boxes).
    void hideBoxes();
    // Whether the widget lies in a widget of the tree.
    bool ownsWidget(const QWidget* widget) const;

    QList<Node*> m_PendingFunctionCalls;
    Node* m_FocusInNode = nullptr;
    Node* m_ClickedButtonNode = nullptr;
    bool m_Waiting = false;
    QString m_ProcId;
    Controller* m_Owner;
    ControllerUI m_EventQueue;
    // Views of other connections: each leaves this list when it goes, and one that went unseen reads as null.
    QList<QPointer<View>> m_ChildApplications;
    QList<int> m_NewNodes;
    NodeTable m_Nodes;
    // The root and the nodes that arrived without a known parent: the View owns them.
    QList<Node*> m_TopNodes;
    bool m_DestroyingRoot = false;
    ActionRegistry m_ActionRegistry;
    std::unique_ptr<ViewServices> m_Services;
    std::unique_ptr<StyleResolver> m_StyleResolver;
    ImageLoader m_ImageLoader;
    QHash<const QWidget*, Node*> m_WidgetMap;
    WidgetBudget m_WidgetBudget;
    WindowDecorations m_ToolBars;
    WindowDecorations m_TopMenus;
    Node* m_StartMenu = nullptr;
    Node* m_GlobalActionDefaults = nullptr;
    Node* m_EditedNode = nullptr;
    QString m_Cursor = cursorText(CursorSentinel::NotReported);
    Node* m_PreviousFocusNode = nullptr;
    QList<Node*> m_NormalMessages;
    QList<Node*> m_ErrorMessages;
    QList<QWidget*> m_WindowsToShow;
    bool m_Closing = false;
    bool m_TreeRefused = false;
    bool m_InsertMode = true;
    std::unique_ptr<WidgetTreeViewer> m_WidgetTreeViewer;
    QTimer m_ShowWindowsTimer;
    QPointer<QWidget> m_TrackedFocusWidget;
    bool m_ContainerGone = false;
    bool m_ToolBarToggle = true;
    // A context menu event is on its way to a field's edit line.
    bool m_ForwardingContextMenu = false;
};

// The View of an object that is an application's main window, else null.
View* viewOfMainWindow(QObject* object);
