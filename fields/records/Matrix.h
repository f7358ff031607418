#pragma once
// A Matrix: a screen array of one field repeated on every visible row. A
// stepped Matrix places one field widget per row into its parent's grid and
// has no widget of its own; one without steps draws its rows in a
// one-column FTable. Like every record list it shows the rows "offset" to
// "offset" + "pageSize" - 1 and asks the ZRE for moves, never moving itself.

#include <QObject>
#include <QPointer>

#include "core/tree/NodeRoles.h"
#include "fields/base/ValueContainerNode.h"
#include "fields/records/FTableOwner.h"

class FTable;

class Matrix : public QObject,
               public ValueContainerNode,
               public RecordListRole,
               public RowActionRole,
               public FTableOwner
{
    Q_OBJECT
public:
    Matrix(Node* parent, const AttributeMap& attributes, View* view);
    ~Matrix() override;

    // The node's parent and children in the tree; the QObject part has none.
    using Node::children;
    using Node::parent;
    using ValueContainerNode::valueAt;

    // Node
    int posY() const override;
    int posX() const override;
    int width() const override;
    int gridWidth() const override;
    int gridHeight() const override;
    void placeChild(Node* child) override;
    void setFocus() override;
    void setFocusInPlace() override;
    void syncCursor() override;
    int kind() const override;
    QString comment() const override;
    void setIconSet(const QIcon&, const QPixmap&, const QString&) override {}
    void copy() override;
    void cut() override;
    void paste() override;
    bool canPaste() const override;
    void attributeChanged(const QString& name, const QString& value) override;
    void reportCursor() override;
    void show() override;
    void hide() override;
    void clearFocus() override;
    void createWidget() override;
    void applyFontAndBackground() override;
    void setColors(const ColorSpec& text, const ColorSpec& background) override;
    void setBackgroundPixmap(const QPixmap& pixmap, bool inherited) override;
    void endUpdate() override;
    void widgetsCreated() override;
    QObject* object() override { return this; }

    // ValueContainerNode
    FWidget* createValueWidget(Value* value) override;
    void releaseCellWidgets(Value* value) override;
    void valueEntered(Value* value, int cursor) override;
    int rowHeight() const override;

    // RecordListRole
    bool positionChanged() const override;
    Node* currentValueNode() const override;
    bool isValueAtRow(const Node* value, int row) const override;
    bool isStepped() const override { return m_Stepped; }
    int currentCursor() const override;
    // The Matrix takes its synchronised position in syncDisplay.
    void syncPosition() override {}
    QWidget* currentEditorWidget() const override;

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
    int ownerVisiblePageSize() const override;
    void setContextMenuPending(bool pending) override { m_ContextMenuPending = pending; }
    bool copiesRows() const override { return false; }

    FTable* table() const { return m_Table; }
    int currentRow() const;
    void syncDisplay(bool giveFocus);
    void sendCellMove(int row, int column);
    void typeIntoCell(Value* value, const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

protected Q_SLOTS:
    void postContextMenu();

private:
    // Hears the events of the table and of the rows' widgets for the Matrix. Being a member, it is gone
    // before the node part deletes those widgets, so their last events never reach a Matrix half destroyed.
    class EventRelay : public QObject
    {
    public:
        explicit EventRelay(Matrix* matrix)
            : m_Matrix(matrix)
        {}
        bool eventFilter(QObject* watched, QEvent* event) override { return m_Matrix->eventFilter(watched, event); }

    private:
        Matrix* m_Matrix;
    };

    bool isDisplayArray() const;
    int columnCount() const;
    Value* currentValue() const;
    void applyActive(const QString& value);
    void applyDialogType(const QString& value);
    void applyHidden(const QString& value);
    void moveRowInTable(qint64 rel, qint64 pageSize);
    void moveRowInGrid(qint64 rel, qint64 pageSize);
    void showRowInTable(int rel, bool giveFocus);
    void fitTableToRows();
    void filterRowWidgets(const FWidget* field);

    const bool m_Stepped;
    bool m_CellMovesEnabled = false;
    // The window rows of the current and the previous current Value; -1 when none. Rows, not pointers:
    // the ZRE may remove a Value at any time.
    int m_CurrentIndex = -1;
    int m_PreviousIndex = -1;
    QPointer<FTable> m_Table;
    QString m_SyncedRow;
    QString m_SyncedOffset;
    qint64 m_CurrentWindowRow = -1;
    bool m_DialogTypePending = false;
    bool m_AlignmentPending = false;
    bool m_ContextMenuPending = false;
    bool m_PositionChanged = true;
    qint64 m_PendingRow = -1;
    QString m_PendingText;
    EventRelay m_Relay;
    // A stepped Matrix's rows stand in its parent's widget; between building the widget and the end of the
    // build that widget and the node it belongs to.
    QWidget* m_ShownIn = nullptr;
    Node* m_ShownInOwner = nullptr;
};
