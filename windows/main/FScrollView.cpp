/*
 * Holds a form in a scroll area that first lets the window take the form's size and then scrolls
 * whatever does not fit. Both scroll bars stay off, and a single-shot timer is restarted by the
 * constructor and by every resize and show until it runs out. resizeFinished then turns the bars
 * on as needed, moves a window created hidden back onto the screen and sets a Preferred size
 * policy. The size hints bound the form's hint by the screen's free area, less the main window's
 * dock areas, title bar, menu bar and status bar. They report a zero minimum when the form cannot
 * fit. An event filter on the form lets a change in its layout resize the window while no scroll
 * bar shows.
 */
#include "windows/main/FScrollView.h"

#include <QEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyle>

#include "windows/main/FMainWindow.h"
#include "windows/main/WindowNode.h"

namespace {
// The window settles this long after its last resize or show while it builds up.
constexpr int settleDelay = 100;
} // namespace

FScrollView::FScrollView(QWidget* parent, const QString& name, WindowNode* window)
    : QScrollArea(parent)
    , m_WindowNode(window)
    , m_CreatedHidden(!parent || !parent->isVisible())
{
    setObjectName(name);
    setFrameShape(QFrame::NoFrame);
    setLineWidth(0);
    setWidgetResizable(true);
    // With the bars off, the viewport never gives up room to them while the window sizes itself to
    // the form.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_ResizeTimer.setSingleShot(true);
    connect(&m_ResizeTimer, &QTimer::timeout, this, &FScrollView::resizeFinished);
    // Started here so that a view that is never resized or shown still settles after settleDelay.
    m_ResizeTimer.start(settleDelay);
}

FScrollView::~FScrollView()
{
    // m_Child is a QPointer, so a form that was deleted first is skipped.
    if (m_Child)
        m_Child->removeEventFilter(this);
}

void FScrollView::addChild(QWidget* child)
{
    m_Child = child;
    setWidget(child);
    // The form takes the viewport's size; its layout's minimum (set below) is what brings up
    // scroll bars.
    child->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // The form fills the viewport but never shrinks below its layout: scroll bars show instead.
    if (QLayout* layout = child->layout())
        layout->setSizeConstraint(QLayout::SetMinimumSize);
    // Needed for the LayoutRequest handling in eventFilter; the destructor removes it.
    child->installEventFilter(this);
}

QWidget* FScrollView::topLevelWindow() const
{
    FMainWindow* window = m_WindowNode ? m_WindowNode->mainWindow() : nullptr;
    return window && window->isWindow() ? window : nullptr;
}

void FScrollView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // Each resize while the window settles pushes resizeFinished back, so it runs settleDelay ms
    // after the last resize or show.
    if (m_ResizePending)
        m_ResizeTimer.start(settleDelay);
}

void FScrollView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    if (m_ResizePending)
        m_ResizeTimer.start(settleDelay);
}

void FScrollView::resizeFinished()
{
    // Runs its work once; later timeouts return here.
    if (!m_ResizePending)
        return;
    m_ResizePending = false;
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    if (m_CreatedHidden)
        keepWindowOnScreen();
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void FScrollView::keepWindowOnScreen()
{
    QWidget* window = topLevelWindow();
    // A maximized window already fills its screen, and a window with no screen has no area to keep
    // it in.
    if (!window || window->isMaximized() || !window->screen())
        return;
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    QPoint to = frame.topLeft();
    // Each axis is checked on its own. Example: area x 0, width 1920, frame x 1800, width 400: the
    // right edge 2200 passes 1920, so x becomes 1920 − 400 = 1520.
    if (frame.x() < area.left())
        to.setX(area.left());
    else if (frame.x() + frame.width() > area.x() + area.width())
        to.setX(area.x() + area.width() - frame.width());
    if (frame.y() < area.top())
        to.setY(area.top());
    else if (frame.y() + frame.height() > area.y() + area.height())
        to.setY(area.y() + area.height() - frame.height());
    if (to != frame.topLeft())
        window->move(to);
}

void FScrollView::restoreValues()
{
    // Runs on the event-loop pass after eventFilter set Minimum, once the window has taken the
    // form's new size.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize FScrollView::sizeHint() const
{
    if (!m_Child)
        return QScrollArea::sizeHint();
    QSize hint = m_Child->sizeHint();
    // topLevelWindow yields only an FMainWindow or null, so the cast fails only when there is no
    // stand-alone window.
    auto* window = qobject_cast<FMainWindow*>(topLevelWindow());
    if (!window || !window->screen())
        return hint;
    // A form never asks its window to grow beyond the screen's free area, beside the window's dock areas.
    const QRect area = window->screen()->availableGeometry();
    const QSize docks = window->dockAreasRoom();
    // Example: free height 1040, dock areas 60, title bar 30 → 950. A 25-pixel menu bar, counted
    // only while this view is hidden, gives 925. A 22-pixel status bar then gives 903, so a form
    // hint of 800×1200 becomes 800×903.
    int height = area.height() - docks.height() - style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    if (!isVisible() && window->hasMenuBar() && !window->menuBar()->isHidden())
        height -= window->menuBar()->sizeHint().height();
    if (window->hasStatusBar())
        height -= window->statusBar()->sizeHint().height();
    return hint.boundedTo(QSize(area.width() - docks.width(), height));
}

QSize FScrollView::minimumSizeHint() const
{
    const FMainWindow* main = m_WindowNode ? m_WindowNode->mainWindow() : nullptr;
    // A maximized window takes no minimum from the form, so the form never holds the window larger
    // than its screen.
    if (!m_Child || (main && main->isMaximized()))
        return QSize(0, 0);
    const QSize minimum = m_Child->minimumSizeHint();
    if (!topLevelWindow())
        return minimum;
    // A form taller or wider than the screen scrolls rather than forcing its window off the screen.
    const QSize bound = sizeHint();
    // One pixel of slack: with a bound of 903, a minimum of 904 is still kept, while 905 gives a
    // zero minimum and the form scrolls.
    if (minimum.height() > bound.height() + 1 || minimum.width() > bound.width() + 1)
        return QSize(0, 0);
    return minimum;
}

bool FScrollView::eventFilter(QObject* watched, QEvent* event)
{
    // A form whose layout changes while no scroll bars show lets its window follow the new size.
    if (watched == m_Child && event->type() == QEvent::LayoutRequest && !horizontalScrollBar()->isVisible()
        && !verticalScrollBar()->isVisible() && isVisible() && !m_ResizeTimer.isActive()) {
        // Minimum lets the layout grow the window to the form's new hint. The check on the timer
        // keeps this from happening before the window has settled.
        setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        QTimer::singleShot(0, this, &FScrollView::restoreValues);
    }
    return QScrollArea::eventFilter(watched, event);
}

void FScrollView::mousePressEvent(QMouseEvent* event)
{
    // A press taken by the window node's debug click never reaches the scroll area.
    if (m_WindowNode && m_WindowNode->handleDebugClick(this, event))
        return;
    QScrollArea::mousePressEvent(event);
}
