#pragma once
// Where a table keeps its per-user column settings: the key of the table and
// of each column under "/Forms/Table Columns/", the snapshot of the shape the
// ZRE gave the table, and removing it all for "Reset to Defaults".

#include <QString>

#include "core/settings/NodeSettings.h"

class Node;

class TableSettings
{
public:
    explicit TableSettings(const Node* table);

    bool isUsed() const { return m_Table.isUsed(); }
    const NodeSettings& table() const { return m_Table; }
    NodeSettings column(int index) const;
    QString key() const { return m_Table.key(); }

    // The table name within the settings: the form's name and the table's name, escaped.
    static QString tableName(const Node* table);
    void saveSnapshot() const;
    bool snapshotMatches() const;
    void clear() const;

private:
    const Node* m_Node;
    NodeSettings m_Table;
};
