#pragma once
// Choosing an entry of a choice list by typing its first letters: letters
// typed within 400 ms of each other extend the prefix, a pause starts a new
// search after the current entry, so the same letter again steps through the
// entries that begin with it. Combo boxes and radio groups share it.

#include <QStringList>
#include <functional>

// The first entry, walking cyclically from start, whose text begins with prefix (case ignored), or -1.
// A start outside the entries is 0; an empty prefix gives start.
int findComboItemByPrefix(const QStringList& entries, const QString& prefix, int start);

class TypeAhead
{
public:
    // Milliseconds on a steady clock.
    using Clock = std::function<qint64()>;
    static constexpr qint64 windowMs = 400;

    TypeAhead();

    // A printable key with text typed was pressed while entry startingIndex (-1 for none) showing
    // currentText was current: answers the entry to make current, or -1 to leave it.
    int keyTyped(const QStringList& entries, int startingIndex, const QString& currentText, const QString& typed);

    // The clock that times the window; tests put a clock of their own here.
    static void setClock(Clock clock);

private:
    bool windowOpen() const;

    int m_TypedLength = 0;
    qint64 m_WindowEnds = -1;
};
