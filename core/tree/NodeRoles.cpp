#include "core/tree/NodeRoles.h"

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

// A stepped Matrix shows its rows as widgets of their own.
QWidget* RecordListRole::currentRowWidget(QRect*) const
{
    return nullptr;
}
