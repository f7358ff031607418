/*
 * Checks every key press sent to any widget of the application. A print or font key is first
 * offered to the application that owns the receiving window. If that application does not claim
 * it, the filter acts on the top-level window and swallows the key. Every other event passes
 * through untouched.
 */
#include "core/monitor/MonitorKeyFilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "core/monitor/Monitor.h"
#include "core/monitor/MonitorViewBase.h"
#include "core/net/Controller.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/Node.h"
#include "core/tree/NodeRoles.h"
#include "core/tree/View.h"

MonitorKeyFilter& MonitorKeyFilter::instance()
{
    // Made once per process by this static initializer. It is parented to qApp, so it is deleted
    // with the application, and installed as the application-wide filter, so it sees each event
    // before its receiver does.
    static MonitorKeyFilter* const filter = [] {
        auto* made = new MonitorKeyFilter;
        made->setParent(qApp);
        qApp->installEventFilter(made);
        return made;
    }();
    return *filter;
}

bool MonitorKeyFilter::isPrintKey(const QKeyEvent* key) const
{
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    // Alt is needed in both cases: Alt+Print and Ctrl+Alt+P match, but Ctrl+P alone does not.
    return modifiers.testFlag(Qt::AltModifier)
           && (key->key() == Qt::Key_Print || (key->key() == Qt::Key_P && modifiers.testFlag(Qt::ControlModifier)));
}

bool MonitorKeyFilter::isFontKey(const QKeyEvent* key) const
{
    const Qt::KeyboardModifiers modifiers = key->modifiers();
    // Without a monitor whose view is in administrator mode, the font key is not recognized and
    // passes on. That is why eventFilter may later dereference m_Monitor and its view without
    // checking.
    return key->key() == Qt::Key_F && modifiers.testFlag(Qt::AltModifier) && modifiers.testFlag(Qt::ControlModifier)
           && m_Monitor && m_Monitor->monitorView() && m_Monitor->monitorView()->isAdmin();
}

bool MonitorKeyFilter::isClaimedByApplication(QWidget* receiver, const QKeyEvent* key) const
{
    // The nearest window of an application: an MDI child's own, not its container's.
    for (QWidget* widget = receiver; widget; widget = widget->parentWidget()) {
        const auto* window = dynamic_cast<const MainWindowRole*>(widget);
        const Node* owner = window ? window->ownerNode() : nullptr;
        if (owner && owner->view())
            return owner->view()->eventQueue().claimsKey(key);
    }
    return false;
}

bool MonitorKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses aimed at widgets get past this point, which the static_casts below rely on.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // An action of the application on the same key is the application's: it takes the key.
    if ((isPrintKey(key) || isFontKey(key)) && isClaimedByApplication(static_cast<QWidget*>(watched), key))
        return false;
    // The top-level window is what printCurrentWindow compares with each connection's current
    // window.
    QWidget* topLevel = static_cast<QWidget*>(watched)->window();
    if (isPrintKey(key)) {
        printCurrentWindow(topLevel);
        return true;
    }
    if (isFontKey(key)) {
        m_Monitor->monitorView()->fontChoice(topLevel, false);
        return true;
    }
    return false;
}

void MonitorKeyFilter::printCurrentWindow(QWidget* topLevel) const
{
    if (!m_Monitor)
        return;
    // The first connection whose current window is this top-level window prints. If none matches,
    // the key is still swallowed and nothing happens.
    for (Controller* controller : m_Monitor->connections()) {
        const Node* window = controller->view().currentWindow();
        if (window && window->hasWidget() && window->widget() == topLevel) {
            controller->view().print();
            return;
        }
    }
}
