/*
 * One process-wide counter: noteTreeChange raises it, treeRevision reads it.
 */
#include "core/tree/TreeRevision.h"

namespace {
quint64 revision = 0;
} // namespace

quint64 treeRevision()
{
    return revision;
}

void noteTreeChange()
{
    ++revision;
}
