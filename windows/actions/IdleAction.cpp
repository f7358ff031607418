/*
 * Performs an action after a stretch without mouse or key input in the windows of its view.
 * createWidget registers it under a prefixed name, connects the single-shot timer and installs an
 * application-wide event filter. The timeout attribute sets the interval, and the active
 * attributes start or stop the timer. While the timer runs, input to a widget whose main window
 * belongs to the same view restarts it.
 */
#include "windows/actions/IdleAction.h"

#include <QApplication>
#include <QWidget>

#include "core/protocol/Names.h"
#include "core/tree/ActionRegistry.h"
#include "core/tree/NodeKind.h"
#include "core/tree/NodeRoles.h"
#include "core/tree/View.h"

namespace {
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return true;
    default:
        return false;
    }
}

// The application window that input to a widget counts for: its top-level
// main window, or the main window above a dialog or pop-up of its own.
QWidget* mainWindowOf(QWidget* widget)
{
    QWidget* top = widget->window();
    // Only one step up is taken, from a dialog or pop-up to its parent's window.
    if (!nodeRole<MainWindowRole>(top) && top->parentWidget())
        top = top->parentWidget()->window();
    return top;
}
} // namespace

IdleAction::IdleAction(Node* parent, const AttributeMap& attributes, View* view)
    : ActionNode(parent, attributes, view)
{
    setAttribute(attrs::active, values::one, false);
    m_Timer.setSingleShot(true);
}

IdleAction::~IdleAction()
{
    m_Timer.stop();
    qApp->removeEventFilter(this);
}

int IdleAction::kind() const
{
    return NodeKind::IdleAction;
}

int IdleAction::intervalFromSeconds(const QString& seconds)
{
    bool ok = false;
    const qint64 value = seconds.toLongLong(&ok, 10);
    // Non-numbers, zero and negatives give 0. E.g. '90' gives 90000, while '3000000' exceeds
    // 2147483, so the interval is capped at maxInterval.
    if (!ok || value <= 0)
        return 0;
    constexpr qint64 perSecond = 1000;
    return value > maxInterval / perSecond ? maxInterval : int(value * perSecond);
}

void IdleAction::createWidget()
{
    markNoWidget();
    // Each idle action is filed under a name of its own.
    setAttribute(attrs::internalActionName, keyWords::idleActionPrefix + idRef(), true);
    view()->actionRegistry().addAction(this);
    connect(&m_Timer, &QTimer::timeout, this, &IdleAction::idleTimeout, Qt::UniqueConnection);
    qApp->installEventFilter(this);
    applyAttribute(attrs::timeout);
}

void IdleAction::attributeChanged(const QString& name, const QString& value)
{
    if (name == attrs::timeout) {
        m_Interval = intervalFromSeconds(value);
        if (m_Interval <= 0)
            m_Timer.stop();
    } else if (name == attrs::active || name == attrs::internalActive) {
        // Only the value 1 starts the timer, and only with a positive interval; m_Interval is -1
        // until a timeout is applied.
        if (value.toInt() == 1 && m_Interval > 0)
            m_Timer.start(m_Interval);
        else
            m_Timer.stop();
    }
}

bool IdleAction::eventFilter(QObject* watched, QEvent* event)
{
    // Input only restarts a running timer; returning false lets every event reach its widget.
    if (m_Timer.isActive() && isUserInput(event->type()) && watched->isWidgetType()
        && viewOfMainWindow(mainWindowOf(static_cast<QWidget*>(watched))) == view())
        m_Timer.start(m_Interval);
    return false;
}

void IdleAction::idleTimeout()
{
    m_Timer.stop();
    // Nothing restarts the timer afterwards until an active attribute changes.
    perform(QString());
}
