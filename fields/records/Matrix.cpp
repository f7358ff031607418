/*
 * Shows a list's rows either stepped through the parent's grid, one field widget per row, or in an
 * FTable whose column 0 is hidden and column 1 holds the rows. It never moves itself: user moves
 * become queued currentRow changes, and the ZRE's answer arrives as currentRow and offset changes
 * that only set flags. endUpdate then selects or highlights the row, and syncDisplay focuses it
 * and puts in any text typed into a row that was not yet current. m_CellMovesEnabled is off while
 * rows are built or synchronised, so the table's own changes are not sent as moves.
 */
#include "fields/records/Matrix.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWheelEvent>

#include "core/look/ColorSpec.h"
#include "core/look/GridPlacement.h"
#include "core/look/PlainToolTip.h"
#include "core/protocol/Names.h"
#include "core/tree/ControllerUI.h"
#include "core/tree/NodeKind.h"
#include "core/tree/View.h"
#include "core/tree/ViewServices.h"
#include "fields/base/Decoration.h"
#include "fields/base/FWidget.h"
#include "fields/base/Value.h"
#include "fields/edit/FLineEdit.h"
#include "fields/records/FTable.h"
#include "fields/records/ListRequests.h"
#include "fields/records/RowMoves.h"

namespace {
// A Matrix lays its rows out in steps when it was made with a step; later steps do not switch it.
bool madeStepped(const AttributeMap& attributes)
{
    // Example: stepY "1" with stepX "0" gives a table; stepY "2" or any nonzero stepX gives
    // stepped rows. An attribute that does not parse reads as 0.
    return attributes.value(attrs::stepY).toInt() > 1 || attributes.value(attrs::stepX).toInt() != 0;
}

void setTableBackground(QWidget* table, const QColor& color)
{
    // Both Base and Window change, so the cells and the area around them share the colour.
    QPalette palette = table->palette();
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Window, color);
    table->setPalette(palette);
}

QColor applicationColor(QPalette::ColorRole role)
{
    // The Active group is read, so the colour does not depend on whether the table has the focus.
    return QApplication::palette().color(QPalette::Active, role);
}
} // namespace

Matrix::Matrix(Node* parent, const AttributeMap& attributes, View* view)
    : ValueContainerNode(parent, attributes, view)
    , m_Stepped(madeStepped(attributes))
    , m_Relay(this)
{
    // These defaults are set only after m_Stepped was taken from the attributes as given, so they
    // never decide the layout.
    setAttribute(attrs::stepY, values::one, false);
    setAttribute(attrs::stepX, values::zero, false);
    setAttribute(attrs::columnCount, values::one, false);
    setAttribute(attrs::active, values::zero, false);
}

Matrix::~Matrix()
{
    // The table goes while this object is whole: its last events reach a Matrix that can still answer.
    if (m_Table) {
        // Returning here skips the filter removal below, which concerns the stepped rows only,
        // since m_Table exists only in table mode.
        m_Table->setEnabled(false);
        delete m_Table.data();
        return;
    }
    // The parent's widget is only shown in: the node part must neither hide nor delete it.
    markNoWidget();
    // The rows' widgets go with the node part: none of them may call on the Matrix then.
    for (const Value* row : values()) {
        if (!row->hasWidget())
            continue;
        row->widget()->removeEventFilter(this);
        for (QWidget* inner : row->widget()->findChildren<QWidget*>())
            inner->removeEventFilter(this);
    }
}

// Attributes as numbers

int Matrix::currentRow() const
{
    // Read as an int of the peer: it fits.
    return int(PagePosition::of(this).current);
}

bool Matrix::isDisplayArray() const
{
    return attribute(attrs::dialogType) == values::DisplayArray;
}

int Matrix::columnCount() const
{
    // A "columnCount" of 0 or below would divide by zero: the rows then form one column.
    return qMax(1, intAttribute(attrs::columnCount));
}

Value* Matrix::currentValue() const
{
    // m_CurrentIndex is a window row set by syncDisplay; -1 means no current row on the page.
    return m_CurrentIndex >= 0 ? valueAt(m_CurrentIndex) : nullptr;
}

// Geometry: the Decoration's, repeated over the page in steps

int Matrix::posY() const
{
    const Decoration* shown = currentDecoration();
    return shown ? shown->posY() : Node::posY();
}

int Matrix::posX() const
{
    const Decoration* shown = currentDecoration();
    return shown ? shown->posX() : Node::posX();
}

int Matrix::width() const
{
    const Decoration* shown = currentDecoration();
    if (!shown)
        return Node::width();
    // A decoration's gridWidth, when present, is preferred over its pixel width.
    return shown->hasAttribute(attrs::gridWidth) ? shown->gridWidth() : shown->width();
}

int Matrix::gridWidth() const
{
    const Decoration* shown = currentDecoration();
    const int base = shown ? shown->gridWidth() : Node::gridWidth();
    // Steps come from the peer: the span is taken in 64 bits and bounded as a grid takes it.
    return boundedGridExtent(base + qint64(columnCount() - 1) * intAttribute(attrs::stepX));
}

int Matrix::gridHeight() const
{
    const Decoration* shown = currentDecoration();
    const int base = shown ? shown->gridHeight() : Node::gridHeight();
    // Rows per column by integer division: a pageSize of 10 over 3 columns gives 3, so the height
    // is base + 2 × stepY.
    const int rows = boundedPageSize(attribute(attrs::pageSize)) / columnCount();
    return boundedGridExtent(base + qint64(rows - 1) * intAttribute(attrs::stepY));
}

void Matrix::placeChild(Node* child)
{
    // Only Value children get the special handling; every other child is placed as usual.
    if (child->kind() != NodeKind::Value) {
        ValueContainerNode::placeChild(child);
        return;
    }
    // A stepped row stands in the parent's grid at its own place; a table row needs no placing.
    if (m_Stepped && parent())
        parent()->placeChild(child);
}

// Focus

void Matrix::setFocus()
{
    // Stepped rows live in the parent's widget, so each Page ancestor takes the focus; in both
    // modes syncDisplay then gives the focus to the current row.
    if (m_Stepped) {
        for (Node* ancestor = parent(); ancestor; ancestor = ancestor->parent())
            if (ancestor->kind() == NodeKind::Page)
                ancestor->setFocus();
    } else {
        Node::setFocus();
    }
    syncDisplay(true);
}

void Matrix::setFocusInPlace()
{
    // The edit actions follow whether the current row's editor is a line edit with selected text;
    // the row keeps the focus where it is.
    if (ViewServices* services = view()->services()) {
        const Value* current = currentValue();
        const auto* edit = current ? qobject_cast<const QLineEdit*>(current->editWidget()) : nullptr;
        services->updateEditActions(this, edit && edit->hasSelectedText());
    }
    syncDisplay(false);
}

void Matrix::syncCursor()
{
    const QString pending = view()->cursor();
    // Only when the view holds a reported cursor that differs from this node's own is that own
    // cursor sent again, through the fall-through branch that passes it to every row.
    if (pending != cursorText(CursorSentinel::NotReported) && currentValue() && attribute(attrs::cursor) != pending)
        attributeChanged(attrs::cursor, attribute(attrs::cursor));
}

void Matrix::reportCursor()
{
    // A display array reports no cursor.
    if (Value* current = currentValue(); current && !isDisplayArray())
        current->reportCursor();
}

void Matrix::clearFocus()
{
    // An editable table re-applies its current row and closes the open edit when it loses the
    // focus.
    if (m_Table && !isDisplayArray()) {
        applyAttribute(attrs::currentRow);
        m_Table->setNoEditMode();
    }
    if (Value* current = currentValue())
        current->clearFocus();
}

int Matrix::kind() const
{
    return NodeKind::Matrix;
}

QString Matrix::comment() const
{
    // A display array shows no comment.
    return isDisplayArray() ? QString() : ValueContainerNode::comment();
}

// Clipboard

void Matrix::copy()
{
    if (Value* current = currentValue())
        current->copy();
}

void Matrix::cut()
{
    if (Value* current = currentValue())
        current->cut();
}

void Matrix::paste()
{
    if (Value* current = currentValue())
        current->paste();
}

bool Matrix::canPaste() const
{
    const Value* current = currentValue();
    // Pasting needs an active Matrix ("1"), an editable list and a current row that allows it.
    return current && attribute(attrs::active) == values::one && !isDisplayArray() && current->canPaste();
}

// Attribute changes

void Matrix::attributeChanged(const QString& name, const QString& value)
{
    // Position changes only set a flag: endUpdate acts once, so a currentRow and an offset
    // arriving in the same update move the row a single time.
    if (name == attrs::currentRow || name == attrs::offset) {
        m_PositionChanged = true;
    } else if (name == attrs::active) {
        applyActive(value);
    } else if (name == attrs::dialogType) {
        applyDialogType(value);
    } else if (name == attrs::numAlign) {
        m_AlignmentPending = true;
    } else if (m_Table && name == attrs::width) {
        // The width names the value's width; the pixels go to column 1, the only visible one.
        m_Table->setColumnWidth(1, valueWidth(value.toInt()));
    } else if (m_Table && name == attrs::comment) {
        m_Table->setToolTip(plainToolTip(value));
    } else if (m_Table && name == attrs::fontPitch) {
        if (Decoration* shown = currentDecoration())
            shown->applyFont(m_Table);
    } else if (m_Table && name == attrs::pageSize) {
        // Rows are only added: a smaller pageSize leaves the extra table rows in place.
        const int rows = boundedPageSize(value);
        if (rows > m_Table->rowCount())
            m_Table->appendRows(rows - m_Table->rowCount());
    } else if (m_Table && name == attrs::hidden) {
        // In stepped mode "hidden" falls through to the rows like any other attribute.
        if (value == values::one)
            Node::hide();
        else
            Node::show();
    } else {
        // Every attribute not handled above goes to each row.
        for (Value* row : values())
            row->attributeChanged(name, value);
    }
}

void Matrix::applyActive(const QString& value)
{
    // Becoming active forces the next endUpdate to show the current row again.
    if (value == values::one)
        m_PositionChanged = true;
    // Stepped rows each take the active state; a table is enabled or disabled as a whole, losing
    // its selection and turning grey when inactive.
    if (m_Stepped) {
        for (Value* row : values())
            row->attributeChanged(attrs::active, value);
    } else if (m_Table) {
        m_Table->setEnabled(value == values::one);
        if (value == values::zero) {
            m_Table->selectRow(-1);
            setTableBackground(m_Table, applicationColor(QPalette::Window));
        } else {
            setTableBackground(m_Table, applicationColor(QPalette::Base));
            for (const Value* row : values())
                if (row->hasWidget())
                    row->widget()->setEnabled(true);
        }
    }
    // An inactive field shows its resting alignment.
    if (const Value* current = currentValue(); value == values::zero && current && current->fieldWidget())
        current->fieldWidget()->updateAlignment();
}

void Matrix::applyDialogType(const QString& value)
{
    // The alignment waits for endUpdate; every row hears the new type before read-only and
    // highlight are set.
    m_AlignmentPending = true;
    if (m_Table)
        m_Table->clearSelection();
    const QList<Value*> rows = values();
    for (Value* row : rows)
        row->attributeChanged(attrs::dialogType, value);
    const bool displayArray = value == values::DisplayArray;
    for (int index = 0; index < rows.size(); ++index) {
        if (FWidget* field = rows.at(index)->fieldWidget()) {
            field->setReadOnly(displayArray);
            // Only the row at m_CurrentWindowRow is highlighted, and only in a display array.
            field->setHighlighted(displayArray && index == m_CurrentWindowRow);
        }
    }
    // A query starts on its first row.
    if (m_Table && value == values::Construct)
        attributeChanged(attrs::currentRow, values::zero);
}

// Widgets

void Matrix::createWidget()
{
    Decoration* shown = decoration();
    QWidget* parentWidget = parent() ? parent()->widget() : nullptr;
    // Stepped: the Matrix's widget is the parent's widget, and its font comes from the decoration.
    if (m_Stepped) {
        // The rows stand in the parent's widget, which stays the parent's: the widget's owner is noted so
        // that it is given back once the node part has taken the widget as the Matrix's own.
        m_ShownIn = parentWidget;
        m_ShownInOwner = parentWidget ? view()->nodeOfWidget(parentWidget) : nullptr;
        setWidget(parentWidget);
        shown->updateFont();
    } else {
        auto* table = new FTable(parentWidget, widgetName(), view(), this);
        m_Table = table;
        setWidget(table);
        table->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        shown->updateFont();
        // One column of rows, without a header: column 0 is the table's hidden one.
        table->horizontalHeader()->hide();
        // Both filters feed the relay: wheel, resize, show and key events of the table and of its
        // viewport.
        table->installEventFilter(&m_Relay);
        table->viewport()->installEventFilter(&m_Relay);
        // Two columns: column 0, kept at width 0, and column 1, which shows the rows.
        table->addColumn(QString());
        table->addColumn(QString());
        table->setColumnWidth(0, 0);
        table->setShowGrid(true);
        if (parent())
            parent()->placeChild(this);
        applyAttribute(attrs::pageSize);
        shown->applyAttribute(attrs::fontPitch);
    }
    shown->applyAttribute(attrs::width);
    shown->applyAttribute(attrs::comment);
}

void Matrix::widgetsCreated()
{
    // std::exchange clears the note, so the parent's widget is given back only once: to its noted
    // owner, or unregistered when it had none.
    if (QWidget* shownIn = std::exchange(m_ShownIn, nullptr)) {
        if (Node* owner = std::exchange(m_ShownInOwner, nullptr))
            view()->registerWidget(shownIn, owner);
        else
            view()->unregisterWidget(shownIn);
    }
    // The dialog type and active state are applied once all rows exist, then the position is
    // brought up to date.
    applyAttribute(attrs::dialogType);
    applyAttribute(attrs::active);
    endUpdate();
}

FWidget* Matrix::createValueWidget(Value* value)
{
    Decoration* shown = decoration();
    if (m_Stepped) {
        // A stepped row gets its field widget in the parent's widget; its widgets are filtered
        // like the table's.
        FWidget* field = shown->createFieldWidget(value, widget());
        if (field)
            filterRowWidgets(field);
        return field;
    }
    if (!m_Table)
        return nullptr;
    // Building a cell widget may move the table's current cell; that move must not be sent as the
    // user's.
    m_CellMovesEnabled = false;
    FWidget* field = m_Table->createCellWidget(value, shown, 1, &m_Relay);
    m_CellMovesEnabled = true;
    return field;
}

void Matrix::releaseCellWidgets(Value* value)
{
    if (m_Table)
        m_Table->releaseCellWidgets(value);
}

void Matrix::filterRowWidgets(const FWidget* field)
{
    if (QWidget* outer = field->widget())
        outer->installEventFilter(&m_Relay);
    // A line edit inside the field's widget needs its own filter, as key events go to it directly.
    if (QWidget* edit = field->lineEdit(); edit && edit != field->widget())
        edit->installEventFilter(&m_Relay);
}

void Matrix::show()
{
    // A stepped Matrix has no widget of its own to show or hide: the parent's widget stays as it
    // is.
    if (m_Table)
        Node::show();
}

void Matrix::hide()
{
    if (m_Table)
        Node::hide();
}

// Look: a stepped Matrix has only its rows; the parent's widget keeps its own look.

void Matrix::applyFontAndBackground()
{
    if (m_Table)
        Node::applyFontAndBackground();
}

void Matrix::setColors(const ColorSpec& text, const ColorSpec& background)
{
    if (!m_Table)
        return;
    // The palette is reset first so an earlier colour does not linger; the background is the
    // style's, grey when inactive, or the default.
    m_Table->setPalette(QPalette());
    if (background.isValid())
        setTableBackground(m_Table, background.color());
    else if (attribute(attrs::active) == values::zero)
        setTableBackground(m_Table, applicationColor(QPalette::Window));
    if (text.isValid()) {
        QPalette palette = m_Table->palette();
        palette.setColor(QPalette::Text, text.color());
        palette.setColor(QPalette::WindowText, text.color());
        m_Table->setPalette(palette);
    }
}

void Matrix::setBackgroundPixmap(const QPixmap& pixmap, bool inherited)
{
    if (m_Table)
        Node::setBackgroundPixmap(pixmap, inherited);
}

// End of an update

void Matrix::endUpdate()
{
    // Whatever was suppressed during the update, moves are the user's again from here.
    m_CellMovesEnabled = true;
    if (std::exchange(m_PositionChanged, false)) {
        const PagePosition at = PagePosition::of(this);
        const qint64 rel = at.current - at.offset;
        if (m_Table)
            moveRowInTable(rel, at.pageSize);
        else
            moveRowInGrid(rel, at.pageSize);
        m_CurrentWindowRow = rel;
        // The context menu is posted through the event loop, so it opens after this update has
        // finished.
        if (view()->focusInNode() == this && m_ContextMenuPending)
            QTimer::singleShot(0, this, &Matrix::postContextMenu);
    }
    // The dialog type is applied again at each end of update until the last row's widget exists.
    if (m_DialogTypePending) {
        applyAttribute(attrs::dialogType);
        const QList<Value*> rows = values();
        if (!rows.isEmpty() && !rows.last()->isWidgetPending())
            m_DialogTypePending = false;
    }
    if (std::exchange(m_AlignmentPending, false))
        for (const Value* row : values())
            if (FWidget* field = row->fieldWidget())
                field->updateAlignment();
    // A context menu request lasts one update only.
    updateValues();
    m_ContextMenuPending = false;
}

void Matrix::moveRowInGrid(qint64 rel, qint64 pageSize)
{
    // Example: current 12 and offset 10 give rel 2. The previously highlighted row loses its focus
    // and highlight first.
    if (m_CurrentWindowRow >= 0 && m_CurrentWindowRow < pageSize) {
        if (Value* old = valueAt(int(m_CurrentWindowRow)); old && old->fieldWidget()) {
            old->clearFocus();
            old->fieldWidget()->setHighlighted(false);
        }
    }
    const int current = currentRow();
    // Without a current row on the page nothing is highlighted.
    if (current == -1 || rel < 0 || rel >= pageSize)
        return;
    const Value* row = valueAt(int(rel));
    // A row without its widget yet marks the dialog type pending; endUpdate applies it right after
    // this call.
    if (!row || !row->fieldWidget())
        m_DialogTypePending = true;
    else if (isDisplayArray() && current >= 0)
        row->fieldWidget()->setHighlighted(true);
}

void Matrix::moveRowInTable(qint64 rel, qint64 pageSize)
{
    m_CellMovesEnabled = false;
    // Selecting repaints the rows that change.
    if (currentRow() == -1 || rel < 0 || rel >= pageSize)
        m_Table->selectRow(-1);
    if (rel >= 0 && rel < m_Table->rowCount())
        m_Table->selectRow(int(rel));
    m_CellMovesEnabled = true;
}

// Display synchronisation

void Matrix::syncDisplay(bool giveFocus)
{
    // The synchronised position is kept for positionChanged.
    m_SyncedRow = attribute(attrs::currentRow);
    m_SyncedOffset = attribute(attrs::offset);
    m_CellMovesEnabled = false;
    const PagePosition at = PagePosition::of(this);
    // A query and a Matrix without a current row start on the first row.
    const bool firstRow = at.current == -1 || attribute(attrs::dialogType) == values::Construct;
    // Example: current 37 and offset 30 give rel 7, on the page when pageSize is 10.
    const qint64 rel = firstRow ? 0 : at.current - at.offset;
    const bool onPage = firstRow || (rel >= 0 && rel < at.pageSize);
    m_PreviousIndex = m_CurrentIndex;
    m_CurrentIndex = -1;
    // A table without a current row shows no selection.
    if (m_Table && at.current == -1) {
        m_Table->selectRow(-1);
        return;
    }
    if (onPage) {
        // On the page: a row of the window.
        m_CurrentIndex = int(rel);
        if (m_Table) {
            showRowInTable(m_CurrentIndex, giveFocus);
        } else if (FWidget* field = currentValue() ? currentValue()->fieldWidget() : nullptr) {
            if (giveFocus)
                field->takeFocus();
            else
                field->takeFocusInPlace();
        }
        m_CurrentWindowRow = rel;
    } else {
        m_CurrentWindowRow = -1;
        if (m_Table) {
            m_Table->selectRow(-1);
            m_Table->clearSelection();
        } else if (widget()) {
            widget()->setFocus();
        }
    }
    const Value* previous = m_PreviousIndex >= 0 ? valueAt(m_PreviousIndex) : nullptr;
    if (giveFocus && previous && previous != currentValue() && previous->fieldWidget())
        previous->fieldWidget()->updateAlignment();

    // A value typed into a row that was not current goes in once the ZRE made the row current.
    Value* current = currentValue();
    // The pending row is absolute: text typed into window row 3 at offset 40 waits for row 43, and
    // goes in only when the ZRE made that row current.
    if (m_PendingRow != -1 && current && m_PendingRow == at.offset + current->row()) {
        current->attributeChanged(attrs::value, m_PendingText);
        current->setFocus();
        if (FWidget* field = current->fieldWidget())
            field->doOnChange();
    }
    // A pending text lasts one synchronisation: if another row became current, it is dropped.
    m_PendingRow = -1;
    m_PendingText = QString();
    m_CellMovesEnabled = true;
}

void Matrix::showRowInTable(int rel, bool giveFocus)
{
    // A display array selects the row when its decoration uses cell widgets; otherwise the table
    // itself takes the focus.
    if (isDisplayArray()) {
        const Decoration* shown = currentDecoration();
        if (shown && shown->wantsCellWidget())
            m_Table->selectRow(rel);
        else if (giveFocus || !m_Table->hasFocus())
            m_Table->QWidget::setFocus();
        return;
    }
    m_Table->setCurrentCell(rel, 1);
    // A row drawn by the table is edited in the editor that the table opens on its cell.
    m_Table->editCurrentCell();
    QWidget* cell = m_Table->indexWidget(m_Table->model()->index(rel, 1));
    const int decorationKind = currentDecoration() ? currentDecoration()->kind() : NodeKind::Plain;
    // Edit and Label rows take the focus in their cell widget, with the text selected when the
    // focus is given.
    if (decorationKind == NodeKind::Edit || decorationKind == NodeKind::Label) {
        if (cell && (giveFocus || !cell->hasFocus())) {
            cell->setFocus();
            if (giveFocus)
                m_Table->selectEditorText();
        }
        return;
    }
    // Other kinds focus the cell widget and then the Value itself.
    if (cell)
        cell->setFocus();
    if (Value* current = currentValue()) {
        if (giveFocus)
            current->setFocus();
        else
            current->setFocusInPlace();
    }
}

bool Matrix::positionChanged() const
{
    // The position is compared as text with what syncDisplay last saw.
    return attribute(attrs::currentRow) != m_SyncedRow || attribute(attrs::offset) != m_SyncedOffset;
}

Node* Matrix::currentValueNode() const
{
    return currentValue();
}

bool Matrix::isValueAtRow(const Node* value, int row) const
{
    return value && valueAt(row) == value;
}

int Matrix::currentCursor() const
{
    return intAttribute(attrs::cursor);
}

QWidget* Matrix::currentEditorWidget() const
{
    const Value* current = currentValue();
    return current ? current->editorWidget() : nullptr;
}

// The user's moves

void Matrix::valueEntered(Value* value, int cursor)
{
    Node* focus = view()->focusNode();
    const qint64 offset = PagePosition::of(this).offset;
    // A press on the row that is already current, while the Matrix has the focus, asks for
    // nothing.
    if (focus == this && offset + value->row() == currentRow())
        return;
    // An edit left open while another node had the focus must not take what is typed next.
    if (m_Table && focus != this)
        m_Table->setNoEditMode();
    if (focus)
        focus->reportCursor();
    if (m_Table) {
        // A table sends the window row; sendCellMove adds the offset.
        sendCellMove(value->row(), 1);
        return;
    }
    // Stepped rows queue the absolute row; an editable list also passes the cursor position.
    view()->eventQueue().queueAttributeChange(this, attrs::currentRow, QString::number(offset + value->row()), false);
    if (!isDisplayArray())
        view()->setCursorPosition(this, cursor);
}

void Matrix::cellClicked(int row, int column)
{
    // A click outside the columns asks for nothing.
    if (column == -1)
        return;
    sendCellMove(row, column);
}

void Matrix::sendCellMove(int row, int column)
{
    // A move asked for while the rows are being built or synchronised, or outside the rows, is not the user's.
    if (!m_CellMovesEnabled || row == -1 || column == -1)
        return;
    const QString absolute = QString::number(PagePosition::of(this).offset + row);
    if (isDisplayArray()) {
        // A display array queues the row without a cursor report; the editable case reports the
        // focused field first and queues with force set.
        view()->eventQueue().queueAttributeChange(this, attrs::currentRow, absolute, false);
        return;
    }
    if (Node* focus = view()->focusNode())
        focus->reportCursor();
    view()->eventQueue().queueAttributeChange(this, attrs::currentRow, absolute, true);
}

void Matrix::typeIntoCell(Value* value, const QString& text)
{
    // The row is asked for now; the text is kept with its absolute row until syncDisplay sees that
    // row current.
    cellClicked(value->row(), 1);
    m_PendingRow = PagePosition::of(this).offset + value->row();
    m_PendingText = text;
}

void Matrix::doRowAction(const QString& name)
{
    RowRules rules;
    // lastRow is at least 0; a display array stops at its last row, an editable list takes
    // RowBound::PastLast.
    rules.lastRow = qMax<qint64>(0, PagePosition::of(this).size - 1);
    rules.bound = isDisplayArray() ? RowBound::Last : RowBound::PastLast;
    rules.pastEnd = PastEndOffset::Fill;
    requestRowAction(this, name, rules);
}

void Matrix::postContextMenu()
{
    sendContextMenuToFocus();
}

// Events of the table and of the rows' widgets

bool Matrix::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Wheel:
        // Wheel turns never scroll the table: they are always consumed and become offset requests.
        requestWheelOffset(this, static_cast<QWheelEvent*>(event)->angleDelta().y());
        return true;
    case QEvent::Resize:
        // Each resize refits the column width and row heights.
        if (m_Table && watched == m_Table && !m_Table->isHidden())
            fitTableToRows();
        return false;
    case QEvent::Show:
        // The size the table shows with becomes its maximum.
        if (m_Table && watched == m_Table)
            m_Table->setMaximumSize(m_Table->size());
        return false;
    case QEvent::KeyPress:
        // Keys are consumed or passed on as handleListKey answers.
        return handleListKey(this, static_cast<QKeyEvent*>(event));
    default:
        return false;
    }
}

void Matrix::fitTableToRows()
{
    // Column 1 fills the inner width: the widget's width less both frames and one pixel.
    m_Table->setColumnWidth(1, m_Table->width() - 2 * m_Table->frameWidth() - 1);
    const int rows = m_Table->rowCount();
    if (rows == 0)
        return;
    // Example: height 230, size hint 200 and 10 rows give 3 extra pixels per row; rows only grow,
    // never shrink.
    const int extra = qRound(double(m_Table->height() - m_Table->sizeHint().height()) / rows);
    if (extra <= 0)
        return;
    const int height = m_Table->rowHeightAt0() + extra;
    for (int row = 0; row < rows; ++row)
        m_Table->setRowHeight(row, height);
}

int Matrix::rowHeight() const
{
    if (m_Table && m_Table->rowCount() > 0)
        return m_Table->rowHeightAt0();
    const Decoration* shown = currentDecoration();
    // Example: a font 13 pixels high gives 18, raised to the minimum of 20, or to the decoration's
    // line height when larger.
    const int fontHeight = QFontMetrics(shown ? shown->font() : QFont()).height() + 5;
    return qMax(qMax(20, fontHeight), shown ? shown->lineHeight() : 0);
}

// The table widget's questions

Value* Matrix::valueAt(int row, int column) const
{
    // Only column 1 holds Values; column 0 is the hidden one.
    return column == 1 ? ValueContainerNode::valueAt(row) : nullptr;
}

Decoration* Matrix::decorationAt(int) const
{
    return currentDecoration();
}

int Matrix::columnOf(const Value* value) const
{
    // Every Value of this Matrix is in column 1.
    return value && value->container() == this ? 1 : -1;
}

QSize Matrix::ownerSizeHint() const
{
    const int frame = 2 * m_Table->frameWidth();
    // The width mirrors fitTableToRows (column plus frames plus one); the height is pageSize rows
    // at rowHeight plus the top margin and frames.
    return QSize(m_Table->columnWidth(1) + frame + 1,
                 boundedPageSize(attribute(attrs::pageSize)) * rowHeight() + m_Table->topMargin() + frame);
}

int Matrix::ownerVisiblePageSize() const
{
    return boundedPageSize(attribute(attrs::pageSize));
}
