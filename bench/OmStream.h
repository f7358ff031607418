#pragma once
// A generated om stream for a tree of a given size: the commands that build
// it, update its data nodes one by one and remove it, as the runtime system
// would send them.

#include <QByteArray>
#include <QList>

struct OmStream
{
    // Nodes below the root; a multiple of groupSize.
    int nodes = 0;
    QList<QByteArray> build;
    QList<QByteArray> update;
    QList<QByteArray> remove;
};

namespace omStream {
// A group is one appendNode command: a group node, its rows and their fields.
constexpr int rowsPerGroup = 9;
constexpr int pairsPerRow = 5;
constexpr int groupSize = 1 + rowsPerGroup * (1 + 2 * pairsPerRow);

// A stream of `nodes` nodes (rounded down to whole groups) and as many updates.
OmStream generate(int nodes);
} // namespace omStream
