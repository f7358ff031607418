/*
 * Serves as the base for nodes that hold a column of Values. placeChild sorts children into the
 * value list, Value rows (not kept) and the decoration, which is any other kind cast to
 * Decoration. The rows are the Value children of the value list, in its order. End of update, item
 * changes and choice-list updates fan out to every row. repaintCell and releaseCellWidgets do
 * nothing here, and decoration() reports an error and falls back to a CheckBox when none is set.
 */
#include "fields/base/ValueContainerNode.h"

#include <QFontMetrics>
#include <QFrame>
#include <QStyle>
#include <memory>

#include "core/look/FieldSizes.h"
#include "core/protocol/Names.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "fields/base/DecorationNodes.h"
#include "fields/base/FWidget.h"
#include "fields/base/Value.h"

ValueContainerNode::ValueContainerNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
{}

ValueContainerNode::~ValueContainerNode() = default;

void ValueContainerNode::placeChild(Node* child)
{
    const int childKind = child->kind();
    if (childKind == NodeKind::ValueList)
        m_ValueList = child;
    else if (childKind != NodeKind::Value)
        m_Decoration = dynamic_cast<Decoration*>(child);
}

QString ValueContainerNode::comment() const
{
    return m_Decoration ? m_Decoration->attribute(attrs::comment) : QString();
}

void ValueContainerNode::endUpdate()
{
    updateValues();
}

void ValueContainerNode::itemChanged(Node* item, const QString& name, const QString& value)
{
    for (Value* row : values())
        row->itemChanged(item, name, value);
}

void ValueContainerNode::repaintCell(const Value*)
{}

void ValueContainerNode::releaseCellWidgets(Value*)
{}

QList<Value*> ValueContainerNode::values() const
{
    QList<Value*> rows;
    if (!m_ValueList)
        return rows;
    // Non-Value children of the value list are skipped; the list is empty without a value list.
    for (Node* child : m_ValueList->children())
        if (auto* row = dynamic_cast<Value*>(child))
            rows.append(row);
    return rows;
}

Value* ValueContainerNode::valueAt(int row) const
{
    // Null for an index out of range and also when the child at that index is not a Value.
    if (!m_ValueList || row < 0 || row >= m_ValueList->children().size())
        return nullptr;
    return dynamic_cast<Value*>(m_ValueList->children().at(row));
}

Node* ValueContainerNode::valueNodeAt(int row) const
{
    return valueAt(row);
}

Decoration* ValueContainerNode::decoration()
{
    if (m_Decoration)
        return m_Decoration;
    // Reports the missing decoration, then builds a CheckBox under this container; the view
    // registers the container again afterwards, so the shared id keeps resolving to the container.
    view()->eventQueue().sendDestroyEvent(QStringLiteral("Error"), QStringLiteral("no valid decoration for ") + idRef()
                                                                       + QLatin1Char(',') + nodeName());
    // The column goes on with check boxes; the CheckBox registers itself as the decoration. It carries the
    // container's attributes, id included: the id stays the container's.
    new CheckBoxNode(this, attributes().toMap(), view());
    view()->registerNode(this);
    return m_Decoration;
}

void ValueContainerNode::forgetDecoration(const Decoration* decoration)
{
    if (m_Decoration != decoration)
        return;
    m_Decoration = nullptr;
    // Rows drop the decoration only when it was the container's own.
    for (Value* row : values())
        row->forgetDecoration(decoration);
}

int ValueContainerNode::valueWidth(int defaultChars)
{
    Decoration* shown = decoration();
    Value* first = valueAt(0);
    // With no rows, the decoration's gridWidth, or defaultChars when unset, is turned into pixels
    // with the decoration's font metrics.
    if (!first) {
        const int characters =
            shown->hasAttribute(attrs::gridWidth) ? shown->intAttribute(attrs::gridWidth) : defaultChars;
        return charsToPixelsWithMetrics(shown, characters, QFontMetrics(shown->font()), 0);
    }
    // A widget of the first row, made only to be measured.
    const std::unique_ptr<FWidget> probe(shown->createFieldWidget(first, nullptr));
    // If no probe widget can be made, the width is 0.
    if (!probe || !probe->widget())
        return 0;
    // Declared after the probe, so the QWidget is deleted before the FWidget that wrapped it.
    const std::unique_ptr<QWidget> measured(probe->widget());
    measured->setFont(shown->font());
    if (auto* frame = qobject_cast<QFrame*>(measured.get()))
        frame->setFrameStyle(QFrame::NoFrame);
    // A preferredWidth of -1 means none, and the width hint is used. Example: 80 with a frame
    // width of 2 gives 84.
    int width = probe->preferredWidth();
    if (width == -1)
        width = probe->widthHint();
    // Room for a frame on either side of the cell.
    return width + 2 * measured->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
}

bool ValueContainerNode::hasOnChange() const
{
    return FormElement::dialogAsksOnChange(this);
}

void ValueContainerNode::forgetValueList(const Node* valueList)
{
    // Cleared only when the list being removed is the one kept.
    if (m_ValueList == valueList)
        m_ValueList = nullptr;
}

void ValueContainerNode::updateValues()
{
    for (Value* row : values())
        row->endUpdate();
}

void ValueContainerNode::itemAdded(Node* item)
{
    for (Value* row : values())
        row->itemAdded(item);
}

void ValueContainerNode::itemRemoved(Node* item)
{
    // Rows are not told when the container is a plain node.
    if (isPlainNode())
        return;
    for (Value* row : values())
        row->itemRemoved(item);
}
