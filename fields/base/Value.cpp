/*
 * Implements a Value, one row of a Matrix or table column. At construction it finds its container
 * as its grandparent, takes a row number from it, decides whether it is a table cell and borrows
 * the container's decoration. Its position is the decoration's position stepped by row: row r
 * moves down r / columnCount times stepY and across r % columnCount times stepX. A table may open
 * a cell editor that the Value owns; CellEditorWatch drops that editor when its widget is queued
 * for deferred deletion. Attribute changes reach both the cell editor and the row widget.
 */
#include "fields/base/Value.h"

#include <QEvent>

#include "core/look/GridPlacement.h"
#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "core/tree/NodeRoles.h"
#include "core/tree/View.h"
#include "fields/base/Decoration.h"
#include "fields/base/FWidget.h"
#include "fields/base/ValueContainerNode.h"

namespace {
// Drops the Value's cell editor when the table lets the editor's widget go (deleted later): the
// editor must not outlive its widget.
class CellEditorWatch : public QObject
{
public:
    // The watch is a child of the watched widget, so Qt deletes it along with the widget, and the
    // Value's QPointer to it then reads null.
    CellEditorWatch(QWidget* widget, Value* value)
        : QObject(widget)
        , m_Value(value)
    {
        widget->installEventFilter(this);
    }

    // Never consumes an event. Only DeferredDelete on the widget of the current editor drops it,
    // so events from a widget whose editor was already replaced are ignored.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const FWidget* editor = m_Value->cellEditor();
        if (event->type() == QEvent::DeferredDelete && editor && editor->widget() == watched)
            m_Value->deleteCellEditor();
        return false;
    }

private:
    Value* m_Value;
};
} // namespace

Value::Value(Node* parent, const AttributeMap& attributes, View* view)
    : FormElement(parent, attributes, view)
    , m_Container(parent ? dynamic_cast<ValueContainerNode*>(parent->parent()) : nullptr)
{
    if (!m_Container)
        return;
    // m_Row is set only here, so the row stays fixed for the Value's whole life.
    m_Row = m_Container->takeRowNumber();
    const int containerKind = m_Container->kind();
    // A Matrix without steps shows its rows in a table, as a table column does.
    const RecordListRole* matrix = containerKind == NodeKind::Matrix ? nodeRole<RecordListRole>(m_Container) : nullptr;
    // A table cell is either a TableColumn row or a row of a Matrix whose record-list role is not
    // stepped. A Matrix without that role is not a table cell.
    m_TableCell = containerKind == NodeKind::TableColumn || (matrix && !matrix->isStepped());
    // ValueContainerNode::decoration sends an error event and creates a CheckBox fallback when the
    // container has none.
    setDecoration(m_Container->decoration());
}

Value::~Value()
{
    // The table lets go of the row's widgets first: it keeps no pointer to what goes now. A container
    // that is being taken down has let go already.
    if (m_Container && !m_Container->isPlainNode())
        m_Container->releaseCellWidgets(this);
    // The watch goes before the editor, so its filter cannot run while the editor is being torn
    // down.
    delete m_EditorWatch.data();
    // The widget is held in a QPointer so that, if destroying the editor already deleted it, the
    // delete below sees null.
    const QPointer<QWidget> editorWidget = m_CellEditor ? m_CellEditor->widget() : nullptr;
    m_CellEditor.reset();
    delete editorWidget.data();
    setFieldWidget(nullptr);
}

// The old watch is deleted and the reset deletes the old editor; nullptr just clears. A new editor
// is made active, receives the decoration's attributes, cursor selection and look, and is aligned.
// A watch is installed only when the editor has a widget.
void Value::setCellEditor(FWidget* editor)
{
    delete m_EditorWatch.data();
    m_CellEditor.reset(editor);
    if (!editor)
        return;
    editor->setActive(true);
    if (Decoration* shown = decoration())
        shown->replayAttributes(this);
    int cursor = -1;
    int cursor2 = -1;
    cursors(&cursor, &cursor2);
    // For example, stored cursors 2 and 5 select characters 2 to 5; if either is still -1, no
    // selection is set.
    if (cursor != -1 && cursor2 != -1)
        editor->setSelection(cursor, cursor2);
    applyLook();
    editor->updateAlignment();
    if (QWidget* widget = editor->widget())
        m_EditorWatch = new CellEditorWatch(widget, this);
}

void Value::deleteCellEditor()
{
    m_CellEditor.reset();
}

void Value::repaintCell()
{
    if (m_Container)
        m_Container->repaintCell(this);
}

// A row with its own widget takes the usual path. Otherwise the open editor's widget takes the
// look, and without one the table cell is repainted.
void Value::applyFontAndBackground()
{
    if (hasWidget()) {
        FormElement::applyFontAndBackground();
        return;
    }
    // A cell drawn by the table: its editor takes the look, else the cell is painted again.
    if (m_CellEditor && m_CellEditor->widget())
        applyFontAndBackgroundTo(m_CellEditor->widget());
    else
        repaintCell();
}

// For example, a columnCount of 3 gives 3, while 0 or -2 gives 1, and so does having no container.
int Value::columnCount() const
{
    return m_Container ? qMax(1, m_Container->intAttribute(attrs::columnCount)) : 1;
}

// Example: decoration posY 4, stepY 2, columnCount 3 and row 7 give 4 + (7 / 3) * 2 = 8.
int Value::posY() const
{
    if (!decoration() || !m_Container)
        return Node::posY();
    // A row's place steps from the decoration's by the peer's steps: taken in 64 bits, bounded as a grid takes it.
    return boundedGridCell(
               decoration()->posY() + qint64(m_Row / columnCount()) * m_Container->intAttribute(attrs::stepY), 0, 1, 1)
        .row;
}

int Value::posX() const
{
    if (!decoration() || !m_Container)
        return Node::posX();
    // Example: decoration posX 10, stepX 5, columnCount 3 and row 7 give 10 + (7 % 3) * 5 = 15.
    return boundedGridCell(
               0, decoration()->posX() + qint64(m_Row % columnCount()) * m_Container->intAttribute(attrs::stepX), 1, 1)
        .column;
}

int Value::kind() const
{
    return NodeKind::Value;
}

void Value::attributeChanged(const QString& name, const QString& value)
{
    // The cell is repainted for a color change even when the row has no field widget.
    if (name == attrs::color)
        repaintCell();
    FWidget* field = fieldWidget();
    if (!field)
        return;
    // Hidden only toggles the row's own widget and reaches neither the editor nor the field.
    if (name == attrs::hidden) {
        if (hasWidget())
            widget()->setVisible(value != values::one);
        return;
    }
    // The editor receives every other attribute before the field widget does, and active also sets
    // the field's active state.
    if (m_CellEditor)
        m_CellEditor->attributeChanged(name, value);
    if (name == attrs::active)
        field->setActive(value == values::one);
    field->attributeChanged(name, value);
}

QString Value::widgetName() const
{
    const Node* window = windowNode();
    if (!window || !m_Container)
        return QString();
    // Like FormField's name, with the row appended: for example "w_v_c_7".
    return window->attribute(attrs::name) + QLatin1Char('_') + nodeName() + QLatin1Char('_')
           + m_Container->attribute(attrs::colName) + QLatin1Char('_') + QString::number(m_Row);
}

void Value::createWidget()
{
    FWidget* field = m_Container ? m_Container->createValueWidget(this) : nullptr;
    // Without a container, a created widget or a decoration, the row is marked as having no
    // widget.
    if (!field || !decoration()) {
        markNoWidget();
        return;
    }
    setFieldWidget(field);
    setWidget(field->widget());
    m_Container->placeChild(this);
    decoration()->replayAttributes(this);
    // When the Value has no active attribute of its own, it takes the list owner's.
    if (!hasAttribute(attrs::active))
        attributeChanged(attrs::active, listOwner()->attribute(attrs::active));
    attributeChanged(attrs::value, attribute(attrs::value));
}

bool Value::isHidden() const
{
    if (!m_Container)
        return Node::isHidden();
    const Node* owner = m_Container->kind() == NodeKind::Matrix ? m_Container : m_Container->parent();
    // In a Table, rows at or beyond size minus offset are hidden: with size 10 and offset 4, rows
    // 6 and up. Other rows follow the container's hidden state.
    if (owner && owner->kind() == NodeKind::Table
        && m_Row >= qint64(owner->intAttribute(attrs::size)) - owner->intAttribute(attrs::offset))
        return true;
    return m_Container->isHidden();
}

QString Value::styleAttribute(const QString& name) const
{
    // The decoration answers first; an empty answer falls back to the Matrix, or to the column's
    // parent.
    QString answer = decoration() ? decoration()->styleAttribute(name) : QString();
    if (answer.isEmpty() && m_Container) {
        const Node* owner = m_Container->kind() == NodeKind::Matrix ? m_Container : m_Container->parent();
        if (owner)
            answer = owner->styleAttribute(name);
    }
    return answer;
}

QWidget* Value::editorWidget() const
{
    if (const FWidget* editor = cellEditor())
        return editor->widget();
    return hasWidget() ? widget() : nullptr;
}

void Value::userEntered(int cursor)
{
    view()->setEditedNode(this);
    // The container learns of the row and cursor only after the edited node is set.
    if (m_Container)
        m_Container->valueEntered(this, cursor);
}

Node* Value::rowsOwner() const
{
    if (!m_Container)
        return nullptr;
    // A Matrix owns its own rows; a table column's rows belong to the column's parent.
    return m_Container->kind() == NodeKind::Matrix ? m_Container : m_Container->parent();
}

Node* Value::listOwner()
{
    // Without a container the Value is its own list owner.
    return m_Container ? rowsOwner() : this;
}

bool Value::isCurrent() const
{
    const Node* owner = rowsOwner();
    // Current only while the rows' owner holds the view's focus.
    if (!owner || owner != view()->focusNode())
        return false;
    if (owner->kind() == NodeKind::Matrix)
        return m_Row == qint64(owner->intAttribute(attrs::currentRow)) - owner->intAttribute(attrs::offset);
    const auto* table = nodeRole<const RecordListRole>(owner);
    return table && table->currentValueNode() == this;
}

QString Value::fieldFontPitch() const
{
    QString pitch = decoration() ? decoration()->attribute(attrs::fontPitch) : QString();
    // The decoration's font pitch wins; if it is empty, the pitch of the container's parent is
    // used.
    if (pitch.isEmpty() && m_Container && m_Container->parent())
        pitch = m_Container->parent()->attribute(attrs::fontPitch);
    return pitch;
}
