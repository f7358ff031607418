#pragma once
// A ScrollGrid: a record list made of ordinary fields laid out on a grid,
// whose contents the ZRE pages. The client adds a scroll bar beside (or
// below) the fields and turns the scroll bar, the wheel and the row actions
// into "offset" and "currentRow" requests; it never scrolls by itself.
// With "gridChildrenInParent" the fields and the scroll bar go into the
// enclosing grid instead of a widget of the grid's own.

#include <QObject>
#include <QPointer>
#include <QScrollBar>

#include "core/tree/Node.h"
#include "core/tree/NodeRoles.h"

class QGridLayout;
class QWheelEvent;
struct RowMove;

class ScrollGrid : public QObject, public Node, public RowActionRole
{
    Q_OBJECT
public:
    ScrollGrid(Node* parent, const AttributeMap& attributes, View* view);
    ~ScrollGrid() override;

    // The node's parent and children in the tree; the QObject part has none.
    using Node::children;
    using Node::parent;

    // The columns and rows the grid spans: its own size, or as far as its fields reach.
    int columnExtent() const;
    int rowExtent() const;

    // Node
    void placeChild(Node* child) override;
    int kind() const override;
    QGridLayout* gridLayout() const override;
    void attributeChanged(const QString& name, const QString& value) override;
    void show() override;
    void hide() override;
    void reserveGridSpace(Node* child, bool columns, bool rows, bool propagate) override;
    void createWidget() override;
    void endUpdate() override;
    void widgetsCreated() override;
    QObject* object() override { return this; }

    // RowActionRole
    void doRowAction(const QString& name) override;

    void changeCurrentRow(qint64 row);
    void changeCurrentRowByStep(qint64 step);
    QScrollBar* scrollBar() const { return m_ScrollBar; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

protected Q_SLOTS:
    void scrollChanged(int value);

private:
    void buildInParentGrid(int rows, int columns, Qt::Orientation orientation);
    void buildOwnGrid(int rows, int columns, Qt::Orientation orientation);
    // The row moves go to the ZRE as attributes of the focused field, not of the grid.
    void queueRowMove(const RowMove& move);
    void queueOffset(qint64 offset);
    // The focused field's value and cursor go before a move; null without a focused node.
    Node* reportFocus();
    void wheelTurned(const QWheelEvent* event);

    // Its own grid, or the enclosing grid that holds the fields.
    QGridLayout* m_Grid = nullptr;
    // In the enclosing widget with grid children in parent: it goes with the node, not with that widget.
    QPointer<QScrollBar> m_ScrollBar;
    const bool m_GridChildrenInParent;
    bool m_ScrollRangePending = false;
};
