/*
 * Provides the main window of a node, either top-level or inside an MDI sub-window. It records in
 * m_Flags which bars it has, keeps its own list of tool bars and a most-recent-first dock order,
 * and gives tool bars the window's colors or picture. addToolBar only records a bar; dockFirst is
 * what puts a bar into the window. Look changes reach the bars through updateDockArea, which also
 * queues dockWindowDocked on the event loop so hidden bars keep their room. Close requests and
 * context menus are ignored here, and shortcut overrides go to the view's event queue when it
 * claims the key.
 */
#include "windows/main/FMainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLayout>
#include <QMap>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>

#include "core/look/ColorSpec.h"
#include "core/look/NodeLook.h"
#include "core/monitor/Monitor.h"
#include "core/monitor/MonitorViewBase.h"
#include "core/net/Controller.h"
#include "core/protocol/Names.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/Node.h"
#include "core/tree/View.h"
#include "windows/main/DockToolBar.h"
#include "windows/main/FWorkspace.h"

namespace {
// QMainWindow's own hint may be too narrow for the title and its buttons.
constexpr int minimumHintWidth = 185;
const QString hardCopyText = QStringLiteral("&HardCopy\tCtrl-Alt-P");
const QString chooseFontText = QStringLiteral("&ChooseFont\tCtrl-Alt-F");

MonitorViewBase* monitorViewOf(View* view)
{
    Monitor* monitor = view && view->controller() ? view->controller()->monitor() : nullptr;
    return monitor ? monitor->monitorView() : nullptr;
}

bool isWindowMinimized(const QWidget* widget)
{
    return widget && widget->window()->isMinimized();
}
} // namespace

FMenuBar::FMenuBar(FMainWindow* window)
    : QMenuBar(window)
{
    setObjectName(QStringLiteral("MenuBar"));
}

// The height stays the current height whatever the width, so the layout never wraps the menu bar.
int FMenuBar::heightForWidth(int) const
{
    return height();
}

FMainWindow::FMainWindow(QWidget* parent, const QString& name, const Node* owner, View* view, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , m_Owner(owner)
    , m_View(view)
{
    setObjectName(name);
    setFont(QApplication::font());
    connect(&m_FlashTimer, &QTimer::timeout, this, &FMainWindow::flash);
}

FMainWindow::~FMainWindow() = default;

bool FMainWindow::hasSystemMenu() const
{
    // A top-level window frames itself; a child is framed only by a QMdiSubWindow parent, and any
    // other parent means no system menu.
    const QWidget* framed =
        isWindow() ? static_cast<const QWidget*>(this) : qobject_cast<QMdiSubWindow*>(parentWidget());
    return framed && framed->windowFlags().testFlag(Qt::WindowSystemMenuHint);
}

void FMainWindow::addSystemEntries(QMenu* menu)
{
    if (!hasSystemMenu())
        return;
    // The separator is added only when the menu already has entries.
    if (!menu->isEmpty())
        menu->addSeparator();
    connect(menu->addAction(hardCopyText), &QAction::triggered, this, [this] {
        if (m_View)
            m_View->print();
    });
    MonitorViewBase* monitorView = monitorViewOf(m_View);
    // The font entry appears only when the monitor view exists and reports admin rights.
    if (!monitorView || !monitorView->isAdmin())
        return;
    connect(menu->addAction(chooseFontText), &QAction::triggered, this,
            [this, monitorView] { monitorView->fontChoice(this, false); });
}

void FMainWindow::setMaximized(bool maximized)
{
    m_Flags = maximized ? m_Flags | MustMaximize : m_Flags & ~MustMaximize;
}

QStatusBar* FMainWindow::statusBar()
{
    // The flag is set on every request, since QMainWindow::statusBar creates the bar on demand.
    m_Flags |= HasStatusBar;
    return QMainWindow::statusBar();
}

QMenuBar* FMainWindow::menuBar()
{
    if (!m_MenuBar) {
        m_MenuBar = new FMenuBar(this);
        setMenuBar(m_MenuBar);
        // An MDI child's menu bar is shown later, by setVisible.
        if (isWindow())
            m_MenuBar->show();
    }
    m_Flags |= HasMenuBar;
    return m_MenuBar;
}

void FMainWindow::addToolBar(QToolBar* toolBar)
{
    m_ToolBars.append(toolBar);
}

void FMainWindow::removeToolBar(QToolBar* toolBar)
{
    m_ToolBars.removeAll(toolBar);
}

void FMainWindow::dockFirst(Qt::ToolBarArea area, QToolBar* toolBar, bool newLine)
{
    // Null entries are dropped before the walk.
    m_DockOrder.removeAll(nullptr);
    QToolBar* first = nullptr;
    for (QToolBar* docked : std::as_const(m_DockOrder)) {
        // The first bar in the order, other than this one, that is still docked in this window at
        // the same area.
        if (docked != toolBar && docked->parentWidget() == this && toolBarArea(docked) == area) {
            first = docked;
            break;
        }
    }
    if (first) {
        QMainWindow::insertToolBar(first, toolBar);
        if (newLine)
            insertToolBarBreak(first);
    } else {
        QMainWindow::addToolBar(area, toolBar);
    }
    // Prepending makes the next bar docked here go ahead of this one.
    m_DockOrder.prepend(toolBar);
}

QSize FMainWindow::dockAreasRoom() const
{
    // Every bar at the top or bottom has a line of its own; the bars and the dock windows at a side stand
    // in one column each. Qt's tool-bar and dock-widget areas share their values.
    static_assert(int(Qt::TopDockWidgetArea) == int(Qt::TopToolBarArea)
                  && int(Qt::BottomDockWidgetArea) == int(Qt::BottomToolBarArea));
    // Marks dock widgets apart from tool bars on the same side. Example: a left bar 30 wide and a
    // left dock window 100 wide get separate entries, so the sides add up to 130, while two top
    // bars of height 25 add up to 50 lines.
    constexpr int dockColumn = 0x100;
    int lines = 0;
    QMap<int, int> columns;
    const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        int area = Qt::NoToolBarArea;
        if (auto* bar = qobject_cast<QToolBar*>(child))
            area = toolBarArea(bar);
        else if (auto* dock = qobject_cast<QDockWidget*>(child))
            area = dockWidgetArea(dock) | dockColumn;
        // Only a bar that was explicitly hidden and does not keep its size is skipped.
        const bool hidden = child->isHidden() && child->testAttribute(Qt::WA_WState_ExplicitShowHide)
                            && !child->sizePolicy().retainSizeWhenHidden();
        if ((area & ~dockColumn) == Qt::NoToolBarArea || hidden)
            continue;
        const QSize room = child->sizeHint().expandedTo(child->minimumSize());
        if (area & (Qt::TopToolBarArea | Qt::BottomToolBarArea))
            lines += room.height();
        else
            columns[area] = qMax(columns.value(area), room.width());
    }
    int sides = 0;
    for (const int width : std::as_const(columns))
        sides += width;
    return {sides, lines};
}

void FMainWindow::applyBackgroundToToolBars()
{
    for (QToolBar* toolBar : std::as_const(m_ToolBars))
        updateDockArea(toolBar);
}

void FMainWindow::updateDockArea(QToolBar* toolBar)
{
    // The look needs m_Owner for its style attributes; without a bar or an owner only the docking
    // step is queued.
    if (toolBar && m_Owner)
        applyWindowLookTo(toolBar);
    // Runs once control returns to the event loop, after the bar has been docked.
    QTimer::singleShot(0, this, &FMainWindow::dockWindowDocked);
}

void FMainWindow::applyWindowLookTo(QToolBar* toolBar)
{
    const ColorSpec text(m_Owner->styleAttribute(styleAttrs::textColor));
    const ColorSpec background(m_Owner->styleAttribute(styleAttrs::backgroundColor));
    const QPixmap picture = backgroundPixmapOf(this);
    const QPalette own = palette();
    const QPalette bar = toolBar->palette();
    // The window's colors are applied only where the bar's palette still matches the window's
    // palette.
    const bool sameBackground = bar.color(QPalette::Window) == own.color(QPalette::Window);
    const bool sameText = bar.color(QPalette::WindowText) == own.color(QPalette::WindowText);
    // The window's own picture shows through the bar and all in it, lined up with the window's.
    const bool showsPicture = sameBackground && !picture.isNull();
    if (auto* docked = qobject_cast<DockToolBar*>(toolBar))
        docked->setShowsWindowPicture(showsPicture);
    QList<QWidget*> widgets = toolBar->findChildren<QWidget*>();
    widgets.prepend(toolBar);
    for (QWidget* widget : std::as_const(widgets)) {
        QPalette palette = widget->palette();
        if (showsPicture) {
            // Without its own fill, each widget lets the picture painted by the DockToolBar show
            // through.
            widget->setAutoFillBackground(false);
        } else if (sameBackground && background.isValid()) {
            palette.setColor(QPalette::Window, background.color());
            widget->setAutoFillBackground(true);
        }
        if (sameText && text.isValid())
            palette.setColor(QPalette::WindowText, text.color());
        widget->setPalette(palette);
    }
}

void FMainWindow::dockWindowDocked()
{
    // A hidden tool bar keeps its room: hiding it does not move the form.
    const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (!qobject_cast<QToolBar*>(child) && !qobject_cast<QDockWidget*>(child))
            continue;
        QSizePolicy policy = child->sizePolicy();
        if (policy.retainSizeWhenHidden())
            continue;
        policy.setRetainSizeWhenHidden(true);
        child->setSizePolicy(policy);
    }
}

void FMainWindow::startFlash()
{
    // The flash repeats at the cursor flash interval until the window is activated.
    m_FlashTimer.start(QApplication::cursorFlashTime());
}

void FMainWindow::execActionPopup(QContextMenuEvent* event)
{
    if (!m_View)
        return;
    QMenu menu;
    m_View->actionRegistry().buildActionPopup(&menu);
    addSystemEntries(&menu);
    if (menu.isEmpty())
        return;
    // A menu opened from the keyboard appears 10 pixels in from the window's corner.
    const QPoint position =
        event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(10, 10)) : event->globalPos();
    // A peer that leaves while the menu is open must not delete the tree under it.
    Controller::DeleteGuard guard(m_View->controller());
    // exec blocks until the menu closes.
    menu.exec(position);
}

void FMainWindow::flash()
{
    QApplication::alert(this);
}

void FMainWindow::setImageName(const QString& name)
{
    m_ImageName = name;
}

QString FMainWindow::mdiType() const
{
    // MDI children are never top-level; a top-level window is named after its central widget.
    if (!isWindow())
        return QStringLiteral("MDI child");
    if (qobject_cast<FWorkspace*>(centralWidget()))
        return QStringLiteral("MDI Container");
    return centralWidget() ? QStringLiteral("Normal") : QStringLiteral("Hidden UserInterface");
}

void FMainWindow::setVisible(bool visible)
{
    // Only a change from hidden to shown goes through these checks.
    if (visible && !isVisible()) {
        // A window whose parent is minimized is announced by the parent's flashing entry.
        if (QWidget* parent = parentWidget(); parent && isWindowMinimized(parent)) {
            if (auto* parentWindow = qobject_cast<FMainWindow*>(parent->window()))
                parentWindow->startFlash();
            // A top-level window with a minimized parent is not shown at all; only the parent's
            // entry flashes. An MDI child goes on.
            if (isWindow())
                return;
        }
        if (m_MenuBar)
            m_MenuBar->show();
    }
    QMainWindow::setVisible(visible);
    // An MDI child shows and hides with its sub-window frame, which is what ends maximized.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        if (visible && mustMaximize())
            frame->showMaximized();
        else
            frame->setVisible(visible);
    }
}

QSize FMainWindow::sizeHint() const
{
    QSize hint = QMainWindow::sizeHint();
    hint.setWidth(qMax(hint.width(), minimumHintWidth));
    return hint;
}

bool FMainWindow::event(QEvent* event)
{
    // Activating a top-level window stops its flashing.
    if (m_FlashTimer.isActive() && !parent() && event->type() == QEvent::WindowActivate)
        m_FlashTimer.stop();
    // A key that an action of the application may claim reaches the registry as a key press: no Qt
    // shortcut of the window (a mnemonic, a workspace key) takes it first.
    if (event->type() == QEvent::ShortcutOverride && m_View
        && m_View->eventQueue().claimsKey(static_cast<QKeyEvent*>(event))) {
        // Accepting the override turns the key into a plain key press for the registry.
        event->accept();
        return true;
    }
    return QMainWindow::event(event);
}

bool FMainWindow::focusNextPrevChild(bool)
{
    // Reports no next or previous child, so this window never moves focus this way.
    return false;
}

void FMainWindow::closeEvent(QCloseEvent* event)
{
    // The nodes that own windows turn a close request into an action for the ZRE.
    event->ignore();
}

void FMainWindow::contextMenuEvent(QContextMenuEvent* event)
{
    // An ignored context menu event goes on to the parent widget.
    event->ignore();
}
