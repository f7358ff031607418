#pragma once
// What the table widget asks of the record list that owns it (a Table, or a
// Matrix drawn as a one-column table). Columns are FTable columns: column 0
// is the hidden empty column, the list's columns follow from 1.

#include <QSize>

class QString;
class Decoration;
class Node;
class Value;

class FTableOwner
{
public:
    virtual ~FTableOwner();
    virtual Node* ownerNode() = 0;
    // The row's Value shown in the column, or null.
    virtual Value* valueAt(int row, int column) const = 0;
    // The decoration of the column, or null.
    virtual Decoration* decorationAt(int column) const = 0;
    // The FTable column that shows the Value, -1 when none.
    virtual int columnOf(const Value* value) const = 0;
    // A press on a cell (row or column -1 outside the cells).
    virtual void cellClicked(int row, int column) = 0;
    virtual int ownerRowHeight() const = 0;
    virtual QSize ownerSizeHint() const = 0;
    virtual int ownerVisiblePageSize() const = 0;
    // A right click moved the current cell: the context menu follows the move.
    virtual void setContextMenuPending(bool pending) = 0;
    // Copying a table row takes every column; a one-column list copies cells and columns only.
    virtual bool copiesRows() const = 0;
    // Text typed or a value picked in a row that is not current: the list asks for the row, and the text
    // goes into it once the ZRE made it current.
    virtual void typeIntoCell(Value* value, const QString& text) = 0;
};
