/*
 * The root node of one application's tree: the "type" attribute makes it a normal application, a
 * container or a child, and that choice decides which window it builds or borrows. A container
 * builds a main window with a workspace, menu bar, action frames and status bar, and keeps its
 * geometry in settings. A child registers with a named container and shows its windows in that
 * container's window. A normal application shows a root window moved to unseenPosition. A change
 * of current window is split in two: attributeChanged makes the old window give way, and endUpdate
 * makes the new one current.
 */
#include "windows/main/UserInterface.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>

#include "core/look/ColorSpec.h"
#include "core/look/NodeLook.h"
#include "core/look/StyleResolver.h"
#include "core/net/Controller.h"
#include "core/protocol/Names.h"
#include "core/settings/NodeSettings.h"
#include "core/tree/ActionNode.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "core/tree/ViewServices.h"
#include "windows/actions/LocalActions.h"
#include "windows/main/BusyCursor.h"
#include "windows/main/ContainerRegistry.h"
#include "windows/main/FMainWindow.h"
#include "windows/main/FWorkspace.h"
#include "windows/main/StatusBar.h"
#include "windows/main/WindowFocusTimer.h"
#include "windows/main/WindowNode.h"
#include "windows/main/WindowStyleFlags.h"

namespace {
// Where a normal application's root window stands: on the task bar, never on screen.
const QPoint unseenPosition(0, 30000);
// After a debug click, the release and the context menu that follow it belong to the click.
bool g_SwallowRelease = false;
// Both flags are process-wide, shared by every root, and are set together on a debug click. Each
// is cleared by the first matching event the filter sees outside the root window itself.
bool g_SwallowContextMenu = false;
// The focused field is brought into view once the workspace has laid out its windows.
constexpr int ensureVisibleDelay = 100;
// The current window takes the focus back once the shown root window has settled.
constexpr int currentWindowDelay = 100;

// The View of the application window (main window or workspace) that holds the widget.
View* viewOfWindowAt(QWidget* widget)
{
    // The walk climbs the parents, so a widget deep inside a sub-window still resolves to the
    // workspace or main window that holds it; the first match wins, and a null widget ends the
    // loop at once.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* workspace = qobject_cast<FWorkspace*>(w))
            return workspace->view();
        if (auto* main = qobject_cast<FMainWindow*>(w))
            return main->getView();
    }
    // No application window holds the widget: applyRuntimeStatus reads this as the cursor being
    // over no application.
    return nullptr;
}

} // namespace

// Order matters: the process id is set and pending keys are taken before the type decides what
// kind of root this is.
UserInterface::UserInterface(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{
    if (hasAttribute(attrs::procId))
        view->setProcId(attribute(attrs::procId));
    if (hasAttribute(attrs::procIdParent)) {
        // Type-ahead meant for a newly started child application goes to it.
        View* starter = View::findByProcId(attribute(attrs::procIdParent));
        // Keys are taken only from another view that has a tree and whose root reports childstart;
        // a missing starter, or the view itself, leaves the queue alone.
        if (starter && starter != view && !starter->isTreeEmpty()
            && starter->rootNode()->attribute(attrs::runtimeStatus) == values::childstart)
            view->eventQueue().takePendingKeys(starter);
    }
    // The ZRE never sends an "interrupt" action: the root owns it so that a key can break a long run.
    LocalActions::of(view)->createInterruptAction(this);
    setAttribute(attrs::image, QString(), false);
    setAttribute(attrs::runtimeStatus, values::interactive, false);
    setAttribute(attrs::active, values::one, false);
    const QString type = attribute(attrs::type);
    // Any other type value leaves m_UiType as Normal.
    if (type == values::container) {
        m_UiType = UiType::Container;
        if (hasAttribute(attrs::name)) {
            const QString name = attribute(attrs::name);
            // addContainer may refuse the name; m_RegisteredName then stays empty, so
            // releaseContainerName never removes an entry this root does not hold.
            if (ContainerRegistry::instance().addContainer(name, view))
                m_RegisteredName = name;
        }
    } else if (type == values::child) {
        m_UiType = UiType::Child;
        // attachChild may give no view when no container has that name; m_Joined is true only when
        // a container view came back.
        m_ContainerView = ContainerRegistry::instance().attachChild(attribute(attrs::container), view);
        m_Joined = m_ContainerView;
    }
}

UserInterface::~UserInterface()
{
    // The node base deletes the window after this part is gone: no event may reach the filter then.
    if (m_Window)
        m_Window->removeEventFilter(this);
    // The workspace watched this object too, so its filter must also go before the window is
    // deleted.
    if (m_Workspace)
        m_Workspace->removeEventFilter(this);
    // A busy cursor set for this view must not stay after it goes.
    BusyCursor::restore();
    // A child has no window, status bar or geometry of its own, so it leaves early, after leaving
    // its container.
    if (m_UiType == UiType::Child) {
        leaveContainer();
        // The window is the container's: forget it, never hide or delete it.
        releaseWidget();
        return;
    }
    releaseContainerName();
    // Only a container saves geometry, and saveGeometry itself writes nothing while
    // DefaultGeometry is still set.
    if (m_UiType == UiType::Container && m_Window)
        saveGeometry();
    m_StatusBar.reset();
}

// The call recurses only once, because containerRoot returns null for a container.
const ActionFrames& UserInterface::actionFrames() const
{
    // A child's actions appear in its container's action panel and ring menu.
    if (const UserInterface* container = containerRoot())
        return container->actionFrames();
    return m_Frames;
}

UserInterface* UserInterface::containerRoot() const
{
    // Null for normal and container roots, and for a child whose container view was never found or
    // has since been deleted.
    return m_UiType == UiType::Child && m_ContainerView ? nodeRole<UserInterface>(m_ContainerView->rootNode())
                                                        : nullptr;
}

void UserInterface::leaveContainer()
{
    // std::exchange makes this run once: after withdraw, the destructor finds m_Joined false and
    // does nothing.
    if (std::exchange(m_Joined, false) && m_ContainerView)
        m_ContainerView->removeChildApplication(view());
}

void UserInterface::releaseContainerName()
{
    // The name is emptied before the call, so a second call is a no-op.
    if (!m_RegisteredName.isEmpty())
        ContainerRegistry::instance().removeContainer(std::exchange(m_RegisteredName, QString()), view());
}

// The container name is given up at once, so another view can register under it while this tree is
// still kept.
void UserInterface::withdraw()
{
    releaseContainerName();
    // A child that never joined, or has already left, has nothing more to do.
    if (!m_Joined)
        return;
    leaveContainer();
    // The windows stay in the container's workspace while the tree is kept: they go before the container's.
    if (m_ContainerView)
        connect(m_ContainerView.data(), &View::viewDeleted, view(), [child = view()] {
            child->setContainerGone();
            child->destroyTree();
        });
}

// Building

Qt::WindowFlags UserInterface::windowFlags() const
{
    // Minimize and maximize hints always; the window counts as sizable unless the style says "no",
    // so an empty value keeps it sizable.
    return styledWindowFlags(this, Qt::Window | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint,
                             styleAttribute(styleAttrs::sizable) != values::no);
}

void UserInterface::createWidget()
{
    // When the container has no widget yet, this root is marked as having none rather than
    // building one.
    if (m_UiType == UiType::Child) {
        // A child shows its windows in its container's window and builds none of its own.
        if (const UserInterface* container = containerRoot(); container && container->hasWidget())
            setWidget(container->widget());
        else
            markNoWidget();
        return;
    }
    // A parentless top-level window; its event filter routes everything through eventFilter below.
    m_Window = new FMainWindow(nullptr, widgetName(), this, view(), windowFlags());
    setWidget(m_Window);
    m_Window->installEventFilter(this);
    if (m_UiType == UiType::Container)
        buildContainer();
    // Both are applied only now, because attributeChanged ignores text and image while m_Window is
    // null.
    applyAttribute(attrs::image);
    applyAttribute(attrs::text);
}

void UserInterface::buildContainer()
{
    const QString name = widgetName();
    m_Workspace = new FWorkspace(m_Window, name + QStringLiteral("_WORKSPACE"), view());
    m_Workspace->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_Workspace->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_Window->setCentralWidget(m_Workspace);
    m_Workspace->installEventFilter(this);
    // The menu bar is shown even before it has any menu.
    QMenuBar* menuBar = m_Window->menuBar();
    menuBar->setObjectName(name + QStringLiteral("_MENUBAR"));
    menuBar->show();
    showStartMenu();
    m_Frames.build(view(), m_Window, this);
    view()->registerToolBarWindow(this);
    view()->registerTopMenuWindow(this);
    m_Window->updateDockArea(nullptr);
    // A container's status bar always has a size grip.
    m_StatusBar = std::make_unique<StatusBar>(view(), this, true);
    // The status bar is only hidden, never dropped: setColors and setBackgroundPixmap still use
    // m_StatusBar->bar().
    if (styleAttribute(styleAttrs::defaultStatusBar) == values::zero)
        m_StatusBar->bar()->hide();
    // Geometry is restored last, once the workspace, menu bar and status bar are in place.
    restoreGeometry();
}

void UserInterface::showStartMenu()
{
    // Any other position value leaves the start menu out of this window.
    const QString position = styleAttribute(styleAttrs::startMenuPosition);
    if (position == values::menu)
        view()->showStartMenuAsMenu(this);
    else if (position == values::tree)
        view()->showStartMenuAsTree(this);
}

// Geometry of a container

NodeSettings UserInterface::geometrySettings() const
{
    // Every container with the same name attribute in the same application reads and writes the
    // same geometry.
    return NodeSettings({QStringLiteral("Application"), view()->applicationName(), QStringLiteral("MDIContainer"),
                         attribute(attrs::name)},
                        this);
}

void UserInterface::restoreGeometry()
{
    const NodeSettings settings = geometrySettings();
    // Clearing DefaultGeometry is what allows saveGeometry to write when the root goes; unused
    // settings are never written back.
    if (settings.isUsed())
        m_Flags &= ~DefaultGeometry;
    bool stored = false;
    const QString state = settings.read(settingsKeys::state, values::normal, &stored);
    // With no stored state, only a style windowState of maximized applies, and the window keeps
    // its size otherwise.
    if (!stored) {
        if (styleAttribute(styleAttrs::windowState) == values::maximized)
            m_Window->setMaximized(true);
        return;
    }
    if (state == values::maximized) {
        m_Window->setMaximized(true);
        return;
    }
    // Each value defaults to the current one. The window moves only when both X and Y are stored,
    // and resizes only when both width and height are; a stored X without a Y leaves it where it
    // is.
    bool foundX = false;
    bool foundY = false;
    bool foundWidth = false;
    bool foundHeight = false;
    const int x = settings.readInt(attrs::posX, m_Window->x(), &foundX);
    const int y = settings.readInt(attrs::posY, m_Window->y(), &foundY);
    const int width = settings.readInt(attrs::width, m_Window->width(), &foundWidth);
    const int height = settings.readInt(attrs::height, m_Window->height(), &foundHeight);
    if (foundX && foundY)
        m_Window->move(x, y);
    if (foundWidth && foundHeight)
        m_Window->resize(width, height);
}

void UserInterface::saveGeometry()
{
    if (m_Flags & DefaultGeometry)
        return;
    const NodeSettings settings = geometrySettings();
    // The state and current geometry are written either way; restoreGeometry ignores the stored
    // geometry when the state is maximized.
    settings.write(settingsKeys::state, m_Window->isMaximized() ? values::maximized : values::normal);
    settings.write(attrs::posX, m_Window->x());
    settings.write(attrs::posY, m_Window->y());
    settings.write(attrs::width, m_Window->width());
    settings.write(attrs::height, m_Window->height());
}

// Showing

void UserInterface::show()
{
    if (!m_Window)
        return;
    // The view schedules a container's window to be shown.
    if (m_UiType == UiType::Container) {
        view()->scheduleShowWindow(m_Window);
        return;
    }
    // A normal application's root window is shrunk to a fixed zero size and moved out of sight
    // before it is shown, so it exists without being seen.
    m_Window->setFixedSize(0, 0);
    m_Window->move(unseenPosition);
    m_Window->show();
}

void UserInterface::hide()
{
    // A child's widget belongs to its container, so a child never hides it.
    if (m_UiType != UiType::Child)
        Node::hide();
}

void UserInterface::placeChild(Node* child)
{
    // Only the action default list needs handling here; other children are placed by their own
    // nodes.
    if (child->kind() == NodeKind::ActionDefaultList)
        view()->setGlobalActionDefaults(child);
}

void UserInterface::setFocusInPlace()
{
    const QWidget* focus = QApplication::focusWidget();
    // If the focus is already in the root window or anything inside it, it stays where it is.
    if (focus && m_Window && (focus == m_Window || m_Window->isAncestorOf(focus)))
        return;
    Node::setFocusInPlace();
}

int UserInterface::kind() const
{
    return NodeKind::UserInterface;
}

QString UserInterface::widgetName() const
{
    // For example, a text attribute of "Orders" gives "USERINTERFACE_Orders".
    return QStringLiteral("USERINTERFACE_%1").arg(attribute(attrs::text));
}

QString UserInterface::styleAttribute(const QString& name) const
{
    // The style is looked up for the main Window; an empty result falls back to the resolver's
    // default for that name.
    const QString value = view()->styleResolver().lookup(name, tags::Window, values::main);
    return value.isEmpty() ? view()->styleResolver().defaultAttribute(name) : value;
}

// Attributes

void UserInterface::attributeChanged(const QString& name, const QString& value)
{
    if (name == attrs::text) {
        // A child's caption would belong to its container's window, so a child does not set it.
        if (m_UiType != UiType::Child && m_Window)
            m_Window->setCaption(value);
    } else if (name == attrs::currentWindow) {
        // The window that was current gives way now; the new one takes over after the whole update.
        m_CurrentWindow = nodeRole<WindowNode>(view()->currentWindow());
        if (m_CurrentWindow)
            m_CurrentWindow->setCurrent(false);
        // endUpdate picks this flag up after the whole update and makes the new current window
        // current.
        m_Flags |= CurrentWindowChanged;
    } else if (name == attrs::runtimeStatus) {
        setAttribute(attrs::runtimeStatus, value, true);
        // The busy cursor and the interrupt action follow the new status.
        applyRuntimeStatus();
    } else if (name == attrs::image && m_Window) {
        // An empty image gives the window the application icon back.
        if (!value.isEmpty())
            view()->loadImage(this, value, true, true, false, false);
        else
            m_Window->setWindowIcon(QApplication::windowIcon());
    }
}

void UserInterface::applyRuntimeStatus()
{
    // This is the view of whichever application window is under the mouse, or null if none is.
    const View* owner = viewOfWindowAt(QApplication::widgetAt(QCursor::pos()));
    // Busy: the cursor turns busy only while it is over this application's window, and the
    // interrupt action is enabled.
    if (view()->isBusy()) {
        if (owner == view())
            BusyCursor::set();
        setInterruptActive(true);
    } else {
        // Idle: the cursor is restored over this application or over another idle one, but it is
        // left alone over a busy application or over no window at all.
        if (owner == view() || (owner && !owner->isBusy()))
            BusyCursor::restore();
        setInterruptActive(false);
    }
    // Edit actions are refreshed for the focus node, because a status change can alter which of
    // them apply.
    if (ViewServices* services = view()->services())
        services->updateEditActions(view()->focusNode(), false);
}

void UserInterface::setInterruptActive(bool active)
{
    // This looks up the interrupt action made in the constructor; if it is absent, nothing
    // changes.
    if (Node* interrupt = view()->actionRegistry().findAction(keyWords::interrupt))
        interrupt->updateAttribute(attrs::active, active ? values::one : values::zero);
}

void UserInterface::endUpdate()
{
    // m_Flags starts with CurrentWindowChanged, so the first endUpdate always makes the current
    // window current, even with no currentWindow change.
    if (!(m_Flags & CurrentWindowChanged))
        return;
    m_Flags &= ~CurrentWindowChanged;
    // With no current window, the flag is still cleared and m_CurrentWindow keeps what
    // attributeChanged left in it.
    if (auto* window = nodeRole<WindowNode>(view()->currentWindow())) {
        m_CurrentWindow = window;
        window->setCurrent(true);
    }
}

void UserInterface::widgetsCreated()
{
    // The runtime status is applied once the widgets exist, then any pending change of current
    // window is completed.
    applyAttribute(attrs::runtimeStatus);
    endUpdate();
}

void UserInterface::forgetWindow(const WindowNode* window)
{
    // WindowNode's destructor calls this, so m_CurrentWindow never points at a deleted window.
    if (m_CurrentWindow == window)
        m_CurrentWindow = nullptr;
}

void UserInterface::scheduleEnsureVisible()
{
    // The timer is used only while the workspace is still the central widget. Its context is the
    // workspace, so the call is dropped if the workspace is deleted first.
    if (m_Workspace && m_Window && m_Window->centralWidget() == m_Workspace)
        QTimer::singleShot(ensureVisibleDelay, m_Workspace.data(), &FWorkspace::ensureVisible);
}

void UserInterface::attachStartMenu()
{
    // A child's root window is the container's: its start menu shows there.
    if ((m_Flags & StartMenuAttached) || !view()->startMenu() || m_UiType == UiType::Normal)
        return;
    const QString position = styleAttribute(styleAttrs::startMenuPosition);
    // For other positions the flag stays clear, so a later call checks again.
    if (position != values::menu && position != values::tree)
        return;
    showStartMenu();
    m_Flags |= StartMenuAttached;
}

void UserInterface::detachStartMenu()
{
    // Only a start menu attached by attachStartMenu is hidden again.
    if (!(m_Flags & StartMenuAttached))
        return;
    view()->hideStartMenu(this);
    m_Flags &= ~StartMenuAttached;
}

// Images and look

void UserInterface::setImage(const QPixmap& pixmap, const QString& name, bool background)
{
    // Background images are handled by the node base; only the icon image is this root's.
    if (background) {
        Node::setImage(pixmap, name, background);
        return;
    }
    // Child roots have no window of their own, so they ignore the icon image.
    if (!m_Window)
        return;
    m_Window->setWindowIcon(QIcon(pixmap));
    m_Window->setImageName(name);
    // Forms of the windows show the application's image unless they have their own.
    for (Node* window : Node::children()) {
        if (window->kind() != NodeKind::Window)
            continue;
        for (Node* form : window->children()) {
            if (form->kind() == NodeKind::Form && !form->hasAttribute(attrs::image))
                form->setImage(pixmap, name, false);
        }
    }
}

void UserInterface::applyFontAndBackground()
{
    // Only a container's window is seen, so normal and child roots skip font and background.
    if (m_UiType == UiType::Container)
        Node::applyFontAndBackground();
}

void UserInterface::setColors(const ColorSpec& text, const ColorSpec& background)
{
    if (m_UiType != UiType::Container || !m_Window)
        return;
    // The menu bar's palette is reset to the default, so colors applied before do not mix in.
    m_Window->menuBar()->setPalette(QPalette());
    // The workspace pointer may be null and is then skipped; a container's status bar was created
    // in buildContainer.
    for (QWidget* part : {static_cast<QWidget*>(m_Workspace.data()), static_cast<QWidget*>(m_StatusBar->bar()),
                          static_cast<QWidget*>(m_Window->menuBar())}) {
        if (part)
            applyColorsTo(part, text, background);
    }
}

void UserInterface::setBackgroundPixmap(const QPixmap& pixmap, bool)
{
    if (m_UiType != UiType::Container || !m_Window)
        return;
    // The workspace takes the pixmap as a brush; the menu bar, status bar, action frames and tool
    // bars each get it too.
    if (m_Workspace)
        m_Workspace->setBackground(QBrush(pixmap));
    applyBackgroundPixmapTo(m_Window->menuBar(), pixmap, true);
    applyBackgroundPixmapTo(m_StatusBar->bar(), pixmap, true);
    m_StatusBar->applyBackground();
    m_Frames.updateBackground();
    m_Window->applyBackgroundToToolBars();
}

// Events of the root window and the workspace

bool UserInterface::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses go to the event queue first for both the root window and the workspace; a
    // consumed key goes no further.
    if (event->type() == QEvent::KeyPress && view()->eventQueue().handleKeyPress(static_cast<QKeyEvent*>(event)))
        return true;
    // Events of the root window are all decided by filterWindowEvent; the swallow flags are
    // checked only for the workspace.
    if (watched == m_Window)
        return filterWindowEvent(event);
    // The flag is cleared as it is tested, so only the first release after a debug click is eaten.
    if (event->type() == QEvent::MouseButtonRelease && std::exchange(g_SwallowRelease, false))
        return true;
    if (event->type() == QEvent::ContextMenu && std::exchange(g_SwallowContextMenu, false))
        return true;
    return false;
}

bool UserInterface::filterWindowEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A consumed debug click also arms both flags, so the workspace's release and context menu
        // that follow it are eaten too.
        if (handleDebugClick(m_Window, static_cast<QMouseEvent*>(event))) {
            g_SwallowRelease = true;
            g_SwallowContextMenu = true;
            return true;
        }
        return false;
    // Enter shows the busy cursor while the view is busy; Leave always restores it.
    case QEvent::Enter:
        if (view()->isBusy())
            BusyCursor::set();
        return false;
    case QEvent::Leave:
        BusyCursor::restore();
        return false;
    // A container's window is activated and raised. A normal root window is moved back out of
    // sight on every show, and the current window is scheduled to take the focus back.
    case QEvent::Show:
        if (m_UiType == UiType::Container) {
            m_Window->activateWindow();
            m_Window->raise();
        } else {
            m_Window->move(unseenPosition);
            if (auto* current = nodeRole<WindowNode>(view()->currentWindow()))
                WindowFocusTimer::instance().schedule(current, WindowFocusTimer::Reset::Window, currentWindowDelay);
        }
        return false;
    // Ignoring the event and returning true keeps Qt from closing the window; the close request
    // goes to the event queue instead.
    case QEvent::Close:
        // The ZRE decides whether the application closes.
        event->ignore();
        view()->eventQueue().requestClose(this);
        return true;
    case QEvent::WindowStateChange:
        // Only a normal root mirrors its state onto the application's windows.
        if (m_UiType == UiType::Normal)
            showChildWindows(event);
        return false;
    case QEvent::WindowActivate:
        activateFocusWindow();
        return false;
    case QEvent::ContextMenu:
        // The context menu becomes the window's action popup and is consumed.
        m_Window->execActionPopup(static_cast<QContextMenuEvent*>(event));
        return true;
    default:
        return false;
    }
}

// The root's state is mirrored onto its windows: a minimized root hides every shown window, a
// maximized root maximizes them, and otherwise each returns to normal unless it was maximized
// already.
void UserInterface::showChildWindows(QEvent*)
{
    const bool minimized = m_Window->isMinimized();
    const bool maximized = m_Window->isMaximized();
    for (Node* child : Node::children()) {
        // Windows without a widget, and nodes that are hidden, are skipped, so a hidden window
        // stays hidden.
        if (child->kind() != NodeKind::Window || !child->hasWidget() || child->isHidden())
            continue;
        QWidget* window = child->widget();
        if (minimized)
            window->hide();
        else if (maximized || window->isMaximized())
            window->showMaximized();
        else
            window->showNormal();
    }
}

void UserInterface::activateFocusWindow()
{
    // An empty tree has no window to focus.
    if (view()->isTreeEmpty())
        return;
    // The focus goes to the window that holds the view's focus widget.
    if (QWidget* focus = view()->focusWidget())
        focus->window()->setFocus();
    // Only in a container whose workspace has no active sub-window does the focus node take the
    // focus itself.
    if (m_Workspace && !m_Workspace->activeSubWindow())
        if (Node* focusNode = view()->focusNode())
            focusNode->setFocusInPlace();
}
