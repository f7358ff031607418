#pragma once
// What the Doz field widgets share: their "config" text, the "!" and "*"
// values that switch a widget on and off instead of setting a value, and
// the actions a click performs.

#include <QString>

class FWidget;
class QWidget;
class View;

namespace doz {

// The decoration's "config"; empty without a decoration.
QString config(const FWidget& field);
// The word of the decoration's "config" at the index, or empty.
QString configWord(const FWidget& field, int index);
// The decoration's "className" is "KEY" in any case: a choice also performs an application action.
bool performsKeyActions(const FWidget& field);
// The "notifyEdit" of the decoration's parent is "1": every change goes to the ZRE at once.
bool notifiesEdits(const FWidget& field);
// The field's element is in the View's current window.
bool isInCurrentWindow(const FWidget& field);
// A "value" of "!" enables the widget and "*" disables it; answers whether the value was one of them.
bool applyEnableFlag(QWidget* widget, const QString& value);
// Performs the action filed under the name (an empty name names nothing).
void performAction(View* view, const QString& name);
// Performs the action for a key name or character: by accelerator name, by accelerator character, else by name.
void performKeyAction(View* view, const QString& key);

} // namespace doz
