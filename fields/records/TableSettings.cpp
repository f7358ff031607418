/*
 * Settings for one table live under Forms/Table Columns/<table name>, with one subkey per column
 * index. saveSnapshot records the shape the ZRE gave the table: column count, page size, sort and
 * each column's hidden value and decoration width. snapshotMatches compares the present table with
 * that record, entry by entry. clear removes the table's whole tree.
 */
#include "fields/records/TableSettings.h"

#include "core/protocol/Names.h"
#include "core/settings/AppSettings.h"
#include "core/tree/Node.h"
#include "fields/base/Decoration.h"
#include "fields/base/ValueContainerNode.h"

namespace {
const QString formsKey = QStringLiteral("Forms");
const QString tableColumnsKey = QStringLiteral("Table Columns");
const QString zreNumColumns = QStringLiteral("ZRE_numColumns");
const QString zrePageSize = QStringLiteral("ZRE_pageSize");
const QString zreSortColumn = QStringLiteral("ZRE_sortColumn");
const QString zreSortType = QStringLiteral("ZRE_sortType");
const QString zreHidden = QStringLiteral("ZRE_hidden");
const QString zreWidth = QStringLiteral("ZRE_width");

// An empty string when the node is not a value container or has no current decoration.
QString decorationWidth(const Node* column)
{
    const auto* container = dynamic_cast<const ValueContainerNode*>(column);
    const Node* decoration = container ? container->currentDecoration() : nullptr;
    return decoration ? decoration->attribute(attrs::width) : QString();
}

// A missing entry never matches, even when the expected text is empty, so a column without a
// decoration fails against an unwritten width.
bool storedEquals(const NodeSettings& settings, const QString& entry, const QString& expected)
{
    bool found = false;
    const QString stored = settings.read(entry, QString(), &found);
    return found && stored == expected;
}
} // namespace

TableSettings::TableSettings(const Node* table)
    : m_Node(table)
    , m_Table({formsKey, tableColumnsKey, tableName(table)}, table)
{}

// For form "F" with an empty tabName, text "Orders" and tag "x", the name is "F.title_Orders.x"
// before escaping. A text attribute that is present but empty still picks "title_".
QString TableSettings::tableName(const Node* table)
{
    QString name = table->formName() + QLatin1Char('.');
    if (!table->attribute(attrs::tabName).isEmpty())
        name += table->attribute(attrs::tabName);
    else if (table->hasAttribute(attrs::text))
        name += QStringLiteral("title_") + table->attribute(attrs::text);
    else
        name += QStringLiteral("name_") + table->attribute(attrs::name);
    if (!table->attribute(attrs::tag).isEmpty())
        name += QLatin1Char('.') + table->attribute(attrs::tag);
    // A form or table name from the ZRE must stay one key part: its separators would open other keys.
    return AppSettings::escapedKeyPart(name);
}

NodeSettings TableSettings::column(int index) const
{
    // Columns are keyed by their index in decimal, so column 3 is the subkey "3".
    return m_Table.subKey(QString::number(index));
}

void TableSettings::saveSnapshot() const
{
    const QList<Node*>& columns = m_Node->children();
    m_Table.write(zreNumColumns, int(columns.size()));
    m_Table.write(zrePageSize, m_Node->intAttribute(attrs::pageSize));
    m_Table.write(zreSortColumn, m_Node->intAttribute(attrs::sortColumn));
    m_Table.write(zreSortType, m_Node->attribute(attrs::sortType));
    for (int index = 0; index < columns.size(); ++index) {
        const NodeSettings sub = column(index);
        // The hidden attribute is stored as its raw text, so "1" and "2" stay distinct.
        sub.write(zreHidden, columns.at(index)->attribute(attrs::hidden));
        sub.write(zreWidth, decorationWidth(columns.at(index)));
    }
}

bool TableSettings::snapshotMatches() const
{
    // No match is possible while the table's settings are not in use.
    if (!isUsed())
        return false;
    const QList<Node*>& columns = m_Node->children();
    if (!storedEquals(m_Table, zreNumColumns, QString::number(columns.size()))
        || !storedEquals(m_Table, zrePageSize, QString::number(m_Node->intAttribute(attrs::pageSize)))
        || !storedEquals(m_Table, zreSortColumn, QString::number(m_Node->intAttribute(attrs::sortColumn))))
        return false;
    // The sort type matters only when a column is sorted; with a sortColumn attribute of "-1", any
    // stored type is accepted.
    if (m_Node->attribute(attrs::sortColumn) != QStringLiteral("-1")
        && !storedEquals(m_Table, zreSortType, m_Node->attribute(attrs::sortType)))
        return false;
    for (int index = 0; index < columns.size(); ++index) {
        const NodeSettings sub = column(index);
        if (!storedEquals(sub, zreHidden, columns.at(index)->attribute(attrs::hidden))
            || !storedEquals(sub, zreWidth, decorationWidth(columns.at(index))))
            return false;
    }
    return true;
}

void TableSettings::clear() const
{
    // Removes the table's key with every column subkey under it.
    if (isUsed())
        AppSettings::instance()->removeTree(key());
}
