/*
 * Implements a QGridLayout sized up front to its node's rows and columns, with text getters for
 * the stretch of each column and row. Its spacing helpers only ever raise a minimum.
 * changeObjectVisibility uses a node's cell span to apply the grid's spacing to the columns that
 * node covers.
 */
#include "windows/layouts/FGridLayout.h"

#include <QWidget>

#include "core/look/GridPlacement.h"

FGridLayout::FGridLayout(QWidget* parent, const QString& name, const Node* owner, int rows, int cols, int margin,
                         int spacing)
    : QGridLayout(parent)
    , m_Owner(owner)
    , m_Spacing(spacing)
{
    setObjectName(name);
    setContentsMargins(margin, margin, margin, margin);
    if (spacing >= 0)
        setSpacing(spacing);
    // Qt grows a grid as items arrive; a minimum of 0 on the last cell gives it its size now.
    setRowMinimumHeight(boundedGridExtent(rows) - 1, 0);
    setColumnMinimumWidth(boundedGridExtent(cols) - 1, 0);
}

QString FGridLayout::getColWeights() const
{
    QString weights;
    // Produces text such as "c0=0 c1=2 ", one entry per column, each followed by a space.
    for (int column = 0; column < columnCount(); ++column)
        weights += QStringLiteral("c%1=%2 ").arg(column).arg(columnStretch(column));
    return weights;
}

QString FGridLayout::getRowWeights() const
{
    QString weights;
    for (int row = 0; row < rowCount(); ++row)
        weights += QStringLiteral("r%1=%2 ").arg(row).arg(rowStretch(row));
    return weights;
}

void FGridLayout::toggleZ()
{
    if (!m_Debug)
        return;
    m_Raised = !m_Raised;
    for (QWidget* widget : std::as_const(m_DebugWidgets)) {
        if (m_Raised)
            widget->raise();
        else
            widget->lower();
    }
}

void FGridLayout::addColumnSpacing(int column, int width)
{
    // qMax keeps the largest minimum the column was ever given.
    setColumnMinimumWidth(column, qMax(columnMinimumWidth(column), width));
}

void FGridLayout::addRowSpacing(int row, int height)
{
    setRowMinimumHeight(row, qMax(rowMinimumHeight(row), height));
}

void FGridLayout::changeObjectVisibility(const Node* node, bool visible)
{
    const GridCell cell = gridCellOf(node);
    // Walks every column the node spans; for example, column 2 with a span of 3 touches columns 2,
    // 3 and 4.
    for (int column = cell.column; column < cell.column + cell.columnSpan; ++column)
        addColumnSpacing(column, visible ? m_Spacing : 0);
}
