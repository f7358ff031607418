/*
 * Keeps one node's attributes in a vector sorted by name; find, value, insert and remove all
 * locate a name with a binary search through lowerBound, so every change must keep the order.
 */
#include "core/tree/AttributeStore.h"

#include <algorithm>

// QMap iterates in key order, so the vector is sorted without a sort.
AttributeStore::AttributeStore(const QMap<QString, QString>& map)
{
    m_Entries.reserve(map.size());
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        m_Entries.push_back({it.key(), it.value()});
}

AttributeStore::const_iterator AttributeStore::lowerBound(const QString& name) const
{
    return std::lower_bound(m_Entries.cbegin(), m_Entries.cend(), name,
                            [](const Entry& entry, const QString& key) { return entry.name < key; });
}

const AttributeStore::Entry* AttributeStore::find(const QString& name) const
{
    const const_iterator it = lowerBound(name);
    return it != m_Entries.cend() && it->name == name ? &*it : nullptr;
}

QString AttributeStore::value(const QString& name) const
{
    const Entry* entry = find(name);
    return entry ? entry->value : QString();
}

QMap<QString, QString> AttributeStore::toMap() const
{
    QMap<QString, QString> map;
    for (const Entry& entry : m_Entries)
        map.insert(map.cend(), entry.name, entry.value);
    return map;
}

void AttributeStore::insert(const QString& name, const QString& value)
{
    const const_iterator it = lowerBound(name);
    // Inserting at the lower bound keeps the order; an existing name keeps its place and gets the
    // new value, found through an index because the iterator is const.
    if (it != m_Entries.cend() && it->name == name)
        m_Entries[size_t(it - m_Entries.cbegin())].value = value;
    else
        m_Entries.insert(it, {name, value});
}

void AttributeStore::remove(const QString& name)
{
    const const_iterator it = lowerBound(name);
    if (it != m_Entries.cend() && it->name == name)
        m_Entries.erase(it);
}
