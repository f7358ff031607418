/*
 * Files nodes by id in the array when the id fits, otherwise in the hash.
 */
#include "core/tree/NodeTable.h"

void NodeTable::insert(int id, Node* node)
{
    remove(id);
    // With 1000 nodes held the array may grow to ids below max(1024, 4004), so id 4003 still
    // resizes it.
    if (!inArray(id) && fitsArray(id))
        m_Array.resize(id + 1);
    if (inArray(id))
        m_Array[id] = node;
    else
        m_Others.insert(id, node);
    ++m_Count;
}

Node* NodeTable::value(int id) const
{
    if (inArray(id) && m_Array.at(id))
        return m_Array.at(id);
    return m_Others.isEmpty() ? nullptr : m_Others.value(id);
}

void NodeTable::remove(int id)
{
    if (inArray(id) && m_Array.at(id)) {
        m_Array[id] = nullptr;
        --m_Count;
    } else if (m_Others.remove(id)) {
        --m_Count;
    }
}
