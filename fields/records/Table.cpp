/*
 * Keeps a paged table of column nodes in step with the ZRE. The table never scrolls by itself: a
 * QFrame box holds the FTable and a separate vertical scroll bar. Clicks, typing, the wheel, the
 * scroll bar, resizing and header drags become queued attribute changes such as currentRow,
 * currentColumn, offset, pageSize and sortColumn. attributeChanged applies what comes back, and
 * endUpdate closes each update by restoring stored settings on the first pass, updating cell
 * visibility and resyncing the selection and focus. m_ColumnOrder maps a display position to a
 * column's index among all children, and header section 0 is a blank zero-width column, so header
 * section = display position + 1.
 */
#include "fields/records/Table.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <limits>

#include "core/look/ColorSpec.h"
#include "core/look/PlainToolTip.h"
#include "core/protocol/Names.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/NodeKind.h"
#include "core/tree/NodeRoles.h"
#include "core/tree/View.h"
#include "fields/base/Decoration.h"
#include "fields/base/FWidget.h"
#include "fields/base/Value.h"
#include "fields/records/FTable.h"
#include "fields/records/ListRequests.h"
#include "fields/records/RowMoves.h"
#include "fields/records/TableColumnNode.h"
#include "fields/records/TableModel.h"

namespace {
// Keys of the per-table stored settings: readTableSettings reads them and writeTableSettings
// writes them.
const QString numColumnsKey = QStringLiteral("numColumns");
const QString reqPageSizeKey = QStringLiteral("reqPageSize");
const QString sortColumnKey = QStringLiteral("sortColumn");
const QString sortColNameKey = QStringLiteral("sortColName");
const QString sortTypeKey = QStringLiteral("sortType");
const QString pageSizeKey = QStringLiteral("pageSize");
const QString pageSizeInitialKey = QStringLiteral("pageSizeInitial");
const QString pixelWidthKey = QStringLiteral("pixelWidth");
const QString pixelHeightKey = QStringLiteral("pixelHeight");
// "-1" as text is the starting currentRow and sortColumn, the "no sort" value in
// applySortIndicator and the view cursor value that syncCursor leaves alone.
const QString minusOne = QStringLiteral("-1");

// A stored pixel size is the user's, but the settings file is outside input: bounded to a screen's worth.
constexpr int maxStoredPixels = 32000;

int leadingNumber(const QString& text, const QString& unit)
{
    // Takes the number before the unit, so "12co" gives 12 and " 300 px" gives 300; text that is
    // not a number gives 0. Callers check that the unit is present first.
    return text.left(text.indexOf(unit)).trimmed().toInt();
}

// The columns that stand in the table, in children order.
QList<TableColumnNode*> placedColumns(const QList<TableColumnNode*>& columns)
{
    QList<TableColumnNode*> placed;
    for (TableColumnNode* column : columns)
        if (column->displayPosition() >= 0)
            placed.append(column);
    return placed;
}

// Each column wants its natural place: its place among the columns. A
// column's index is its place among all children, which may hold others.
void wantNaturalOrder(const QList<TableColumnNode*>& placed)
{
    // Wanted places are 1-based; three placed columns get 1, 2 and 3 in list order.
    for (int position = 0; position < placed.size(); ++position)
        placed.at(position)->setWantedColumn(position + 1);
}

// The column order the wanted places make; empty unless they are the places
// 1 to n, each taken once.
QList<int> wantedOrder(const QList<TableColumnNode*>& placed)
{
    // The order is indexed by wanted place and holds children indexes. For example, placed columns
    // at children 2 and 4 wanting places 2 and 1 give [4, 2]. Two columns both wanting 1, or a
    // wanted 0 or 3 among two columns, give the empty list.
    QList<int> order(placed.size(), -1);
    QList<bool> taken(placed.size(), false);
    for (const TableColumnNode* column : placed) {
        const int position = column->wantedColumn() - 1;
        if (position < 0 || position >= placed.size() || taken.at(position))
            return {};
        taken[position] = true;
        order[position] = column->columnIndex();
    }
    return order;
}
} // namespace

Table::Table(Node* parent, const AttributeMap& attributes, View* view)
    : Node(parent, attributes, view)
    , m_Settings(this)
{
    // The object name lets the popup be picked out, for example by a style sheet.
    m_ColumnMenu.setObjectName(QStringLiteral("columnMenu"));
    // Single-shot timers started with 0 fold all resize, show and layout events of one event-loop
    // pass into a single handleResize or setStretchFactor call.
    m_ResizeTimer.setSingleShot(true);
    m_StretchTimer.setSingleShot(true);
    connect(&m_ResizeTimer, &QTimer::timeout, this, &Table::handleResize);
    connect(&m_StretchTimer, &QTimer::timeout, this, &Table::setStretchFactor);
    // Defaults until the ZRE sends its own values: inactive, display array, no fixed page size,
    // sizable columns, no current row and no sort column.
    setAttribute(attrs::active, values::zero, false);
    setAttribute(attrs::dialogType, values::DisplayArray, false);
    setAttribute(attrs::wantFixedPageSize, values::zero, false);
    setAttribute(attrs::unsizableColumns, values::zero, false);
    setAttribute(attrs::currentRow, minusOne, false);
    setAttribute(attrs::sortColumn, minusOne, false);
    // A table grows with its window: one whose "sizable" is "auto" may be resized.
    markWindowStretchable(this);
    // Whether settings are stored is decided once, here; every settings read and write below
    // checks this flag.
    m_SettingsAllowed = m_Settings.isUsed();
}

Table::~Table()
{
    if (m_Table) {
        m_Table->setEnabled(false);
        // The settings are written while the widget still exists, because the stored pixel width
        // and height are read from m_Table.
        writeTableSettings();
    }
    // The widgets go while this object is whole: their last events reach a filter that can still answer.
    // It lets them pass: a guarded pointer to a table half destroyed would cast a plain QWidget.
    m_ScrollBar = nullptr;
    m_Table = nullptr;
    // Deleting the box also deletes the scroll bar, which was created with the box as its parent.
    delete m_Box;
    // The view must not keep pointing at this node as its edited node once the node is gone.
    if (view()->editedNode() == this)
        view()->setEditedNode(nullptr);
}

// Attributes as numbers

int Table::currentRow() const
{
    // A currentRow that is not a number counts as -1, the same as no current row.
    bool ok = false;
    const int row = attribute(attrs::currentRow).toInt(&ok);
    return ok ? row : -1;
}

int Table::currentColumn() const
{
    return intAttribute(attrs::currentColumn);
}

qint64 Table::offset() const
{
    return PagePosition::of(this).offset;
}

bool Table::isDisplayArray() const
{
    return attribute(attrs::dialogType) == values::DisplayArray;
}

// In these two dialog types syncDisplay treats the current row as always on the page.
bool Table::isEditing() const
{
    const QString type = attribute(attrs::dialogType);
    return type == values::Input || type == values::Construct;
}

void Table::queueChange(Node* node, const QString& name, const QString& value)
{
    view()->eventQueue().queueAttributeChange(node, name, value, false);
}

// Columns and cells

QList<TableColumnNode*> Table::columns() const
{
    // Only TableColumnNode children, in children order. A column's place in this list can differ
    // from its children index when other children come before it.
    QList<TableColumnNode*> list;
    for (Node* child : children())
        if (auto* column = dynamic_cast<TableColumnNode*>(child))
            list.append(column);
    return list;
}

int Table::columnIndexAt(int position) const
{
    // Display positions are 0-based. With m_ColumnOrder [3, 1, 2], position 0 gives children index
    // 3, and position 3 or -1 gives -1.
    return position >= 0 && position < m_ColumnOrder.size() ? m_ColumnOrder.at(position) : -1;
}

int Table::displayPosition(int columnIndex) const
{
    // The reverse of columnIndexAt: with [3, 1, 2], index 1 is at position 1, and an index not
    // shown gives -1.
    return int(m_ColumnOrder.indexOf(columnIndex));
}

TableColumnNode* Table::columnAt(int position) const
{
    // Returns null for a position outside the order or for a children slot that holds no column.
    const int index = columnIndexAt(position);
    if (index < 0 || index >= children().size())
        return nullptr;
    // A column that is leaving still stands among the children while the indexes already follow the tree.
    auto* column = dynamic_cast<TableColumnNode*>(children().at(index));
    return column && column->columnIndex() == index ? column : nullptr;
}

Value* Table::cellAt(int row, int position) const
{
    const TableColumnNode* column = columnAt(position);
    return column ? column->valueAt(row) : nullptr;
}

int Table::columnTabIndexAt(int index) const
{
    // Takes a children index, not a display position; -1 when that child is not a column.
    const TableColumnNode* column =
        index >= 0 && index < children().size() ? dynamic_cast<TableColumnNode*>(children().at(index)) : nullptr;
    return column ? column->initialTabIndex() : -1;
}

Table::CellRef Table::refOf(const Value* cell) const
{
    // A reference keeps the page row and the children index rather than a pointer, so it still
    // resolves after columns are reordered. A null cell, or one not held by a column, gives an
    // unset ref.
    const auto* column = cell ? dynamic_cast<const TableColumnNode*>(cell->container()) : nullptr;
    return column ? CellRef{cell->row(), column->columnIndex()} : CellRef{};
}

Value* Table::cellOf(const CellRef& ref) const
{
    // Resolved through the current display position, so a column that has left the order gives
    // null.
    return ref.isSet() ? cellAt(ref.row, displayPosition(ref.columnIndex)) : nullptr;
}

Value* Table::valueAt(int row, int column) const
{
    // The column argument is a header section: section 1 is display position 0.
    return cellAt(row, column - 1);
}

Decoration* Table::decorationAt(int column) const
{
    const TableColumnNode* shown = columnAt(column - 1);
    return shown ? shown->currentDecoration() : nullptr;
}

int Table::columnOf(const Value* value) const
{
    const auto* column = value ? dynamic_cast<const TableColumnNode*>(value->container()) : nullptr;
    // Returns the number the column itself reports as its table column; -1 without a column.
    return column ? column->tableColumn() : -1;
}

// Node operations

int Table::width() const
{
    // "co" is checked before "px". With "3co" and decoration widths 10, 5 and 8, the result is 1 +
    // 23 = 24; a count larger than the column list stops at the list's end.
    const QString text = attribute(attrs::width);
    if (text.contains(QStringLiteral("co"))) {
        const int count = leadingNumber(text, QStringLiteral("co"));
        int sum = 1;
        const QList<TableColumnNode*> list = columns();
        for (int index = 0; index < count && index < list.size(); ++index)
            if (Decoration* decoration = list.at(index)->currentDecoration())
                sum += decoration->width();
        return sum;
    }
    if (text.contains(QStringLiteral("px")))
        return leadingNumber(text, QStringLiteral("px"));
    return Node::width();
}

int Table::height() const
{
    return boundedPageSize(attribute(attrs::pageSize));
}

void Table::placeChild(Node* child)
{
    // Placing appends the column's children index, so columns show in the order they are placed;
    // createWidget clears the order before placing all of them. Children that are not columns are
    // ignored.
    if (auto* column = dynamic_cast<TableColumnNode*>(child))
        m_ColumnOrder.append(column->columnIndex());
}

void Table::setFocus()
{
    Node::setFocus();
    // The base call moves the view's focus; syncDisplay(true) then gives keyboard focus to the
    // table and the current cell.
    syncDisplay(true);
}

void Table::setFocusInPlace()
{
    Node::setFocusInPlace();
    syncDisplay(false);
}

void Table::syncCursor()
{
    // Acts only when the current cell and its column both resolve. When the view holds a pending
    // cursor other than "-1" that differs from the column's cursor, the cell is given the column's
    // cursor.
    Value* cell = cellOf(m_CurrentCell);
    const TableColumnNode* column = columnAt(displayPosition(currentColumn()));
    if (!cell || !column)
        return;
    const QString pending = view()->cursor();
    if (pending != minusOne && pending != column->attribute(attrs::cursor))
        cell->attributeChanged(attrs::cursor, column->attribute(attrs::cursor));
}

int Table::kind() const
{
    return NodeKind::Table;
}

QString Table::comment() const
{
    const TableColumnNode* column = columnAt(displayPosition(currentColumn()));
    const QString text = column ? column->comment() : QString();
    // In input modes a column's own comment wins; in a display array, or when the column has none,
    // the table's comment is used.
    return !text.isEmpty() && !isDisplayArray() ? text : attribute(attrs::comment);
}

void Table::copy()
{
    if (Value* cell = cellOf(m_CurrentCell))
        cell->copy();
}

void Table::cut()
{
    if (Value* cell = cellOf(m_CurrentCell))
        cell->cut();
}

void Table::paste()
{
    if (Value* cell = cellOf(m_CurrentCell))
        cell->paste();
}

bool Table::canPaste() const
{
    const Value* cell = cellOf(m_CurrentCell);
    // Pasting needs an active table ("1"), an input mode and a current cell that accepts a paste.
    return cell && attribute(attrs::active) == values::one && !isDisplayArray() && cell->canPaste();
}

void Table::reportCursor()
{
    Value* cell = cellOf(m_CurrentCell);
    // Only a cell with a field widget has a cursor to report.
    if (cell && cell->fieldWidget())
        cell->reportCursor();
}

void Table::show()
{
    Node::show();
    // When the box is already visible the stretch is applied at once; otherwise m_StretchTimer
    // defers it to the next turn of the event loop.
    if (m_Box && m_Box->isVisible())
        setStretchFactor();
    else
        m_StretchTimer.start(0);
}

QString Table::widgetName() const
{
    const Node* window = windowNode();
    if (!window)
        return QString();
    // For example, window "w", tabName "t" and tag "a b" give "w_Table_t_tag_a_b". The box and the
    // scroll bar take their object names from this.
    QString name = window->attribute(attrs::name) + QStringLiteral("_Table_") + attribute(attrs::tabName);
    const QString tag = attribute(attrs::tag);
    if (!tag.isEmpty())
        name += QStringLiteral("_tag_") + QString(tag).replace(QLatin1Char(' '), QLatin1Char('_'));
    return name;
}

void Table::clearFocus()
{
    syncDisplay(true);
    if (!m_Table)
        return;
    // Only an editable table has an edit mode to leave.
    if (!isDisplayArray())
        m_Table->setNoEditMode();
    m_Table->clearFocus();
}

void Table::createWidget()
{
    // The first sort column and type are kept so that resetSort can send them back later.
    m_InitialSortColumn = attribute(attrs::sortColumn);
    m_InitialSortType = attribute(attrs::sortType);
    const QString name = widgetName();

    auto* box = new QFrame(parent() ? parent()->widget() : nullptr);
    box->setObjectName(name + QStringLiteral("_HBox"));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    m_Box = box;
    m_Table = new FTable(box, name, view(), this);
    layout->addWidget(m_Table);
    box->setFocusProxy(m_Table);

    QHeaderView* header = m_Table->horizontalHeader();
    header->setMouseTracking(true);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setHighlightSections(false);
    header->setSectionsClickable(true);
    // Section 0 is a blank column of width 0, so every column's header section is its display
    // position plus one.
    m_Table->addColumn(QString());
    m_Table->setColumnWidth(0, 0);

    // The order is rebuilt from scratch: one header section per column child, in children order.
    m_ColumnOrder.clear();
    const QList<Node*>& list = children();
    for (int index = 0; index < list.size(); ++index) {
        auto* column = dynamic_cast<TableColumnNode*>(list.at(index));
        if (!column)
            continue;
        m_Table->addColumn(QString());
        // The index must be set before placeChild, which appends the column's columnIndex.
        column->setColumnIndex(index);
        placeChild(column);
    }
    m_Table->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    header->setSectionsMovable(true);

    // Paging uses this bar beside the table, not the table's own vertical bar, which syncDisplay
    // keeps at 0.
    m_ScrollBar = new QScrollBar(Qt::Vertical, box);
    m_ScrollBar->setObjectName(name + QStringLiteral("_ScrollBar"));
    layout->addWidget(m_ScrollBar);
    // Keys, the wheel and resize, show and layout events from all four widgets go to eventFilter.
    for (QObject* watched : {static_cast<QObject*>(box), static_cast<QObject*>(m_Table),
                             static_cast<QObject*>(m_Table->viewport()), static_cast<QObject*>(m_ScrollBar)})
        watched->installEventFilter(this);

    applyFont(box);
    for (TableColumnNode* column : columns())
        if (Decoration* decoration = column->currentDecoration())
            decoration->updateFont();

    m_Table->setFrameShape(QFrame::NoFrame);
    box->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    box->setLineWidth(2);
    m_Table->clearSelection();

    // Settings are read after the columns exist: the read checks children by index and appends
    // rows to m_Table.
    readTableSettings();

    for (const QString& attributeName : {attrs::size, attrs::active, attrs::fontPitch})
        applyAttribute(attributeName);
    // A requested page size of 0 means the settings supplied none, so the attribute's page size is
    // taken.
    if (m_RequestedPageSize == 0 && hasAttribute(attrs::pageSize))
        m_RequestedPageSize = boundedPageSize(attribute(attrs::pageSize));
    applyAttribute(attrs::pageSize);

    header->installEventFilter(this);
    header->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionClicked, this, &Table::changeOrder);
    connect(header, &QHeaderView::sectionMoved, this, &Table::headerSectionMoved);
    connect(header, &QHeaderView::sectionResized, this, &Table::hdSizeChanged);
    // With tracking off, valueChanged fires only when the slider is released, so a drag sends one
    // offset.
    m_ScrollBar->setTracking(false);
    connect(m_ScrollBar, &QScrollBar::valueChanged, this, &Table::scrollChanged);

    setWidget(box);
    if (parent())
        parent()->placeChild(this);
    applyAttribute(attrs::hidden);
}

void Table::readTableSettings()
{
    // Without settings, -1 means no stored width and 0 means no requested page size.
    if (!m_SettingsAllowed) {
        m_StoredPixelWidth = -1;
        m_RequestedPageSize = 0;
        return;
    }
    const NodeSettings& stored = m_Settings.table();
    // Example: a stored 50000 becomes 32000 and a stored -7 becomes -1.
    m_StoredPixelWidth = qBound(-1, stored.readInt(pixelWidthKey, -1), maxStoredPixels);
    m_RequestedPageSize = boundedPageSize(QString::number(stored.readInt(reqPageSizeKey, 0)));
    bool found = false;
    // Only the presence of numColumns is used: it shows that settings were stored before.
    stored.readInt(numColumnsKey, 0, &found);
    m_StoredFound = found;
    if (!found) {
        m_SaveSnapshot = true;
    } else if (m_Settings.snapshotMatches()) {
        const int column = stored.readInt(sortColumnKey, -1);
        const QString columnName = stored.read(sortColNameKey, QString());
        const TableColumnNode* sorted =
            column >= 0 && column < children().size() ? dynamic_cast<TableColumnNode*>(children().at(column)) : nullptr;
        // The name check keeps a stored index that now points at a different column from being
        // used. For example, a stored 3 named "amount" is dropped when child 3 is now "date".
        m_SavedSortColumn = sorted && sorted->attribute(attrs::colName) == columnName ? column : -1;
        m_SavedSortType = stored.read(sortTypeKey, QString());
        // The restored sort is queued once, at the first endUpdate, through sendRestoredSettings.
        m_SortToSend = m_SavedSortColumn != -1;
    } else {
        m_SaveSnapshot = true;
    }
    bool pageFound = false;
    const int storedPage = stored.readInt(pageSizeKey, -1, &pageFound);
    m_StoredPageSize = pageFound ? boundedPageSize(QString::number(storedPage)) : -1;
    // Without a pageSize attribute the initial page size counts as 1.
    m_InitialPageSize = hasAttribute(attrs::pageSize) ? boundedPageSize(attribute(attrs::pageSize)) : 1;
    const int storedInitial = stored.readInt(pageSizeInitialKey, -1);
    // The stored page size is used only when the initial page size is unchanged and the page is
    // not fixed. Example: initial 10, stored 15: 17 rows are made (two beyond the page), and 15 is
    // sent because it differs from 10.
    if (m_StoredFound && storedInitial == m_InitialPageSize && attribute(attrs::wantFixedPageSize) == values::zero
        && m_StoredPageSize > 0) {
        m_Table->appendRows(qMax(m_StoredPageSize, m_InitialPageSize) + 2);
        m_PageSizeToSend = m_StoredPageSize != m_InitialPageSize;
    }
}

void Table::writeTableSettings()
{
    if (!m_SettingsAllowed)
        return;
    const NodeSettings& stored = m_Settings.table();
    const QList<TableColumnNode*> list = columns();
    // The user's settings describe the columns as they stand now: so does the stored shape.
    if (m_ShapeChanged)
        m_Settings.saveSnapshot();
    stored.write(numColumnsKey, int(children().size()));
    stored.write(reqPageSizeKey, m_RequestedPageSize);
    for (const TableColumnNode* column : list)
        column->saveSettings();
    const TableColumnNode* sorted = m_SavedSortColumn >= 0 && m_SavedSortColumn < children().size()
                                        ? dynamic_cast<TableColumnNode*>(children().at(m_SavedSortColumn))
                                        : nullptr;
    stored.write(sortColumnKey, m_SavedSortColumn);
    // The column's name is stored next to its index so that readTableSettings can check that it
    // still matches.
    stored.write(sortColNameKey, sorted ? sorted->attribute(attrs::colName) : QString(QLatin1String("")));
    stored.write(sortTypeKey, m_SavedSortType);
    // The current page size and the one the session started with are both stored; the read uses
    // the stored page size only when the starting one matches.
    stored.write(pageSizeKey, boundedPageSize(attribute(attrs::pageSize)));
    stored.write(pageSizeInitialKey, m_InitialPageSize);
    stored.write(pixelWidthKey, m_Table->width());
    stored.write(pixelHeightKey, m_Table->height());
}

void Table::adoptColumn(TableColumnNode* column)
{
    // Without a widget nothing is done; createWidget places every column child when it runs.
    if (!m_Table)
        return;
    // A column that arrives later takes its children index and a new header section at the end of
    // the display order.
    column->setColumnIndex(int(children().indexOf(column)));
    m_Table->addColumn(QString());
    placeChild(column);
    column->applySizing();
    m_ShapeChanged = true;
}

void Table::releaseColumn(TableColumnNode* leaving)
{
    // A column that was never placed, with index -1, needs nothing undone.
    const int index = leaving->columnIndex();
    if (index < 0)
        return;
    const int position = displayPosition(index);
    for (TableColumnNode* column : columns())
        if (column != leaving && column->columnIndex() > index)
            column->setColumnIndex(column->columnIndex() - 1);
    leaving->setColumnIndex(-1);
    // Every index kept here follows: the leaving column's is dropped, later ones move down.
    const auto follow = [index](int& kept) {
        if (kept == index)
            kept = -1;
        else if (kept > index)
            --kept;
    };
    // Example: children index 2 leaves while the order is [3, 2, 1]. Position 1 is removed, giving
    // [3, 1], and follow turns that into [2, 1].
    if (position >= 0)
        m_ColumnOrder.removeAt(position);
    for (int& entry : m_ColumnOrder)
        follow(entry);
    // The current, clicked, pending, pressed and saved sort columns are children indexes too, so
    // they follow the same rule.
    for (int* kept : {&m_CurrentCell.columnIndex, &m_ClickedCell.columnIndex, &m_PendingColumn, &m_PressedColumn,
                      &m_SavedSortColumn})
        follow(*kept);
    m_ShapeChanged = true;
    if (!m_Table)
        return;
    if (position >= 0)
        m_Table->removeColumn(position + 1);
    // Display positions have shifted, so the sort indicator's section is worked out again.
    applySortIndicator(attribute(attrs::sortColumn), attribute(attrs::sortType));
    reapplySizing();
}

void Table::applyFontAndBackground()
{
    if (!m_Table)
        return;
    applyFontAndBackgroundTo(m_Table);
    const QString grid = styleAttribute(styleAttrs::showGrid);
    // With no showGrid style, a grid shows in input modes and not in a display array; otherwise it
    // shows only for "1".
    m_Table->setShowGrid(grid.isEmpty() ? !isDisplayArray() : grid == values::one);
}

void Table::setColors(const ColorSpec& text, const ColorSpec& background)
{
    if (!m_Table)
        return;
    QHeaderView* header = m_Table->horizontalHeader();
    // Palettes are reset to the defaults first, so a colour from an earlier call does not stay
    // when a spec is now invalid.
    m_Table->setPalette(QPalette());
    header->setPalette(QPalette());
    QPalette table = m_Table->palette();
    QPalette head = header->palette();
    if (background.isValid()) {
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
            table.setColor(role, background.color());
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button})
            head.setColor(role, background.color());
    }
    if (text.isValid()) {
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text})
            table.setColor(role, text.color());
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText})
            head.setColor(role, text.color());
    }
    // The highlight colours are set only for the Active colour group.
    if (const ColorSpec highlight(styleAttribute(styleAttrs::highlightColor)); highlight.isValid())
        table.setColor(QPalette::Active, QPalette::Highlight, highlight.color());
    if (const ColorSpec highlightText(styleAttribute(styleAttrs::highlightTextColor)); highlightText.isValid())
        table.setColor(QPalette::Active, QPalette::HighlightedText, highlightText.color());
    m_Table->setPalette(table);
    header->setPalette(head);
}

void Table::widgetsCreated()
{
    // The snapshot of the column shape is saved once: when nothing was stored, or when the stored
    // shape no longer matched.
    if (m_SaveSnapshot) {
        m_Settings.saveSnapshot();
        m_SaveSnapshot = false;
    }
    // These attributes are applied only now, when every widget, including the columns', exists;
    // endUpdate then finishes the first update.
    for (const QString& attributeName :
         {attrs::unsizableColumns, attrs::dialogType, attrs::wantFixedPageSize, attrs::currentRow})
        applyAttribute(attributeName);
    endUpdate();
}

// Attribute changes

void Table::attributeChanged(const QString& name, const QString& value)
{
    // Cell moves stay off while a change is applied, so the selection and current-cell changes it
    // causes are not sent back as user moves.
    m_CellMovesEnabled = false;
    if (name == attrs::currentRow) {
        bool ok = false;
        const int row = value.toInt(&ok);
        // A current row beyond the known size means at least row + 1 rows exist. Example: size 5
        // and currentRow 7 raise the count to 8.
        if (ok && row >= 0 && qint64(row) + 1 > m_KnownRowCount) {
            m_KnownRowCount = qint64(row) + 1;
            m_VisibilityDirty = true;
        }
    } else if (name == attrs::dialogType) {
        // The dialog type is handled before the widget check because the columns need it even
        // before the table exists.
        applyDialogType(value);
    } else if (!m_Table) {
        // The rest acts on the widgets.
    } else if (name == attrs::active) {
        const bool enabled = value == values::one;
        for (TableColumnNode* column : columns())
            for (Value* cell : column->values())
                if (cell->hasWidget() && cell->widget())
                    cell->widget()->setEnabled(enabled);
        m_Box->setEnabled(enabled);
    } else if (name == attrs::sortColumn) {
        bool ok = false;
        const int column = value.toInt(&ok);
        m_SavedSortColumn = ok ? column : -1;
        applySortIndicator(value, attribute(attrs::sortType));
    } else if (name == attrs::sortType) {
        m_SavedSortType = value;
        applySortIndicator(attribute(attrs::sortColumn), value);
    } else if (name == attrs::pageSize) {
        const int rows = boundedPageSize(value);
        m_ScrollRangeValid = false;
        m_VisibilityDirty = true;
        // The widget keeps page size + 2 rows. It only grows, and when the table has focus, focus
        // is set again on the next turn, once the new rows exist.
        if (rows + 2 > m_Table->rowCount()) {
            m_Table->appendRows(rows + 2 - m_Table->rowCount());
            if (view()->focusNode() == this)
                QTimer::singleShot(0, this, &Table::reSetFocus);
        }
        setPagingRange(rows);
        // With no current row, nothing stays selected.
        if (currentRow() == -1)
            m_Table->selectRow(-1);
    } else if (name == attrs::size) {
        bool ok = false;
        // A negative size counts as 0, and so does a size that is not a number.
        const int size = qMax(0, value.toInt(&ok));
        m_ScrollRangeValid = false;
        m_VisibilityDirty = true;
        m_KnownRowCount = ok ? size : 0;
        setPagingRange(boundedPageSize(attribute(attrs::pageSize)));
    } else if (name == attrs::fontPitch) {
        applyFont(m_Table);
    } else if (name == attrs::wantFixedPageSize) {
        m_FixedPageSize = value == values::one;
        // A fixed page pins the box to the table's size hint.
        if (m_FixedPageSize)
            m_Box->setFixedHeight(m_Table->sizeHint().height());
    } else if (name == attrs::unsizableColumns) {
        for (TableColumnNode* column : columns())
            column->applySizing();
    } else if (name == attrs::hidden) {
        m_Box->setVisible(value != values::one);
        if (value == values::one)
            hide();
        else
            showTree();
    } else if (name == attrs::offset) {
        // A new offset only marks the cells; their visibility is updated at endUpdate.
        m_VisibilityDirty = true;
    }
    m_CellMovesEnabled = true;
}

void Table::applyDialogType(const QString& type)
{
    if (type == values::Construct || type == values::Input) {
        // Input and construct modes show at least one row, the row being entered.
        m_KnownRowCount = qMax<qint64>(1, m_KnownRowCount);
        m_VisibilityDirty = true;
    }
    for (TableColumnNode* column : columns())
        column->attributeChanged(attrs::dialogType, type);
    if (!m_Table)
        return;
    m_Table->clearSelection();
    const QString grid = styleAttribute(styleAttrs::showGrid);
    // A display array shows a grid only for "1"; input modes show one unless the style is "0".
    if (type == values::DisplayArray) {
        m_DisplayArrayEntered = true;
        m_Table->setShowGrid(grid == values::one);
    } else {
        m_Table->setShowGrid(grid != values::zero);
    }
}

void Table::applySortIndicator(const QString& column, const QString& type)
{
    if (!m_Table)
        return;
    QHeaderView* header = m_Table->horizontalHeader();
    // Any sort type other than "asc", including an empty one, shows a descending indicator.
    const Qt::SortOrder order = type == values::asc ? Qt::AscendingOrder : Qt::DescendingOrder;
    if (column == minusOne || column.isEmpty()) {
        header->setSortIndicatorShown(false);
        header->setSortIndicator(-1, order);
        return;
    }
    header->setSortIndicatorShown(true);
    // The attribute holds a children index; the indicator goes on its header section. Example:
    // sortColumn "4" at display position 0 goes on section 1.
    header->setSortIndicator(displayPosition(column.toInt()) + 1, order);
}

void Table::setPagingRange(int pageSize)
{
    // A page that holds the whole array from its start needs no scrolling.
    if (m_KnownRowCount < pageSize && offset() == 0)
        setScrollRange(0, pageSize);
    else
        setScrollRange(m_KnownRowCount - pageSize, pageSize);
    // The range is marked valid again, so scroll bar values are acted on once more.
    m_ScrollRangeValid = true;
}

void Table::setScrollRange(qint64 maximum, int pageStep)
{
    m_ScrollBar->setMinimum(0);
    // The bar counts in int: an array as long as an int holds scrolls to its last full page.
    m_ScrollBar->setMaximum(int(qBound(qint64(0), maximum, qint64(std::numeric_limits<int>::max()))));
    // A page step of at least 1, even for a page size of 0.
    m_ScrollBar->setPageStep(qMax(1, pageStep));
    m_ScrollBar->setTracking(false);
}

// End of an update

void Table::endUpdate()
{
    // endUpdate runs at the end of each update; the flags cleared during it are set again here
    // even without a widget.
    m_ScrollRangeValid = true;
    m_CellMovesEnabled = true;
    if (!m_Table)
        return;
    // Only on the first update: the stored column order is restored and the stored sort and page
    // size are sent, once.
    if (std::exchange(m_FirstUpdate, false)) {
        if (std::exchange(m_OrderToRestore, false))
            restoreColumnOrder();
        sendRestoredSettings();
    }
    // Cell visibility is reworked only after a change to size, page size, offset, current row or
    // dialog type.
    if (std::exchange(m_VisibilityDirty, false))
        updateCellVisibility();
    // The display is resynced when the table lacks focus in a display array, or right after a
    // display array was entered.
    if ((view()->focusNode() != this && isDisplayArray()) || m_DisplayArrayEntered) {
        syncDisplay(false);
        m_DisplayArrayEntered = false;
    }
}

void Table::updateCellVisibility()
{
    // Example: 23 known rows at offset 20 leave 3 array rows: page rows 0 to 2 are shown and later
    // page rows are hidden. Every cell of a hidden column is hidden too.
    const qint64 visibleRows = m_KnownRowCount - offset();
    for (TableColumnNode* column : columns())
        for (Value* cell : column->values())
            if (cell->hasWidget() && cell->widget())
                cell->widget()->setVisible(cell->row() < visibleRows && !column->isHidden());
}

bool Table::sendRestoredSettings()
{
    bool queued = false;
    if (std::exchange(m_SortToSend, false)) {
        queueChange(this, attrs::sortColumn, QString::number(m_SavedSortColumn));
        queueChange(this, attrs::sortType, m_SavedSortType);
        applySortIndicator(QString::number(m_SavedSortColumn), m_SavedSortType);
        queued = true;
    }
    if (std::exchange(m_PageSizeToSend, false)) {
        sendPageSize(m_RequestedPageSize);
        // Example: 25 known rows, offset 20 and a requested page of 10 leave 6 rows, fewer than
        // 10, so offset max(0, 25 - 10 + 1) = 16 is sent.
        const qint64 rows = qMax<qint64>(intAttribute(attrs::height), m_KnownRowCount);
        if (rows - offset() + 1 < m_RequestedPageSize)
            queueChange(this, attrs::offset,
                        QString::number(qMax<qint64>(0, m_KnownRowCount - m_RequestedPageSize + 1)));
        queued = true;
    }
    return queued;
}

// The display

int Table::rowHeight() const
{
    // With rows in the widget, the first row's height is used. Otherwise it is the tallest column
    // row height, at least 1, because callers divide by it.
    if (m_Table && m_Table->rowCount() > 0)
        return m_Table->rowHeightAt0();
    int height = 0;
    for (const TableColumnNode* column : columns())
        height = qMax(height, column->rowHeight());
    return qMax(1, height);
}

bool Table::isLastRowPartial() const
{
    return m_Table && m_Table->isLastRowPartial();
}

void Table::syncDisplay(bool giveFocus)
{
    if (!m_Table)
        return;
    const qint64 current = currentRow();
    // With no current row only the selection is cleared; the offset, the scroll bar and the
    // current cell stay as they are.
    if (current == -1) {
        m_Table->selectRow(-1);
        return;
    }
    const int height = m_Table->viewport()->height();
    const int rh = rowHeight();
    // Example: a 215-pixel viewport with 20-pixel rows holds 10 full rows plus a partial one.
    const int rows = height / rh;
    const bool partial = height % rh != 0;
    const qint64 offset = this->offset();
    const int pageSize = boundedPageSize(attribute(attrs::pageSize));
    // Both ints of the peer, the offset not negative: the difference fits an int.
    const int rel = int(current - offset);
    const bool onPage = isEditing() || (rel >= 0 && rel < pageSize);

    // When every known row fits, the offset is pulled back to 0.
    if (rows >= m_KnownRowCount) {
        if (offset != 0)
            queueChange(this, attrs::offset, values::zero);
    } else if (!m_UserScrolled) {
        if (rel == pageSize && partial)
            queueChange(this, attrs::offset, QString::number(offset + 1));
        else if (rel > pageSize - 1)
            queueChange(this, attrs::offset, QString::number(current - pageSize + 1 + (partial ? 1 : 0)));
    }

    // While the widget is changed, the scroll range counts as invalid and cell moves are off, so
    // none of these changes go out as user actions; both are restored further down.
    m_ScrollRangeValid = false;
    m_CellMovesEnabled = false;
    {
        const QSignalBlocker blocker(m_ScrollBar);
        m_ScrollBar->setValue(offset);
    }
    // The current cell is cleared and resolved again only for an input page row.
    m_CurrentCell = CellRef{};

    if (onPage) {
        if (giveFocus)
            m_Table->QWidget::setFocus();
        if (!isDisplayArray()) {
            const int position = displayPosition(currentColumn());
            if (TableColumnNode* column = columnAt(position); column && column->isHidden())
                column->show();
            Value* cell = cellAt(rel, position);
            m_CurrentCell = refOf(cell);
            // The current cell's header section is its position plus one, past the blank section
            // 0.
            m_Table->setCurrentCell(rel, position + 1);
            focusCurrentCell(cell, columnAt(position), giveFocus);
        }
        // A display array always selects the row; input modes do so only with the
        // highlightCurrentRow style "1".
        if (isDisplayArray() || styleAttribute(styleAttrs::highlightCurrentRow) == values::one)
            m_Table->selectRow(rel);
        m_SelectedRow = rel;
    } else if (partial && rel == rows && isDisplayArray()) {
        m_Table->QWidget::setFocus();
        m_SelectedRow = rel;
        m_Table->selectRow(rel);
    } else {
        m_Table->selectRow(-1);
        m_Table->clearSelection();
        m_SelectedRow = -1;
        // With the current row off the page, focus goes to the box and no row is selected.
        m_Box->setFocus();
    }

    // A context menu asked for earlier is sent on the next turn, after the row is shown.
    if (view()->focusInNode() == this && m_ContextMenuPending)
        QTimer::singleShot(0, this, &Table::sendContextMenu);

    // With a partial last row the page step is one row less, unless the page is one row. Example:
    // 100 known rows, 10 full rows and a partial one, page 11: maximum 90, step 10.
    if (rows < m_KnownRowCount)
        setScrollRange(m_KnownRowCount - rows, partial && pageSize != 1 ? pageSize - 1 : pageSize);
    else if (offset > 0)
        setScrollRange(m_KnownRowCount - rows, pageSize);
    else
        setScrollRange(0, pageSize);
    // The inner table's own scroll bar stays at the top, since paging goes through the offset.
    m_Table->verticalScrollBar()->setValue(0);
    m_ScrollRangeValid = true;
    m_CellMovesEnabled = true;

    Value* cell = cellOf(m_CurrentCell);
    // Typed text waits until the ZRE has made its cell current. It is applied only if that cell is
    // at the same array row (offset plus page row) and in the same column; otherwise it is
    // dropped.
    if (m_PendingRow >= 0 && m_PendingColumn >= 0 && cell && offset + cell->row() == m_PendingRow
        && m_CurrentCell.columnIndex == m_PendingColumn) {
        cell->attributeChanged(attrs::value, m_PendingText);
        cell->setFocus();
        if (FWidget* field = cell->fieldWidget())
            field->doOnChange();
    }
    m_PendingRow = -1;
    m_PendingColumn = -1;
    m_PendingText.clear();
    m_ContextMenuPending = false;
}

void Table::focusCurrentCell(Value* cell, const TableColumnNode* column, bool giveFocus)
{
    // The editor is opened whenever the table is enabled, even when no cell resolves.
    if (m_Table->isEnabled())
        m_Table->editCurrentCell();
    if (!cell)
        return;
    // A label column shows the value but is never edited.
    const Decoration* shown = column ? column->currentDecoration() : nullptr;
    // A label column's editor is made read-only and the cell does not take focus.
    if (shown && shown->kind() == NodeKind::Label) {
        if (FWidget* editor = cell->cellEditor())
            editor->setReadOnly(true);
        return;
    }
    if (giveFocus)
        cell->setFocus();
    else
        cell->setFocusInPlace();
    // Moving into a cell from elsewhere selects its text, so typing replaces it; a click keeps the place.
    if (giveFocus && !(m_ClickedCell == refOf(cell)))
        m_Table->selectEditorText();
}

bool Table::positionChanged() const
{
    // Compares against the values that syncPosition recorded last.
    return currentRow() != m_SyncedRow || currentColumn() != m_SyncedColumn
           || intAttribute(attrs::offset) != m_SyncedOffset;
}

Node* Table::currentValueNode() const
{
    return cellOf(m_CurrentCell);
}

bool Table::isValueAtRow(const Node* value, int row) const
{
    // The row is a page row, checked in the current column.
    return value && cellAt(row, displayPosition(currentColumn())) == value;
}

int Table::currentCursor() const
{
    const TableColumnNode* column = columnAt(displayPosition(currentColumn()));
    return column ? column->intAttribute(attrs::cursor) : 0;
}

QWidget* Table::currentEditorWidget() const
{
    const Value* cell = cellOf(m_CurrentCell);
    return cell ? cell->editorWidget() : nullptr;
}

QWidget* Table::currentRowWidget(QRect* row) const
{
    if (!m_Table)
        return nullptr;
    *row = m_Table->selectedRowRect();
    return row->isEmpty() ? nullptr : m_Table.data();
}

void Table::syncPosition()
{
    // When a clicked cell still resolves but the click did not become the table's current cell,
    // the cell's value attribute is applied again.
    if (Value* clicked = cellOf(m_ClickedCell);
        clicked && (m_ClickedRow == -1 || m_ClickedColumn == -1) && m_Table
        && (m_Table->currentRow() != m_ClickedRow || m_Table->currentColumn() != m_ClickedColumn))
        clicked->applyAttribute(attrs::value);
    m_ClickedCell = CellRef{};
    // These are the values that positionChanged compares with.
    m_SyncedRow = currentRow();
    m_SyncedColumn = currentColumn();
    m_SyncedOffset = intAttribute(attrs::offset);
}

// Clicks and typing

void Table::cellClicked(int row, int column)
{
    // The column is a header section and the row a page row; column -1 means no cell.
    if (column == -1)
        return;
    // The click is remembered so that focusCurrentCell does not select the clicked cell's text.
    m_ClickedCell = refOf(cellAt(row, column - 1));
    m_ClickedRow = row;
    m_ClickedColumn = column;
    sendCellMove(row, column);
}

void Table::sendCellMove(int row, int column)
{
    if (!m_CellMovesEnabled || row == -1 || column == -1 || !m_Table)
        return;
    // Cell moves are turned off for the duration of the call, so a change made here cannot start a
    // second cell move.
    m_CellMovesEnabled = false;
    const qint64 offset = this->offset();
    const int pageSize = boundedPageSize(attribute(attrs::pageSize));
    Node* focus = view()->focusNode();
    if (isDisplayArray()) {
        // Clicking the selected row of a display array only sets the current cell. On the last
        // page row, when the viewport is shorter than a full page, it also scrolls one row.
        if (row == m_SelectedRow) {
            m_Table->setCurrentCell(row, column);
            if (!m_UserScrolled && row == pageSize - 1 && m_Table->viewport()->height() < rowHeight() * pageSize) {
                if (focus)
                    focus->reportCursor();
                queueChange(this, attrs::offset, QString::number(offset + 1));
            }
        } else {
            if (focus)
                focus->reportCursor();
            // The new row is the offset plus the page row, capped at the known row count. Example:
            // offset 40, row 3 and 42 known rows give 42.
            queueChange(this, attrs::currentRow, QString::number(qMin(offset + row, m_KnownRowCount)));
        }
    } else if (!(focus == this
                 && (column == 0 || (row == m_SelectedRow && column == displayPosition(currentColumn()) + 1)))) {
        if (focus)
            focus->reportCursor();
        ControllerUI& queue = view()->eventQueue();
        queue.queueAttributeChange(this, attrs::currentRow, QString::number(qMin(offset + row, m_KnownRowCount)), true);
        // The column is sent as a children index, through the display position of the section.
        queue.queueAttributeChange(this, attrs::currentColumn, QString::number(columnIndexAt(column - 1)), true);
        // A click on the partly shown last row also scrolls one row.
        if (isLastRowPartial() && row == pageSize && offset + row <= m_KnownRowCount)
            queueChange(this, attrs::offset, QString::number(offset + 1));
    }
    m_CellMovesEnabled = true;
}

void Table::typeIntoCell(Value* cell, const QString& text)
{
    // The typed text is kept and the click is sent; syncDisplay applies the text once the ZRE has
    // made this cell current.
    m_ClickedCell = refOf(cell);
    cellClicked(cell->row(), columnOf(cell));
    // The pending row is an array row: the offset plus the page row.
    m_PendingRow = offset() + cell->row();
    m_PendingColumn = m_ClickedCell.columnIndex;
    m_PendingText = text;
}

// Row moves

void Table::doRowAction(const QString& name)
{
    if (!m_Table)
        return;
    RowRules rules;
    // A display array stops at the last known row; input modes may go one row past it, to a new
    // row.
    rules.lastRow = m_KnownRowCount - 1;
    rules.partial = isLastRowPartial();
    rules.bound = isDisplayArray() ? RowBound::Last : RowBound::PastLast;
    requestRowAction(this, name, rules);
}

// Scrolling and sizing

void Table::scrollChanged(int value)
{
    // Values are ignored while a range is being set, when the range is invalid, or when the bar is
    // hidden.
    if (!m_ScrollRangeValid || !m_ScrollBar || !m_ScrollBar->isVisible())
        return;
    // Once the user has scrolled, syncDisplay no longer pulls the page back to the current row.
    m_UserScrolled = true;
    const int pageSize = boundedPageSize(attribute(attrs::pageSize));
    // Example: 50 known rows and a page of 10 turn a value of 45 into 40, and a value of -3 into
    // 0.
    const qint64 offset = qBound(qint64(0), qint64(value), qMax<qint64>(0, m_KnownRowCount - pageSize));
    // The cursor is reported before the offset, so it reaches the ZRE first.
    reportCursor();
    queueChange(this, attrs::offset, QString::number(offset));
}

int Table::frameAndHeader() const
{
    // The header's top margin plus the frame at the top and the bottom.
    return m_Table->topMargin() + 2 * m_Table->frameWidth();
}

int Table::visibleRowCount() const
{
    if (!m_Table)
        return 0;
    const int rh = rowHeight();
    // Example: a 250-pixel table with 30 pixels of frame and header and 20-pixel rows gives 11
    // rows. A horizontal bar, shown when the columns are wider than the content, takes its height
    // away first.
    int available = m_Table->height() - frameAndHeader();
    if (contentWidth() < m_Table->horizontalHeader()->length())
        available -= m_Table->horizontalScrollBar()->sizeHint().height();
    return qMin(m_Table->viewport()->height() / rh, available / rh);
}

int Table::contentWidth() const
{
    // A width the user stored wins over the attribute.
    if (m_StoredPixelWidth != -1)
        return m_StoredPixelWidth;
    const QString text = attribute(attrs::width);
    const QList<TableColumnNode*> list = columns();
    if (text.isEmpty())
        return m_Table->horizontalHeader()->length();
    if (text.contains(QStringLiteral("co"))) {
        const int count = leadingNumber(text, QStringLiteral("co"));
        int sum = 0;
        // Here "co" sums the first count columns' pixel widths; width() sums their character
        // widths instead.
        for (int index = 0; index < count && index < list.size(); ++index)
            sum += m_Table->columnWidth(list.at(index)->tableColumn());
        return sum;
    }
    if (text.contains(QStringLiteral("px")))
        return leadingNumber(text, QStringLiteral("px")) - m_ScrollBar->sizeHint().width();
    // Otherwise columns are counted in characters against the node's width, in order, until one no
    // longer fits. Example: 20 characters left and a first column of 30 characters and 300 pixels
    // give 300 * 20 / 30 = 200.
    int remaining = Node::width();
    int sum = 0;
    for (const TableColumnNode* column : list) {
        const Decoration* decoration = column->currentDecoration();
        const int characters = decoration ? qMax(1, decoration->width()) : 1;
        const int pixels = m_Table->columnWidth(column->tableColumn());
        if (characters > remaining) {
            if (sum == 0)
                sum = pixels * remaining / characters;
            break;
        }
        // Hidden columns are still checked against what remains but add nothing.
        if (!column->isHidden()) {
            remaining -= characters;
            sum += pixels;
        }
    }
    return sum;
}

int Table::heightHint() const
{
    const int rh = rowHeight();
    const int frame = frameAndHeader();
    int hint = 0;
    const QString text = attribute(attrs::height);
    // "px" gives pixels. Other text is a row count before "ln": "8ln" with 20-pixel rows and 30
    // pixels of frame gives 190. Without a height, the page size is used.
    if (text.contains(QStringLiteral("px")))
        hint = leadingNumber(text, QStringLiteral("px"));
    else if (!text.isEmpty())
        hint = qMin(boundedPageSize(text.left(text.indexOf(QStringLiteral("ln")))), maxPageSize) * rh + frame;
    else
        hint = boundedPageSize(attribute(attrs::pageSize)) * rh + frame;
    // A stored page size uses the requested row count instead; a fixed page takes the larger of
    // the two heights.
    if (m_StoredPageSize > 0) {
        const int stored = m_RequestedPageSize * rh + frame;
        hint = attribute(attrs::wantFixedPageSize) == values::one ? qMax(hint, stored) : stored;
    }
    if (contentWidth() < m_Table->horizontalHeader()->length())
        hint += m_Table->horizontalScrollBar()->sizeHint().height();
    return hint;
}

QSize Table::ownerSizeHint() const
{
    return QSize(contentWidth() + 2 * m_Table->frameWidth(), heightHint());
}

void Table::setCorrectSizePolicy()
{
    // The policy is applied on the first handleResize; the timer runs handleResize again, now with
    // the policy in place.
    m_ResizeTimer.start(0);
    m_Table->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_Table->setSizePolicy(QSizePolicy::Ignored, m_FixedPageSize ? QSizePolicy::Fixed : QSizePolicy::Ignored);
    setStretchFactor();
    // The table is never smaller than three rows.
    m_Table->setMinimumHeight(qMax(m_Table->minimumHeight(), 3 * rowHeight()));
    m_SizePolicyApplied = true;
}

void Table::setStretchFactor()
{
    // The table always stretches horizontally, and vertically unless its page is fixed.
    reserveSpaceInParent(true, !m_FixedPageSize, true);
}

void Table::handleResize()
{
    if (!m_Table)
        return;
    if (!m_SizePolicyApplied) {
        setCorrectSizePolicy();
        return;
    }
    const int rows = visibleRowCount();
    // The requested page size follows the rows that fit, bounded to between 0 and maxPageSize.
    m_RequestedPageSize = qBound(0, rows, maxPageSize);
    if (m_FixedPageSize) {
        if (m_FixedHeightApplied) {
            // After the first fixed pass, a table already at its size hint needs nothing.
            if (m_Table->sizeHint().height() == m_Table->height())
                return;
        } else {
            m_FixedHeightApplied = true;
        }
        // A fixed resize already waiting is asked to run once more instead of scheduling a second
        // one.
        if (m_FixedResizeScheduled) {
            m_FixedResizeAgain = true;
        } else {
            m_FixedResizeScheduled = true;
            QTimer::singleShot(0, this, &Table::handleFixedPageResize);
        }
        return;
    }
    // Nothing is sent when the rows and the buffer already match; zero rows are never sent.
    if ((rows <= 0 || rows == boundedPageSize(attribute(attrs::pageSize)))
        && intAttribute(attrs::bufferSize) == rows + 2)
        return;
    if (rows <= 0)
        return;
    sendPageSize(m_RequestedPageSize);
    const qint64 known = qMax<qint64>(intAttribute(attrs::height), m_KnownRowCount);
    // Same pull-back as sendRestoredSettings: when fewer rows than the page remain from the
    // offset, the offset moves back.
    if (known - offset() + 1 < m_RequestedPageSize)
        queueChange(this, attrs::offset, QString::number(qMax<qint64>(0, m_KnownRowCount - m_RequestedPageSize + 1)));
}

void Table::handleFixedPageResize()
{
    // A resize requested during the wait postpones the work by one more turn, so only the latest
    // one is applied.
    if (std::exchange(m_FixedResizeAgain, false)) {
        QTimer::singleShot(0, this, &Table::handleFixedPageResize);
        return;
    }
    m_FixedResizeScheduled = false;
    if (!m_Table)
        return;
    const int height = m_Table->sizeHint().height() + 4;
    m_Box->setFixedHeight(height);
    m_Table->resize(m_StoredPixelWidth == -1 ? m_Table->width() : m_StoredPixelWidth, height);
}

void Table::sendPageSize(int rows)
{
    // Nothing is sent while the table is hidden.
    if (!m_Table || !m_Table->isVisible())
        return;
    reportCursor();
    queueChange(this, attrs::pageSize, QString::number(rows));
    // The buffer is always two rows more than the page.
    queueChange(this, attrs::bufferSize, QString::number(rows + 2));
}

void Table::reSetFocus()
{
    Node::setFocusInPlace();
    syncDisplay(false);
}

// Sorting and columns

void Table::changeOrder(int section)
{
    // The header flipped its indicator on the click: it shows what the ZRE says, not the click.
    applySortIndicator(attribute(attrs::sortColumn), attribute(attrs::sortType));
    // In input modes a header click does not sort; the display is only resynced.
    if (!isDisplayArray()) {
        m_Table->selectRow(-1);
        syncDisplay(false);
        return;
    }
    const TableColumnNode* clicked = columnAt(section - 1);
    if (!clicked || attribute(attrs::unsortableColumns) == values::one
        || clicked->attribute(attrs::unsortable) == values::one)
        return;
    const QString column = QString::number(columnIndexAt(section - 1));
    // A click on the sorted column reverses the order: "desc" only when the type is not "desc" and
    // the saved type is "asc", otherwise "asc". A click on another column sorts it ascending.
    if (column == attribute(attrs::sortColumn)) {
        QString type = values::asc;
        if (attribute(attrs::sortType) != values::desc && m_SavedSortType == values::asc)
            type = values::desc;
        queueChange(this, attrs::sortType, type);
        return;
    }
    queueChange(this, attrs::sortColumn, column);
    queueChange(this, attrs::sortType, values::asc);
}

void Table::headerSectionMoved(int section, int fromIndex, int toIndex)
{
    // moveSection below signals sectionMoved again; this flag ignores that call.
    if (m_UndoingHeaderMove)
        return;
    // The header keeps logical equal to visual: the move is undone there and made in the column order.
    m_UndoingHeaderMove = true;
    m_Table->horizontalHeader()->moveSection(toIndex, fromIndex);
    m_UndoingHeaderMove = false;
    // A move from or to section 0, the blank column, is only undone.
    if (fromIndex < 1 || toIndex < 1) {
        return;
    }
    hdIndexChanged(section, fromIndex, toIndex);
}

void Table::hdIndexChanged(int, int fromIndex, int toIndex)
{
    // Example: order [5, 3, 7], moved from section 1 to 3: index 5 is taken out, leaving [3, 7],
    // and put at position 2, giving [3, 7, 5].
    const int moved = columnIndexAt(fromIndex - 1);
    if (moved < 0)
        return;
    QList<int> widths;
    for (int column = 0; column < m_Table->columnCount(); ++column)
        widths.append(m_Table->columnWidth(column));
    QList<bool> hidden;
    for (int column = 0; column < m_Table->columnCount(); ++column)
        hidden.append(m_Table->isColumnHidden(column));
    m_ColumnOrder.removeAt(fromIndex - 1);
    m_ColumnOrder.insert(qBound(0, toIndex - 1, int(m_ColumnOrder.size())), moved);
    // The widths and visibility travel with the column.
    widths.move(fromIndex, toIndex);
    hidden.move(fromIndex, toIndex);
    for (int column = 0; column < m_Table->columnCount(); ++column) {
        m_Table->setColumnWidth(column, widths.at(column));
        m_Table->setColumnHidden(column, hidden.at(column));
    }
    // The labels, tab indexes, sort indicator and sizing all follow the new order; the selection
    // is then cleared and rebuilt.
    showColumnOrder();
    for (TableColumnNode* column : columns())
        column->updateTabIndex();
    applySortIndicator(attribute(attrs::sortColumn), attribute(attrs::sortType));
    reapplySizing();
    m_Table->selectRow(-1);
    syncDisplay(false);
}

void Table::showColumnOrder()
{
    QStringList labels;
    for (int column = 0; column < m_Table->columnCount(); ++column) {
        const TableColumnNode* shown = columnAt(column - 1);
        // Section 0 and any section without a column get an empty label.
        labels.append(shown ? shown->attribute(attrs::text) : QString(QLatin1String("")));
    }
    m_Table->tableModel()->columnsReordered(labels);
}

void Table::hdSizeChanged(int section, int, int newSize)
{
    // Only positive widths of shown columns are kept as the user's; hiding a section resizes it to
    // 0, which is not kept.
    if (TableColumnNode* column = columnAt(section - 1); column && !column->isHidden() && newSize > 0)
        column->setUserPixelWidth(newSize);
}

void Table::reapplySizing()
{
    if (!m_Table)
        return;
    for (TableColumnNode* column : columns())
        column->applySizing();
    // After the columns' sizing, blank section 0 is set back to fixed.
    m_Table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
}

void Table::restoreColumnOrder()
{
    const QList<TableColumnNode*> list = placedColumns(columns());
    QList<int> order = wantedOrder(list);
    // An order from stored wanted places that is not valid for these columns gives way to the
    // natural order.
    if (order.isEmpty() && !list.isEmpty()) {
        // Stored settings often come from an older form of the application: an order that is not one of
        // these columns is dropped.
        wantNaturalOrder(list);
        order = wantedOrder(list);
    }
    // With the order unchanged, only the sizing is reapplied.
    if (order == m_ColumnOrder) {
        reapplySizing();
        return;
    }
    m_ColumnOrder = order;
    showColumnOrder();
    // Each column's hidden state is applied again to its new section.
    for (TableColumnNode* column : list) {
        if (column->isHidden())
            column->hide();
        else
            column->show();
    }
    for (TableColumnNode* column : list)
        column->updateTabIndex();
    applySortIndicator(attribute(attrs::sortColumn), attribute(attrs::sortType));
    reapplySizing();
}

void Table::resetToDefaults()
{
    const QList<TableColumnNode*> list = columns();
    if (list.isEmpty() || !m_Table)
        return;
    int width = 0;
    // The new width is the sum of the visible columns' default widths.
    for (TableColumnNode* column : list) {
        column->resetToDefault();
        if (!column->isHidden())
            width += m_Table->columnWidth(column->tableColumn());
    }
    wantNaturalOrder(placedColumns(list));
    restoreColumnOrder();
    // The sort is sent as "-1", no sort column, and the stored settings are then cleared.
    m_SavedSortColumn = -1;
    m_SortToSend = true;
    sendRestoredSettings();
    m_Table->resize(width, m_Table->sizeHint().height());
    m_Table->updateGeometry();
    m_Settings.clear();
    reapplySizing();
}

void Table::resetSort()
{
    // The values captured when the widget was created.
    queueChange(this, attrs::sortColumn, m_InitialSortColumn);
    queueChange(this, attrs::sortType, m_InitialSortType);
}

void Table::columnMenuClicked(int id)
{
    if (id < 0)
        return;
    // The id is a header section. In input modes the current column cannot be hidden.
    TableColumnNode* column = columnAt(id - 1);
    if (!column || (!isDisplayArray() && column->columnIndex() == currentColumn()))
        return;
    if (column->isHidden()) {
        column->show();
        // "0" shows the column and "2" hides it as the user's choice; columns hidden with "1" are
        // not offered in the menu.
        queueChange(column, attrs::hidden, values::zero);
    } else {
        column->hide();
        queueChange(column, attrs::hidden, values::two);
    }
}

void Table::showColumnMenu(const QPoint& at)
{
    // The menu is rebuilt on each opening.
    m_ColumnMenu.clear();
    if (attribute(attrs::unhidableColumns) != values::one) {
        for (int section = 1; section < m_Table->columnCount(); ++section) {
            const TableColumnNode* column = columnAt(section - 1);
            if (!column || column->attribute(attrs::unhidable) == values::one
                || column->attribute(attrs::hidden) == values::one)
                continue;
            QAction* entry = m_ColumnMenu.addAction(m_Table->columnLabel(section));
            entry->setCheckable(true);
            entry->setChecked(!column->isHidden());
            // In input modes the entry for the current section is disabled.
            entry->setEnabled(isDisplayArray() || section != m_Table->currentColumn());
            connect(entry, &QAction::triggered, this, [this, section] { columnMenuClicked(section); });
        }
        m_ColumnMenu.addSeparator();
    }
    connect(m_ColumnMenu.addAction(menuTexts::resetToDefaults), &QAction::triggered, this, &Table::resetToDefaults);
    // The reset entry is always offered; resetting the sort order only in a display array.
    if (isDisplayArray())
        connect(m_ColumnMenu.addAction(menuTexts::resetSortOrder), &QAction::triggered, this, &Table::resetSort);
    m_ColumnMenu.popup(at);
}

void Table::sendContextMenu()
{
    sendContextMenuToFocus();
}

// Events

bool Table::headerEvent(QEvent* event)
{
    QHeaderView* header = m_Table->horizontalHeader();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            m_PressedColumn = columnIndexAt(header->logicalIndexAt(mouse->position().toPoint()) - 1);
        return false;
    }
    case QEvent::MouseButtonRelease:
        m_PressedColumn = -1;
        return false;
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const TableColumnNode* pressed = columnAt(displayPosition(m_PressedColumn));
        if (!(mouse->buttons() & Qt::LeftButton) || !pressed)
            return false;
        // A column that may not move is not dragged; sizing still works on a section border.
        const bool unmovable =
            pressed->attribute(attrs::unmovable) == values::one || attribute(attrs::unmovableColumns) == values::one;
        // Moves of an unmovable column are swallowed, except over a section border, where the
        // split cursor means resizing.
        return unmovable && header->cursor().shape() != Qt::SplitHCursor;
    }
    case QEvent::MouseButtonDblClick: {
        if (header->cursor().shape() != Qt::SplitHCursor)
            return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The point 5 pixels to the left picks the section whose right border was double-clicked.
        const int section = header->logicalIndexAt(mouse->position().toPoint() - QPoint(5, 0));
        if (section > 0 && header->sectionResizeMode(section) == QHeaderView::Interactive) {
            m_Table->resizeColumnToContents(section);
            hdSizeChanged(section, 0, m_Table->columnWidth(section));
        }
        return true;
    }
    case QEvent::ToolTip:
        showHeaderToolTip(static_cast<QHelpEvent*>(event));
        return true;
    case QEvent::ContextMenu: {
        const auto* menu = static_cast<QContextMenuEvent*>(event);
        // A menu opened from the keyboard appears at (10, 10) inside the box.
        showColumnMenu(menu->reason() == QContextMenuEvent::Keyboard ? m_Box->mapToGlobal(QPoint(10, 10))
                                                                     : menu->globalPos());
        return true;
    }
    default:
        return false;
    }
}

void Table::showHeaderToolTip(const QHelpEvent* event)
{
    QHeaderView* header = m_Table->horizontalHeader();
    const int section = header->logicalIndexAt(event->pos());
    const TableColumnNode* column = section > 0 ? columnAt(section - 1) : nullptr;
    // A column's own comment, or the table's when it has none; section 0 has no column and shows
    // nothing.
    QString text = column ? column->comment() : QString();
    if (column && text.isEmpty())
        text = attribute(attrs::comment);
    if (text.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    // The tip belongs to this section's area, so moving to another section replaces it.
    const QRect area(header->sectionViewportPosition(section), 0, header->sectionSize(section), header->height());
    QToolTip::showText(event->globalPos(), plainToolTip(text), header->viewport(), area);
}

bool Table::eventFilter(QObject* watched, QEvent* event)
{
    // Once the widget pointers are cleared, as in the destructor, every event passes.
    if (!m_Table || !m_ScrollBar)
        return false;
    QHeaderView* header = m_Table->horizontalHeader();
    if (watched == header || watched == header->viewport())
        return headerEvent(event);
    switch (event->type()) {
    case QEvent::KeyPress:
        return handleListKey(this, static_cast<QKeyEvent*>(event));
    case QEvent::Wheel: {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        view()->setFocusInNode(this);
        // One wheel notch is 120 units times the system's scroll lines. For example, y = -120 with
        // 3 lines adds 3 to the value; scrollChanged bounds the result.
        scrollChanged(m_ScrollBar->value() - wheel->angleDelta().y() * QApplication::wheelScrollLines() / 120);
        return true;
    }
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::LayoutRequest:
        // Size changes restart the resize timer and still reach the widget.
        m_ResizeTimer.start(0);
        return false;
    default:
        return false;
    }
}
