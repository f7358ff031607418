#include "core/tree/InputOrder.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include "core/tree/ControllerUI.h"
#include "core/tree/View.h"
#include "platform/ClipboardReader.h"

namespace {
// Input that changes what a field holds or where its cursor is; a mere move of the pointer is not.
bool takesInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::Drop:
        return true;
    case QEvent::MouseMove:
        return static_cast<const QMouseEvent*>(event)->buttons() != Qt::NoButton;
    default:
        return false;
    }
}

// Another program's drop: its text is read aside first, and dropped again once it is in; that drop waits
// here. Held now, its data would be read at once, from a program that may hang.
bool isOtherProgramsDrop(const QEvent* event)
{
    return event->type() == QEvent::Drop && ClipboardReader::isOtherProgramsDrop(static_cast<const QDropEvent*>(event));
}
} // namespace

InputOrder& InputOrder::instance()
{
    static InputOrder* const filter = [] {
        auto* made = new InputOrder;
        made->setParent(qApp);
        qApp->installEventFilter(made);
        return made;
    }();
    return *filter;
}

void InputOrder::watch(QWidget* fieldWidget, View* view)
{
    InputOrder& filter = instance();
    filter.m_Views.insert(fieldWidget, view);
    connect(fieldWidget, &QObject::destroyed, &filter, [&filter](QObject* gone) { filter.m_Views.remove(gone); });
}

View* InputOrder::viewOf(QObject* widget) const
{
    // The field's own widget, or one inside it in the same window (an edit line, a viewport, a button).
    for (auto* inner = static_cast<QWidget*>(widget); inner; inner = inner->parentWidget()) {
        if (const auto found = m_Views.constFind(inner); found != m_Views.constEnd())
            return found.value();
        if (inner->isWindow())
            break;
    }
    return nullptr;
}

bool InputOrder::eventFilter(QObject* watched, QEvent* event)
{
    if (!takesInput(event) || !watched->isWidgetType() || isOtherProgramsDrop(event))
        return false;
    View* view = viewOf(watched);
    return view && view->eventQueue().holdInput(watched, event);
}
