#include "fields/records/RowMoves.h"

#include <QString>

#include "core/protocol/Names.h"
#include "core/tree/Node.h"

namespace {
int readInt(const Node* list, const QString& name, int absent)
{
    bool ok = false;
    const int value = list->attribute(name).toInt(&ok);
    return ok ? value : absent;
}

int pageStepTarget(const PagePosition& at, bool partial)
{
    const int cur = at.current;
    const int off = at.offset;
    const int ps = at.pageSize;
    if (cur > off + ps)
        return qMin(off + ps - (partial ? 1 : 0), at.size);
    if (cur == off + ps - 1)
        return cur + ps - 1;
    if (ps == at.size)
        return partial ? ps - 2 : ps - 1;
    if (ps < at.size)
        return off + ps - 1;
    return ps - 1;
}

// The offset of a page that shows the row: the row starts a page when it is above the page and ends one
// when it is below; on the page the offset is onPage. Summed in 64 bits: an offset from the peer may lie
// near the end of int.
int offsetShowing(const PagePosition& at, int row, int onPage)
{
    if (row < at.offset)
        return row;
    if (qint64(row) >= qint64(at.offset) + at.pageSize)
        return row - at.pageSize + 1;
    return onPage;
}

int previousPageTarget(const PagePosition& at)
{
    if (at.current < at.offset)
        return qMax(0, at.current - at.pageSize + 1);
    if (at.current == at.offset)
        return at.offset - at.pageSize + 1;
    return at.offset;
}
} // namespace

PagePosition PagePosition::of(const Node* list)
{
    PagePosition at;
    at.current = readInt(list, attrs::currentRow, -1);
    at.offset = qMax(0, readInt(list, attrs::offset, 0));
    at.pageSize = boundedPageSize(list->attribute(attrs::pageSize));
    at.size = qMax(0, readInt(list, attrs::size, 0));
    return at;
}

RowMove stepRows(const PagePosition& at, int step, bool partial, RowBound bound)
{
    const int ps = at.pageSize;
    int row = 0;
    if (ps == 1)
        row = at.current + step;
    else if (step == ps && ps > 0)
        row = pageStepTarget(at, partial);
    else if (step == -ps && ps > 0)
        row = previousPageTarget(at);
    else
        row = at.current + step;
    row = qMax(0, row);
    if (bound != RowBound::None && row >= at.size)
        row = bound == RowBound::Last ? qMax(0, at.size - 1) : at.size;

    const int onPage = row >= at.size ? qMax(at.offset, at.size - ps + 1) : at.offset;
    return RowMove{row, qMax(0, offsetShowing(at, row, onPage))};
}

RowMove jumpToRow(const PagePosition& at, int row)
{
    const int onPage = row >= at.size ? row - at.pageSize + 1 : at.offset;
    return RowMove{row, qMax(0, offsetShowing(at, row, onPage))};
}

RowMove stepFieldRows(const PagePosition& at, int step)
{
    const int row = int(qBound(qint64(0), qint64(at.current) + step, qint64(at.size)));
    return RowMove{row, qMax(0, offsetShowing(at, row, at.offset))};
}

RowMove jumpFieldRow(const PagePosition& at, int row)
{
    const int onPage = row >= at.size ? at.size - at.pageSize + 1 : at.offset;
    return RowMove{row, qMax(0, offsetShowing(at, row, onPage))};
}

int boundedPageSize(const QString& text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < 0)
        return 0;
    return int(qMin<qlonglong>(value, maxPageSize));
}
