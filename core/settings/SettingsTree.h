#pragma once
// A key of the settings store with everything below it, as read, so that a
// program that rewrites a key writes back what it does not use.

#include <QList>
#include <QString>
#include <QVariant>
#include <utility>

class AppSettings;

struct SettingsTree
{
    QList<std::pair<QString, QVariant>> entries;
    QList<std::pair<QString, SettingsTree>> subkeys;

    // The key's entries and sub-keys with everything below them, whether
    // settings are ignored or not.
    static SettingsTree read(AppSettings& store, const QString& key);
    // Writes it all below the key, whether settings are ignored or not.
    void write(AppSettings& store, const QString& key) const;
    bool isEmpty() const { return entries.isEmpty() && subkeys.isEmpty(); }

    bool operator==(const SettingsTree& other) const;
};
