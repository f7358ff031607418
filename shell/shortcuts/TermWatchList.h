#pragma once
// The rules a terminal watches its output for, each with how much of its
// expected text has come so far. Characters are compared without regard
// to case; a character that breaks a match starts the rule over without
// being tried as its first character again.

#include <QList>
#include <QString>

#include "shell/shortcuts/ConnectionString.h"

class TermWatchList
{
public:
    struct Entry
    {
        ConnectionString rule;
        // Characters of the expected text matched so far.
        quint32 matched = 0;
        // Tells entries apart when the list changes.
        int id = 0;
    };

    // Every rule once, in order, nothing matched yet.
    void reset(const ConnectionStrings& rules);
    // Takes one character of output; the index of the first entry whose
    // expected text it completes (every count then starts over), or -1.
    qsizetype feed(QChar c);
    const Entry& at(qsizetype index) const { return m_Entries.at(index); }
    qsizetype indexOf(int id) const;
    void removeId(int id);
    qsizetype size() const { return m_Entries.size(); }

private:
    QList<Entry> m_Entries;
};
