#include "core/protocol/WordPool.h"

// Hands back the stored copy when there is one. Otherwise it stores the word only while the pool
// is below maxWords.
QString WordPool::shared(const QString& word)
{
    const auto it = m_Words.constFind(word);
    if (it != m_Words.constEnd())
        return *it;
    if (m_Words.size() < maxWords)
        m_Words.insert(word);
    return word;
}
