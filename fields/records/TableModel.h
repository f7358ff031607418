#pragma once
// The item model under FTable. It holds no data of its own: every cell is
// read from the Value shown there, so a page update costs the cells that
// changed, whatever the size of the array in the ZRE.

#include <QAbstractTableModel>
#include <QStringList>

class FTableOwner;
class Value;

class TableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit TableModel(FTableOwner* owner, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void appendColumn(const QString& label);
    void removeColumn(int column);
    void setLabel(int column, const QString& label);
    QString label(int column) const { return m_Labels.value(column); }
    void appendRows(int count);
    // The text shown in a cell ("" for a cell without a text item).
    QString cellText(int row, int column) const;
    // A Value's shown text or alignment changed.
    void valueChanged(const Value* value);
    // The columns were put in another order: every cell and label is read again.
    void columnsReordered(const QStringList& labels);

private:
    FTableOwner* m_Owner;
    QStringList m_Labels;
    int m_Rows = 0;
};
