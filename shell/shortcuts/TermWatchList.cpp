/*
 * Keeps, for each watch rule, how many characters of its expected text have come in a row. feed
 * moves every count on or back to zero with each output character; the first rule that completes
 * wins and zeroes all counts. Ids from reset stay with their rules when entries are removed.
 */
#include "shell/shortcuts/TermWatchList.h"

void TermWatchList::reset(const ConnectionStrings& rules)
{
    m_Entries.clear();
    int id = 0;
    for (const ConnectionString& rule : rules)
        m_Entries.append({rule, 0, id++});
}

qsizetype TermWatchList::feed(QChar c)
{
    const QChar lower = c.toLower();
    for (qsizetype index = 0; index < m_Entries.size(); ++index) {
        Entry& entry = m_Entries[index];
        const QString& expected = entry.rule.expected;
        // An empty expected text would fire on every character: it waits for nothing.
        if (expected.isEmpty())
            continue;
        // With expected "yes", the input "yyes" never completes. The first y matches; the second
        // fails against e and drops the count to 0 without being tried as a first y again.
        if (expected.at(entry.matched).toLower() == lower)
            ++entry.matched;
        else
            entry.matched = 0;
        if (entry.matched == quint32(expected.size())) {
            for (Entry& other : m_Entries)
                other.matched = 0;
            return index;
        }
    }
    return -1;
}

qsizetype TermWatchList::indexOf(int id) const
{
    for (qsizetype index = 0; index < m_Entries.size(); ++index)
        if (m_Entries.at(index).id == id)
            return index;
    return -1;
}

void TermWatchList::removeId(int id)
{
    const qsizetype index = indexOf(id);
    if (index >= 0)
        m_Entries.removeAt(index);
}
