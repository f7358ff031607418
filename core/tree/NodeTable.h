#pragma once
// The nodes of one tree by id. The ZRE numbers its nodes densely from 0, so
// most ids index a plain array, whose cost stays flat however large the
// tree grows; any other id (negative, or far beyond the nodes there are)
// goes to a hash, so a peer's id never sizes memory by itself.

#include <QHash>
#include <QList>

class Node;

class NodeTable
{
public:
    // Replaces the node an id named before.
    void insert(int id, Node* node);
    Node* value(int id) const;
    void remove(int id);
    qsizetype size() const { return m_Count; }

private:
    // How far the array may reach: a few times the nodes held, at least this.
    static constexpr qsizetype minimumReach = 1024;
    bool inArray(int id) const { return id >= 0 && id < m_Array.size(); }
    bool fitsArray(int id) const { return id >= 0 && id < qMax(minimumReach, 4 * (m_Count + 1)); }

    QList<Node*> m_Array;
    QHash<int, Node*> m_Others;
    qsizetype m_Count = 0;
};
