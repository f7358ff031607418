#pragma once
// The row and offset that a record list asks the ZRE for when the user moves
// by rows or pages. Pure arithmetic over the list's paging attributes, so the
// Table, the Matrix and the scroll grid share one set of rules.

#include <QtGlobal>
#include <optional>

class Node;
class QString;

// Rows are counted in 64 bits: the peer's row numbers fill an int, and a row or
// an offset near its end plus a page or a row must not wrap.
struct PagePosition
{
    qint64 current = -1;
    qint64 offset = 0;
    qint64 pageSize = 0;
    qint64 size = 0;

    // The paging attributes of a record list node, read bounded: each an int of the peer.
    static PagePosition of(const Node* list);
};

struct RowMove
{
    qint64 row = -1;
    qint64 offset = 0;
};

// How the last row and the end of the array bound a stepped move.
enum class RowBound {
    // Up to the empty row after the data (input arrays).
    PastLast,
    // Up to the last row of the data (display arrays).
    Last,
    // Not bounded by the array's size.
    None,
};

// Where the page goes when a move reaches the empty row after the data.
enum class PastEndOffset {
    // The page stays where it is (tables).
    Keep,
    // The page ends with that row (matrices).
    Fill,
};

// A move by step rows; a page step (step = ±pageSize) follows the page rules, partial telling that
// the last visible row is cut off. The offset never goes below 0.
RowMove stepRows(const PagePosition& at, qint64 step, bool partial, RowBound bound,
                 PastEndOffset pastEnd = PastEndOffset::Keep);
// A move to the given row ("firstrow", "lastrow"); the offset never goes below 0.
RowMove jumpToRow(const PagePosition& at, qint64 row);

// How a record list moves by the local row actions.
struct RowRules
{
    // The row "lastrow" goes to.
    qint64 lastRow = 0;
    bool partial = false;
    RowBound bound = RowBound::PastLast;
    PastEndOffset pastEnd = PastEndOffset::Keep;
};

struct RowActionMove
{
    RowMove move;
    // "firstrow" and "lastrow" ask for the offset even when it stays.
    bool jump = false;
};

// The move a local row action ("nextrow", "prevpage", "lastrow", ...) asks for; none for another name.
std::optional<RowActionMove> rowActionMove(const QString& name, const PagePosition& at, const RowRules& rules);

// The offset a wheel turn of delta (eighths of a degree) asks for, lines rows a notch; none when the
// array is shorter than a page.
std::optional<qint64> wheelOffset(const PagePosition& at, int delta, int lines);

// The moves of a grid of fields, which has no page rules of its own: by step rows bounded to 0 .. size
// (the row after the data included), and to a given row. The page follows the row; the offset never goes
// below 0.
RowMove stepFieldRows(const PagePosition& at, qint64 step);
RowMove jumpFieldRow(const PagePosition& at, qint64 row);

// The page attributes come from the ZRE and the settings: a number that is no
// number, negative or absurdly large must not size memory. Bounded to 0 .. maxPageSize.
constexpr int maxPageSize = 1000;
int boundedPageSize(const QString& text);
