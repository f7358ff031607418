#pragma once
// The grid widget under the record lists. A passive surface: it never
// scrolls, never moves its current cell, never selects and never starts an
// edit on its own. Clicks and keys go to the owner node, which asks the ZRE;
// the owner then tells the widget which row is selected and which cell is
// current. Column moves on the header are undone there and applied to the
// model by the owner, so a logical column is always the visual one.

#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>

class Decoration;
class FTableOwner;
class FWidget;
class TableModel;
class Value;
class View;

class FTable : public QTableView
{
    Q_OBJECT
    Q_PROPERTY(QString columnLabels READ columnLabels)
    Q_PROPERTY(QString currRow READ currRow)
    Q_PROPERTY(QString currCol READ currCol)
    Q_PROPERTY(int visiblePageSize READ visiblePageSize)
public:
    FTable(QWidget* parent, const QString& name, View* view, FTableOwner* owner);
    ~FTable() override;

    TableModel* tableModel() const { return m_Model; }
    int rowCount() const;
    int columnCount() const;
    void addColumn(const QString& label);
    // The column leaves; the columns after it move one to the left with their widths and cells.
    void removeColumn(int column);
    void changeColumnLabel(int column, const QString& text);
    QString columnLabel(int column) const;
    void appendRows(int count);
    void selectRow(int row);
    int selectedRow() const { return m_SelectedRow; }
    // The selected row across the whole widget, in the widget's coordinates; empty without one.
    QRect selectedRowRect() const;
    void clearSelection();
    void setCurrentCell(int row, int column);
    int currentRow() const;
    int currentColumn() const;
    int rowHeightAt0() const;
    int topMargin() const;
    // Whether the last visible row is cut off.
    bool isLastRowPartial() const;
    // The rows that a copy of a column or of the table takes.
    int copyRowCount() const;
    // A Value's text or alignment changed.
    void valueChanged(const Value* value);
    // The field widget of a row in the column: a text item that the table paints, or, for a decoration
    // that wants cell widgets, the decoration's own widget put into the cell; filter hears its events.
    FWidget* createCellWidget(Value* value, Decoration* decoration, int column, QObject* filter);

    QString columnLabels() const;
    QString currRow() const;
    QString currCol() const;
    int visiblePageSize() const;

    QSize sizeHint() const override;

    // Painting: a cell drawn by the table shows its item in the Value's colours; a cell widget
    // takes the Value's colours, or the selection's when its row is selected.
    void paintCell(QPainter* painter, int row, int column, const QStyleOptionViewItem& option) const;
    // The width that the cell's text needs.
    int contentWidthAt(int row, int column) const;

    // Editing: the current cell of a column drawn by the table gets an editor on demand, made by
    // the column's decoration and owned by the cell's Value. It ends when the current cell moves.
    QWidget* createEditor(int row, int column);
    void editCurrentCell();
    void setNoEditMode();
    // The open editor's text is selected, so that typing replaces it; a read-only editor keeps its place.
    void selectEditorText() const;
    bool isEditing() const { return m_Editor; }
    // The row's widget and editor leave the table at once (their Value goes): the table keeps no pointer
    // to them.
    void releaseCellWidgets(const Value* value);

    // The clipboard texts; public for the local copy actions and tests.
    QString cellCopyText(int row, int column) const;
    QString columnCopyText(int column) const;
    QString rowCopyText(int row) const;
    QString tableCopyText() const;

public Q_SLOTS:
    void copyCell();
    void copyColumn();
    void copyRow();
    void copyTable();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    bool isDisplayArray() const;
    bool isPasswordColumn(int column) const;
    void repaintRow(int row);
    void endEdit();
    void releaseWidget(QWidget* widget, int row);
    void colorCellWidget(QWidget* widget, const Value* value, int row, int column, const QPalette& palette) const;

    View* m_View;
    FTableOwner* m_Owner;
    TableModel* m_Model;
    int m_ContextRow = -1;
    int m_ContextColumn = -1;
    int m_SelectedRow = -1;
    QPointer<QWidget> m_Editor;
    QPersistentModelIndex m_EditedCell;
};
