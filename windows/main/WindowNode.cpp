/*
 * One window of the application tree, built either as an MDI child in a container's workspace or
 * as a top-level window with its own action frames and status bar; the choice comes from the style
 * windowType and the root's kind. Geometry is restored from settings when the window is built and
 * saved when the node goes, while style "position" placement runs on the first show and, for MDI
 * children, again after the event loop turns. Activation, FocusIn and setCurrent all hand focus
 * work to WindowFocusTimer, which later sets the focus node or brings the current window forward.
 * An MDI child of a container uses the root's status bar and action frames instead of its own.
 */
#include "windows/main/WindowNode.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QWindowStateChangeEvent>
#include <algorithm>

#include "core/look/FieldSizes.h"
#include "core/look/NodeLook.h"
#include "core/protocol/Names.h"
#include "core/settings/NodeSettings.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "windows/main/BusyCursor.h"
#include "windows/main/FMainWindow.h"
#include "windows/main/FWorkspace.h"
#include "windows/main/MessageNode.h"
#include "windows/main/StatusBar.h"
#include "windows/main/UserInterface.h"
#include "windows/main/WindowFocusTimer.h"
#include "windows/main/WindowStyleFlags.h"

namespace {
// A focus reset waits for Qt to finish the activation that asked for it.
constexpr int activationResetDelay = 10;
// After a build, the focus is set once the new windows are shown.
constexpr int buildResetDelay = 100;

bool startMenuHasFocus(const View* view)
{
    // True only when a start menu exists and holds the focus; focus resets then leave the focus
    // with it.
    const StartMenuRole* menu = nodeRole<StartMenuRole>(view->startMenu());
    return menu && menu->hasFocus();
}

bool isWindowExplicitlyHidden(const QWidget* widget)
{
    // True only when hidden by an explicit hide(): a window that was never shown lacks
    // WA_WState_ExplicitShowHide and does not count.
    return widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
}
} // namespace

WindowNode::WindowNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{
    // The start menu, when there is one, lists every window.
    if (StartMenuRole* menu = nodeRole<StartMenuRole>(view->startMenu()))
        menu->addWindow(this);
    // A window that opens "below the field" opens below the widget that has the focus now.
    if (QWidget* focus = view->trackedFocusWidget())
        m_FieldPosition = focus->mapToGlobal(QPoint(0, focus->height()));
}

WindowNode::~WindowNode()
{
    // The flag is set before any cleanup below runs.
    m_BeingDestroyed = true;
    // The node base deletes the window after this part is gone: no event may reach the filter then.
    if (m_Window) {
        m_Window->removeEventFilter(this);
        // Only an MDI child installed a filter on its frame.
        if (QWidget* frame = m_Window->parentWidget(); isMdiChild() && frame)
            frame->removeEventFilter(this);
    }
    // Messages still pointing at this window drop it.
    for (MessageNode* message : std::as_const(m_Messages))
        message->forgetWindow(this);
    if (auto* ui = root())
        ui->forgetWindow(this);
    if (StartMenuRole* menu = nodeRole<StartMenuRole>(view()->startMenu()))
        menu->removeWindow(this);
    // Geometry is saved and registrations undone only when a window was built.
    if (m_Window) {
        saveGeometry();
        view()->unregisterToolBarWindow(this);
        view()->unregisterTopMenuWindow(this);
        // Only top-level windows attach a start menu, so only they hide it.
        if (!isMdiChild())
            view()->hideStartMenu(this);
        m_StatusBar.reset();
    }
    if (parent() && !parent()->isPlainNode())
        view()->actionRegistry().removeWindow(this);
    // The sub-window frame of an MDI child goes with the window.
    if (m_Window)
        if (auto* frame = qobject_cast<QMdiSubWindow*>(m_Window->parentWidget()))
            setWidget(frame);
}

int WindowNode::kind() const
{
    return NodeKind::Window;
}

QString WindowNode::widgetName() const
{
    // The widget name is the name attribute, an underscore, then the node name.
    return attribute(attrs::name) + QLatin1Char('_') + nodeName();
}

UserInterface* WindowNode::root() const
{
    return nodeRole<UserInterface>(view()->rootNode());
}

UiType WindowNode::uiType() const
{
    const UserInterface* ui = root();
    // With no UserInterface root, the window behaves as in a normal application.
    return ui ? ui->uiType() : UiType::Normal;
}

// Style

bool WindowNode::isSizable() const
{
    const QString sizable = styleAttribute(styleAttrs::sizable);
    // An empty value counts as sizable; autoPosition counts only once setStretchable has made the
    // window stretchable; any other value means a fixed size.
    return sizable.isEmpty() || sizable == values::yes || (sizable == values::autoPosition && isStretchable());
}

void WindowNode::setStretchable(bool stretchable)
{
    m_Flags = stretchable ? m_Flags | Stretchable : m_Flags & ~Stretchable;
}

QString WindowNode::frameStyle(const QString& name) const
{
    // A container's MDI children show the container's frames.
    const UserInterface* ui = root();
    // Child-application MDI children and top-level windows use their own styles.
    if (isMdiChild() && ui && ui->uiType() == UiType::Container)
        return ui->styleAttribute(name);
    return styleAttribute(name);
}

QString WindowNode::toolBarPosition() const
{
    const QString position = styleAttribute(styleAttrs::toolBarPosition);
    return position.isEmpty() ? values::top : position;
}

bool WindowNode::hasToolBar() const
{
    // Any position but "none", empty included, gives the window a tool bar of its own.
    if (styleAttribute(styleAttrs::toolBarPosition) != values::none)
        return true;
    const UserInterface* ui = root();
    // Otherwise, an MDI child of a child application follows its root's tool-bar style.
    return isMdiChild() && ui && ui->uiType() == UiType::Child
           && ui->styleAttribute(styleAttrs::toolBarPosition) != values::none;
}

Node* WindowNode::activeDialog() const
{
    for (Node* child : children()) {
        // The first Dialog child whose active attribute is "1" wins.
        if (child->kind() == NodeKind::Dialog && child->attribute(attrs::active) == values::one)
            return child;
    }
    return nullptr;
}

int WindowNode::formCount() const
{
    return int(std::count_if(children().cbegin(), children().cend(),
                             [](const Node* child) { return child->kind() == NodeKind::Form; }));
}

Node* WindowNode::visibleForm() const
{
    for (Node* child : children()) {
        // The first Form child that is not hidden wins.
        if (child->kind() == NodeKind::Form && !child->isHidden())
            return child;
    }
    return nullptr;
}

// Building

FWorkspace* WindowNode::workspaceFor(const QString& windowType) const
{
    const UserInterface* ui = root();
    // Only windowType "normal" goes into a workspace; every other type becomes a top-level window.
    if (!ui || windowType != values::normal)
        return nullptr;
    if (ui->uiType() == UiType::Container)
        return ui->workspace();
    // A child application uses its container's workspace; when the container or its root is gone,
    // the window is built at top level.
    if (ui->uiType() == UiType::Child) {
        View* containerView = ui->containerView();
        const auto* container = containerView ? nodeRole<UserInterface>(containerView->rootNode()) : nullptr;
        return container ? container->workspace() : nullptr;
    }
    return nullptr;
}

void WindowNode::createWidget()
{
    QString windowType = styleAttribute(styleAttrs::windowType);
    // An empty windowType counts as "normal".
    if (windowType.isEmpty())
        windowType = values::normal;
    const bool sizable = isSizable();
    const Qt::WindowFlags buttons = sizable ? Qt::WindowMinMaxButtonsHint : Qt::WindowFlags();
    const Qt::WindowFlags flags = styledWindowFlags(this, buttons, sizable);
    // A workspace means an MDI child; otherwise Qt::Window is added so the window stands on its
    // own.
    if (FWorkspace* workspace = workspaceFor(windowType))
        buildMdiChild(workspace, flags);
    else
        buildTopLevel(flags | Qt::Window, sizable);
    m_Window->setIconSize(QSize(16, 16));
    // The window takes the parent widget's icon, and its image name when the parent is an
    // FMainWindow.
    if (const QWidget* parentWindow = parent() && parent()->hasWidget() ? parent()->widget() : nullptr) {
        if (!parentWindow->windowIcon().isNull())
            m_Window->setWindowIcon(parentWindow->windowIcon());
        if (const auto* main = qobject_cast<const FMainWindow*>(parentWindow))
            m_Window->setImageName(main->imageName());
    }
    // The caption starts as the name attribute, and the text attribute is then applied over it.
    m_Window->setCaption(attribute(attrs::name));
    applyAttribute(attrs::text);
    // A fixed-size MDI child's layout makes the window follow its contents' size.
    if (!sizable && isMdiChild() && m_Window->layout())
        m_Window->layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Both need the window and the MdiChild flag in place, so they come last.
    makeStartMenuKey();
    restoreGeometry();
}

void WindowNode::buildMdiChild(FWorkspace* workspace, Qt::WindowFlags flags)
{
    // The flag is set first because isMdiChild decides the filters, frames and geometry below.
    m_Flags |= MdiChild;
    // Qt::Widget is used because the sub-window frame is the real window here.
    m_Window = new FMainWindow(nullptr, widgetName(), this, view(), Qt::Widget);
    QMdiSubWindow* frame = workspace->addSubWindow(m_Window, flags);
    // Qt gives the frame of a child that may not be resized a system menu whatever the style asks; the
    // frame draws its title bar from its flags, and its dialog border keeps it from being resized.
    if (!flags.testFlag(Qt::WindowSystemMenuHint))
        frame->overrideWindowFlags(frame->windowFlags() & ~Qt::WindowSystemMenuHint);
    // The frame stays hidden until the view schedules the window to be shown.
    frame->hide();
    setWidget(m_Window);
    m_Window->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_Window->installEventFilter(this);
    // The user minimizes and maximizes the frame, not the window inside it.
    frame->installEventFilter(this);
    // An MDI child of a container shows its buttons in the container's frames.
    if (uiType() == UiType::Container) {
        m_SharedStatusBar = root()->statusBar();
    } else {
        m_Frames.build(view(), m_Window, this);
        view()->registerTopMenuWindow(this);
        view()->registerToolBarWindow(this);
        m_Window->updateDockArea(nullptr);
        m_StatusBar = std::make_unique<StatusBar>(view(), this, isSizable());
        if (styleAttribute(styleAttrs::defaultStatusBar) == values::zero)
            m_StatusBar->bar()->hide();
    }
    // A new child joins a maximized workspace maximized; otherwise it opens at its grid position.
    if (QMdiSubWindow* active = workspace->activeSubWindow(); active && active->isMaximized())
        m_Window->setMaximized(true);
    else
        frame->move(charsToPixels(posX(), 0, this), linesToPixels(posY()) + 1);
}

void WindowNode::buildTopLevel(Qt::WindowFlags flags, bool sizable)
{
    // The window is parented to the parent node's widget when there is one.
    QWidget* parentWindow = parent() && parent()->hasWidget() ? parent()->widget() : nullptr;
    m_Window = new FMainWindow(parentWindow, widgetName(), this, view(), flags);
    setWidget(m_Window);
    m_Window->installEventFilter(this);
    m_Frames.build(view(), m_Window, this);
    view()->registerTopMenuWindow(this);
    // The start menu is attached after the top menu is registered and before the tool bar.
    attachStartMenu();
    view()->registerToolBarWindow(this);
    m_Window->updateDockArea(nullptr);
    m_StatusBar = std::make_unique<StatusBar>(view(), this, sizable);
    if (styleAttribute(styleAttrs::defaultStatusBar) == values::zero)
        m_StatusBar->bar()->hide();
}

void WindowNode::makeStartMenuKey()
{
    const Node* current = view()->currentWindow();
    // The current window's style is used, or this window's when none is current; the key is
    // upper-cased, and an empty one falls back to the default.
    QString shortcut = (current ? current : this)->styleAttribute(styleAttrs::startMenuShortcut).toUpper();
    if (shortcut.isEmpty())
        shortcut = values::controlShiftF12;
    QStringList parts = shortcut.split(QLatin1Char('-'));
    // Sorting makes modifier order irrelevant: "SHIFT-CONTROL-F12" and "CONTROL-SHIFT-F12" both
    // give "CONTROL-F12-SHIFT-".
    std::sort(parts.begin(), parts.end());
    m_StartMenuKey.clear();
    for (const QString& part : std::as_const(parts))
        m_StartMenuKey += part + QLatin1Char('-');
}

void WindowNode::takeNaturalSize()
{
    // The window takes the size its contents ask for.
    m_Window->adjustSize();
    // The frame keeps the size it had when the window was empty: it would show only its title bar.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(m_Window->parentWidget()); frame && isMdiChild())
        frame->adjustSize();
}

void WindowNode::widgetsCreated()
{
    // Maximized windows keep the size their state gives them.
    if (!m_Window->isMaximized() && !m_Window->mustMaximize())
        takeNaturalSize();
    const bool current = view()->currentWindow() == this;
    // Every built window is told whether it is current, so a window that is not current gets
    // disabled tool bars.
    setCurrent(current);
    // Hidden windows are not shown, nor is a container MDI child without forms; setFormWidget
    // shows that child once a form arrives.
    if (isHidden() || (isMdiChild() && uiType() == UiType::Container && formCount() == 0))
        return;
    view()->scheduleShowWindow(m_Window);
    // When this window is not current, the null window still replaces any pending reset, so
    // nothing runs.
    WindowFocusTimer::instance().schedule(current ? this : nullptr, WindowFocusTimer::Reset::Focus, buildResetDelay);
}

// Geometry

NodeSettings WindowNode::geometrySettings() const
{
    // Windows with the same name attribute in the same application share stored geometry.
    return NodeSettings(
        {QStringLiteral("Application"), view()->applicationName(), QStringLiteral("Windows"), attribute(attrs::name)},
        this);
}

void WindowNode::restoreGeometry()
{
    const NodeSettings settings = geometrySettings();
    // Using the settings is what allows saveGeometry to write when the node goes.
    if (settings.isUsed())
        m_GeometryFlags &= ~DefaultGeometry;
    const bool maximizedStyle = styleAttribute(styleAttrs::windowState) == values::maximized;
    const QString position = styleAttribute(styleAttrs::position);
    bool stored = false;
    // Stored geometry applies only with an empty or default position style; other positions are
    // placed in doShowEvent, and stored stays false.
    if (position.isEmpty() || position == values::defaultStyle) {
        const QString state = settings.read(settingsKeys::state, values::normal, &stored);
        if (stored && state == values::maximized) {
            m_Window->setMaximized(true);
        } else if (stored) {
            bool foundX = false;
            bool foundY = false;
            const QPoint saved(settings.readInt(attrs::posX, 0, &foundX), settings.readInt(attrs::posY, 0, &foundY));
            if (foundX && foundY) {
                // An MDI child's position is kept for moveMDIChild on the first show, because the
                // workspace places new children itself.
                if (isMdiChild())
                    m_MdiPosition = saved;
                else
                    m_Window->move(saved);
            }
        }
    }
    // Stored state settles it; a stored "normal" state without both coordinates leaves the window
    // as it is.
    if (stored)
        return;
    // Otherwise the style may maximize the window; a top-level window is moved to the reference
    // screen.
    if (maximizedStyle)
        m_Window->setMaximized(true);
    else if (!isMdiChild())
        moveToReferenceScreen();
}

void WindowNode::saveGeometry()
{
    if (m_GeometryFlags & DefaultGeometry)
        return;
    const NodeSettings settings = geometrySettings();
    // Only state and position are stored; the size comes from the contents at each build.
    settings.write(settingsKeys::state, stateWidget()->isMaximized() ? values::maximized : values::normal);
    // An MDI child stores the position of its mover, which is the frame unless the border style is
    // "none".
    const QWidget* moved = isMdiChild() ? mdiMover() : m_Window.data();
    settings.write(attrs::posX, moved->x());
    settings.write(attrs::posY, moved->y());
}

QRect WindowNode::referenceScreenGeometry() const
{
    const Node* current = view()->currentWindow();
    // The reference is the current window when that is another window with a widget; otherwise
    // this window's own screen is used, and an empty rect when there is no screen.
    const QWidget* reference = current && current != this && current->hasWidget() ? current->widget() : nullptr;
    QScreen* screen = reference ? reference->screen() : m_Window->screen();
    return screen ? screen->geometry() : QRect();
}

void WindowNode::moveToReferenceScreen()
{
    // On several screens the window opens on the screen of the application's current window.
    if (QGuiApplication::screens().size() < 2 || !m_Window->screen())
        return;
    // The window is shifted by the offset between the two screens' top-left corners: at (100,50)
    // on a screen at (0,0), with the reference screen at (1920,0), it moves to (2020,50).
    const QPoint offset = referenceScreenGeometry().topLeft() - m_Window->screen()->geometry().topLeft();
    m_Window->move(m_Window->pos() + offset);
}

QWidget* WindowNode::mdiMover() const
{
    QWidget* frame = m_Window->parentWidget();
    // With no frame, or a border style of "none", the window itself is moved.
    if (!frame || styleAttribute(styleAttrs::border) == values::none)
        return m_Window;
    return frame;
}

QWidget* WindowNode::stateWidget() const
{
    // An MDI child's minimized and maximized state lives on its frame.
    return isMdiChild() && m_Window->parentWidget() ? m_Window->parentWidget() : m_Window.data();
}

// Showing

void WindowNode::moveMDIChild()
{
    // A null position means none was restored.
    if (m_Window && isMdiChild() && !m_MdiPosition.isNull())
        mdiMover()->move(m_MdiPosition);
}

void WindowNode::doShowEvent()
{
    // A window that must maximize needs no placement.
    if (!m_Window || m_Window->mustMaximize())
        return;
    // The size used is capped by the maximum size.
    const QSize size = m_Window->size().boundedTo(m_Window->maximumSize());
    const QString position = styleAttribute(styleAttrs::position);
    auto* frame = qobject_cast<QMdiSubWindow*>(m_Window->parentWidget());
    // Centering is done in the workspace viewport or on the reference screen: 800x600 on a
    // 1920x1080 screen at (0,0) goes to (560,240). A frame without an area is left alone.
    if (position == values::center) {
        if (frame && frame->mdiArea()) {
            const QSize space = frame->mdiArea()->viewport()->size();
            mdiMover()->move((space.width() - size.width()) / 2, (space.height() - size.height()) / 2);
        } else if (!frame) {
            const QRect screen = referenceScreenGeometry();
            m_Window->move(screen.x() + (screen.width() - size.width()) / 2,
                           screen.y() + (screen.height() - size.height()) / 2);
        }
    } else if (position == values::center2) {
        // center2 centers over the current window, but only when that is another window with a
        // widget.
        const Node* current = view()->currentWindow();
        if (current && current != this && current->hasWidget()) {
            const QWidget* reference = current->widget();
            mdiMover()->move(reference->x() + (reference->width() - size.width()) / 2,
                             reference->y() + (reference->height() - size.height()) / 2);
        }
    } else if (position == values::field && !m_FieldPosition.isNull()) {
        // In a workspace, the global field position is mapped into viewport coordinates.
        if (frame && frame->mdiArea())
            mdiMover()->move(frame->mdiArea()->viewport()->mapFromGlobal(m_FieldPosition));
        else if (!frame)
            m_Window->move(m_FieldPosition);
    } else if (auto* workspace = frame ? qobject_cast<FWorkspace*>(frame->mdiArea()) : nullptr;
               workspace && !isMdiChildPlaced()) {
        // Every window that nothing places would open at the grid's origin, one over the other.
        frame->move(workspace->cascadePlace(frame, QPoint(charsToPixels(0, 0, this), linesToPixels(0) + 1)));
    }
    // Only top-level windows are pulled back onto their screen.
    if (!frame)
        keepOnScreen();
}

bool WindowNode::isMdiChildPlaced() const
{
    // A child counts as placed if it has either grid attribute or a restored position.
    return hasAttribute(attrs::posX) || hasAttribute(attrs::posY) || !m_MdiPosition.isNull();
}

void WindowNode::keepOnScreen()
{
    QScreen* screen = m_Window->screen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QRect window = m_Window->frameGeometry();
    QPoint to = window.topLeft();
    // Left and top win over right and bottom. A 300-pixel frame at left 1800 on a 1920-wide screen
    // moves to 1920 - 300 = 1620.
    if (window.left() < area.left())
        to.setX(area.left());
    else if (window.right() > area.right())
        to.setX(area.right() - window.width() + 1);
    if (window.top() < area.top())
        to.setY(area.top());
    else if (window.bottom() > area.bottom())
        to.setY(area.bottom() - window.height() + 1);
    if (to != window.topLeft())
        m_Window->move(to);
}

void WindowNode::setFormWidget(QWidget* widget)
{
    if (!m_Window)
        return;
    // If the widget is already central, it is not swapped.
    if (m_Window->centralWidget() != widget) {
        // The form shown before stays its node's: Qt would delete it with the central widget.
        if (QWidget* previous = m_Window->takeCentralWidget()) {
            previous->setParent(m_Window);
            previous->hide();
        }
        m_Window->setCentralWidget(widget);
    }
    // A hidden MDI child whose form comes back returns to its workspace.
    if (isMdiChild() && !isHidden() && !m_Window->isVisible())
        view()->scheduleShowWindow(m_Window);
}

// Attributes and look

void WindowNode::attributeChanged(const QString& name, const QString& value)
{
    // Changes before the window exists are ignored; createWidget applies text itself.
    if (!m_Window)
        return;
    if (name == attrs::text) {
        m_Window->setCaption(value);
    } else if (name == attrs::hidden) {
        // "1" hides at once; any other value schedules a show.
        if (value == values::one)
            m_Window->hide();
        else
            view()->scheduleShowWindow(m_Window);
    }
}

void WindowNode::setColors(const ColorSpec& text, const ColorSpec& background)
{
    Node::setColors(text, background);
    if (m_Window && m_Window->hasMenuBar())
        applyColorsTo(m_Window->menuBar(), text, background);
}

void WindowNode::setBackgroundPixmap(const QPixmap& pixmap, bool)
{
    // The inherited flag is dropped, and the base always gets false.
    Node::setBackgroundPixmap(pixmap, false);
    if (!m_Window)
        return;
    if (m_Window->hasMenuBar())
        applyBackgroundPixmapTo(m_Window->menuBar(), pixmap, true);
    if (m_StatusBar)
        m_StatusBar->applyBackground();
    // For a container's MDI child, frames() returns the root's frames, which get the pixmap too.
    frames().updateBackground();
    m_Window->applyBackgroundToToolBars();
}

// Current window and focus

void WindowNode::setCurrent(bool current)
{
    if (!m_Window)
        return;
    // Only the current window's tool bars and menu bar take input.
    for (QToolBar* toolBar : m_Window->findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        toolBar->setEnabled(current);
    if (m_Window->hasMenuBar())
        m_Window->menuBar()->setEnabled(current);
    if (current) {
        // A window with a parent is activated in its workspace and raised; a parentless window
        // instead sets the focus on the focus node.
        if (m_Window->parent()) {
            if (auto* frame = qobject_cast<QMdiSubWindow*>(m_Window->parentWidget()); frame && frame->mdiArea())
                frame->mdiArea()->setActiveSubWindow(frame);
            m_Window->activateWindow();
            m_Window->raise();
        } else if (Node* focus = view()->focusNode()) {
            focus->setFocusInPlace();
        }
    }
    // Every call schedules a reset at once, current or not, replacing any pending one, so the last
    // setCurrent wins.
    WindowFocusTimer::instance().schedule(this, WindowFocusTimer::Reset::Focus, 0);
}

void WindowNode::resetCurrentFocus()
{
    Node* focus = view()->focusNode();
    if (!startMenuHasFocus(view()) && focus && focus->hasWidget())
        focus->setFocusInPlace();
}

void WindowNode::resetCurrentWindow()
{
    // This acts on the view's current window, which need not be this one.
    auto* current = nodeRole<WindowNode>(view()->currentWindow());
    if (!current || !current->m_Window)
        return;
    // An explicitly hidden MDI child of a container is not brought back.
    if (current->isMdiChild() && uiType() == UiType::Container && current->isExplicitlyHidden())
        return;
    QWidget* target = current->m_Window;
    // When the current window is minimized, the root's main window takes the focus instead.
    if (target->isMinimized() && root() && root()->mainWindow())
        target = root()->mainWindow();
    target->setFocus();
    if (Node* focus = view()->focusNode(); focus && !startMenuHasFocus(view()))
        focus->setFocusInPlace();
    // The current window is raised and activated last, after the focus is set.
    current->m_Window->raise();
    current->m_Window->activateWindow();
}

// Events

bool WindowNode::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_Window)
        return false;
    // Events not on the window come from the MDI frame, and only state changes are looked at
    // there.
    if (watched != m_Window) {
        // The frame of an MDI child: only its state changes matter.
        return event->type() == QEvent::WindowStateChange
               && filterStateChange(static_cast<QWindowStateChangeEvent*>(event));
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (view()->eventQueue().handleKeyPress(key))
            return true;
        Node* focus = view()->focusNode();
        // The Matrix gets the key through its own filter, and the window consumes it.
        if (focus && focus->kind() == NodeKind::Matrix && focus->object()) {
            // A Matrix moves between its cells by its own keys.
            focus->object()->eventFilter(watched, event);
            return true;
        }
        // The key still goes on after the Shift+F10 check.
        filterKeyPress(watched, key);
        return false;
    }
    return filterWindowEvent(event);
}

void WindowNode::filterKeyPress(QObject* watched, QKeyEvent* event)
{
    if (watched != m_Window || event->key() != Qt::Key_F10 || event->modifiers() != Qt::ShiftModifier)
        return;
    // Shift+F10 opens the action popup at (10,10) in window coordinates.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(10, 10), m_Window->mapToGlobal(QPoint(10, 10)));
    m_Window->execActionPopup(&request);
}

bool WindowNode::filterWindowEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return handleDebugClick(m_Window, static_cast<QMouseEvent*>(event));
    case QEvent::FocusIn:
    case QEvent::WindowActivate: {
        // The current window resets its focus node, while any other window that gains focus hands
        // it back to the current window after the delay.
        const bool current = view()->currentWindow() == this;
        WindowFocusTimer::instance().schedule(
            this, current ? WindowFocusTimer::Reset::Focus : WindowFocusTimer::Reset::Window, activationResetDelay);
        return false;
    }
    case QEvent::Enter:
        if (view()->isBusy())
            BusyCursor::set();
        else
            BusyCursor::restore();
        return false;
    case QEvent::Leave: {
        const View* container = uiType() == UiType::Child ? view()->containerView() : nullptr;
        // The cursor stays busy after leaving only for a busy container, or for a child whose
        // container is busy, and only while the tree is not empty.
        const bool busy = (uiType() == UiType::Container && view()->isBusy()) || (container && container->isBusy());
        if (busy && !view()->isTreeEmpty())
            BusyCursor::set();
        else
            BusyCursor::restore();
        return false;
    }
    case QEvent::Resize:
        if (m_Window->hasMenuBar())
            m_Window->menuBar()->updateGeometry();
        return false;
    case QEvent::Show:
        // The placement runs only on the first show, then again once the event loop has turned for
        // MDI children.
        if (m_GeometryFlags & FirstShowPending) {
            m_GeometryFlags &= ~FirstShowPending;
            moveMDIChild();
            doShowEvent();
            if (isMdiChild()) {
                // The workspace places a new child itself once shown: put it back afterwards.
                QTimer::singleShot(0, this, &WindowNode::moveMDIChild);
                QTimer::singleShot(0, this, &WindowNode::doShowEvent);
            }
        }
        return false;
    case QEvent::Close:
        // The ZRE decides whether the window closes.
        event->ignore();
        // A close is requested only for the current window whose close option is not "no"; either
        // way the event is consumed.
        if (view()->currentWindow() == this && styleAttribute(styleAttrs::windowOptionClose) != values::no)
            view()->eventQueue().requestClose(this);
        return true;
    case QEvent::WindowStateChange:
        return filterStateChange(static_cast<QWindowStateChangeEvent*>(event));
    case QEvent::ContextMenu:
        m_Window->execActionPopup(static_cast<QContextMenuEvent*>(event));
        return true;
    default:
        return false;
    }
}

bool WindowNode::filterStateChange(QWindowStateChangeEvent* event)
{
    // The change has happened when Qt tells of it, and the frame of an MDI child lays itself out
    // by this event: it always goes on.
    const QWidget* state = stateWidget();
    const Qt::WindowStates old = event->oldState();
    // On being minimized, the window remembers whether it was maximized before.
    if (state->isMinimized() && !(old & Qt::WindowMinimized)) {
        m_Window->setMaximized(bool(old & Qt::WindowMaximized));
        // A normal top-level window minimizes the root window instead of its siblings.
        if (uiType() == UiType::Normal && !isMdiChild()) {
            // The root's hidden window takes all the application's windows with it.
            if (UserInterface* ui = root(); ui && ui->mainWindow())
                ui->mainWindow()->showMinimized();
            return false;
        }
        // Otherwise every sibling window that is built, not explicitly hidden and not already
        // minimized is minimized too.
        for (Node* sibling : parent() ? parent()->children() : QList<Node*>()) {
            auto* window = sibling != this ? nodeRole<WindowNode>(sibling) : nullptr;
            if (!window || !window->m_Window)
                continue;
            QWidget* other = window->stateWidget();
            if (!isWindowExplicitlyHidden(other) && !other->isMinimized())
                other->showMinimized();
        }
    } else if ((old & Qt::WindowMinimized) && !state->isMinimized() && !state->isMaximized()) {
        // A window that the user may not resize comes back as the style shows it.
        if (!isSizable() && styleAttribute(styleAttrs::windowState) == values::maximized)
            stateWidget()->showMaximized();
    }
    return false;
}

// Start menu

void WindowNode::attachStartMenu()
{
    // An MDI child, of a container or of a child application, leaves the start menu to the root.
    if (m_StartMenuAttached || !view()->startMenu() || isMdiChild())
        return;
    // Any position but menu or tree leaves the flag clear, so a later call tries again.
    m_StartMenuPosition = styleAttribute(styleAttrs::startMenuPosition);
    if (m_StartMenuPosition == values::menu)
        view()->showStartMenuAsMenu(this);
    else if (m_StartMenuPosition == values::tree)
        view()->showStartMenuAsTree(this);
    else
        return;
    m_StartMenuAttached = true;
}

void WindowNode::detachStartMenu()
{
    if (!m_StartMenuAttached)
        return;
    view()->hideStartMenu(this);
    m_StartMenuAttached = false;
}

// Status bar and messages

const ActionFrames& WindowNode::frames() const
{
    // A shared status bar marks a container's MDI child, which uses the root's frames.
    if (m_SharedStatusBar)
        if (const UserInterface* ui = root())
            return ui->actionFrames();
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
    return m_Window && isWindowExplicitlyHidden(m_Window);
}

void WindowNode::setInsertMode(bool insert)
{
    // The value passes unchanged to the shared or own status bar, if there is one.
    if (StatusBarRole* bar = statusBar())
        bar->setOverwriteMode(insert);
}

void WindowNode::addMessage(MessageNode* message)
{
    // The same message is listed once.
    if (!m_Messages.contains(message))
        m_Messages.append(message);
}

void WindowNode::removeMessage(MessageNode* message)
{
    // Removing a message that is not listed changes nothing.
    m_Messages.removeAll(message);
}
