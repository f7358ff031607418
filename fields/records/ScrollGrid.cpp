/*
 * A grid of fields with a scroll bar that shows the ZRE's page over an array and lets the user set
 * it. When gridChildrenInParent is set, the children and the bar go into the nearest grid
 * ancestor's layout and the node borrows its parent's widget. Otherwise the node builds its own
 * widget with an FGridLayout and the bar. Changes to size, offset, pageSize and currentRow only
 * mark the bar's range as stale, and endUpdate redraws it once. User moves are never applied
 * locally: wheel turns and bar moves queue an offset for this node, and row actions queue a
 * current row and offset for the focused node.
 */
#include "fields/records/ScrollGrid.h"

#include <QApplication>
#include <QGridLayout>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QWheelEvent>
#include <utility>

#include "core/look/GridPlacement.h"
#include "core/protocol/Names.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "fields/records/RowMoves.h"
#include "windows/layouts/CellPlacement.h"
#include "windows/layouts/FGridLayout.h"

namespace {
// "lastrow" in a grid that does not know its array's size asks for a row far beyond any array.
constexpr int unknownLastRow = 10000000;
// One notch of a mouse wheel.
constexpr int wheelNotch = 120;
} // namespace

// The placement mode is read once here and decides the rest of the node's life, including what the
// destructor gives back.
ScrollGrid::ScrollGrid(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
    , m_GridChildrenInParent(attribute(attrs::gridChildrenInParent) == values::one)
{}

ScrollGrid::~ScrollGrid()
{
    // The widgets go after this part of the node: their last events must not reach its filter.
    if (m_ScrollBar)
        m_ScrollBar->removeEventFilter(this);
    if (!m_GridChildrenInParent)
        return;
    // The scroll bar sits in the enclosing widget, which outlives this node.
    delete m_ScrollBar.data();
    // The node's widget is the enclosing one: it is given back, not hidden or deleted.
    if (QWidget* enclosing = widget(); enclosing && hasWidget()) {
        releaseWidget();
        if (parent())
            view()->registerWidget(enclosing, parent());
    }
}

// Columns taken by the grid: the node's width or the furthest column end of any child, whichever
// is larger, bounded by boundedGridExtent. rowExtent does the same for rows.
int ScrollGrid::columnExtent() const
{
    int columns = width();
    for (const Node* child : children())
        columns = qMax(columns, gridColumnEnd(child));
    return boundedGridExtent(columns);
}

int ScrollGrid::rowExtent() const
{
    int rows = height();
    for (const Node* child : children())
        rows = qMax(rows, gridRowEnd(child));
    return boundedGridExtent(rows);
}

// Layout

void ScrollGrid::placeChild(Node* child)
{
    placeChildInCells(m_Grid, this, child, m_GridChildrenInParent ? CellOrigin::AncestorGrid : CellOrigin::OwnGrid);
}

int ScrollGrid::kind() const
{
    return NodeKind::ScrollGrid;
}

QGridLayout* ScrollGrid::gridLayout() const
{
    // In parent mode m_Grid belongs to an ancestor, so it is not reported as this node's grid.
    return m_GridChildrenInParent ? nullptr : m_Grid;
}

void ScrollGrid::reserveGridSpace(Node* child, bool columns, bool rows, bool propagate)
{
    if (!m_GridChildrenInParent) {
        Node::reserveGridSpace(child, columns, rows, propagate);
        return;
    }
    // The child's cell is shifted by this node's row and column offset within the ancestor's grid.
    // When propagate is set, the ancestor is asked to grow in turn. Without a grid ancestor
    // nothing is reserved.
    qint64 rowOffset = 0;
    qint64 columnOffset = 0;
    Node* ancestor = gridAncestor(this, &rowOffset, &columnOffset);
    if (!ancestor)
        return;
    QGridLayout* grid = ancestor->gridLayout();
    if (const QWidget* outer = child->outerWidget(this))
        raiseCellStretch(grid, gridCellOf(child, rowOffset, columnOffset), outer->size(), columns, rows);
    if (propagate)
        ancestor->reserveSpaceInParent(columns, rows, propagate);
    grid->activate();
}

// Widgets

void ScrollGrid::createWidget()
{
    const int rows = rowExtent();
    const int columns = columnExtent();
    // Fields one above the other scroll up and down; anything else scrolls sideways.
    const Qt::Orientation orientation = hasOnlyVerticalMatrices() ? Qt::Vertical : Qt::Horizontal;
    if (m_GridChildrenInParent)
        buildInParentGrid(rows, columns, orientation);
    else
        buildOwnGrid(rows, columns, orientation);
    // With tracking off, valueChanged and the offset request it triggers come only when a drag is
    // released, not on each step of it. The range stays 0..0 until endUpdate sets it from the
    // paging attributes.
    m_ScrollBar->setObjectName(widgetName() + QStringLiteral("_ScrollBar"));
    m_ScrollBar->installEventFilter(this);
    connect(m_ScrollBar, &QScrollBar::valueChanged, this, &ScrollGrid::scrollChanged);
    m_ScrollBar->setMinimum(0);
    m_ScrollBar->setTracking(false);
    m_ScrollBar->setMaximum(0);
    // Applied after the bar exists, since the active handling in attributeChanged does nothing
    // without it.
    applyAttribute(attrs::active);
    applyAttribute(attrs::size);
    applyAttribute(attrs::offset);
}

void ScrollGrid::buildInParentGrid(int rows, int columns, Qt::Orientation orientation)
{
    QWidget* enclosing = parent() ? parent()->widget() : nullptr;
    setWidget(enclosing);
    qint64 rowOffset = 0;
    qint64 columnOffset = 0;
    Node* ancestor = gridAncestor(this, &rowOffset, &columnOffset);
    m_Grid = ancestor ? ancestor->gridLayout() : nullptr;
    m_ScrollBar = new QScrollBar(orientation, enclosing);
    // Without a grid ancestor the bar is created in the enclosing widget but not laid out.
    if (!m_Grid)
        return;
    // A vertical bar takes the column right of the grid's columns, and a horizontal one the row
    // below its rows; both are shifted by the node's place in the ancestor's grid.
    const GridCell bar = orientation == Qt::Vertical ? boundedGridCell(rowOffset, columnOffset + columns, rows, 1)
                                                     : boundedGridCell(rowOffset + rows, columnOffset, 1, columns);
    m_Grid->addWidget(m_ScrollBar, bar.row, bar.column, bar.rowSpan, bar.columnSpan);
}

void ScrollGrid::buildOwnGrid(int rows, int columns, Qt::Orientation orientation)
{
    auto* own = new QWidget(parent() ? parent()->widget() : nullptr);
    own->setObjectName(widgetName());
    setWidget(own);
    m_Grid = new FGridLayout(own, widgetName() + QStringLiteral("_Layout"), this, rows, columns, formSpacing(), -1);
    m_ScrollBar = new QScrollBar(orientation, own);
    // Vertical: column "columns", beside all rows. Horizontal: row "rows", from column 1 over
    // columns - 1 cells, at least one.
    if (orientation == Qt::Vertical)
        m_Grid->addWidget(m_ScrollBar, 0, columns, rows, 1);
    else
        m_Grid->addWidget(m_ScrollBar, rows, 1, 1, qMax(1, columns - 1));
    // The expanding spacer past the last row and column takes up the spare room of the widget.
    m_Grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), rows + 1, columns);
    if (parent())
        parent()->placeChild(this);
}

void ScrollGrid::widgetsCreated()
{
    // Sets the bar's range if paging attributes changed while the widgets were built.
    endUpdate();
    if (isHidden())
        hideTree();
}

void ScrollGrid::show()
{
    // In parent mode the node's widget is the parent's, so only the bar is shown or hidden.
    if (!m_GridChildrenInParent)
        Node::show();
    if (m_ScrollBar)
        m_ScrollBar->show();
}

void ScrollGrid::hide()
{
    if (m_ScrollBar)
        m_ScrollBar->hide();
    if (!m_GridChildrenInParent)
        Node::hide();
}

// Attributes

void ScrollGrid::attributeChanged(const QString& name, const QString& value)
{
    if (name == attrs::hidden) {
        if (value == values::one)
            hideTree();
        else
            showTree();
    } else if (name == attrs::active) {
        if (m_ScrollBar)
            m_ScrollBar->setEnabled(value == values::one);
    } else if (name == attrs::size || name == attrs::offset || name == attrs::pageSize || name == attrs::currentRow) {
        // Several of these in one update lead to a single range change in endUpdate.
        m_ScrollRangePending = true;
    }
}

void ScrollGrid::endUpdate()
{
    if (!m_ScrollBar || !std::exchange(m_ScrollRangePending, false))
        return;
    // The bar shows the ZRE's page; only the user's own moves are sent.
    const PagePosition at = PagePosition::of(this);
    // Blocked so that setting the value does not come back through scrollChanged as a user move.
    const QSignalBlocker blocker(m_ScrollBar);
    // Each an int of the peer, or their difference, which lies within 0 .. size.
    m_ScrollBar->setMaximum(int(qMax(at.size - at.pageSize, at.offset)));
    m_ScrollBar->setPageStep(int(at.pageSize));
    m_ScrollBar->setValue(int(at.offset));
}

// Scrolling

void ScrollGrid::scrollChanged(int value)
{
    queueOffset(value);
}

void ScrollGrid::queueOffset(qint64 offset)
{
    // Runs before every queued move, so the focused node reports its cursor ahead of the move.
    reportFocus();
    view()->eventQueue().queueAttributeChange(this, attrs::offset, QString::number(offset), false);
}

Node* ScrollGrid::reportFocus()
{
    Node* focus = view()->focusNode();
    if (focus)
        focus->reportCursor();
    return focus;
}

bool ScrollGrid::eventFilter(QObject* watched, QEvent* event)
{
    // Only wheel turns on the bar are taken. They are consumed, so the bar does not move itself
    // and the offset changes only when the ZRE sends it.
    if (watched != m_ScrollBar || event->type() != QEvent::Wheel)
        return false;
    wheelTurned(static_cast<QWheelEvent*>(event));
    return true;
}

void ScrollGrid::wheelTurned(const QWheelEvent* event)
{
    const PagePosition at = PagePosition::of(this);
    const int notches = event->angleDelta().y() / wheelNotch;
    // Follows the rules of wheelOffset. With offset 4, 3 lines a notch and angleDelta 240, the
    // offset is clamped to 0. With size 3 and pageSize 5, no offset is queued.
    qint64 offset = qMax<qint64>(0, at.offset - qint64(QApplication::wheelScrollLines()) * notches);
    // An array shorter than a page has no offset to scroll to.
    if (offset > at.size - at.pageSize) {
        offset = at.size - at.pageSize;
        if (offset < 0)
            return;
    }
    queueOffset(offset);
}

// Row moves

void ScrollGrid::doRowAction(const QString& name)
{
    // lastrow asks for row size, the empty row after the data that stepFieldRows also reaches;
    // without a size attribute it asks for unknownLastRow.
    const qint64 pageSize = PagePosition::of(this).pageSize;
    if (name == keyWords::firstrow)
        changeCurrentRow(0);
    else if (name == keyWords::lastrow)
        changeCurrentRow(hasAttribute(attrs::size) ? PagePosition::of(this).size : unknownLastRow);
    else if (name == keyWords::prevrow)
        changeCurrentRowByStep(-1);
    else if (name == keyWords::nextrow)
        changeCurrentRowByStep(1);
    else if (name == keyWords::prevpage)
        changeCurrentRowByStep(-pageSize);
    else if (name == keyWords::nextpage)
        changeCurrentRowByStep(pageSize);
}

void ScrollGrid::changeCurrentRowByStep(qint64 step)
{
    const PagePosition at = PagePosition::of(this);
    const RowMove move = stepFieldRows(at, step);
    // At either bound the row stays and nothing is queued: with size 20 and current row 20,
    // nextrow is dropped. A zero step, as from a page step with pageSize 0, is still queued.
    if (move.row == at.current && step != 0)
        return;
    queueRowMove(move);
}

void ScrollGrid::changeCurrentRow(qint64 row)
{
    const PagePosition at = PagePosition::of(this);
    if (row == at.current)
        return;
    queueRowMove(jumpFieldRow(at, row));
}

void ScrollGrid::queueRowMove(const RowMove& move)
{
    // The row and the offset go to the focused node, not to this grid, and nothing is sent when no
    // node has focus.
    Node* focus = reportFocus();
    if (!focus)
        return;
    ControllerUI& queue = view()->eventQueue();
    queue.queueAttributeChange(focus, attrs::currentRow, QString::number(move.row), false);
    queue.queueAttributeChange(focus, attrs::offset, QString::number(move.offset), false);
}
