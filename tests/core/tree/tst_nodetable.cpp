// The id table of a tree: dense ids, ids a peer makes up, replacing and
// removing, and memory that follows the nodes held, not the ids.

#include <QTest>
#include <limits>

#include "core/tree/NodeTable.h"

namespace {
// Stand-ins: the table only keeps and returns the pointers.
Node* fake(quintptr value)
{
    return reinterpret_cast<Node*>(value * 8);
}
} // namespace

class TestNodeTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void insertFindRemove_data();
    void insertFindRemove();
    void replaceKeepsCount();
    void idsMovingIntoReach();
};

void TestNodeTable::insertFindRemove_data()
{
    QTest::addColumn<int>("id");
    QTest::newRow("root") << 0;
    QTest::newRow("dense") << 17;
    QTest::newRow("local action") << -1000;
    QTest::newRow("far beyond") << 2147483647;
}

void TestNodeTable::insertFindRemove()
{
    QFETCH(int, id);
    NodeTable table;
    table.insert(id, fake(1));
    QCOMPARE(table.value(id), fake(1));
    QCOMPARE(table.size(), 1);
    // A neighbour of the id, below it at the end of int.
    const int other = id == std::numeric_limits<int>::max() ? id - 1 : id + 1;
    QCOMPARE(table.value(other), nullptr);
    table.remove(id);
    QCOMPARE(table.value(id), nullptr);
    QCOMPARE(table.size(), 0);
    table.remove(id);
    QCOMPARE(table.size(), 0);
}

void TestNodeTable::replaceKeepsCount()
{
    NodeTable table;
    table.insert(5, fake(1));
    table.insert(5, fake(2));
    table.insert(-3, fake(3));
    table.insert(-3, fake(4));
    QCOMPARE(table.size(), 2);
    QCOMPARE(table.value(5), fake(2));
    QCOMPARE(table.value(-3), fake(4));
}

void TestNodeTable::idsMovingIntoReach()
{
    NodeTable table;
    // Out of reach of the array while the table is small...
    table.insert(5000, fake(1));
    for (int id = 0; id < 2000; ++id)
        table.insert(id, fake(quintptr(id) + 2));
    // ...and found again, replaced and removed once the array reaches it.
    QCOMPARE(table.value(5000), fake(1));
    table.insert(5000, fake(9));
    QCOMPARE(table.value(5000), fake(9));
    QCOMPARE(table.size(), 2001);
    table.remove(5000);
    QCOMPARE(table.value(5000), nullptr);
    QCOMPARE(table.value(1999), fake(2001));
    QCOMPARE(table.size(), 2000);
}

QTEST_MAIN(TestNodeTable)
#include "tst_nodetable.moc"
