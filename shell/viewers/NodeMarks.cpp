/*
 * Builds the blink marks for a node. A node with a widget gets a widget mark; a table-like node
 * gets one mark for each Value below it, as the Value's own widget, its cell editor or a drawn
 * cell. CellMark changes a Value's reverse and color and puts each back only while it still holds
 * what the mark set, so runtime changes win. Attribute changes are finished through endAsRuntime,
 * which changeAsRuntime also uses for the viewer's visibility toggle.
 */
#include "shell/viewers/NodeMarks.h"

#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "fields/base/FWidget.h"
#include "fields/base/Value.h"
#include "fields/edit/FLineEdit.h"
#include "fields/records/FTableItem.h"

namespace {
bool isRecordListNode(const Node* node)
{
    switch (node->kind()) {
    case NodeKind::Table:
    case NodeKind::TableColumn:
    case NodeKind::Matrix:
    case NodeKind::ValueList:
    case NodeKind::Value:
        return true;
    default:
        return false;
    }
}

void endAsRuntime(Node* node)
{
    if (!node->isWidgetPending())
        node->endUpdate();
}

// One attribute as the mark found it: absent (null) or its value.
class SavedAttribute
{
public:
    SavedAttribute(Node* node, const QString& name)
        : m_Name(name)
        , m_Value(node->hasAttribute(name) ? node->attribute(name) : QString())
    {}

    // Puts it back unless the runtime system changed it since the mark set it.
    void restore(Node* node, const QString& set) const
    {
        // If the runtime system set another value after the mark, that value stays.
        if (node->attribute(m_Name) != set)
            return;
        if (m_Value.isNull())
            node->removeAttribute(m_Name);
        else
            node->updateAttribute(m_Name, m_Value);
    }
    const QString& value() const { return m_Value; }

private:
    QString m_Name;
    QString m_Value;
};

// A cell that the table draws itself: the value's "reverse" flips, its "color" turns red, and the
// cell paints in the debug colours.
class CellMark : public BlinkMark
{
public:
    explicit CellMark(Value* value)
        : m_Value(value)
    {}

    void mark() override
    {
        // A second mark without an unmark keeps the first saved values, so unmark restores the
        // originals.
        if (m_Saved)
            return;
        m_Saved = std::make_unique<Saved>(m_Value);
        // The opposite of the saved value: values::one gives values::zero, and anything else,
        // absence included, gives values::one.
        m_Reverse = m_Saved->reverse.value() == values::one ? values::zero : values::one;
        m_Value->updateAttribute(attrs::reverse, m_Reverse);
        m_Value->updateAttribute(attrs::color, red());
        setItemDebug(true);
        endAsRuntime(m_Value);
    }

    void unmark() override
    {
        if (!m_Saved)
            return;
        // Compared with the value this mark wrote, not with the saved one.
        m_Saved->reverse.restore(m_Value, m_Reverse);
        m_Saved->color.restore(m_Value, red());
        // Cleared so that a second unmark returns at once.
        m_Saved.reset();
        setItemDebug(false);
        endAsRuntime(m_Value);
    }

    bool concerns(const Node* node) const override { return node == m_Value; }

private:
    struct Saved
    {
        explicit Saved(Value* value)
            : reverse(value, attrs::reverse)
            , color(value, attrs::color)
        {}
        SavedAttribute reverse;
        SavedAttribute color;
    };

    static QString red() { return QStringLiteral("red"); }

    void setItemDebug(bool on)
    {
        const FWidget* field = m_Value->fieldWidget();
        // With no field, or a field outside a table, the item is left alone; the cell is repainted
        // either way.
        if (FTableItem* item = field ? field->tableItem() : nullptr)
            item->setDebug(on);
        m_Value->repaintCell();
    }

    Value* m_Value;
    std::unique_ptr<Saved> m_Saved;
    QString m_Reverse;
};

// The widget a field is seen in: its line edit when it has one.
QWidget* shownWidget(const FWidget* field, QWidget* fallback)
{
    return field && field->lineEdit() ? field->lineEdit() : fallback;
}

void addWidgetMark(std::vector<std::unique_ptr<BlinkMark>>& marks, const FWidget* field, QWidget* widget)
{
    // The line edit is tinted, while the field's outer widget is the one enabled.
    marks.push_back(std::make_unique<WidgetMark>(shownWidget(field, widget), widget));
}

void addValueMark(std::vector<std::unique_ptr<BlinkMark>>& marks, Value* value)
{
    // Tried in order: the Value's own widget, then a cell editor with a widget, then a drawn cell.
    // A Value with none of these gets no mark.
    if (value->hasWidget()) {
        addWidgetMark(marks, value->fieldWidget(), value->widget());
    } else if (const FWidget* editor = value->cellEditor(); editor && editor->widget()) {
        addWidgetMark(marks, editor, editor->widget());
    } else if (value->fieldWidget()) {
        marks.push_back(std::make_unique<CellMark>(value));
    }
}

void addValueMarks(std::vector<std::unique_ptr<BlinkMark>>& marks, Node* node)
{
    if (node->kind() == NodeKind::Value)
        addValueMark(marks, static_cast<Value*>(node));
    for (Node* child : node->children())
        addValueMarks(marks, child);
}
} // namespace

std::vector<std::unique_ptr<BlinkMark>> marksFor(Node* node)
{
    std::vector<std::unique_ptr<BlinkMark>> marks;
    // Record-list nodes are marked through their Values even when they have a widget of their own.
    if (isRecordListNode(node)) {
        addValueMarks(marks, node);
    } else if (node->hasWidget()) {
        // Gives null for a node that is not a FormElement, and the node's widget is then tinted
        // itself.
        const auto* element = dynamic_cast<const FormElement*>(node);
        addWidgetMark(marks, element ? element->fieldWidget() : nullptr, node->widget());
    }
    return marks;
}

void changeAsRuntime(Node* node, const QString& name, const QString& value)
{
    node->updateAttribute(name, value);
    endAsRuntime(node);
}
