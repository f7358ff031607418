#pragma once
// The attributes of one node, sorted by name: one flat block of (name, value)
// pairs allocated beside the node. A tree map scatters every pair over the
// heap, so in a large tree each update and each removal would wait on memory
// for every pair it walks; here a lookup and a change touch one or two cache
// lines, whatever the size of the tree.

#include <QMap>
#include <QString>
#include <vector>

class AttributeStore
{
public:
    struct Entry
    {
        QString name;
        QString value;
    };
    using const_iterator = std::vector<Entry>::const_iterator;

    AttributeStore() = default;
    // Takes the parser's map as it stands: already sorted by name.
    explicit AttributeStore(const QMap<QString, QString>& map);

    // The pair of the name, or null when the attribute is absent.
    const Entry* find(const QString& name) const;
    bool contains(const QString& name) const { return find(name) != nullptr; }
    // The value, or the null string when the attribute is absent.
    QString value(const QString& name) const;
    void insert(const QString& name, const QString& value);
    // Forgets the attribute; nothing happens when it is absent.
    void remove(const QString& name);
    // The pairs as the map a node is made from.
    QMap<QString, QString> toMap() const;

    qsizetype size() const { return qsizetype(m_Entries.size()); }
    const_iterator begin() const { return m_Entries.cbegin(); }
    const_iterator end() const { return m_Entries.cend(); }

private:
    const_iterator lowerBound(const QString& name) const;

    // A plain vector: a shared list would read its reference count on every change.
    std::vector<Entry> m_Entries;
};
