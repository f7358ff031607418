/*
 * Helpers the Doz widgets call with their FWidget. They read the decoration's attributes, test
 * where the field sits, and look actions up in the View's ActionRegistry. A missing decoration,
 * element or action gives an empty or false answer, or does nothing.
 */
#include "fields/doz/DozSupport.h"

#include <QWidget>

#include "core/protocol/Names.h"
#include "core/tree/ActionNode.h"
#include "core/tree/ActionRegistry.h"
#include "core/tree/View.h"
#include "fields/base/Decoration.h"
#include "fields/base/FWidget.h"
#include "fields/base/FormElement.h"
#include "fields/doz/DozConfig.h"

namespace doz {

namespace {
const Node* owner(const FWidget& field)
{
    const Decoration* decoration = field.decoration();
    // The decoration's parent when there is one, else the field's element; null only when that
    // element is null too.
    return decoration && decoration->parent() ? decoration->parent() : field.element();
}

void perform(ActionNode* action)
{
    // A lookup that found nothing performs nothing.
    if (action)
        action->perform(QString());
}
} // namespace

QString config(const FWidget& field)
{
    return field.decoration() ? field.decoration()->attribute(attrs::config) : QString();
}

QString configWord(const FWidget& field, int index)
{
    return dozConfig::word(config(field), index);
}

bool performsKeyActions(const FWidget& field)
{
    // toUpper lets "key" or "Key" match as well.
    return field.decoration() && field.decoration()->attribute(attrs::className).toUpper() == values::KEY;
}

bool notifiesEdits(const FWidget& field)
{
    const Node* node = owner(field);
    return node && node->attribute(attrs::notifyEdit) == values::one;
}

bool isInCurrentWindow(const FWidget& field)
{
    const Node* window = field.element() ? field.element()->windowNode() : nullptr;
    // A field without an element, or whose element has no window node, is never in the current
    // window.
    return window && window == field.view()->currentWindow();
}

bool applyEnableFlag(QWidget* widget, const QString& value)
{
    if (value != values::bang && value != values::star)
        return false;
    // Any other value leaves the widget as it is and returns false, so the caller treats it as an
    // ordinary value.
    widget->setEnabled(value == values::bang);
    return true;
}

void performAction(View* view, const QString& name)
{
    if (!name.isEmpty())
        perform(view->actionRegistry().findAction(name));
}

void performKeyAction(View* view, const QString& key)
{
    if (key.isEmpty())
        return;
    const ActionRegistry& registry = view->actionRegistry();
    // The lookups stop at the first hit: an accelerator name wins over an accelerator character,
    // which wins over an action name.
    ActionNode* action = registry.findByAccelerator(key);
    if (!action)
        action = registry.findByAcceleratorChar(key);
    if (!action)
        action = registry.findAction(key);
    perform(action);
}

} // namespace doz
