#pragma once
// The form of the per-user shortcuts in the settings store: under
// "/Shortcuts" one key per shortcut, named by it, with one entry per
// parameter and, for a terminal login, its numbered rules under
// "ConnectionStrings". A save rewrites only the keys of the shortcuts this
// client read or wrote, each with what it held that the client does not use;
// keys of a type the client does not know stay as they are.

#include <QList>
#include <QSet>
#include <QString>

class Shortcut;

class ShortcutStore
{
public:
    // The per-user shortcuts, in the order the store lists them; the caller
    // takes them.
    QList<Shortcut*> load();
    // Writes the per-user shortcuts among these; false with the reason when
    // one could not be written.
    bool save(const QList<Shortcut*>& shortcuts, QString& error);

private:
    // The keys of the shortcuts this client read or wrote.
    QSet<QString> m_Own;
};
