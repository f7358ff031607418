/*
 * Implements FormField, one field placed in a form whose look comes from the Decoration child that
 * placeChild records. createWidget asks that decoration for the FWidget, takes ownership, replays
 * the decoration's attributes and reapplies dialog type, active state and cursor. widgetsCreated
 * later pushes the value and the alignment. attributeChanged routes updates to the field widget,
 * and dialogType is stored even while no widget exists. userEntered records the edited node, makes
 * the field being left report its value, then moves the cursor.
 */
#include "fields/base/FormFieldNode.h"

#include "core/look/StyleResolver.h"
#include "core/protocol/Names.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "fields/base/Decoration.h"
#include "fields/base/FWidget.h"

FormFieldNode::FormFieldNode(Node* parent, const AttributeMap& attributes, View* view)
    : FormElement(parent, attributes, view)
{
    // A new field starts with active set to "0".
    setAttribute(attrs::active, values::zero, false);
}

// The field widget goes first: the node part then deletes the QWidget it wrapped.
FormFieldNode::~FormFieldNode()
{
    setFieldWidget(nullptr);
}

void FormFieldNode::placeChild(Node* child)
{
    // Only Decoration children are kept, and a later one replaces an earlier one; other children
    // are ignored here.
    if (auto* decoration = dynamic_cast<Decoration*>(child))
        setDecoration(decoration);
}

// The view's pending cursor is applied only when it is not the NotReported sentinel text and
// differs from the stored cursor attribute; a pending value equal to the attribute changes
// nothing.
void FormFieldNode::syncCursor()
{
    const QString pending = view()->cursor();
    if (pending != cursorText(CursorSentinel::NotReported) && pending != attribute(attrs::cursor))
        applyAttribute(attrs::cursor);
}

int FormFieldNode::kind() const
{
    return NodeKind::FormField;
}

QString FormFieldNode::comment() const
{
    return decoration() ? decoration()->comment() : QString();
}

void FormFieldNode::attributeChanged(const QString& name, const QString& value)
{
    FWidget* field = fieldWidget();
    // Handled before the widget check so the dialog type is stored even without a widget.
    // DisplayArray makes the field read-only and highlighted; any other value clears both.
    if (name == attrs::dialogType) {
        const bool displayArray = value == values::DisplayArray;
        if (field) {
            field->setReadOnly(displayArray);
            field->setHighlighted(displayArray);
            field->attributeChanged(name, value);
        }
        // The value is shown again as the new dialog type requires.
        setAttribute(name, value, true);
        if (field)
            field->attributeChanged(attrs::value, attribute(attrs::value));
        return;
    }
    // Without a widget, every other attribute is ignored.
    if (!field)
        return;
    if (name == attrs::active) {
        field->setActive(value == values::one);
        field->attributeChanged(name, value);
    } else if (name == attrs::hidden) {
        // "1" hides the node and any other value shows it; the field widget is not told.
        if (value == values::one)
            hide();
        else
            show();
    } else {
        field->attributeChanged(name, value);
    }
}

// Builds "<window name>_<node name>_<colName>", for example "w_f_c"; empty without a window.
QString FormFieldNode::widgetName() const
{
    const Node* window = windowNode();
    if (!window)
        return QString();
    return window->attribute(attrs::name) + QLatin1Char('_') + nodeName() + QLatin1Char('_')
           + attribute(attrs::colName);
}

void FormFieldNode::createWidget()
{
    if (!decoration()) {
        // Nothing says how to show the field: the ZRE is told, and the field stays without a widget.
        view()->eventQueue().sendDestroyEvent(QStringLiteral("Error"), QStringLiteral("no valid decoration for ")
                                                                           + idRef() + QLatin1Char(',') + nodeName());
        markNoWidget();
        return;
    }
    // The parent's widget becomes the Qt parent, or none without a parent.
    FWidget* field = decoration()->createFieldWidget(this, parent() ? parent()->widget() : nullptr);
    // Unlike a missing decoration, a decoration that yields no widget sends no error event.
    if (!field) {
        markNoWidget();
        return;
    }
    // Order matters: the widget is owned and registered before the decoration replays attributes
    // onto it, then the font follows, then dialogType is applied ahead of active and cursor.
    setFieldWidget(field);
    setWidget(field->widget());
    decoration()->replayAttributes(this);
    decoration()->updateFont();
    for (const QString& name : {attrs::dialogType, attrs::active, attrs::cursor})
        applyAttribute(name);
}

void FormFieldNode::widgetsCreated()
{
    if (FWidget* field = fieldWidget()) {
        // The value goes through attributeChanged, so it reaches the field widget only when one
        // exists.
        attributeChanged(attrs::value, attribute(attrs::value));
        field->updateAlignment();
    }
}

void FormFieldNode::setBackgroundPixmap(const QPixmap& pixmap, bool inherited)
{
    if (FWidget* field = fieldWidget())
        field->setBackgroundPixmap(pixmap, inherited);
}

// Without a decoration the Node answers. With a style attribute, the resolver is asked by the
// decoration's node name and that style; an empty result falls back to the decoration's own
// answer.
QString FormFieldNode::styleAttribute(const QString& name) const
{
    if (!decoration())
        return Node::styleAttribute(name);
    StyleResolver& styles = view()->styleResolver();
    if (hasAttribute(attrs::style)) {
        const QString styled = styles.lookup(name, decoration()->nodeName(), attribute(attrs::style));
        if (!styled.isEmpty())
            return styled;
    }
    return decoration()->styleAttribute(name);
}

// The edited node is set first. The focus node then reports its cursor, and that may be this field
// itself, before the new cursor position is set.
void FormFieldNode::userEntered(int cursor)
{
    view()->setEditedNode(this);
    // The field being left sends its value and cursor first.
    if (Node* focus = view()->focusNode())
        focus->reportCursor();
    view()->setCursorPosition(this, cursor);
}

// Current only while the view's focus node is this very node.
bool FormFieldNode::isCurrent() const
{
    return view()->focusNode() == this;
}

QString FormFieldNode::fieldFontPitch() const
{
    return decoration() ? decoration()->attribute(attrs::fontPitch) : QString();
}

bool FormFieldNode::hasOnChange() const
{
    return dialogAsksOnChange(this);
}
