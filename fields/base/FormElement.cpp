/*
 * Gives every element that shows one editable value its shared behaviour. Geometry and font
 * getters answer from the element's Decoration when one is set, and from the plain Node otherwise.
 * Single-target operations (focus, clipboard, images, cursor reporting, the edit widget) go to
 * focusTarget, which prefers a cell editor over the owned field widget. Updates such as colors,
 * icon sets, pending changes and choice-list items reach both widgets through forEachFieldWidget.
 * The decoration is only borrowed and is cleared by forgetDecoration; the cursor pair stays -1
 * until setCursors stores one.
 */
#include "fields/base/FormElement.h"

#include "core/look/StyledFont.h"
#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "fields/base/Decoration.h"
#include "fields/base/FWidget.h"
#include "fields/edit/FLineEdit.h"
#include "windows/actions/DialogNodes.h"

FormElement::FormElement(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{}

// The View forgets a removed node wherever it kept it (edited, focus-in, clicked-button node).
FormElement::~FormElement() = default;

// Takes ownership of the widget: the reset deletes any widget held before, and passing nullptr
// deletes the current one, as the subclass destructors do.
void FormElement::setFieldWidget(FWidget* widget)
{
    m_FieldWidget.reset(widget);
}

// The cell editor wins, so while a table has an editor open on a Value's cell, focus, clipboard
// and image calls reach that editor instead of the row's own widget.
FWidget* FormElement::focusTarget() const
{
    if (FWidget* editor = cellEditor())
        return editor;
    return m_FieldWidget.get();
}

// Runs on the field widget first, then on the cell editor; either may be missing, so the operation
// runs zero, one or two times.
template <class Operation>
void FormElement::forEachFieldWidget(Operation operation) const
{
    if (m_FieldWidget)
        operation(m_FieldWidget.get());
    if (FWidget* editor = cellEditor())
        operation(editor);
}

// Only a matching pointer is cleared; a call naming another decoration leaves the element
// untouched.
void FormElement::forgetDecoration(const Decoration* decoration)
{
    if (m_Decoration != decoration)
        return;
    m_Decoration = nullptr;
    // A cell's editor shows the decoration as well, and lives on until the table lets it go: its
    // handlers must not reach the decoration after this.
    forEachFieldWidget([](FWidget* widget) { widget->forgetDecoration(); });
}

// Looks only at the direct children of the node's window. The first DialogNode whose active
// attribute is "1" and that has an OnChange for the node's id gives true. Without a window the
// answer is false.
bool FormElement::dialogAsksOnChange(const Node* node)
{
    const Node* window = node->windowNode();
    if (!window)
        return false;
    for (const Node* child : window->children()) {
        const auto* dialog = dynamic_cast<const DialogNode*>(child);
        if (dialog && dialog->attribute(attrs::active) == values::one && dialog->hasOnChange(node->id()))
            return true;
    }
    return false;
}

// With a decoration, each of the six geometry getters below reports the decoration's value;
// without one, the Node's own attributes answer.
int FormElement::posY() const
{
    return m_Decoration ? m_Decoration->posY() : Node::posY();
}

int FormElement::posX() const
{
    return m_Decoration ? m_Decoration->posX() : Node::posX();
}

int FormElement::width() const
{
    return m_Decoration ? m_Decoration->width() : Node::width();
}

int FormElement::height() const
{
    return m_Decoration ? m_Decoration->height() : Node::height();
}

int FormElement::gridWidth() const
{
    return m_Decoration ? m_Decoration->gridWidth() : Node::gridWidth();
}

int FormElement::gridHeight() const
{
    return m_Decoration ? m_Decoration->gridHeight() : Node::gridHeight();
}

// An empty key is returned when the first child is a ButtonEdit; only the first child is checked.
QString FormElement::imageSizeKey() const
{
    if (!children().isEmpty() && children().first()->kind() == NodeKind::ButtonEdit)
        return QString();
    return Node::imageSizeKey();
}

// Nothing is set without a decoration or a widget. With a style attribute, the decoration's font
// passes through styledFont for this element; otherwise it is used unchanged.
void FormElement::applyFont(QWidget* widget)
{
    if (!m_Decoration || !widget)
        return;
    const QFont font = m_Decoration->font();
    widget->setFont(hasAttribute(attrs::style) ? styledFont(font, this) : font);
}

QString FormElement::fontPitch() const
{
    return m_Decoration ? m_Decoration->fontPitch() : Node::fontPitch();
}

QString FormElement::bold() const
{
    return m_Decoration ? m_Decoration->bold() : Node::bold();
}

QString FormElement::underline() const
{
    return m_Decoration ? m_Decoration->underline() : Node::underline();
}

// Only the owned field widget is aligned here; a cell editor is aligned when Value::setCellEditor
// installs it.
void FormElement::widgetsCreated()
{
    if (m_FieldWidget)
        m_FieldWidget->updateAlignment();
}

void FormElement::setFocus()
{
    if (FWidget* target = focusTarget())
        target->takeFocus();
}

void FormElement::setFocusInPlace()
{
    if (FWidget* target = focusTarget())
        target->takeFocusInPlace();
}

// Background images stay with the Node. Other images go to the focus target, always as
// non-background, and are dropped when there is no target.
void FormElement::setImage(const QPixmap& pixmap, const QString& name, bool background)
{
    if (background)
        Node::setImage(pixmap, name, background);
    else if (FWidget* target = focusTarget())
        target->setImage(pixmap, name, false);
}

void FormElement::setIconSet(const QIcon& icons, const QPixmap& pixmap, const QString& name)
{
    forEachFieldWidget([&](FWidget* field) { field->setIconSet(icons, pixmap, name); });
}

void FormElement::copy()
{
    if (FWidget* target = focusTarget())
        target->copy();
}

void FormElement::cut()
{
    if (FWidget* target = focusTarget())
        target->cut();
}

void FormElement::paste()
{
    if (FWidget* target = focusTarget())
        target->paste();
}

// False when there is neither a cell editor nor a field widget.
bool FormElement::canPaste() const
{
    const FWidget* target = focusTarget();
    return target && target->canPaste();
}

// The target sends its value. FormFieldNode::userEntered calls this on the node being left.
void FormElement::reportCursor()
{
    if (FWidget* target = focusTarget())
        target->sendValue();
}

void FormElement::clearFocus()
{
    forEachFieldWidget([](FWidget* field) { field->clearFocus(); });
}

void FormElement::setColors(const ColorSpec& text, const ColorSpec& background)
{
    forEachFieldWidget([&](FWidget* field) { field->updateColors(text, background); });
}

void FormElement::endUpdate()
{
    forEachFieldWidget([](FWidget* field) { field->applyPendingChanges(); });
}

// The pair is stored unchecked. Value::setCellEditor turns it into a selection only when neither
// is still the initial -1.
void FormElement::setCursors(int cursor, int cursor2)
{
    m_Cursor = cursor;
    m_Cursor2 = cursor2;
}

void FormElement::cursors(int* cursor, int* cursor2) const
{
    *cursor = m_Cursor;
    *cursor2 = m_Cursor2;
}

// Null when there is no target; otherwise the target's inner edit widget, which may differ from
// the FWidget's outer widget.
QWidget* FormElement::editWidget() const
{
    const FWidget* target = focusTarget();
    return target ? target->innerEditWidget() : nullptr;
}

// Each widget updates its list and schedules a reset of its shown value, because the value may be
// displayed through the items.
void FormElement::itemAdded(Node* item)
{
    forEachFieldWidget([item](FWidget* field) {
        field->itemAdded(item);
        field->scheduleResetValue();
    });
}

void FormElement::itemRemoved(Node* item)
{
    forEachFieldWidget([item](FWidget* field) {
        field->itemRemoved(item);
        field->scheduleResetValue();
    });
}

// A value reset is scheduled only when an item's text changes; other attribute changes only update
// the item in the widget.
void FormElement::itemChanged(Node* item, const QString& name, const QString& value)
{
    forEachFieldWidget([&](FWidget* field) {
        field->itemChanged(item, name, value);
        if (name == attrs::text)
            field->scheduleResetValue();
    });
}
