/*
 * Turns a record list's paging attributes into the row and offset to ask for on a row step, a page
 * step, a jump, a wheel turn or a named row action. PagePosition::of reads the attributes once.
 * stepRows and jumpToRow serve tables and matrices, and stepFieldRows and jumpFieldRow serve grids
 * of fields. rowActionMove maps an action name onto stepRows or jumpToRow. Each result's offset
 * comes from offsetShowing and is raised to 0.
 */
#include "fields/records/RowMoves.h"

#include <QString>

#include "core/protocol/Names.h"
#include "core/tree/Node.h"

namespace {
// Used for attributes that may be absent or not a number; absent stands for both.
int readInt(const Node* list, const QString& name, int absent)
{
    bool ok = false;
    const int value = list->attribute(name).toInt(&ok);
    return ok ? value : absent;
}

// The row a next-page step goes to. With offset 10 and pageSize 5, from the last visible row 14 it
// goes to 18, and from row 12 to 14, the page's last. A current row beyond 15 goes to 15, or to 14
// when partial, but never beyond size.
qint64 pageStepTarget(const PagePosition& at, bool partial)
{
    const qint64 cur = at.current;
    const qint64 off = at.offset;
    const qint64 ps = at.pageSize;
    if (cur > off + ps)
        return qMin(off + ps - (partial ? 1 : 0), at.size);
    if (cur == off + ps - 1)
        return cur + ps - 1;
    // The whole array fits on a page: go to its last row, or to the one before when the last is
    // cut off.
    if (ps == at.size)
        return partial ? ps - 2 : ps - 1;
    if (ps < at.size)
        return off + ps - 1;
    return ps - 1;
}

// The offset of a page that shows the row: the row starts a page when it is above the page and ends one
// when it is below; on the page the offset is onPage.
qint64 offsetShowing(const PagePosition& at, qint64 row, qint64 onPage)
{
    if (row < at.offset)
        return row;
    if (row >= at.offset + at.pageSize)
        return row - at.pageSize + 1;
    return onPage;
}

// The row a previous-page step goes to. With offset 10 and pageSize 5, from row 10 it goes to 6,
// so the new page 6..10 ends at the old first row; from inside the page it goes to the page's
// first row. The result may be negative; stepRows clamps it.
qint64 previousPageTarget(const PagePosition& at)
{
    if (at.current < at.offset)
        return qMax<qint64>(0, at.current - at.pageSize + 1);
    if (at.current == at.offset)
        return at.offset - at.pageSize + 1;
    return at.offset;
}
} // namespace

// Absent or non-numeric attributes give current -1, offset 0 and size 0; a negative offset or size
// is raised to 0.
PagePosition PagePosition::of(const Node* list)
{
    PagePosition at;
    at.current = readInt(list, attrs::currentRow, -1);
    at.offset = qMax(0, readInt(list, attrs::offset, 0));
    at.pageSize = boundedPageSize(list->attribute(attrs::pageSize));
    at.size = qMax(0, readInt(list, attrs::size, 0));
    return at;
}

RowMove stepRows(const PagePosition& at, qint64 step, bool partial, RowBound bound, PastEndOffset pastEnd)
{
    const qint64 ps = at.pageSize;
    qint64 row = 0;
    // pageSize 1 is tested first so that a one-row step there stays a plain step and is not taken
    // as a page step.
    if (ps == 1)
        row = at.current + step;
    else if (step == ps && ps > 0)
        row = pageStepTarget(at, partial);
    else if (step == -ps && ps > 0)
        row = previousPageTarget(at);
    else
        row = at.current + step;
    row = qMax<qint64>(0, row);
    // With size 20, row 25 becomes 19 under Last and 20, the empty row after the data, under
    // PastLast.
    if (bound != RowBound::None && row >= at.size)
        row = bound == RowBound::Last ? qMax<qint64>(0, at.size - 1) : at.size;

    // Only a row at or past size that is still on the current page takes pastEndOffset. With size
    // 20, pageSize 5 and offset 17, row 20 keeps offset 17 under Keep and gets 16 under Fill.
    const qint64 pastEndOffset = pastEnd == PastEndOffset::Keep ? qMax(at.offset, at.size - ps + 1) : at.size - ps + 1;
    const qint64 onPage = row >= at.size ? pastEndOffset : at.offset;
    return RowMove{row, qMax<qint64>(0, offsetShowing(at, row, onPage))};
}

RowMove jumpToRow(const PagePosition& at, qint64 row)
{
    const qint64 onPage = row >= at.size ? row - at.pageSize + 1 : at.offset;
    return RowMove{row, qMax<qint64>(0, offsetShowing(at, row, onPage))};
}

RowMove stepFieldRows(const PagePosition& at, qint64 step)
{
    const qint64 row = qBound(qint64(0), at.current + step, at.size);
    return RowMove{row, qMax<qint64>(0, offsetShowing(at, row, at.offset))};
}

RowMove jumpFieldRow(const PagePosition& at, qint64 row)
{
    // A row at or past size that is on the page makes the page end at row size, the empty row
    // after the data.
    const qint64 onPage = row >= at.size ? at.size - at.pageSize + 1 : at.offset;
    return RowMove{row, qMax<qint64>(0, offsetShowing(at, row, onPage))};
}

std::optional<RowActionMove> rowActionMove(const QString& name, const PagePosition& at, const RowRules& rules)
{
    // Row steps and page steps go through stepRows with the list's rules and do not force the
    // offset to be sent.
    const auto step = [&at, &rules](qint64 rows) {
        return RowActionMove{stepRows(at, rows, rules.partial, rules.bound, rules.pastEnd), false};
    };
    if (name == keyWords::firstrow)
        return RowActionMove{jumpToRow(at, 0), true};
    if (name == keyWords::lastrow)
        return RowActionMove{jumpToRow(at, rules.lastRow), true};
    if (name == keyWords::prevrow)
        return step(-1);
    if (name == keyWords::nextrow)
        return step(1);
    if (name == keyWords::prevpage)
        return step(-at.pageSize);
    if (name == keyWords::nextpage)
        return step(at.pageSize);
    return std::nullopt;
}

// With offset 10, 3 lines a notch and delta -240, the offset becomes 10 + 6 = 16, which size 20
// and pageSize 5 lower to 15. A turn smaller than a notch changes nothing.
std::optional<qint64> wheelOffset(const PagePosition& at, int delta, int lines)
{
    qint64 offset = qMax<qint64>(0, at.offset - qint64(lines) * (delta / 120));
    if (offset > at.size - at.pageSize)
        offset = at.size - at.pageSize;
    if (offset < 0)
        return std::nullopt;
    return offset;
}

// Surrounding spaces are allowed. Non-numbers and negatives give 0, and values above maxPageSize
// are cut to it, so "5000" gives 1000.
int boundedPageSize(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < 0)
        return 0;
    return int(qMin<qlonglong>(value, maxPageSize));
}
