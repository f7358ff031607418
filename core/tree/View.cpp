/*
 * Keeps one application's node table, the top nodes it owns and the map from widgets to nodes, and
 * runs the after-command cycle that builds new subtrees, refreshes the edited node, decides and
 * applies the focus, shows queued messages and then ends the waiting state. Widgets and other
 * built items are filed through registerWidget and fileBuilt; the widget budget or an overfilled
 * container can refuse the tree, which tells the runtime why and closes the connection. Windows
 * are shown from a zero-length single-shot timer on the next turn of the event loop, and modal
 * ones are held back while a prompt box is open. A static map finds a View by its process id, and
 * unregisterNode clears every pointer the View keeps to a node before that node goes.
 */
#include "core/tree/View.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QWidget>
#include <memory>
#include <optional>

#include "core/look/PrototypeWidgets.h"
#include "core/look/StyleResolver.h"
#include "core/monitor/Chooser.h"
#include "core/monitor/PromptQueue.h"
#include "core/monitor/Prompter.h"
#include "core/net/Controller.h"
#include "core/protocol/Names.h"
#include "core/tree/Beeper.h"
#include "core/tree/Node.h"
#include "core/tree/NodeKind.h"
#include "core/tree/NodeRoles.h"
#include "core/tree/UiHooks.h"
#include "core/tree/ViewServices.h"
#include "platform/WindowSystemObjects.h"

namespace {
// Function-local static, so the map exists from its first use; each process id maps to the View
// that set it last.
QHash<QString, View*>& procIdViews()
{
    static QHash<QString, View*> views;
    return views;
}

// The two kinds whose focus is judged by a current row and value node rather than by the node
// alone.
bool isRecordList(int kind)
{
    return kind == NodeKind::Matrix || kind == NodeKind::Table;
}

// Whether a widget holds more child widgets than one container may show. Qt paints overlapping
// siblings by one nested call each: the stack ends long before memory does.
bool isOverfilled(const QWidget* container)
{
    // Counting all QObject children first rules most containers out cheaply; only past the bound
    // does the loop leave out children that are not widgets.
    if (!container || container->children().size() <= Node::maxChildWidgets)
        return false;
    qsizetype widgets = 0;
    for (const QObject* child : container->children())
        widgets += child->isWidgetType() ? 1 : 0;
    return widgets > Node::maxChildWidgets;
}
} // namespace

int View::countGuiResources()
{
    return platform::windowSystemObjectCount();
}

// The services and the widget tree viewer come from UiHooks; with no hook installed, both stay
// null.
View::View(Controller* owner)
    : m_Owner(owner)
    , m_EventQueue(owner, this)
    , m_ActionRegistry(this)
    , m_Services(UiHooks::instance().viewServices ? UiHooks::instance().viewServices(this) : nullptr)
    , m_StyleResolver(std::make_unique<StyleResolver>())
    , m_ImageLoader(this)
    , m_WidgetTreeViewer(UiHooks::instance().widgetTreeViewer ? UiHooks::instance().widgetTreeViewer(this) : nullptr)
{
    // Single-shot with a zero timeout: several scheduleShowWindow calls in one turn restart it and
    // end in one showWindows call.
    m_ShowWindowsTimer.setSingleShot(true);
    connect(&m_ShowWindowsTimer, &QTimer::timeout, this, &View::showWindows);
    // Modal windows held back because a box was open are retried once the prompt queue reports
    // every box closed.
    connect(&PromptQueue::instance(), &PromptQueue::allBoxesClosed, this, [this] {
        if (!m_WindowsToShow.isEmpty())
            m_ShowWindowsTimer.start(0);
    });
}

// viewDeleted goes out while the View is still whole; the process id is dropped next, so
// findByProcId cannot return this View while it is destroyed.
View::~View()
{
    Q_EMIT viewDeleted(this);
    forgetProcId();
    // The whole tree goes with the application: nothing of it is reported to
    // the ZRE any more (the connection's sending part is already gone).
    m_DestroyingRoot = true;
    destroyTree();
    // Released here, before the members declared after it, such as m_ImageLoader and m_WidgetMap,
    // are destroyed.
    m_StyleResolver.reset();
}

// Node table and identity

void View::registerNode(Node* node)
{
    // A node with an id already in use replaces the earlier one in the table; a node without a
    // parent joins m_TopNodes.
    m_Nodes.insert(node->id(), node);
    if (!node->parent())
        m_TopNodes.append(node);
}

void View::unregisterNode(Node* node)
{
    const int id = node->id();
    m_NewNodes.removeAll(id);
    // Removed only when the entry still points at this node, so deleting a node whose id a newer
    // node has taken leaves the newer one reachable.
    if (m_Nodes.value(id) == node)
        m_Nodes.remove(id);
    if (!node->parent())
        m_TopNodes.removeOne(node);
    // Every other reference goes too (focus pointers, messages, budget, queued events, image
    // requests), so nothing later reaches the deleted node.
    forgetNode(node);
    m_WidgetBudget.releaseNode(node);
    m_EventQueue.dropEventsOf(node);
    m_ImageLoader.cancelRequests(node, ImageRequestKind::All, false);
}

void View::forgetNode(Node* node)
{
    auto forget = [node](Node*& pointer) {
        if (pointer == node)
            pointer = nullptr;
    };
    forget(m_PreviousFocusNode);
    forget(m_FocusInNode);
    forget(m_ClickedButtonNode);
    forget(m_EditedNode);
    forget(m_StartMenu);
    forget(m_GlobalActionDefaults);
    // removeAll, since addPendingFunctionCall does not check for duplicates.
    m_PendingFunctionCalls.removeAll(node);
    removeMessage(node);
    m_ToolBars.forget(node);
    m_TopMenus.forget(node);
    // The node viewer may be marking the node; it outlives the tree.
    if (NodeTreeViewer* viewer = m_Owner ? m_Owner->commandProcessor().treeViewer() : nullptr)
        viewer->forgetNode(node);
}

bool View::isTreeEmpty() const
{
    // While the root is being deleted the tree counts as empty, so afterCommand and setInsertMode
    // do nothing during teardown.
    return !rootNode() || m_DestroyingRoot;
}

bool View::hasRootWidget() const
{
    const Node* root = rootNode();
    return root && root->hasWidget();
}

void View::addNewNode(int id)
{
    // Ids, not pointers: buildNewSubtrees looks each one up again when the cycle runs.
    m_NewNodes.append(id);
}

void View::deleteNode(Node* node)
{
    // The flag makes isTreeEmpty true and keeps setWaitingForZRE off the root for as long as the
    // root's deletion runs.
    const bool isRoot = node == rootNode();
    if (isRoot)
        m_DestroyingRoot = true;
    delete node;
    if (isRoot)
        m_DestroyingRoot = false;
}

void View::destroyTree()
{
    // The root and any node that arrived without a known parent.
    while (!m_TopNodes.isEmpty())
        deleteNode(m_TopNodes.last());
}

Node* View::focusNode() const
{
    Node* root = rootNode();
    if (!root)
        return nullptr;
    // The root's focus attribute names a node id; an id with no node falls back to the root.
    Node* node = m_Nodes.value(root->intAttribute(attrs::focus));
    return node ? node : root;
}

Node* View::currentWindow() const
{
    const Node* root = rootNode();
    if (!root)
        return nullptr;
    const int id = root->intAttribute(attrs::currentWindow);
    // Zero means no current window; an id naming a node of another kind gives null as well.
    Node* window = id ? m_Nodes.value(id) : nullptr;
    return window && window->kind() == NodeKind::Window ? window : nullptr;
}

QString View::applicationName() const
{
    const Node* root = rootNode();
    if (!root)
        return QString();
    // The name attribute wins even when it is empty, since only its absence falls back to the
    // text.
    return root->hasAttribute(attrs::name) ? root->attribute(attrs::name) : root->attribute(attrs::text);
}

UiType View::uiType() const
{
    const RootRole* root = nodeRole<RootRole>(rootNode());
    return root ? root->uiType() : UiType::Normal;
}

View* View::containerView() const
{
    const RootRole* root = nodeRole<RootRole>(rootNode());
    // Only a child application has a container View; any other type answers null.
    return root && root->uiType() == UiType::Child ? root->containerView() : nullptr;
}

QString View::settingsPrefix() const
{
    // An application named "demo" gives "/Application/demo/".
    return QStringLiteral("/Application/") + applicationName() + QLatin1Char('/');
}

QObject* View::createActionFrame(QWidget* window, Qt::ToolBarArea position, const QString& buttonSizeWord,
                                 bool textHidden)
{
    const auto& make = UiHooks::instance().actionFrame;
    // Null when no window layer installed the hook or when no window is given.
    return make && window ? make(this, window, position, buttonSizeWord, textHidden) : nullptr;
}

void View::setProcId(const QString& procId)
{
    // The old id must not lead to this View any more: it may go before the id is reused.
    forgetProcId();
    m_ProcId = procId;
    // insert replaces any View the id named before.
    procIdViews().insert(procId, this);
}

void View::forgetProcId()
{
    // Only the View the entry still names removes it: if another View took the same id since, its
    // entry stays.
    if (!m_ProcId.isEmpty() && procIdViews().value(m_ProcId) == this)
        procIdViews().remove(m_ProcId);
}

View* View::findByProcId(const QString& procId)
{
    // Null for an unknown id.
    return procIdViews().value(procId);
}

void View::addChildApplication(View* child)
{
    // Kept unique, so a child added twice is listed once.
    if (!m_ChildApplications.contains(child))
        m_ChildApplications.append(child);
}

void View::removeChildApplication(View* child)
{
    // The same pass drops children already deleted, which read null through their QPointer.
    m_ChildApplications.removeIf([child](const QPointer<View>& view) { return !view || view == child; });
    // A container whose connection went keeps its tree only for an open menu: the focus stays there.
    if (!isTreeEmpty() && !(m_Owner && m_Owner->isClosed()))
        if (Node* focus = focusNode())
            focus->setFocusInPlace();
}

QList<View*> View::childApplications() const
{
    // Copied out of the QPointers so that deleted children, now null, can be dropped; the joining
    // order stays.
    QList<View*> children(m_ChildApplications.cbegin(), m_ChildApplications.cend());
    children.removeAll(nullptr);
    return children;
}

void View::withdraw()
{
    if (RootRole* root = nodeRole<RootRole>(rootNode()))
        root->withdraw();
    forgetProcId();
    hideBoxes();
}

void View::hideBoxes()
{
    // Nobody can answer a box of an application that went: a modal one, shown over a dialog the user
    // opened (a print dialog, a file dialog) while the tree is kept for it, would hold that dialog and
    // every other window of the client.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isModal() && window->isVisible() && ownsWidget(window))
            window->hide();
}

bool View::ownsWidget(const QWidget* widget) const
{
    // Walks up the parent widgets, so a box parented to a field counts because the field is in
    // m_WidgetMap.
    for (; widget; widget = widget->parentWidget())
        if (m_WidgetMap.contains(widget))
            return true;
    return false;
}

void View::addPendingFunctionCall(Node* node)
{
    m_PendingFunctionCalls.append(node);
}

Node* View::takePendingFunctionCall()
{
    // Oldest first; null when nothing is pending.
    return m_PendingFunctionCalls.isEmpty() ? nullptr : m_PendingFunctionCalls.takeFirst();
}

// Widgets

void View::registerWidget(QWidget* widget, Node* node)
{
    m_WidgetMap.insert(widget, node);
    // Every widget of the tree is filed here, whoever makes it: fields, containers, the buttons of
    // radio groups and tool bars.
    countChildren(widget->parentWidget());
    // The budget answers a non-empty reason once this widget passes a limit; the tree is refused,
    // while the widget stays registered.
    if (const QString excess = m_WidgetBudget.take(widget, node); !excess.isEmpty())
        refuseTree(excess);
}

void View::countChildren(const QWidget* container)
{
    // After a refusal nothing is counted any more: refuseTree would return at once, and the count
    // walks every child.
    if (!m_TreeRefused && isOverfilled(container))
        refuseTree(QStringLiteral("more than %1 children in one container").arg(Node::maxChildWidgets));
}

void View::unregisterWidget(QWidget* widget)
{
    m_WidgetMap.remove(widget);
    m_WidgetBudget.release(widget);
}

bool View::fileBuilt(const Node* node)
{
    // Once the tree is refused nothing more is filed, and the answer stops building.
    if (m_TreeRefused)
        return false;
    if (const QString excess = m_WidgetBudget.takeBuilt(node); !excess.isEmpty())
        refuseTree(excess);
    // Answers whether the tree is still accepted after this filing.
    return !m_TreeRefused;
}

void View::releaseBuilt(const Node* node)
{
    m_WidgetBudget.releaseBuilt(node);
}

Node* View::nodeOfWidget(const QWidget* widget) const
{
    return m_WidgetMap.value(widget);
}

QString View::nodeIdOfWidget(const QWidget* widget) const
{
    const Node* node = nodeOfWidget(widget);
    return node ? node->idRef() : QString();
}

QWidget* View::focusWidget() const
{
    // Once the container is gone there is no widget to focus.
    if (m_ContainerGone)
        return nullptr;
    Node* focus = focusNode();
    if (!focus) {
        const Node* root = rootNode();
        return root ? root->widget() : nullptr;
    }
    if (!focus->hasWidget())
        return nullptr;
    // The widget that takes the keys may lie inside the node's widget: a field's edit line, a
    // list's current editor or an action's frame button; otherwise the node's own widget is used.
    QWidget* inner = nullptr;
    if (const FieldRole* field = nodeRole<FieldRole>(focus))
        inner = field->editWidget();
    else if (const RecordListRole* list = nodeRole<RecordListRole>(focus))
        inner = list->currentEditorWidget();
    else if (const MenuActionRole* action = nodeRole<MenuActionRole>(focus))
        inner = action->frameButton();
    return inner ? inner : focus->widget();
}

void View::trackFocusWidget()
{
    // Held in a QPointer, so a tracked widget that is deleted reads null.
    m_TrackedFocusWidget = focusWidget();
}

bool View::activateCurrentWindow()
{
    Node* window = currentWindow();
    // False when there is no window or widget or the window is already active: nothing was done.
    if (!window || !window->hasWidget() || window->widget()->isActiveWindow())
        return false;
    window->widget()->activateWindow();
    return true;
}

StatusBarRole* View::statusBar() const
{
    const WindowRole* window = nodeRole<WindowRole>(currentWindow());
    // A window being destroyed gives no status bar, so nothing is written to it.
    return window && !window->isBeingDestroyed() ? window->statusBar() : nullptr;
}

void View::showWidgetTree(QWidget* widget)
{
    if (m_WidgetTreeViewer)
        m_WidgetTreeViewer->showWidget(widget);
}

void View::execContextMenu(FieldWidgetRole* field, QContextMenuEvent* event)
{
    // The edit line shows its own menu. An edit line that leaves the event to its parent (a combo box's
    // line has no menu of its own) brings it back here: the field's menu opens then.
    QWidget* inner = field->innerEditWidget();
    if (inner && !m_ForwardingContextMenu) {
        // The flag is up while the forwarded event is sent: an edit line that passes it back to
        // its parent re-enters here and the field's menu opens instead of a second forwarding; the
        // rollback lowers it on leaving the scope.
        const QScopedValueRollback forwarding(m_ForwardingContextMenu, true);
        // The position is mapped into the edit line's coordinates and the global one kept, so the
        // line's menu opens where the user clicked.
        QContextMenuEvent forwarded(event->reason(), inner->mapFromGlobal(event->globalPos()), event->globalPos(),
                                    event->modifiers());
        QCoreApplication::sendEvent(inner, &forwarded);
        return;
    }
    // execMenu takes the menu over and deletes it when its loop ends.
    auto* menu = new QMenu;
    fillFieldMenu(menu, field);
    execMenu(this, menu, event->globalPos());
}

void View::execMenu(View* view, QMenu* menu, const QPoint& at)
{
    const std::unique_ptr<QMenu> owned(menu);
    // A menu that belonged to the field would go with it while it is open.
    if (menu->parent())
        menu->setParent(nullptr, menu->windowFlags());
    // Held in an optional so that a call without a View runs the menu with no guard.
    std::optional<Controller::DeleteGuard> guard;
    if (view)
        guard.emplace(view->m_Owner);
    menu->exec(at);
}

void View::fillFieldMenu(QMenu* menu, FieldWidgetRole* field)
{
    // The application's actions come first, set off from Copy Field only when there are any.
    m_ActionRegistry.buildActionPopup(menu);
    if (!menu->isEmpty())
        menu->addSeparator();
    QAction* copy = menu->addAction(menuTexts::copyField);
    // Disabled for password fields, so their text does not reach the clipboard.
    copy->setEnabled(!field->isPassword());
    // If the field is deleted while the menu is open the QPointer reads null and the action does
    // nothing; a field that is no QObject casts to null and never copies.
    QPointer<QObject> alive = dynamic_cast<QObject*>(field);
    connect(copy, &QAction::triggered, menu, [field, alive] {
        if (alive)
            field->copyToClipboard();
    });
}

// Waiting state

void View::setWaitingForZRE(const bool waiting)
{
    // An unchanged state returns early, so runtimeStatus is applied again only on a change.
    if (waiting == m_Waiting)
        return;
    m_Waiting = waiting;
    // Reapplying runtimeStatus lets the root show the new state; skipped while the root is being
    // deleted.
    if (Node* root = rootNode(); root && !m_DestroyingRoot)
        root->applyAttribute(attrs::runtimeStatus);
}

bool View::isBusy() const
{
    const Node* root = rootNode();
    // Busy while waiting or while runtimeStatus is anything but interactive; false without a root.
    return root && (m_Waiting || root->attribute(attrs::runtimeStatus) != values::interactive);
}

bool View::isInteractive() const
{
    const Node* root = rootNode();
    return root && root->attribute(attrs::runtimeStatus) == values::interactive;
}

// The after-command cycle

void View::afterCommand()
{
    if (isTreeEmpty())
        return;
    // Subtrees are built first so that focus and messages find their widgets; a refusal during
    // building ends the cycle with the waiting state left as it was.
    buildNewSubtrees();
    if (m_TreeRefused)
        return;
    refreshEditedNode();
    m_ActionRegistry.updateDefaultViews();
    // The status bar shows the focus node's comment, then the focus is applied as focusOutcome
    // decides.
    if (Node* focus = focusNode()) {
        if (StatusBarRole* bar = statusBar())
            bar->setComment(focus->comment());
        applyFocus(focus, focusOutcome(focus));
    }
    // The widgets' reports hold for one command only: they are cleared for the next cycle, and the
    // cursor goes back to not reported.
    m_FocusInNode = nullptr;
    m_ClickedButtonNode = nullptr;
    m_EditedNode = nullptr;
    m_Cursor = cursorText(CursorSentinel::NotReported);
    m_ActionRegistry.updateActiveStates();
    showMessages();
    if (WindowRole* window = nodeRole<WindowRole>(currentWindow())) {
        window->setInsertMode(m_InsertMode);
        // A hidden window relays out its action frames only in a container application.
        if (!window->isExplicitlyHidden() || uiType() == UiType::Container)
            window->relayoutActionFrames();
    }
    // Last step: the View stops waiting, and the root applies runtimeStatus again.
    setWaitingForZRE(false);
}

void View::refuseTree(const QString& reason)
{
    // Only the first reason is reported; later calls return at once.
    if (m_TreeRefused)
        return;
    m_TreeRefused = true;
    const QString message = QStringLiteral("Invalid AUI Tree: ") + reason;
    // The reason goes to the runtime as a destroy event before the connection is closed.
    m_EventQueue.sendDestroyEvent(QStringLiteral("-3"), message);
    if (m_Owner) {
        m_Owner->logComment(QStringLiteral("command failed: ") + message);
        m_Owner->closeConnection();
    }
}

void View::buildNewSubtrees()
{
    // Building may append to the list (nodes made by widgets): walk by index.
    for (qsizetype i = 0; i < m_NewNodes.size(); ++i) {
        // Nodes deleted meanwhile read null, and nodes whose widgets already exist are skipped by
        // isWidgetPending.
        Node* node = m_Nodes.value(m_NewNodes.at(i));
        if (node && node->isWidgetPending())
            node->createWidgets();
    }
    // Cleared only after the walk, so ids appended during it were handled in the same pass.
    m_NewNodes.clear();
}

void View::refreshEditedNode()
{
    // The edited node applies its value attribute again unless it is still where the focus is: for
    // a Matrix or Table focus it must be the list's current value node, otherwise the focus node
    // itself. If the user edited field A and the command moved the focus to B, A shows the tree's
    // value again.
    Node* edited = m_EditedNode;
    if (!edited)
        return;
    Node* focus = focusNode();
    const RecordListRole* list = focus && isRecordList(focus->kind()) ? nodeRole<RecordListRole>(focus) : nullptr;
    const bool stillCurrent = list ? list->currentValueNode() == edited : edited == focus;
    if (!stillCurrent)
        edited->applyAttribute(attrs::value);
}

bool View::startMenuHasFocus() const
{
    const StartMenuRole* menu = nodeRole<StartMenuRole>(m_StartMenu);
    return menu && menu->hasFocus();
}

View::FocusOutcome View::checked(FocusOutcome outcome) const
{
    // Any outcome becomes Leave while the start menu holds the focus, so a command does not pull
    // the focus out of it.
    return startMenuHasFocus() ? Leave : outcome;
}

View::FocusOutcome View::focusOutcome(Node* focus)
{
    Node* previous = m_PreviousFocusNode;
    const int kind = focus->kind();
    const RecordListRole* list = nodeRole<RecordListRole>(focus);
    const int row = pageRowOf(focus, focus->intAttribute(attrs::currentRow));
    const bool displayArray = focus->attribute(attrs::dialogType) == values::DisplayArray;
    const bool moved = list && list->positionChanged();

    // The same focus node as last cycle: a list decides by whether its current or reported value
    // node still sits at the current row, and Raise comes only when a list's position moved.
    if (previous == focus) {
        if (isRecordList(kind) && displayArray)
            return moved ? Raise : checked(InPlace);
        if (kind == NodeKind::Matrix) {
            // A stepped matrix compares the node the widgets reported focus in; otherwise the
            // list's current value node is compared.
            Node* reference = !list ? nullptr : list->isStepped() ? m_FocusInNode : list->currentValueNode();
            if (reference)
                return checked(list->isValueAtRow(reference, row) ? InPlace : Move);
            return moved ? Raise : checked(Move);
        }
        if (kind == NodeKind::Table) {
            if (Node* current = list ? list->currentValueNode() : nullptr)
                return checked(list->isValueAtRow(current, row) ? InPlace : Move);
            return moved ? Move : checked(Move);
        }
        if (kind == NodeKind::FormField)
            return checked(Move);
        if (kind == NodeKind::MenuAction && !focus->isHidden())
            focus->setFocusInPlace();
        return checked(InPlace);
    }
    // Moving between menu actions of one parent raises unless the hidden attribute is values::one,
    // which keeps the focus in place.
    if (previous && kind == NodeKind::MenuAction && previous->kind() == NodeKind::MenuAction
        && previous->parent() == focus->parent())
        return focus->attribute(attrs::hidden) != values::one ? Raise : checked(InPlace);

    // The old focus node loses its focus before the new one is handled.
    if (previous)
        previous->clearFocus();
    // A field raises when the widgets already reported focus in it; otherwise the focus moves into
    // it.
    if (kind == NodeKind::FormField)
        return focus == m_FocusInNode ? Raise : Move;
    // A matrix that is no display array raises when the row still holds the reported or current
    // value node, otherwise the focus moves; Raise results bypass checked, so they take the focus
    // even from the start menu.
    if (kind == NodeKind::Matrix && !displayArray && list) {
        if (list->isStepped() && m_FocusInNode)
            return list->isValueAtRow(m_FocusInNode, row) ? Raise : Move;
        if (Node* current = list->currentValueNode())
            return list->isValueAtRow(current, row) ? Raise : Move;
    }
    return Raise;
}

void View::applyFocus(Node* focus, FocusOutcome outcome)
{
    const int kind = focus->kind();
    switch (outcome) {
    case Move: {
        const RecordListRole* list = nodeRole<RecordListRole>(focus);
        // A positive cursor means the node carries a cursor position of its own: the cursor text
        // turns to FocusMoving while the focus goes in place and the cursor is synced.
        const bool ownCursor =
            (kind == NodeKind::Table && list && list->currentCursor() > 0)
            || ((kind == NodeKind::FormField || kind == NodeKind::Matrix) && focus->intAttribute(attrs::cursor) > 0);
        if (ownCursor) {
            m_Cursor = cursorText(CursorSentinel::FocusMoving);
            focus->setFocusInPlace();
            focus->syncCursor();
        } else if (rootNode()->attribute(attrs::fieldSelection) == values::one) {
            focus->setFocus();
        } else {
            focus->setFocusInPlace();
        }
        break;
    }
    case Raise:
        focus->setFocus();
        break;
    case InPlace:
        focus->setFocusInPlace();
        focus->syncCursor();
        break;
    case Leave:
        break;
    }
    // Remembered for the next cycle's comparison in focusOutcome, even after Leave.
    m_PreviousFocusNode = focus;
    // The root area and the node's form scroll so the focus is visible; a table also syncs its
    // position.
    if (RootRole* root = nodeRole<RootRole>(rootNode()))
        root->scheduleEnsureVisible();
    if (FormRole* form = nodeRole<FormRole>(focus->form()))
        form->ensureVisible(focus);
    if (kind == NodeKind::Table)
        if (RecordListRole* list = nodeRole<RecordListRole>(focus))
            list->syncPosition();
}

// Windows

void View::scheduleShowWindow(QWidget* widget)
{
    // The timer is restarted even for a window already queued.
    m_ShowWindowsTimer.start(0);
    if (m_WindowsToShow.contains(widget))
        return;
    m_WindowsToShow.append(widget);
    // A window deleted before its turn leaves the queue through removeWindowToBeShown, so
    // showWindows never reaches a deleted widget.
    connect(widget, &QObject::destroyed, this, &View::removeWindowToBeShown);
}

void View::showWindows()
{
    // The queue is swapped out first, so windows queued while showing start a fresh list, which
    // held-back modal windows rejoin.
    const QList<QWidget*> windows = std::exchange(m_WindowsToShow, {});
    bool shown = false;
    for (QWidget* widget : windows) {
        // A modal window of the runtime (a menu shown as a dialog box), shown over an open box, would
        // block the box, and whatever waits for its answer, until someone answers the runtime: it
        // waits for the box, one box at a time.
        if (widget->isModal() && Prompter::isBoxOpen()) {
            // Put back still connected to destroyed, and tried again when the boxes close.
            m_WindowsToShow.append(widget);
            continue;
        }
        // Disconnected only once shown, matching the connect in scheduleShowWindow.
        disconnect(widget, &QObject::destroyed, this, &View::removeWindowToBeShown);
        const MainWindowRole* main = nodeRole<MainWindowRole>(widget);
        if (main && main->mustBeMaximized())
            widget->showMaximized();
        else
            widget->showNormal();
        shown = true;
    }
    // Showing posts an update for every widget shown. Taken now, they join the windows' first
    // paint; left queued behind it, they would repaint every widget once more, one by one.
    if (shown)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

void View::cancelShowWindow(QWidget* widget)
{
    // Only a window that was queued has the destroyed connection to drop.
    if (m_WindowsToShow.removeAll(widget) > 0)
        disconnect(widget, &QObject::destroyed, this, &View::removeWindowToBeShown);
}

void View::removeWindowToBeShown(QObject* object)
{
    // Only the address is compared; the widget is being destroyed and is not used.
    m_WindowsToShow.removeAll(static_cast<QWidget*>(object));
}

// Messages

void View::addMessage(Node* message)
{
    // Queued by its type at the time of adding, and at most once per queue.
    QList<Node*>& queue = message->attribute(attrs::type) == values::error ? m_ErrorMessages : m_NormalMessages;
    if (!queue.contains(message))
        queue.append(message);
}

void View::removeMessage(Node* message)
{
    // Its type may have changed since it was queued.
    m_NormalMessages.removeAll(message);
    m_ErrorMessages.removeAll(message);
}

void View::showMessages()
{
    // Both queues are swapped out before showing, so messages added meanwhile wait for the next
    // batch; errors are shown after the normal ones.
    const QList<Node*> normal = std::exchange(m_NormalMessages, {});
    const QList<Node*> errors = std::exchange(m_ErrorMessages, {});
    for (Node* message : normal)
        showMessage(message);
    for (Node* message : errors)
        showMessage(message);
}

void View::showMessage(Node* message)
{
    // A message under a window goes to that window, any other to the current window; without a
    // status bar, or with a window being destroyed, it is not shown.
    Node* windowNode = nodeRole<WindowRole>(message->parent()) ? message->parent() : currentWindow();
    const WindowRole* window = nodeRole<WindowRole>(windowNode);
    if (MessageRole* attached = nodeRole<MessageRole>(message))
        attached->setWindow(windowNode);
    StatusBarRole* bar = window && !window->isBeingDestroyed() ? window->statusBar() : nullptr;
    if (!bar)
        return;
    if (message->attribute(attrs::type) == values::error) {
        // Beeps only for an error with text, and not when KESTRELNOBEEP is set at all.
        if (!message->attribute(attrs::text).isEmpty() && !qEnvironmentVariableIsSet("KESTRELNOBEEP"))
            Beeper::instance()->beep();
        bar->setError(message);
    } else {
        bar->setMessage(message);
    }
}

// Cursor and insert mode

void View::setCursorPosition(Node* node, int position)
{
    // CursorSentinel::NodeCursor reports the node's own cursor attribute; any other position is
    // sent as its number, so 5 gives "5".
    m_Cursor = position == int(CursorSentinel::NodeCursor) ? node->attribute(attrs::cursor) : QString::number(position);
    m_EventQueue.queueAttributeChange(node, attrs::cursor, m_Cursor, true);
}

void View::setInsertMode(bool insert)
{
    // The mode is kept even with no tree; afterCommand passes it to the current window.
    m_InsertMode = insert;
    if (isTreeEmpty())
        return;
    if (StatusBarRole* bar = statusBar())
        bar->setOverwriteMode(insert);
}

// Images

void View::loadImage(Node* node, const QString& name, bool useCache, bool placeholder, bool iconSet, bool background)
{
    m_ImageLoader.requestImage(node, name, useCache, placeholder, iconSet, background);
}

// Printing

void View::print()
{
    // Deferred to the next turn of the event loop, so printing does not run inside the caller.
    QTimer::singleShot(0, this, &View::slotPrint);
}

void View::slotPrint()
{
    // A normal application prints its current window; any other type prints the root's area.
    Node* area = uiType() == UiType::Normal ? currentWindow() : rootNode();
    Node* root = rootNode();
    if (!area || !area->hasWidget() || !root)
        return;
    QWidget* widget = area->widget();
    QScreen* screen = widget->screen();
    // Only the part of the window on its screen is grabbed, so a window partly off screen gives a
    // clipped image.
    const QRect shown = widget->frameGeometry().intersected(screen->geometry());
    const QPixmap pixmap = screen->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height());
    QPrinter printer(QPrinter::ScreenResolution);
    // The dialog runs the event loop: the peer may leave, or remove the root
    // widget that owns the dialog, before it closes.
    const Controller::DeleteGuard guard(m_Owner);
    // When setUpPrinter answers false nothing is printed.
    if (!Chooser::instance()->setUpPrinter(root->widget(), &printer))
        return;
    QPainter painter(&printer);
    painter.drawPixmap(QPoint(0, 0), pixmap);
}

// Global tool bars, top menus and the start menu

void View::setStartMenu(Node* startMenu)
{
    // A second start menu node refuses the whole tree.
    if (m_StartMenu) {
        refuseTree(QStringLiteral("Multiple Start Menu nodes"));
        return;
    }
    Node* root = rootNode();
    if (!root)
        return;
    m_StartMenu = startMenu;
    // Windows already under the root are added to the new start menu now.
    if (StartMenuRole* menu = nodeRole<StartMenuRole>(startMenu))
        for (Node* child : root->children())
            if (child->kind() == NodeKind::Window)
                menu->addWindow(child);
}

void View::attachStartMenu()
{
    Node* root = rootNode();
    if (!root)
        return;
    for (Node* child : root->children())
        if (WindowRole* window = nodeRole<WindowRole>(child); window && child->hasWidget())
            window->attachStartMenu();
    // A container's root does not take the start menu itself; its windows still do.
    if (uiType() != UiType::Container)
        if (RootRole* rootRole = nodeRole<RootRole>(root))
            rootRole->attachStartMenu();
}

void View::detachStartMenu()
{
    if (Node* root = rootNode()) {
        for (Node* child : root->children())
            if (WindowRole* window = nodeRole<WindowRole>(child); window && child->hasWidget())
                window->detachStartMenu();
        if (uiType() != UiType::Container)
            if (RootRole* rootRole = nodeRole<RootRole>(root))
                rootRole->detachStartMenu();
    }
    // Cleared even without a root, so setStartMenu accepts a new one afterwards.
    m_StartMenu = nullptr;
}

void View::showStartMenuAsMenu(Node* window)
{
    if (StartMenuRole* menu = nodeRole<StartMenuRole>(m_StartMenu))
        menu->showAsMenu(window);
}

void View::showStartMenuAsTree(Node* window)
{
    if (StartMenuRole* menu = nodeRole<StartMenuRole>(m_StartMenu))
        menu->showAsTree(window);
}

void View::hideStartMenu(Node* window)
{
    // The node's own attribute comes first, then the style's; only the tree and menu positions
    // have anything to hide.
    QString position = window->attribute(styleAttrs::startMenuPosition);
    if (position.isNull())
        position = window->styleAttribute(styleAttrs::startMenuPosition);
    if (position != values::tree && position != values::menu)
        return;
    if (StartMenuRole* menu = nodeRole<StartMenuRole>(m_StartMenu))
        menu->hideFrom(window, position);
}

Node* View::findActionDefault(Node* windowList, const QString& name) const
{
    // The window's list is searched before the global defaults, so a window entry of the same name
    // wins; the first child by that name is returned.
    for (const Node* list : {static_cast<const Node*>(windowList), static_cast<const Node*>(m_GlobalActionDefaults)}) {
        if (!list)
            continue;
        for (Node* child : list->children())
            if (child->attribute(attrs::name) == name)
                return child;
    }
    return nullptr;
}

View* viewOfMainWindow(QObject* object)
{
    // Goes through the main-window role to its owner node; null when the object is no main window
    // or has no owner.
    const MainWindowRole* window = nodeRole<MainWindowRole>(object);
    const Node* owner = window ? window->ownerNode() : nullptr;
    return owner ? owner->view() : nullptr;
}
