/*
 * Paints and sizes table cells by passing each request to the FTable it was built for, which is
 * also its QObject parent, and places any editor over its cell's rectangle.
 */
#include "fields/records/TableCellDelegate.h"

#include "fields/records/FTable.h"

TableCellDelegate::TableCellDelegate(FTable* table)
    : QAbstractItemDelegate(table)
    , m_Table(table)
{}

void TableCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    m_Table->paintCell(painter, index.row(), index.column(), option);
}

QSize TableCellDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // Width follows the cell's content, but the height does not depend on the index: every cell
    // gets the same row height from the table.
    return {m_Table->contentWidthAt(index.row(), index.column()), m_Table->rowHeightAt0()};
}

void TableCellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex&) const
{
    editor->setGeometry(option.rect);
}
