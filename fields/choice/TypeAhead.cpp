/*
 * Finds entries of a choice list by typed prefix: a cyclic, case-insensitive search, plus a
 * TypeAhead state that remembers how many leading characters of the current entry were typed and
 * when its window closes. The clock is one static shared by every TypeAhead; setClock replaces it
 * for all.
 */
#include "fields/choice/TypeAhead.h"

#include <QElapsedTimer>

namespace {
qint64 steadyMs()
{
    // Started on first use, so times count from the first call.
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

TypeAhead::Clock& currentClock()
{
    static TypeAhead::Clock current = &steadyMs;
    return current;
}
} // namespace

int findComboItemByPrefix(const QStringList& entries, const QString& prefix, int start)
{
    const int count = int(entries.size());
    // Example: entries Apple, Banana, Avocado with start 1 and prefix "a" check Banana, then
    // Avocado, and answer 2.
    if (start < 0 || start >= count)
        start = 0;
    if (count == 0)
        return -1;
    if (prefix.isEmpty())
        return start;
    const QString wanted = prefix.toLower();
    for (int step = 0; step < count; ++step) {
        const int index = (start + step) % count;
        if (entries.at(index).toLower().startsWith(wanted))
            return index;
    }
    return -1;
}

TypeAhead::TypeAhead() = default;

void TypeAhead::setClock(Clock newClock)
{
    // A null clock brings back the steady default.
    currentClock() = newClock ? std::move(newClock) : Clock(&steadyMs);
}

bool TypeAhead::windowOpen() const
{
    // -1 means no key has been typed yet.
    return m_WindowEnds >= 0 && currentClock()() < m_WindowEnds;
}

int TypeAhead::keyTyped(const QStringList& entries, int startingIndex, const QString& currentText, const QString& typed)
{
    int found;
    if (!windowOpen()) {
        m_TypedLength = 0;
        // After a pause the search starts after the current entry, so typing "a" again on Apple,
        // entry 0, finds Avocado, entry 2.
        found = findComboItemByPrefix(entries, typed, startingIndex + 1);
        if (found >= 0)
            m_TypedLength = int(typed.size());
    } else {
        // Inside the window the already typed part of the current entry plus the new key is
        // searched from the current entry, which can therefore stay.
        QString prefix = currentText.left(m_TypedLength) + typed;
        found = findComboItemByPrefix(entries, prefix, startingIndex);
        if (found < 0 && m_TypedLength > 0) {
            // When the longer prefix matches nothing, the new key alone is searched from the top.
            found = findComboItemByPrefix(entries, typed, 0);
            prefix = typed;
        }
        m_TypedLength = found >= 0 ? int(prefix.size()) : 0;
    }
    // The window restarts on every key, including one that found nothing.
    m_WindowEnds = currentClock()() + windowMs;
    return found;
}
