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
RowActionRole::~RowActionRole() = default;
MenuActionRole::~MenuActionRole() = default;
ActionButtonRole::~ActionButtonRole() = default;
WindowDecorationRole::~WindowDecorationRole() = default;
