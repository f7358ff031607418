#pragma once
// One shared copy of each word that recurs in the commands (attribute names,
// tags). Every node of a large tree files its attributes under the same few
// names: sharing them keeps a node small and lets a lookup compare against
// text that is already in the cache, so updating and removing nodes costs
// the same in a tree of a hundred nodes and in one of a hundred thousand.

#include <QSet>
#include <QString>

class WordPool
{
public:
    // The pool's copy of the word; the word itself once the pool is full, so
    // that a peer sending ever new names cannot make it grow without end.
    QString shared(const QString& word);
    qsizetype size() const { return m_Words.size(); }

    static constexpr qsizetype maxWords = 4096;

private:
    QSet<QString> m_Words;
};
