/*
 * An item model that stores only the column labels and a row count. Each cell's text and alignment
 * are read when asked, from the owner's Value at that row and column, through its field widget's
 * table item. Rows are only ever added here, and columns are appended or removed one at a time.
 * valueChanged turns a changed Value back into one cell's signal, and columnsReordered relabels
 * and refreshes every cell.
 */
#include "fields/records/TableModel.h"

#include "fields/base/FWidget.h"
#include "fields/base/Value.h"
#include "fields/records/FTableItem.h"
#include "fields/records/FTableOwner.h"

namespace {
// A null Value, field widget or table item at any step gives null, so the cell shows empty text
// and no alignment.
const FTableItem* itemOf(const Value* value)
{
    const FWidget* field = value ? value->fieldWidget() : nullptr;
    return field ? field->tableItem() : nullptr;
}
} // namespace

TableModel::TableModel(FTableOwner* owner, QObject* parent)
    : QAbstractTableModel(parent)
    , m_Owner(owner)
{}

int TableModel::rowCount(const QModelIndex& parent) const
{
    // The model is flat: no valid index has children.
    return parent.isValid() ? 0 : m_Rows;
}

int TableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_Labels.size());
}

QString TableModel::cellText(int row, int column) const
{
    const FTableItem* item = itemOf(m_Owner->valueAt(row, column));
    return item ? item->text() : QString();
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    if (role == Qt::DisplayRole)
        return cellText(index.row(), index.column());
    if (role == Qt::TextAlignmentRole) {
        const FTableItem* item = itemOf(m_Owner->valueAt(index.row(), index.column()));
        return item ? QVariant(item->alignment()) : QVariant();
    }
    return QVariant();
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_Labels.size())
        return QVariant();
    return m_Labels.at(section);
}

void TableModel::appendColumn(const QString& label)
{
    const int column = int(m_Labels.size());
    beginInsertColumns(QModelIndex(), column, column);
    // A null label is kept as an empty, non-null string.
    m_Labels.append(label.isNull() ? QString(QLatin1String("")) : label);
    endInsertColumns();
}

void TableModel::removeColumn(int column)
{
    if (column < 0 || column >= m_Labels.size())
        return;
    beginRemoveColumns(QModelIndex(), column, column);
    m_Labels.removeAt(column);
    endRemoveColumns();
}

void TableModel::setLabel(int column, const QString& label)
{
    // An unchanged label emits nothing.
    if (column < 0 || column >= m_Labels.size() || m_Labels.at(column) == label)
        return;
    m_Labels[column] = label;
    Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
}

void TableModel::appendRows(int count)
{
    if (count <= 0)
        return;
    // With 10 rows, appending 3 announces rows 10 to 12 before the count becomes 13.
    beginInsertRows(QModelIndex(), m_Rows, m_Rows + count - 1);
    m_Rows += count;
    endInsertRows();
}

void TableModel::valueChanged(const Value* value)
{
    const int column = m_Owner->columnOf(value);
    const int row = value->row();
    // A Value whose column the owner does not know, or whose row is outside the model, is ignored;
    // only the display and alignment roles are reported.
    if (column < 0 || row < 0 || row >= m_Rows)
        return;
    const QModelIndex cell = index(row, column);
    Q_EMIT dataChanged(cell, cell, {Qt::DisplayRole, Qt::TextAlignmentRole});
}

void TableModel::columnsReordered(const QStringList& labels)
{
    // Only as many labels as both lists hold are replaced. With 3 labels for 5 columns, the last 2
    // labels keep their text.
    for (int column = 0; column < labels.size() && column < m_Labels.size(); ++column)
        m_Labels[column] = labels.at(column);
    if (m_Labels.isEmpty())
        return;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, int(m_Labels.size()) - 1);
    if (m_Rows > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_Rows - 1, int(m_Labels.size()) - 1));
}
