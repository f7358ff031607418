/*
 * Gives a container application's MDI area keys that step between the container's applications.
 * Ctrl+F6 and Ctrl+Tab, and their Shift forms, call goToWindow. goToWindow walks the ring of the
 * container's View and its children's Views, starting from the View whose main window holds the
 * active sub-window. It activates the next application whose current window lies in this same
 * top-level window. cascadePlace finds a free opening place for a new frame, and ensureVisible
 * scrolls the area so the focused field of a window inside it stays in sight, with a margin.
 */
#include "windows/main/FWorkspace.h"

#include <QMdiSubWindow>
#include <QScrollBar>
#include <QShortcut>
#include <algorithm>

#include "core/tree/Node.h"
#include "core/tree/NodeRoles.h"
#include "core/tree/View.h"
#include "windows/main/KeepInView.h"

namespace {
// Room kept between the focused field and the edge of the workspace.
constexpr int visibleMargin = 50;
} // namespace

FWorkspace::FWorkspace(QWidget* parent, const QString& name, View* view)
    : QMdiArea(parent)
    , m_View(view)
{
    setObjectName(name);
    // The keys switch between applications, not only between the workspace's windows.
    const auto bind = [this](const QKeySequence& key, void (FWorkspace::*slot)()) {
        // WindowShortcut makes the keys work anywhere in the workspace's window. With auto-repeat
        // off, a held key steps only once.
        auto* shortcut = new QShortcut(key, this, this, slot, Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_F6), &FWorkspace::goToNextWindow);
    bind(QKeySequence(Qt::CTRL | Qt::Key_Tab), &FWorkspace::goToNextWindow);
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F6), &FWorkspace::goToPreviousWindow);
    bind(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), &FWorkspace::goToPreviousWindow);
}

QList<View*> FWorkspace::ring() const
{
    QList<View*> views{m_View};
    views += m_View->childApplications();
    return views;
}

void FWorkspace::goToNextWindow()
{
    goToWindow(1);
}

void FWorkspace::goToPreviousWindow()
{
    goToWindow(-1);
}

void FWorkspace::goToWindow(int step)
{
    QMdiSubWindow* active = activeSubWindow();
    if (!active)
        return;
    const QList<View*> views = ring();
    View* start = viewOfMainWindow(active->widget());
    const int first = int(views.indexOf(start));
    // An active window whose View is not in the ring leaves the activation as it is.
    if (first < 0)
        return;
    const int count = int(views.size());
    // The index wraps around the ring and stops on reaching the start again, so the start is never
    // chosen. Example: 3 Views, start 0, step −1 → 2, then 1. When none qualifies, nothing
    // changes.
    for (int i = (first + step + count) % count; i != first; i = (i + step + count) % count) {
        Node* current = views.at(i)->currentWindow();
        const WindowRole* role = nodeRole<WindowRole>(current);
        // Skipped: an application with no current window or widget, one explicitly hidden, or one
        // shown in another top-level window.
        if (!current || !current->hasWidget() || (role && role->isExplicitlyHidden())
            || current->widget()->window() != window())
            continue;
        current->widget()->setFocus();
        // The frame is made active as well as the widget focused, so the MDI area's notion of the
        // active window matches the focus.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(current->widget()->parentWidget()))
            setActiveSubWindow(sub);
        current->widget()->activateWindow();
        return;
    }
}

QPoint FWorkspace::cascadePlace(const QMdiSubWindow* frame, QPoint origin) const
{
    // A step of the frame's title bar and border keeps every title bar under it in sight.
    const int step = frame->widget() ? qMax(frame->widget()->y(), 1) : 1;
    QList<QPoint> corners;
    for (const QMdiSubWindow* other : subWindowList()) {
        // Hidden and minimized frames do not block a place.
        if (other != frame && other->isVisible() && !other->isMinimized())
            corners.append(other->pos());
    }
    const QSize room = viewport()->size() - frame->size();
    // Example: origin (0,0), step 30, corners at (0,0) and (25,32) → (0,0) is taken, (30,30) is
    // taken because it is within 30 on both axes, and (60,60) is free. The search stops once the
    // frame would run past the viewport's right or bottom edge.
    for (QPoint place = origin; place.x() <= room.width() && place.y() <= room.height(); place += QPoint(step, step)) {
        const bool taken = std::any_of(corners.cbegin(), corners.cend(), [place, step](QPoint corner) {
            return qAbs(corner.x() - place.x()) < step && qAbs(corner.y() - place.y()) < step;
        });
        if (!taken)
            return place;
    }
    return origin;
}

void FWorkspace::ensureVisible()
{
    Node* focus = m_View->focusNode();
    if (!focus || !focus->hasWidget())
        return;
    Node* windowNode = focus->windowNode();
    // A window that stands on its own is not inside the workspace, so there is nothing here to
    // scroll for it.
    if (!windowNode || !windowNode->hasWidget() || windowNode->widget()->isWindow())
        return;
    const KeepInViewTarget target = keepInViewTarget(focus);
    if (!target.widget || !viewport()->isAncestorOf(target.widget))
        return;
    // The target rectangle is mapped into viewport coordinates, the space the deltas are worked
    // out in.
    const QRect shown(target.widget->mapTo(viewport(), target.rect.topLeft()), target.rect.size());
    // The row of a display array keeps its place sideways unless it left the view.
    const bool sideways = !target.isRow || rowScrollsSideways(shown.x(), shown.width(), viewport()->width());
    // An axis moves only while its scroll bar shows; otherwise its delta is 0 and setValue keeps
    // the value.
    const int dx = horizontalScrollBar()->isVisible() && sideways
                       ? keepInViewDelta(shown.x(), shown.width(), viewport()->width(), visibleMargin)
                       : 0;
    const int dy = verticalScrollBar()->isVisible()
                       ? keepInViewDelta(shown.y(), shown.height(), viewport()->height(), visibleMargin)
                       : 0;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - dx);
    verticalScrollBar()->setValue(verticalScrollBar()->value() - dy);
}
