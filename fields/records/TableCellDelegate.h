#pragma once
// Paints the cells of an FTable from their Values and keeps the widgets placed
// in cells (cell widgets and the current cell's editor) over their cells.

#include <QAbstractItemDelegate>

class FTable;

class TableCellDelegate : public QAbstractItemDelegate
{
    Q_OBJECT
public:
    explicit TableCellDelegate(FTable* table);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    FTable* m_Table;
};
