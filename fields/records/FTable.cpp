/*
 * Shows a record list's values as a QTableView whose model, cell delegate and cell widgets are
 * driven by an FTableOwner. The owner supplies values, decorations, row height and size, and it
 * receives clicks and keys. Most of the view's own behavior is switched off: user selection, edit
 * triggers, scrolling and click focus. The selected row lives in m_SelectedRow and is set only
 * through selectRow. A cell either carries a permanent widget, for decorations that want one, or
 * gets the single editor that editCurrentCell and endEdit manage through m_Editor and
 * m_EditedCell. The context menu adds copy actions for a cell, a column, a row or the visible
 * table.
 */
#include "fields/records/FTable.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>

#include "core/look/ColorSpec.h"
#include "core/net/Controller.h"
#include "core/protocol/Names.h"
#include "core/tree/ActionNode.h"
#include "core/tree/ActionRegistry.h"
#include "core/tree/Node.h"
#include "core/tree/View.h"
#include "fields/base/Decoration.h"
#include "fields/base/FWidget.h"
#include "fields/base/Value.h"
#include "fields/edit/FLineEdit.h"
#include "fields/records/FTableEdit.h"
#include "fields/records/FTableItem.h"
#include "fields/records/FTableOwner.h"
#include "fields/records/RowMoves.h"
#include "fields/records/TableCellDelegate.h"
#include "fields/records/TableModel.h"

namespace {
// A Control + right press opens no menu: the next context menu of any table is swallowed.
bool suppressNextContextMenu = false;

// Stands in for a password cell's text in copied rows and tables, whatever the cell's length.
const QString passwordCopy = QStringLiteral("*****");
// Room the fitted width of a column leaves around its longest text.
constexpr int fittedMargin = 6;

// True when the button that changed is the only one held and no modifier is down; for example, a
// left press while the right button is held is not alone.
bool pressedAlone(const QMouseEvent* event)
{
    return (event->buttons() & ~event->button()) == Qt::NoButton && event->modifiers() == Qt::NoModifier;
}
} // namespace

FTableOwner::~FTableOwner() = default;

FTable::FTable(QWidget* parent, const QString& name, View* view, FTableOwner* owner)
    : QTableView(parent)
    , m_View(view)
    , m_Owner(owner)
    , m_Model(new TableModel(owner, this))
{
    setObjectName(name);
    setModel(m_Model);
    setItemDelegate(new TableCellDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Both scroll bars stay off because the owner pages the rows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // NoSelection only stops the user from selecting; selectRow still selects through the
    // selection model directly.
    setSelectionMode(QAbstractItemView::NoSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setAutoScroll(false);
    setTabKeyNavigation(false);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    // The table gets focus only through the explicit setFocus calls in mousePressEvent and
    // endEdit.
    setFocusPolicy(Qt::NoFocus);
    // The scroll bar and headers are named after the owner node's widget name; an owner named X
    // gives X_HSCROLL, X_VHEADER and X_HHEADER.
    const QString ownerName = owner->ownerNode()->widgetName();
    horizontalScrollBar()->setObjectName(ownerName + QStringLiteral("_HSCROLL"));
    verticalHeader()->setObjectName(ownerName + QStringLiteral("_VHEADER"));
    horizontalHeader()->setObjectName(ownerName + QStringLiteral("_HHEADER"));
}

FTable::~FTable() = default;

int FTable::rowCount() const
{
    return m_Model->rowCount();
}

int FTable::columnCount() const
{
    return m_Model->columnCount();
}

void FTable::addColumn(const QString& label)
{
    m_Model->appendColumn(label);
}

void FTable::removeColumn(int column)
{
    m_Model->removeColumn(column);
}

void FTable::changeColumnLabel(int column, const QString& text)
{
    // A null label becomes an empty, non-null string before it reaches the model.
    m_Model->setLabel(column, text.isNull() ? QString(QLatin1String("")) : text);
}

QString FTable::columnLabel(int column) const
{
    return m_Model->label(column);
}

void FTable::appendRows(int count)
{
    // The selection is cleared around the insert and then restored with the same index; because
    // m_SelectedRow is -1 by then, selectRow(before) selects and repaints that row again.
    const int before = m_SelectedRow;
    selectRow(-1);
    const int first = rowCount();
    m_Model->appendRows(count);
    const int height = m_Owner->ownerRowHeight();
    verticalHeader()->setDefaultSectionSize(height);
    // The minimum section size never exceeds the owner's row height: a height of 14 with a minimum
    // of 20 lowers the minimum to 14, while a height of 24 leaves it at 20.
    verticalHeader()->setMinimumSectionSize(qMin(height, verticalHeader()->minimumSectionSize()));
    // Only the appended rows get the height explicitly; earlier rows keep theirs.
    for (int row = first; row < rowCount(); ++row)
        setRowHeight(row, height);
    selectRow(before);
}

void FTable::selectRow(int row)
{
    // -1 always clears, even when no row is selected. Any other row outside the model clears the
    // selection but is still stored in m_SelectedRow, with nothing selected.
    if (row == -1) {
        selectionModel()->clearSelection();
        m_SelectedRow = -1;
        return;
    }
    if (row == m_SelectedRow)
        return;
    selectionModel()->clearSelection();
    if (row >= 0 && row < rowCount() && columnCount() > 0)
        selectionModel()->select(QItemSelection(m_Model->index(row, 0), m_Model->index(row, columnCount() - 1)),
                                 QItemSelectionModel::Select);
    // The old row and the new row are both repainted, because paintCell draws each cell's
    // selection state.
    repaintRow(m_SelectedRow);
    repaintRow(row);
    m_SelectedRow = row;
}

void FTable::repaintRow(int row)
{
    // Rows outside the model, including -1, repaint nothing.
    if (row < 0 || row >= rowCount())
        return;
    const QRect first = visualRect(m_Model->index(row, 0));
    // The first cell gives the row's top and height; the strip spans the whole viewport so every
    // column repaints.
    viewport()->update(QRect(0, first.top(), viewport()->width(), first.height()));
}

void FTable::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Moving the current index off the edited cell closes the editor before the view updates.
    if (m_Editor && current != QModelIndex(m_EditedCell))
        endEdit();
    QTableView::currentChanged(current, previous);
}

QRect FTable::selectedRowRect() const
{
    if (m_SelectedRow < 0 || m_SelectedRow >= rowCount())
        return QRect();
    // The rectangle is in table coordinates: the viewport's y offset inside the table is added to
    // the row's position within the viewport.
    return QRect(0, viewport()->y() + rowViewportPosition(m_SelectedRow), width(), rowHeight(m_SelectedRow));
}

void FTable::clearSelection()
{
    selectionModel()->clearSelection();
    // Unlike selectRow(-1), this also clears the current index, and NoUpdate leaves the selection
    // model otherwise untouched.
    selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    m_SelectedRow = -1;
}

void FTable::setCurrentCell(int row, int column)
{
    // A display array shows its current row as the selected row; its current cell never moves.
    if (!m_Owner->ownerNode()->hasAttribute(attrs::dialogType) || isDisplayArray())
        return;
    // Without a dialog type the current cell also stays put. Header updates are held off while the
    // index moves, and NoUpdate keeps the selection as it is.
    horizontalHeader()->setUpdatesEnabled(false);
    selectionModel()->setCurrentIndex(m_Model->index(row, column), QItemSelectionModel::NoUpdate);
    horizontalHeader()->setUpdatesEnabled(true);
}

int FTable::currentRow() const
{
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

int FTable::currentColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() : -1;
}

int FTable::rowHeightAt0() const
{
    return rowCount() > 0 ? rowHeight(0) : 0;
}

int FTable::topMargin() const
{
    return horizontalHeader()->isHidden() ? 0 : horizontalHeader()->height();
}

bool FTable::isLastRowPartial() const
{
    const int height = m_Owner->ownerRowHeight();
    // The last row is partial when rows don't fill the viewport exactly, or when a horizontal
    // scroll bar covers part of it; for example, a 100 pixel viewport with 18 pixel rows leaves 10
    // pixels of a sixth row.
    return (height > 0 && viewport()->height() % height != 0) || horizontalScrollBar()->isVisible();
}

int FTable::copyRowCount() const
{
    const int pageSize = boundedPageSize(m_Owner->ownerNode()->attribute(attrs::pageSize));
    const int height = rowHeightAt0();
    // One row beyond the page size is copied when the last visible row is cut off; a page size of
    // 5 with a partial row gives 6, bounded by the rows there are.
    const int rows = height > 0 && viewport()->height() % height != 0 ? pageSize + 1 : pageSize;
    return qBound(0, rows, rowCount());
}

void FTable::valueChanged(const Value* value)
{
    m_Model->valueChanged(value);
}

FWidget* FTable::createCellWidget(Value* value, Decoration* decoration, int column, QObject* filter)
{
    // Decorations without a cell widget get an FTableEdit, which is not placed in any cell here.
    // All others get a frameless field widget parented to the viewport, and the given filter sees
    // its events.
    if (!decoration->wantsCellWidget())
        return new FTableEdit(m_View, value, decoration, this);
    FWidget* field = decoration->createFieldWidget(value, viewport());
    // A null field, or one without a widget, is returned as it is and not placed.
    if (!field || !field->widget())
        return field;
    if (auto* frame = qobject_cast<QFrame*>(field->widget()))
        frame->setFrameShape(QFrame::NoFrame);
    field->widget()->installEventFilter(filter);
    const QModelIndex cell = m_Model->index(value->row(), column);
    // A row beyond the table's rows has no cell: its widget is not shown loose in the table.
    if (cell.isValid())
        setIndexWidget(cell, field->widget());
    else
        field->widget()->hide();
    return field;
}

// Painting

void FTable::paintCell(QPainter* painter, int row, int column, const QStyleOptionViewItem& option) const
{
    const Value* value = m_Owner->valueAt(row, column);
    FWidget* field = value ? value->fieldWidget() : nullptr;
    const Decoration* decoration = field ? field->decoration() : nullptr;
    // A permanent cell widget is recolored on every paint so that it follows the row's selection.
    if (decoration && decoration->wantsCellWidget() && value->hasWidget())
        colorCellWidget(value->widget(), value, row, column, option.palette);
    const bool selected = option.state & QStyle::State_Selected;
    // A table item paints the cell itself. A cell with a widget and no item is left to its widget.
    // Otherwise only the background is filled.
    if (FTableItem* item = field ? field->tableItem() : nullptr)
        item->paint(painter, option.rect, option.palette, selected);
    else if (!value || !value->hasWidget())
        painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
}

void FTable::colorCellWidget(QWidget* widget, const Value* value, int row, int column, const QPalette& palette) const
{
    const QItemSelectionModel* selection = selectionModel();
    CellColors colors;
    // A cell in the selected row takes highlight colors. The exception is the current cell, which
    // keeps its own colors unless the highlightCurrentCell style attribute equals values::one.
    if (selection->hasSelection() && selection->isRowSelected(row, QModelIndex())
        && (column != currentColumn()
            || m_Owner->ownerNode()->styleAttribute(styleAttrs::highlightCurrentCell) == values::one)) {
        colors = {palette.color(QPalette::Highlight), palette.color(QPalette::HighlightedText)};
    } else {
        colors = cellColors(value->fieldWidget(), palette, ColorSpec(value->styleAttribute(styleAttrs::textColor)),
                            ColorSpec(value->styleAttribute(styleAttrs::backgroundColor)));
    }
    QPalette shown = widget->palette();
    // The background and foreground are set for the window, editor and button roles alike, so any
    // kind of widget picks them up.
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        shown.setColor(role, colors.background);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        shown.setColor(role, colors.foreground);
    // Set only when it changes: a new palette repaints the widget, which must not paint the cell again.
    if (shown != widget->palette()) {
        widget->setAutoFillBackground(true);
        widget->setPalette(shown);
    }
}

int FTable::contentWidthAt(int row, int column) const
{
    const Value* value = m_Owner->valueAt(row, column);
    const FTableItem* item = value && value->fieldWidget() ? value->fieldWidget()->tableItem() : nullptr;
    // Cells without a table item add nothing to a fitted width; others add fittedMargin, so 40
    // pixels of text fit in 46.
    return item ? item->correctWidth() + fittedMargin : 0;
}

// Editing

QWidget* FTable::createEditor(int row, int column)
{
    // A negative row, a missing value or decoration, or a field without a widget yields no editor;
    // a field without a widget is deleted here.
    Value* cell = row < 0 ? nullptr : m_Owner->valueAt(row, column);
    Decoration* decoration = cell ? m_Owner->decorationAt(column) : nullptr;
    FWidget* editor = decoration ? decoration->createFieldWidget(cell, viewport()) : nullptr;
    if (!editor || !editor->widget()) {
        delete editor;
        return nullptr;
    }
    QWidget* widget = editor->widget();
    if (auto* frame = qobject_cast<QFrame*>(widget))
        frame->setFrameStyle(QFrame::NoFrame);
    else if (auto* line = qobject_cast<QLineEdit*>(widget))
        line->setFrame(false);
    // The text drawn in the cell must not show through the editor.
    widget->setAutoFillBackground(true);
    // The editor starts from the cell's current value and from the cursor of the decoration's
    // parent.
    editor->attributeChanged(attrs::value, cell->attribute(attrs::value));
    if (const Node* container = decoration->parent())
        editor->attributeChanged(attrs::cursor, container->attribute(attrs::cursor));
    // The Value keeps the editor so that selectEditorText and releaseCellWidgets can find it.
    cell->setCellEditor(editor);
    // The editor is one pixel shorter than the first row, and at least 1 pixel tall, so it stays
    // within the row.
    widget->setMaximumHeight(qMax(1, rowHeightAt0() - 1));
    return widget;
}

void FTable::editCurrentCell()
{
    const QModelIndex current = currentIndex();
    const Decoration* decoration = current.isValid() ? m_Owner->decorationAt(current.column()) : nullptr;
    // Only one editor exists at a time, and only for cells whose decoration has no permanent
    // widget.
    if (!decoration || decoration->wantsCellWidget() || isEditing())
        return;
    QWidget* editor = createEditor(current.row(), current.column());
    if (!editor)
        return;
    m_Editor = editor;
    m_EditedCell = current;
    setIndexWidget(current, editor);
}

void FTable::selectEditorText() const
{
    const Value* cell = m_Editor ? m_Owner->valueAt(m_EditedCell.row(), m_EditedCell.column()) : nullptr;
    const FWidget* editor = cell ? cell->cellEditor() : nullptr;
    FLineEdit* line = editor ? editor->lineEdit() : nullptr;
    // The text of a read-only line editor stays unselected.
    if (line && !line->isReadOnly())
        line->selectAll();
}

void FTable::setNoEditMode()
{
    const int column = currentColumn();
    const Decoration* decoration = m_Owner->decorationAt(column);
    // Column 0, columns outside the model and columns with a permanent widget never close the
    // editor.
    if (column < 1 || column >= columnCount() || !decoration || decoration->wantsCellWidget())
        return;
    endEdit();
}

void FTable::endEdit()
{
    QWidget* editor = m_Editor;
    if (!editor)
        return;
    // m_Editor is cleared first, so a nested call made during this one returns at once.
    m_Editor = nullptr;
    // Keys typed next go to the table, which hands them to its owner: none is lost.
    if (editor->isAncestorOf(QApplication::focusWidget()) || editor->hasFocus())
        QWidget::setFocus();
    // The table deletes the editor later, and its Value drops the editor then; meanwhile it takes no input.
    editor->hide();
    setIndexWidget(m_EditedCell, nullptr);
    m_EditedCell = QPersistentModelIndex();
}

void FTable::releaseCellWidgets(const Value* value)
{
    // Both the value's permanent widget and its cell editor are released from the value's row.
    releaseWidget(value->hasWidget() ? value->widget() : nullptr, value->row());
    if (const FWidget* editor = value->cellEditor())
        releaseWidget(editor->widget(), value->row());
}

void FTable::releaseWidget(QWidget* widget, int row)
{
    if (!widget)
        return;
    // The current editor goes through endEdit so that m_Editor and m_EditedCell are cleared as
    // well.
    if (widget == m_Editor) {
        endEdit();
        return;
    }
    // Otherwise the row's cells are searched and the first one holding the widget is emptied; a
    // widget found nowhere in the row is left alone.
    for (int column = 0; column < columnCount(); ++column) {
        const QModelIndex cell = m_Model->index(row, column);
        if (indexWidget(cell) == widget) {
            setIndexWidget(cell, nullptr);
            return;
        }
    }
}

bool FTable::isDisplayArray() const
{
    return m_Owner->ownerNode()->attribute(attrs::dialogType) == values::DisplayArray;
}

bool FTable::isPasswordColumn(int column) const
{
    const Decoration* decoration = m_Owner->decorationAt(column);
    return decoration && decoration->attribute(attrs::isPassword) == values::one;
}

// Properties

QString FTable::columnLabels() const
{
    QStringList labels;
    // Column 0 is left out, as in tableCopyText, and labels are joined with commas, for example
    // A,B.
    for (int column = 1; column < columnCount(); ++column)
        labels.append(columnLabel(column));
    return labels.join(QLatin1Char(','));
}

QString FTable::currRow() const
{
    // Rows are reported 1-based, so row index 2 gives 3, and -1 means there is none. A display
    // array reports its selected row; other dialogs report their current row.
    if (isDisplayArray())
        return QString::number(m_SelectedRow < 0 ? -1 : m_SelectedRow + 1);
    return QString::number(currentRow() < 0 ? -1 : currentRow() + 1);
}

QString FTable::currCol() const
{
    // The result is values::one unless the owner copies rows and the table is not a display array;
    // then it is the current column index, or -1 when there is none.
    if (!m_Owner->copiesRows() || isDisplayArray())
        return values::one;
    return QString::number(currentColumn());
}

int FTable::visiblePageSize() const
{
    return m_Owner->ownerVisiblePageSize();
}

QSize FTable::sizeHint() const
{
    const QSize hint = m_Owner->ownerSizeHint();
    // Each dimension is capped at 32000 pixels.
    return QSize(qMin(hint.width(), 32000), qMin(hint.height(), 32000));
}

// Clipboard

QString FTable::cellCopyText(int row, int column) const
{
    return m_Model->cellText(row, column);
}

QString FTable::columnCopyText(int column) const
{
    QString text;
    // One line per copied row, each ending in a line feed, the last one included.
    for (int row = 0; row < copyRowCount(); ++row)
        text += cellCopyText(row, column) + QLatin1Char('\n');
    return text;
}

QString FTable::rowCopyText(int row) const
{
    QString text;
    // Hidden and zero-width columns are skipped. Unlike tableCopyText, column 0 is included, and
    // every cell ends in a tab.
    for (int column = 0; column < columnCount(); ++column) {
        if (columnWidth(column) <= 0 || isColumnHidden(column))
            continue;
        text += (isPasswordColumn(column) ? passwordCopy : cellCopyText(row, column)) + QLatin1Char('\t');
    }
    return text;
}

QString FTable::tableCopyText() const
{
    QString text;
    for (int row = 0; row < copyRowCount(); ++row) {
        // From column 1 on and for copyRowCount rows, each cell ends in a tab and each row in a
        // line feed; password columns copy as passwordCopy.
        for (int column = 1; column < columnCount(); ++column)
            text += (isPasswordColumn(column) ? passwordCopy : cellCopyText(row, column)) + QLatin1Char('\t');
        text += QLatin1Char('\n');
    }
    return text;
}

void FTable::copyCell()
{
    // m_ContextRow and m_ContextColumn come from the latest mouse press or context menu event.
    QApplication::clipboard()->setText(cellCopyText(m_ContextRow, m_ContextColumn));
}

void FTable::copyColumn()
{
    QApplication::clipboard()->setText(columnCopyText(m_ContextColumn));
}

void FTable::copyRow()
{
    QApplication::clipboard()->setText(rowCopyText(m_ContextRow));
}

void FTable::copyTable()
{
    QApplication::clipboard()->setText(tableCopyText());
}

// Events

void FTable::keyPressEvent(QKeyEvent* event)
{
    // The table has no key navigation of its own: the owner's box decides.
    if (QWidget* box = parentWidget())
        QCoreApplication::sendEvent(box, event);
}

void FTable::focusInEvent(QFocusEvent* event)
{
    // Focus is accepted only while the view's focus node is the owner node; otherwise the event is
    // dropped.
    if (m_View->focusNode() == m_Owner->ownerNode())
        QTableView::focusInEvent(event);
}

void FTable::contextMenuEvent(QContextMenuEvent* event)
{
    // The flag is read and reset in one step, so a Control + right press swallows exactly one
    // menu.
    if (std::exchange(suppressNextContextMenu, false))
        return;
    // Opening the menu ends any pending context menu request that mousePressEvent set.
    m_Owner->setContextMenuPending(false);
    const QPoint at = viewport()->mapFromGlobal(event->globalPos());
    m_ContextRow = rowAt(at.y());
    m_ContextColumn = columnAt(at.x());
    // The menu runs the event loop: the peer may leave or remove the table before it closes.
    const Controller::DeleteGuard guard(m_View->controller());
    // alive becomes null if the table is deleted while the menu is open.
    QPointer<FTable> alive(this);
    QMenu menu;
    m_View->actionRegistry().buildActionPopup(&menu);
    if (!menu.isEmpty())
        menu.addSeparator();
    const bool password = isPasswordColumn(m_ContextColumn);
    const auto add = [&menu, alive](const QString& text, void (FTable::*slot)()) {
        QAction* action = menu.addAction(text);
        // The slot runs through the QPointer rather than this, so an action triggered after
        // deletion does nothing; the connection is tied to the menu and ends with it.
        connect(action, &QAction::triggered, &menu, [alive, slot] {
            if (alive)
                (alive.data()->*slot)();
        });
        return action;
    };
    // Cell and column copies are disabled on a password column; row and table copies stay enabled
    // because they mask password cells.
    add(menuTexts::copyCell, &FTable::copyCell)->setEnabled(!password);
    add(menuTexts::copyVisibleColumn, &FTable::copyColumn)->setEnabled(!password);
    if (m_Owner->copiesRows()) {
        add(menuTexts::copyRow, &FTable::copyRow);
        add(menuTexts::copyVisibleTable, &FTable::copyTable);
    }
    menu.exec(event->globalPos());
}

void FTable::mousePressEvent(QMouseEvent* event)
{
    // The QTableView handling is not called: a click never moves the current cell or the selection.
    if (m_View->focusWidget() == parentWidget() && !hasFocus())
        QWidget::setFocus();
    // The flag is set before any other check, so even a press with other buttons held swallows the
    // next menu.
    if (event->button() == Qt::RightButton && (event->modifiers() & Qt::ControlModifier))
        suppressNextContextMenu = true;
    const QPoint at = event->position().toPoint();
    m_ContextRow = rowAt(at.y());
    m_ContextColumn = columnAt(at.x());
    // The cell under the pointer is recorded for every press, but only a lone press without
    // modifiers moves focus or reaches the owner.
    if (!pressedAlone(event))
        return;
    m_View->setFocusInNode(m_Owner->ownerNode());
    const bool validCell = m_ContextRow >= 0 && m_ContextColumn >= 0;
    // A right press on a cell other than the current one marks a context menu as pending for the
    // owner; contextMenuEvent clears that mark.
    if (event->button() == Qt::RightButton && validCell
        && (m_ContextRow != currentRow() || m_ContextColumn != currentColumn()))
        m_Owner->setContextMenuPending(true);
    m_Owner->cellClicked(m_ContextRow, m_ContextColumn);
}

// Releases and moves do nothing, so QTableView's drag selection and press tracking never run.
void FTable::mouseReleaseEvent(QMouseEvent*)
{}

void FTable::mouseMoveEvent(QMouseEvent*)
{}

void FTable::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Only a lone left double-click acts.
    if (event->button() != Qt::LeftButton || !pressedAlone(event))
        return;
    if (isDisplayArray()) {
        // In a display array, a double-click performs the registry's accept action, if there is
        // one, with an empty argument.
        if (ActionNode* accept = m_View->actionRegistry().findAction(keyWords::accept))
            accept->perform(QString());
        return;
    }
    // In other dialogs QTableView handles the double-click; the NoEditTriggers setting keeps it
    // from opening an editor.
    QTableView::mouseDoubleClickEvent(event);
}

void FTable::scrollTo(const QModelIndex&, ScrollHint)
{
    // Paging is the ZRE's: the content always stays at the top.
}
