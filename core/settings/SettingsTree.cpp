/*
 * Copies a settings key recursively into memory and writes it back. Every read and write passes
 * force, so the copy is whole even while settings are ignored.
 */
#include "core/settings/SettingsTree.h"

#include "core/settings/AppSettings.h"

bool SettingsTree::operator==(const SettingsTree& other) const
{
    return entries == other.entries && subkeys == other.subkeys;
}

SettingsTree SettingsTree::read(AppSettings& store, const QString& key)
{
    const QString prefix = key + QLatin1Char('/');
    SettingsTree tree;
    for (const QString& entry : store.entryList(key))
        tree.entries.append({entry, store.readValue(prefix + entry, QVariant(), nullptr, true)});
    for (const QString& subkey : store.subkeyList(key))
        tree.subkeys.append({subkey, read(store, prefix + subkey)});
    return tree;
}

// Writing adds entries and overwrites those of the same name but removes nothing, so entries in
// the store that are missing from the tree stay.
void SettingsTree::write(AppSettings& store, const QString& key) const
{
    const QString prefix = key + QLatin1Char('/');
    for (const auto& [entry, value] : entries)
        store.writeValue(prefix + entry, value, true);
    for (const auto& [subkey, tree] : subkeys)
        tree.write(store, prefix + subkey);
}
