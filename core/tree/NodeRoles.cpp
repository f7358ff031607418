/*
 * Gives the role interfaces out-of-line destructors, and supplies the default currentRowWidget and
 * two helpers that reach nodes through their roles.
 */
#include "core/tree/NodeRoles.h"

#include <limits>

#include "core/protocol/Names.h"
#include "core/tree/Node.h"

StatusBarRole::~StatusBarRole() = default;
MessageRole::~MessageRole() = default;
MainWindowRole::~MainWindowRole() = default;
RootRole::~RootRole() = default;
WindowRole::~WindowRole() = default;
StartMenuRole::~StartMenuRole() = default;
FormRole::~FormRole() = default;
FieldRole::~FieldRole() = default;
FieldWidgetRole::~FieldWidgetRole() = default;
RecordListRole::~RecordListRole() = default;
ValueColumnRole::~ValueColumnRole() = default;
RowActionRole::~RowActionRole() = default;
MenuActionRole::~MenuActionRole() = default;
ActionButtonRole::~ActionButtonRole() = default;
WindowDecorationRole::~WindowDecorationRole() = default;

void markWindowStretchable(const Node* content)
{
    // Nothing happens when the node has no window node or that node takes no WindowRole.
    if (WindowRole* window = nodeRole<WindowRole>(content->windowNode()))
        window->setStretchable(true);
}

// A stepped Matrix shows its rows as widgets of their own.
QWidget* RecordListRole::currentRowWidget(QRect*) const
{
    return nullptr;
}

int pageRowOf(const Node* list, qint64 row)
{
    // With offset 100, row 130 gives 30 and row 90 gives -1; the 64-bit difference keeps an offset
    // near the end of int from wrapping.
    const qint64 pageRow = row - list->intAttribute(attrs::offset);
    return pageRow >= 0 && pageRow <= std::numeric_limits<int>::max() ? int(pageRow) : -1;
}
