/*
 * Finds what part of a focus node must stay visible and how far a scroll view moves to show it;
 * FormNode::ensureVisible subtracts the delta from each scroll bar's value.
 */
#include "windows/main/KeepInView.h"

#include <QWidget>

#include "core/protocol/Names.h"
#include "core/tree/Node.h"
#include "core/tree/NodeKind.h"
#include "core/tree/NodeRoles.h"

// With start 500, length 50, view 400 and margin 25 the delta is 400-50-500-25 = -175, so the span
// then ends at 375, 25 clear of the edge; a span longer than the view, or one starting above 0, is
// moved to start at margin instead.
int keepInViewDelta(int start, int length, int view, int margin)
{
    if (start + length > view)
        return length < view ? view - length - start - margin : margin - start;
    if (start < 0)
        return margin - start;
    return 0;
}

namespace {
KeepInViewTarget wholeWidget(QWidget* widget)
{
    return widget ? KeepInViewTarget{widget, widget->rect(), false} : KeepInViewTarget{};
}

KeepInViewTarget recordListTarget(Node* list)
{
    const RecordListRole* role = nodeRole<RecordListRole>(list);
    if (!role)
        return {};
    if (list->kind() == NodeKind::Matrix && role->isStepped()) {
        Node* current = role->currentValueNode();
        return wholeWidget(current && current->hasWidget() ? current->widget() : nullptr);
    }
    if (list->attribute(attrs::dialogType) != values::DisplayArray)
        return wholeWidget(role->currentEditorWidget());
    KeepInViewTarget row;
    row.widget = role->currentRowWidget(&row.rect);
    row.isRow = row.widget != nullptr;
    return row;
}
} // namespace

KeepInViewTarget keepInViewTarget(Node* focus)
{
    switch (focus->kind()) {
    case NodeKind::FormField:
        return wholeWidget(focus->widget());
    case NodeKind::Matrix:
    case NodeKind::Table:
        return recordListTarget(focus);
    default:
        return {};
    }
}

bool rowScrollsSideways(int left, int width, int view)
{
    return (left <= 0 || left >= view) && width <= view;
}
