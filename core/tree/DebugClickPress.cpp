/*
 * Implements the debug-click filter. install creates one filter for the whole application, and
 * isDebugClick checks the button, modifiers and debug flag. eventFilter watches presses and double
 * clicks at a window and turns a debug double click back into a plain press.
 */
#include "core/tree/DebugClickPress.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include "core/tree/Node.h"

void DebugClickPress::install()
{
    // A function-local static, so the lambda runs on the first call only; parented to the
    // application, the filter is deleted with it.
    static DebugClickPress* const filter = [] {
        auto* made = new DebugClickPress;
        made->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(made);
        return made;
    }();
    Q_UNUSED(filter);
}

bool DebugClickPress::isDebugClick(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    return Node::debugMode() && button == Qt::RightButton
           && (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier));
}

bool DebugClickPress::eventFilter(QObject* watched, QEvent* event)
{
    // Both come to the window first, which hands them on to its widgets.
    const QEvent::Type type = event->type();
    if ((type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) || !watched->isWindowType())
        return false;
    const auto* click = static_cast<const QMouseEvent*>(event);
    if (!isDebugClick(click->button(), click->modifiers()))
        return false;
    if (type == QEvent::MouseButtonPress) {
        // Only the press that Qt turned into a double click is resent; any other press reaches the
        // widgets as it is.
        if (!click->flags().testFlag(Qt::MouseEventCreatedDoubleClick))
            return false;
        // The new press carries none of the original's flags, so the window passes it on as an
        // ordinary single press.
        QMouseEvent press(QEvent::MouseButtonPress, click->position(), click->scenePosition(), click->globalPosition(),
                          click->button(), click->buttons(), click->modifiers(), click->pointingDevice());
        QCoreApplication::sendEvent(watched, &press);
    }
    event->accept();
    return true;
}
