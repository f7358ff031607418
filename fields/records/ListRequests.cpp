#include "fields/records/ListRequests.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>

#include "core/protocol/Names.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/Node.h"
#include "core/tree/View.h"
#include "fields/records/RowMoves.h"

namespace {
void reportFocusNode(const Node* list)
{
    if (Node* focus = list->view()->focusNode())
        focus->reportCursor();
}

void queueChange(Node* list, const QString& name, qint64 value, bool force)
{
    list->view()->eventQueue().queueAttributeChange(list, name, QString::number(value), force);
}
} // namespace

void requestRowAction(Node* list, const QString& name, const RowRules& rules)
{
    const PagePosition at = PagePosition::of(list);
    if (rules.bound == RowBound::Last && at.size == 0)
        return;
    const std::optional<RowActionMove> action = rowActionMove(name, at, rules);
    if (!action || action->move.row == at.current)
        return;
    reportFocusNode(list);
    queueChange(list, attrs::currentRow, action->move.row, false);
    // A jump asks for its page even when it stays: an offset that a scroll queued before and that has not
    // gone out yet must not carry the page away from the row.
    if (action->jump || action->move.offset != at.offset)
        queueChange(list, attrs::offset, action->move.offset, false);
}

void requestWheelOffset(Node* list, int delta)
{
    const std::optional<qint64> offset = wheelOffset(PagePosition::of(list), delta, QApplication::wheelScrollLines());
    if (!offset)
        return;
    reportFocusNode(list);
    queueChange(list, attrs::offset, *offset, false);
}

bool handleListKey(Node* list, QKeyEvent* event)
{
    ControllerUI& queue = list->view()->eventQueue();
    if (queue.handleKeyPress(event))
        return true;
    if (event->text().isEmpty())
        return false;
    const PagePosition at = PagePosition::of(list);
    if (at.current == -1)
        return true;
    const qint64 rel = at.current - at.offset;
    if (rel >= 0 && rel < at.pageSize)
        return false;
    queueChange(list, attrs::offset, rel < 0 ? at.current : at.current - at.pageSize + 1, false);
    // The queued offset makes the queue wait for the ZRE: the key follows once the row is on the page.
    queue.handleKeyPress(event);
    return true;
}

void sendContextMenuToFocus()
{
    QWidget* target = QApplication::focusWidget();
    if (!target)
        return;
    QContextMenuEvent event(QContextMenuEvent::Mouse, target->mapFromGlobal(QCursor::pos()), QCursor::pos());
    QCoreApplication::sendEvent(target, &event);
}
