/*
 * A column of a Table: it ties a column index to a displayed FTable column, puts its Values'
 * widgets over that column's cells and keeps the user's width, visibility and place across
 * sessions. The constructor records the initial hidden state and tab index and whether settings
 * may be used. createWidget either adopts the column into the table or restores its stored
 * settings, then sets the label, width and visibility. attributeChanged applies most changes at
 * once but only flags the label and header sizing, which endUpdate applies once per batch.
 * tableColumn() is displayPosition()+1, so display position 0 shows in FTable column 1.
 */
#include "fields/records/TableColumnNode.h"

#include <QFontMetrics>
#include <QHeaderView>

#include "core/protocol/Names.h"
#include "core/settings/AppSettings.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "fields/base/Decoration.h"
#include "fields/base/FWidget.h"
#include "fields/base/Value.h"
#include "fields/records/FTable.h"
#include "fields/records/Table.h"

namespace {
// Entry names under each column's settings key; saveSettings writes all of them, and
// restoreSettings reads all but textKey.
const QString pixelWidthKey = QStringLiteral("pixelWidth");
const QString visibleKey = QStringLiteral("visible");
const QString realColumnKey = QStringLiteral("realColumn");
const QString textKey = QStringLiteral("text");
const QString colNameKey = QStringLiteral("colName");
const QString widthKey = QStringLiteral("width");

// A stored column width is outside input: bounded to a screen's worth.
constexpr int maxColumnPixels = 10000;
// The room around a cell's characters.
constexpr int cellMargin = 8;
} // namespace

// m_Hidden is true for any positive hidden value, while m_InitialHidden keeps the exact number so
// resetToDefault can queue it back. The value 1 is never overridden by stored visibility; only 0
// and 2 are switched by settings.
TableColumnNode::TableColumnNode(Node* parent, const AttributeMap& attributes, View* view)
    : ValueContainerNode(parent, attributes, view)
    , m_Hidden(intAttribute(attrs::hidden) > 0)
    , m_InitialHidden(intAttribute(attrs::hidden))
    , m_InitialTabIndex(intAttribute(attrs::tabIndex))
{
    setAttribute(attrs::active, values::zero, false);
    setAttribute(attrs::unsizable, values::zero, false);
    // Decided while the tree stands whole: the settings are written while it is taken down.
    const Table* owner = table();
    m_SettingsAllowed = owner && owner->settingsAllowed();
}

TableColumnNode::~TableColumnNode()
{
    // The rows' widgets leave the table before the rows go with this column.
    for (Value* cell : values())
        releaseCellWidgets(cell);
    // A table being destroyed is no Table any more: only a whole table keeps its columns in step.
    if (Table* owner = table())
        owner->releaseColumn(this);
}

Table* TableColumnNode::table() const
{
    // Null whenever the parent is not a Table, so every caller checks the result before using it.
    return dynamic_cast<Table*>(parent());
}

int TableColumnNode::kind() const
{
    return NodeKind::TableColumn;
}

// Without a table this is -1, which makes tableColumn() 0; applySizing treats 0 as no column.
int TableColumnNode::displayPosition() const
{
    const Table* owner = table();
    return owner ? owner->displayPosition(m_ColumnIndex) : -1;
}

// A user width wins. Before any width attribute the default is -1, so the width reported is 0.
int TableColumnNode::pixelWidth() const
{
    if (m_UserPixelWidth >= 0)
        return m_UserPixelWidth;
    return qMax(0, m_DefaultPixelWidth);
}

// For example, 12000 is stored as 10000, and 0 or -5 are stored as -1.
void TableColumnNode::setUserPixelWidth(int width)
{
    // No drag narrows a column to nothing: a stored width of 0 or less means none was chosen, so the
    // column keeps its default width instead of vanishing for good.
    m_UserPixelWidth = width > 0 ? qMin(width, maxColumnPixels) : -1;
}

// Values are not laid out like other children: their widgets sit over cells. A widgeted Value
// arriving in a hidden column calls hide() again so that its widget is hidden too.
void TableColumnNode::placeChild(Node* child)
{
    if (child->kind() == NodeKind::Value) {
        const auto* value = static_cast<Value*>(child);
        if (m_Hidden && value->hasWidget() && value->widget())
            hide();
        return;
    }
    ValueContainerNode::placeChild(child);
}

void TableColumnNode::queueHidden(const QString& value)
{
    view()->eventQueue().queueAttributeChange(this, attrs::hidden, value, false);
}

// The column has no widget of its own; only its Values' cell widgets and the FTable column exist.
// An index below 0 means the table has not yet given this column one. Such a column is adopted and
// keeps its current place, and its stored settings are not read.
void TableColumnNode::createWidget()
{
    markNoWidget();
    Table* owner = table();
    if (!owner || !owner->table())
        return;
    if (m_ColumnIndex < 0) {
        // Arrived after the table's build: the stored settings describe the columns as built.
        owner->adoptColumn(this);
        m_WantedColumn = tableColumn();
    } else {
        restoreSettings();
    }
    owner->table()->changeColumnLabel(tableColumn(), attribute(attrs::text));
    applyAttribute(attrs::unsortable);
    if (Decoration* shown = currentDecoration())
        shown->applyAttribute(attrs::width);
    if (m_Hidden)
        hide();
    else
        show();
}

// m_WantedColumn starts as the current FTable column, so a return before the stored realColumn is
// read asks for no reordering.
void TableColumnNode::restoreSettings()
{
    Table* owner = table();
    m_WantedColumn = tableColumn();
    if (!m_SettingsAllowed)
        return;
    const NodeSettings stored = owner->settings().column(m_ColumnIndex);
    // Settings stored under this index for a column with another colName describe a different
    // column, so the table's column settings are stopped altogether.
    if (!owner->columnSettingsReadable() || stored.read(colNameKey, QString()) != attribute(attrs::colName)) {
        owner->stopColumnSettings();
        return;
    }
    const Decoration* shown = currentDecoration();
    const int decorationWidth = shown && shown->hasAttribute(attrs::width) ? shown->intAttribute(attrs::width) : -1;
    // Width and visibility are restored only when the stored decoration width equals the present
    // one, or both are -1 when there is no decoration. If the stored value is 10 and the ZRE now
    // gives 12, the default width and visibility stay, though the stored place still applies.
    if (stored.readInt(widthKey, -1) == decorationWidth) {
        setUserPixelWidth(stored.readInt(pixelWidthKey, -1));
        const bool visible = stored.read(visibleKey, QStringLiteral("true")) == QStringLiteral("true");
        if (visible && attribute(attrs::hidden) == values::two) {
            queueHidden(values::zero);
            m_Hidden = false;
        } else if (!visible && intAttribute(attrs::hidden) == 0) {
            queueHidden(values::two);
            m_Hidden = true;
        }
    }
    // When no realColumn entry is stored, the current column is used, so no reordering is
    // requested.
    m_WantedColumn = stored.readInt(realColumnKey, tableColumn());
    if (m_WantedColumn != tableColumn())
        owner->requestOrderRestore();
}

// Writes nothing without a table or when settings were not allowed at construction.
void TableColumnNode::saveSettings() const
{
    const Table* owner = table();
    if (!owner || !m_SettingsAllowed)
        return;
    const NodeSettings stored = owner->settings().column(m_ColumnIndex);
    stored.write(pixelWidthKey, pixelWidth());
    // Hidden 1 removes the entry so that restore falls back to the default. Otherwise hidden "2"
    // is stored as "false", and "0" is stored as "true".
    if (intAttribute(attrs::hidden) == 1)
        AppSettings::instance()->removeEntry(stored.key() + visibleKey);
    else
        stored.write(visibleKey,
                     attribute(attrs::hidden) != values::two ? QStringLiteral("true") : QStringLiteral("false"));
    stored.write(realColumnKey, tableColumn());
    stored.write(textKey, attribute(attrs::text));
    if (hasAttribute(attrs::colName))
        stored.write(colNameKey, attribute(attrs::colName));
    // The decoration width is stored so that restoreSettings can tell whether the ZRE has changed
    // the column's width since then.
    if (const Decoration* shown = currentDecoration())
        stored.write(widthKey, shown->intAttribute(attrs::width));
}

// Does nothing until a width attribute has produced a default width. The user width is dropped,
// and the initial visibility is shown at once and queued as the hidden attribute.
void TableColumnNode::resetToDefault()
{
    const Table* owner = table();
    if (!owner || !owner->table() || m_DefaultPixelWidth < 0)
        return;
    m_UserPixelWidth = -1;
    m_Hidden = m_InitialHidden != 0;
    if (m_Hidden)
        hide();
    else
        show();
    if (attribute(attrs::hidden) != values::one)
        queueHidden(QString::number(m_InitialHidden));
}

// The tab index follows the display position; a change is queued only when it differs from the
// present attribute.
void TableColumnNode::updateTabIndex()
{
    const Table* owner = table();
    if (!owner)
        return;
    const int tabIndex = owner->columnTabIndexAt(displayPosition());
    if (tabIndex != intAttribute(attrs::tabIndex))
        view()->eventQueue().queueAttributeChange(this, attrs::tabIndex, QString::number(tabIndex), false);
}

// A hidden column's section is always fixed, as is any section when the column or the whole table
// is marked unsizable with "1".
void TableColumnNode::applySizing()
{
    const Table* owner = table();
    FTable* widget = owner ? owner->table() : nullptr;
    const int section = tableColumn();
    if (!widget || section < 1)
        return;
    const bool sizable = !m_Hidden && attribute(attrs::unsizable) != values::one
                         && owner->attribute(attrs::unsizableColumns) != values::one;
    widget->horizontalHeader()->setSectionResizeMode(section, sizable ? QHeaderView::Interactive : QHeaderView::Fixed);
}

// Row widgets are shown only for rows on the page that the table knows. With 25 known rows and
// offset 20, rows 0 to 4 are shown and later rows are hidden.
void TableColumnNode::show()
{
    Table* owner = table();
    FTable* widget = owner ? owner->table() : nullptr;
    m_Hidden = false;
    if (!widget)
        return;
    widget->setColumnWidth(tableColumn(), pixelWidth());
    widget->showColumn(tableColumn());
    const qint64 visibleRows = owner->knownRowCount() - owner->offset();
    for (Value* cell : values())
        if (cell->hasWidget() && cell->widget())
            cell->widget()->setVisible(cell->row() < visibleRows);
}

// m_Hidden is set even without an FTable, so a later createWidget still hides the column.
void TableColumnNode::hide()
{
    Table* owner = table();
    FTable* widget = owner ? owner->table() : nullptr;
    m_Hidden = true;
    if (!widget)
        return;
    widget->hideColumn(tableColumn());
    for (Value* cell : values())
        if (cell->hasWidget() && cell->widget())
            cell->widget()->hide();
}

void TableColumnNode::attributeChanged(const QString& name, const QString& value)
{
    Table* owner = table();
    // The label change waits for endUpdate, so several text changes in one batch relabel the
    // header once.
    if (name == attrs::text) {
        m_LabelChanged = true;
    } else if (name == attrs::hidden) {
        m_Hidden = value.toInt() > 0;
        if (m_Hidden)
            hide();
        else
            show();
        // Sizing depends on visibility, so it is redone in endUpdate.
        m_SizingDirty = true;
    } else if (name == attrs::width) {
        const Decoration* shown = currentDecoration();
        const QFontMetrics metrics(shown ? shown->font() : QFont());
        // The width counts characters, capped at 1250, times the decoration font's average
        // character width, plus the margin. For example, 10 characters at 7 px give 78 px.
        m_DefaultPixelWidth = qBound(0, value.toInt(), maxColumnPixels / 8) * metrics.averageCharWidth() + cellMargin;
        if (owner && owner->table() && !m_Hidden)
            owner->table()->setColumnWidth(tableColumn(), pixelWidth());
    } else if (name == attrs::dialogType) {
        for (Value* cell : values())
            cell->attributeChanged(name, value);
        const Decoration* shown = currentDecoration();
        // Cell widgets become read-only exactly when the dialog type is DisplayArray.
        if (shown && shown->wantsCellWidget())
            for (Value* cell : values())
                if (FWidget* field = cell->fieldWidget())
                    field->setReadOnly(value == values::DisplayArray);
    } else if (name == attrs::unsizable) {
        applySizing();
    } else if (name == attrs::unsortable) {
        // The sort indicator is cleared only if this column is the sorted one and sorting is now
        // forbidden by this column's "1" or the table's unsortableColumns.
        if (owner && owner->table()
            && (value == values::one || owner->attribute(attrs::unsortableColumns) == values::one)
            && owner->table()->horizontalHeader()->sortIndicatorSection() == tableColumn())
            owner->table()->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    } else if (name == attrs::cursor) {
        // The cursor goes to the table's current cell, wherever it is, not to this column's
        // values.
        if (Node* cell = owner ? owner->currentValueNode() : nullptr)
            cell->attributeChanged(name, value);
    } else {
        for (Value* cell : values())
            cell->attributeChanged(name, value);
    }
}

void TableColumnNode::endUpdate()
{
    const Table* owner = table();
    // std::exchange clears each flag as it is read, so a batch relabels and resizes at most once.
    if (std::exchange(m_LabelChanged, false) && owner && owner->table())
        owner->table()->changeColumnLabel(tableColumn(), attribute(attrs::text));
    if (std::exchange(m_SizingDirty, false))
        applySizing();
    updateValues();
}

FWidget* TableColumnNode::createValueWidget(Value* value)
{
    Table* owner = table();
    FTable* widget = owner ? owner->table() : nullptr;
    Decoration* shown = decoration();
    if (!widget || !shown)
        return nullptr;
    // Returns null without an FTable or a decoration. Read-only follows the table's dialog type,
    // as in attributeChanged.
    FWidget* field = widget->createCellWidget(value, shown, tableColumn(), owner);
    if (field && field->widget() && shown->wantsCellWidget())
        field->setReadOnly(owner->attribute(attrs::dialogType) == values::DisplayArray);
    return field;
}

void TableColumnNode::valueEntered(Value* value, int)
{
    Table* owner = table();
    // A move is sent for rows up to the known row count. With offset 20 and 25 known rows, rows 0
    // to 5 send one.
    if (owner && owner->offset() + value->row() <= owner->knownRowCount())
        owner->sendCellMove(value->row(), tableColumn());
}

void TableColumnNode::repaintCell(const Value* value)
{
    const Table* owner = table();
    if (FTable* widget = owner ? owner->table() : nullptr)
        widget->valueChanged(value);
}

void TableColumnNode::releaseCellWidgets(Value* value)
{
    const Table* owner = table();
    if (FTable* widget = owner ? owner->table() : nullptr)
        widget->releaseCellWidgets(value);
}

int TableColumnNode::rowHeight() const
{
    const Decoration* shown = currentDecoration();
    // 20 pixels when the column has no decoration.
    return shown ? shown->lineHeight() : 20;
}
