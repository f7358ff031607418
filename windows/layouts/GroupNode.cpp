/*
 * Implements a Group node in one of two modes, chosen once in the constructor. In the first it has
 * its own FGroupFrame, with an inner widget and an FGridLayout. With gridChildrenInParent it has
 * only a frame placed in the parent's grid, and its children go straight into that same grid. In
 * that mode the node's widget and m_Layout become the parent's, so placement, stretch and spacing
 * act on the parent's cells, offset through gridAncestor. createWidget must run before show, hide
 * or reserveGridSpace do anything, since they need m_Frame or m_Layout. The children's extent is
 * cached per tree revision.
 */
#include "windows/layouts/GroupNode.h"

#include "core/look/ColorSpec.h"
#include "core/look/FieldSizes.h"
#include "core/look/GridPlacement.h"
#include "core/look/NodeLook.h"
#include "core/protocol/Names.h"
#include "core/tree/NodeKind.h"
#include "core/tree/TreeRevision.h"
#include "windows/layouts/CellPlacement.h"
#include "windows/layouts/FGridLayout.h"
#include "windows/layouts/FGroupFrame.h"

namespace {
// The room around a group's cells in its parent's grid, beside the frame.
constexpr int frameColumnSpacing = 5;

bool isGridContainer(const Node* node)
{
    return node && (node->kind() == NodeKind::Group || node->kind() == NodeKind::Grid);
}
} // namespace

// The mode holds only when the parent is a Group or a Grid, which also means the parent is never
// null in that mode; it is fixed for the node's life.
GroupNode::GroupNode(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
    , m_GridChildrenInParent(isGridContainer(parent) && attribute(attrs::gridChildrenInParent) == values::one)
{}

GroupNode::~GroupNode()
{
    // Deleting the frame deletes the box, the inner widget and every child widget inside.
    if (m_Frame)
        setWidget(m_Frame);
}

int GroupNode::gridWidth() const
{
    // A gridWidth attribute wins only in the own-grid mode; otherwise the width comes from the
    // children, as the height always does.
    if (hasAttribute(attrs::gridWidth) && !m_GridChildrenInParent)
        return Node::gridWidth();
    return extent().width();
}

int GroupNode::gridHeight() const
{
    return extent().height();
}

// Nested groups ask for their children's extents again at every level: kept until the tree
// changes, each group walks its children once.
QSize GroupNode::extent() const
{
    const quint64 revision = treeRevision();
    // A default QSize is invalid, so the first call computes the extent even when the revision
    // matches the initial 0.
    if (m_ExtentRevision == revision && m_Extent.isValid())
        return m_Extent;
    // Starts from the node's own size and grows to the farthest child end: a 1 by 1 group whose
    // child ends at column 3 gets width 3.
    int width = Node::gridWidth();
    int height = Node::gridHeight();
    for (const Node* child : children()) {
        width = qMax(width, gridColumnEnd(child));
        height = qMax(height, gridRowEnd(child));
    }
    m_Extent = QSize(width, height);
    m_ExtentRevision = revision;
    return m_Extent;
}

void GroupNode::placeChild(Node* child)
{
    placeChildInCells(m_Layout, this, child, m_GridChildrenInParent ? CellOrigin::AncestorGrid : CellOrigin::OwnGrid);
}

int GroupNode::kind() const
{
    return NodeKind::Group;
}

QGridLayout* GroupNode::gridLayout() const
{
    // In the parent-grid mode the group has no grid of its own to expose, although m_Layout points
    // at the parent's.
    return m_GridChildrenInParent ? nullptr : m_Layout;
}

void GroupNode::attributeChanged(const QString& name, const QString& value)
{
    if (name == attrs::hidden) {
        if (value == values::one)
            hideTree();
        else
            showTree();
    } else if (name == attrs::text && m_Frame) {
        // A text change before createWidget is skipped here; createWidget applies it once the
        // frame exists.
        m_Frame->setTitle(copyString(value));
    }
}

void GroupNode::setCellSpacing(int titleRow, int lastRow, int column)
{
    qint64 rowOffset = 0;
    qint64 columnOffset = 0;
    // gridAncestor fills in the offsets of this group's cells in the ancestor's grid.
    gridAncestor(this, &rowOffset, &columnOffset);
    const GridCell cell = boundedGridCell(rowOffset, columnOffset, gridHeight(), gridWidth());
    // When the group spans one row, the first and last rows are the same row and lastRow
    // overwrites titleRow; the same goes for a single column.
    m_Layout->setRowMinimumHeight(cell.row, titleRow);
    m_Layout->setRowMinimumHeight(cell.row + cell.rowSpan - 1, lastRow);
    m_Layout->setColumnMinimumWidth(cell.column, column);
    m_Layout->setColumnMinimumWidth(cell.column + cell.columnSpan - 1, column);
}

void GroupNode::show()
{
    if (!hasWidget() || !m_Frame)
        return;
    m_Frame->show();
    if (m_GridChildrenInParent) {
        // With a title line of, for example, 20 pixels, the top row gets 20, the bottom row 10 and
        // the edge columns 5.
        const int title = linesToPixels(1);
        setCellSpacing(title, title / 2, frameColumnSpacing);
    } else if (m_Inner) {
        m_Inner->show();
    }
    // hide takes the frame out of the parent's grid, so each show places it again.
    placeFrameInParent();
}

void GroupNode::hide()
{
    if (!hasWidget() || !m_Frame)
        return;
    if (QGridLayout* grid = parentGridLayout())
        grid->removeWidget(m_Frame);
    m_Frame->hide();
    if (!m_GridChildrenInParent && m_Inner)
        m_Inner->hide();
    else if (m_GridChildrenInParent)
        setCellSpacing(0, 0, 0);
}

void GroupNode::placeFrameInParent()
{
    if (!parent())
        return;
    QWidget* own = widget();
    setWidget(m_Frame);
    parent()->placeChild(this);
    // The node's own widget is restored so later children still go into the inner widget, or into
    // the parent's widget in the other mode.
    setWidget(own);
}

QWidget* GroupNode::outerWidget(const Node*) const
{
    // The container is not used; before the widget exists there is no outer widget.
    return hasWidget() ? m_Frame.data() : nullptr;
}

void GroupNode::reserveGridSpace(Node* child, bool columns, bool rows, bool propagate)
{
    if (!m_Layout)
        return;
    QWidget* outer = child->outerWidget(this);
    if (m_GridChildrenInParent) {
        qint64 rowOffset = 0;
        qint64 columnOffset = 0;
        Node* ancestor = gridAncestor(this, &rowOffset, &columnOffset);
        const GridCell cell = gridCellOf(child, rowOffset, columnOffset);
        for (int i = 0; outer && rows && i < cell.rowSpan && cell.row - rowOffset + i < m_Layout->rowCount(); ++i)
            m_Layout->setRowStretch(cell.row + i, outer->height());
        for (int i = 0;
             outer && columns && i < cell.columnSpan && cell.column - columnOffset + i < m_Layout->columnCount(); ++i)
            m_Layout->setColumnStretch(cell.column + i, outer->width());
        // The ancestor owns the real grid, so it passes the reservation further up.
        if (propagate && ancestor)
            ancestor->reserveSpaceInParent(columns, rows, propagate);
    } else {
        Node::reserveGridSpace(child, columns, rows, propagate);
        if (outer && m_Frame) {
            if (rows)
                m_Frame->grid()->setRowStretch(1, outer->height());
            if (columns)
                m_Frame->grid()->setColumnStretch(1, outer->width());
        }
    }
    // Applies the new stretches now rather than at the next layout pass.
    m_Layout->activate();
}

void GroupNode::createWidget()
{
    // The frame is the node's widget while the parent places it, so the parent's grid holds the
    // frame.
    m_Frame = new FGroupFrame(parent() ? parent()->widget() : nullptr, widgetName(), this);
    setWidget(m_Frame);
    if (parent())
        parent()->placeChild(this);
    if (m_GridChildrenInParent) {
        // From here on, children see the parent's widget and grid as this node's own.
        setWidget(parent()->widget());
        m_Layout = parentGridLayout();
    } else {
        m_Inner = new QWidget(m_Frame->box());
        m_Inner->setObjectName(QStringLiteral("%1_WIDGET").arg(m_Frame->objectName()));
        m_Frame->box()->setContents(m_Inner);
        setWidget(m_Inner);
        // The grid is sized from gridHeight() and gridWidth(), which already cover every child's
        // cells.
        m_Layout = new FGridLayout(m_Inner, widgetName() + QLatin1Char('_') + objectNames::GridLayout, this,
                                   gridHeight(), gridWidth(), 0, formSpacing());
    }
    applyAttribute(attrs::text);
}

void GroupNode::applyFontAndBackground()
{
    if (m_Frame)
        applyFontAndBackgroundTo(m_Frame);
}

void GroupNode::setColors(const ColorSpec& text, const ColorSpec& background)
{
    if (!m_Frame)
        return;
    applyColorsTo(m_Frame, text, background);
    // The colors go to both the frame and the box, since each has its own palette.
    applyColorsTo(m_Frame->box(), text, background);
}

QFont GroupNode::font() const
{
    return m_Frame ? m_Frame->font() : Node::font();
}

void GroupNode::setBackgroundPixmap(const QPixmap& pixmap, bool inherited)
{
    if (!m_Frame)
        return;
    QWidget* own = widget();
    // The box, not the frame, takes the picture; the node's widget is swapped only for the base
    // call.
    setWidget(m_Frame->box());
    Node::setBackgroundPixmap(pixmap, inherited);
    setWidget(own);
}

void GroupNode::widgetsCreated()
{
    if (attribute(attrs::hidden) == values::one)
        hideTree();
    if (!m_GridChildrenInParent)
        addGridStretch(this, m_StretchHorizontal, m_StretchVertical);
}
