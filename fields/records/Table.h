#pragma once
// A Table node: a screen array shown as a grid, one column per TableColumn
// child, one row per visible record. The ZRE owns the data and pages it
// through "offset"; the client shows "pageSize" rows and turns the user's
// moves, scrolling, sizing, sorting and column changes into attribute changes.

#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include "core/tree/Node.h"
#include "core/tree/NodeRoles.h"
#include "fields/records/FTable.h"
#include "fields/records/FTableOwner.h"
#include "fields/records/TableSettings.h"

class QHelpEvent;
class QScrollBar;
class TableColumnNode;
class Value;

class Table : public QObject, public Node, public RecordListRole, public RowActionRole, public FTableOwner
{
    Q_OBJECT
public:
    Table(Node* parent, const AttributeMap& attributes, View* view);
    ~Table() override;

    // The node's parent and children in the tree; the QObject part has none.
    using Node::children;
    using Node::parent;

    // Node
    int width() const override;
    int height() const override;
    void placeChild(Node* child) override;
    void setFocus() override;
    void setFocusInPlace() override;
    void syncCursor() override;
    int kind() const override;
    QString comment() const override;
    void copy() override;
    void cut() override;
    void paste() override;
    bool canPaste() const override;
    void attributeChanged(const QString& name, const QString& value) override;
    void reportCursor() override;
    void show() override;
    QString widgetName() const override;
    void clearFocus() override;
    void createWidget() override;
    void applyFontAndBackground() override;
    void setColors(const ColorSpec& text, const ColorSpec& background) override;
    void endUpdate() override;
    void widgetsCreated() override;
    QGridLayout* gridLayout() const override { return nullptr; }
    QBoxLayout* boxLayout() const override { return nullptr; }
    void setIconSet(const QIcon&, const QPixmap&, const QString&) override {}
    QObject* object() override { return this; }

    // RecordListRole
    bool positionChanged() const override;
    Node* currentValueNode() const override;
    bool isValueAtRow(const Node* value, int row) const override;
    bool isStepped() const override { return false; }
    int currentCursor() const override;
    void syncPosition() override;
    QWidget* currentEditorWidget() const override;
    QWidget* currentRowWidget(QRect* row) const override;

    // RowActionRole
    void doRowAction(const QString& name) override;

    // FTableOwner
    Node* ownerNode() override { return this; }
    Value* valueAt(int row, int column) const override;
    Decoration* decorationAt(int column) const override;
    int columnOf(const Value* value) const override;
    void cellClicked(int row, int column) override;
    int ownerRowHeight() const override { return rowHeight(); }
    QSize ownerSizeHint() const override;
    int ownerVisiblePageSize() const override { return visibleRowCount(); }
    void setContextMenuPending(bool pending) override { m_ContextMenuPending = pending; }
    bool copiesRows() const override { return true; }

    int currentRow() const;
    int currentColumn() const;
    // The absolute row shown in window row 0, never below 0.
    qint64 offset() const;
    // Rows are counted in 64 bits: the current row may be the last an int holds, and the count one more.
    qint64 knownRowCount() const { return m_KnownRowCount; }
    FTable* table() const { return m_Table; }
    QList<TableColumnNode*> columns() const;
    // Display position p is FTable column p + 1; the column order holds column indexes.
    int columnIndexAt(int position) const;
    int displayPosition(int columnIndex) const;
    TableColumnNode* columnAt(int position) const;
    Value* cellAt(int row, int position) const;
    int columnTabIndexAt(int index) const;
    int rowHeight() const;
    int visibleRowCount() const;
    int contentWidth() const;
    int heightHint() const;
    void syncDisplay(bool giveFocus);
    void sendCellMove(int row, int column);
    void typeIntoCell(Value* cell, const QString& text) override;

    // Column settings
    bool settingsAllowed() const { return m_SettingsAllowed; }
    const TableSettings& settings() const { return m_Settings; }
    // The stored user settings are read for the columns (none were found, or a column did not match stops it).
    bool columnSettingsReadable() const { return m_StoredFound; }
    void stopColumnSettings() { m_StoredFound = false; }
    void requestOrderRestore() { m_OrderToRestore = true; }
    // A column that arrives once the widgets stand takes the next index and its place at the right end.
    void adoptColumn(TableColumnNode* column);
    // A column leaves the tree: its place goes, and the columns after it take the indexes one lower, as
    // their places among the children are now.
    void releaseColumn(TableColumnNode* column);
    void reapplySizing();
    void queueChange(Node* node, const QString& name, const QString& value);

public Q_SLOTS:
    void reSetFocus();

protected Q_SLOTS:
    void setCorrectSizePolicy();
    void handleResize();
    void scrollChanged(int value);
    void changeOrder(int section);
    void hdIndexChanged(int section, int fromIndex, int toIndex);
    void hdSizeChanged(int section, int oldSize, int newSize);
    void columnMenuClicked(int id);
    void resetToDefaults();
    void restoreColumnOrder();
    void handleFixedPageResize();
    void resetSort();
    void sendContextMenu();
    void setStretchFactor();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isDisplayArray() const;
    bool isEditing() const;
    bool isLastRowPartial() const;
    int frameAndHeader() const;
    void readTableSettings();
    void writeTableSettings();
    void sendPageSize(int rows);
    bool sendRestoredSettings();
    void setScrollRange(qint64 maximum, int pageStep);
    void setPagingRange(int pageSize);
    // The cells and labels follow a new column order.
    void showColumnOrder();
    void applySortIndicator(const QString& column, const QString& type);
    void updateCellVisibility();
    void applyDialogType(const QString& type);
    bool headerEvent(QEvent* event);
    void showColumnMenu(const QPoint& at);
    void headerSectionMoved(int section, int fromIndex, int toIndex);
    // The comment of the column under the pointer, else the table's.
    void showHeaderToolTip(const QHelpEvent* event);
    // The current cell of an input array takes the focus in its editor.
    void focusCurrentCell(Value* cell, const TableColumnNode* column, bool giveFocus);

    // A cell by its window row and column index: the ZRE may remove Values at any time, so
    // remembered cells are looked up again rather than kept as pointers.
    struct CellRef
    {
        int row = -1;
        int columnIndex = -1;
        bool isSet() const { return row >= 0 && columnIndex >= 0; }
        bool operator==(const CellRef&) const = default;
    };
    CellRef refOf(const Value* cell) const;
    Value* cellOf(const CellRef& ref) const;

    CellRef m_CurrentCell;
    QScrollBar* m_ScrollBar = nullptr;
    QWidget* m_Box = nullptr;
    // Watched widgets report their own destruction: the table may be gone before them.
    QPointer<FTable> m_Table;
    // Scroll bar changes are acted on.
    bool m_ScrollRangeValid = false;
    // Not inside an attribute change or a display synchronisation: cell moves are sent.
    bool m_CellMovesEnabled = true;
    bool m_SizePolicyApplied = false;
    bool m_VisibilityDirty = false;
    int m_SelectedRow = -1;
    qint64 m_PendingRow = -1;
    int m_PendingColumn = -1;
    QString m_PendingText;
    CellRef m_ClickedCell;
    bool m_UserScrolled = false;
    bool m_FixedHeightApplied = false;
    QList<int> m_ColumnOrder;
    QMenu m_ColumnMenu;
    TableSettings m_Settings;
    int m_SavedSortColumn = -1;
    QString m_SavedSortType;
    int m_StoredPageSize = -1;
    int m_InitialPageSize = 1;
    bool m_OrderToRestore = false;
    bool m_SortToSend = false;
    bool m_PageSizeToSend = false;
    bool m_FirstUpdate = true;
    bool m_StoredFound = false;
    bool m_FixedPageSize = false;
    bool m_FixedResizeScheduled = false;
    bool m_FixedResizeAgain = false;
    int m_RequestedPageSize = 0;
    int m_StoredPixelWidth = -1;
    QTimer m_ResizeTimer;
    QTimer m_StretchTimer;
    QString m_InitialSortColumn;
    QString m_InitialSortType;
    int m_SyncedRow = -1;
    int m_SyncedColumn = -1;
    int m_SyncedOffset = -1;
    int m_ClickedRow = -1;
    int m_ClickedColumn = -1;
    bool m_SettingsAllowed = false;
    bool m_SaveSnapshot = false;
    qint64 m_KnownRowCount = 0;
    // The column index under a left press on the header, -1 otherwise: the ZRE may remove the column
    // while the button is held.
    int m_PressedColumn = -1;
    bool m_DisplayArrayEntered = false;
    // Columns came or went after the build: the stored shape is written again with the user's settings.
    bool m_ShapeChanged = false;
    bool m_ContextMenuPending = false;
    // Undoing a header move moves the section back: that move is not the user's.
    bool m_UndoingHeaderMove = false;
};
