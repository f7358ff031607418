#pragma once
// The row and offset that a record list asks the ZRE for when the user moves
// by rows or pages. Pure arithmetic over the list's paging attributes, so the
// Table, the Matrix and the scroll grid share one set of rules.

class Node;
class QString;

struct PagePosition
{
    int current = -1;
    int offset = 0;
    int pageSize = 0;
    int size = 0;

    // The paging attributes of a record list node, read bounded.
    static PagePosition of(const Node* list);
};

struct RowMove
{
    int row = -1;
    int offset = 0;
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

// A move by step rows; a page step (step = ±pageSize) follows the page rules, partial telling that
// the last visible row is cut off. The offset never goes below 0.
RowMove stepRows(const PagePosition& at, int step, bool partial, RowBound bound);
// A move to the given row ("firstrow", "lastrow"); the offset never goes below 0.
RowMove jumpToRow(const PagePosition& at, int row);

// The moves of a grid of fields, which has no page rules of its own: by step rows bounded to 0 .. size
// (the row after the data included), and to a given row. The page follows the row; the offset never goes
// below 0.
RowMove stepFieldRows(const PagePosition& at, int step);
RowMove jumpFieldRow(const PagePosition& at, int row);

// The page attributes come from the ZRE and the settings: a number that is no
// number, negative or absurdly large must not size memory. Bounded to 0 .. maxPageSize.
constexpr int maxPageSize = 1000;
int boundedPageSize(const QString& text);
