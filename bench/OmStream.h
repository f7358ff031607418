#pragma once
// Generated om streams as the runtime system would send them: a window of
// Edit fields built a row per command, each value updated once and the
// fields removed one per command; and many nodes without widgets under one
// parent, removed one per command.

#include <QByteArray>
#include <QList>
#include <array>

// The orders in which the streams remove what they built.
enum class RemovalOrder { FirstToLast, LastToFirst, Scattered };
constexpr std::array removalOrders{RemovalOrder::FirstToLast, RemovalOrder::LastToFirst, RemovalOrder::Scattered};
const char* orderName(RemovalOrder order);

struct OmStream
{
    QList<QByteArray> build;
    QList<QByteArray> update;
    // One list per removal order.
    std::array<QList<QByteArray>, removalOrders.size()> remove;
};

namespace omStream {
// The indexes from 0 to count - 1 in that order; scattered is one fixed shuffle of them.
QList<int> indexesIn(RemovalOrder order, int count);
// A Window > Form > Grid of `count` Edit fields (node ids as editFields gives them): the window, then a
// row of fields per command; then each field's value once, in field order; then the fields one by one.
OmStream fields(int count);
// The id of the parent of the nodes of siblings().
constexpr int siblingParentId = 1;
// `count` nodes without widgets under one parent, ids from 2 on, sent in commands of a thousand; then
// removed one by one.
OmStream siblings(int count);
} // namespace omStream
