/*
 * Reads and writes the per-user shortcuts kept under "/Shortcuts" in the settings store. load
 * builds a Shortcut from each key whose type entry names a type the client knows, turns the key's
 * entries into parameters, keeps its sub-keys (for a terminal login, all but the rules) as stored
 * extras, and records the key in m_Own. save removes every key in m_Own, writes the per-user
 * shortcuts it accepts, and then makes m_Own the set of keys it just wrote. A stored key reaches
 * m_Own only through load, so load must run first for that key to be replaced.
 */
#include "shell/shortcuts/ShortcutStore.h"

#include <QCoreApplication>
#include <algorithm>
#include <climits>

#include "core/settings/AppSettings.h"
#include "core/settings/SettingsTree.h"
#include "shell/shortcuts/DirectSh.h"
#include "shell/shortcuts/Shortcut.h"

namespace {
const QString shortcutsKey = QStringLiteral("/Shortcuts");
const QString rulesKey = QStringLiteral("ConnectionStrings");

QString tr(const char* text)
{
    return QCoreApplication::translate("ShortcutStore", text);
}

QString below(const QString& key, const QString& name)
{
    return key + QLatin1Char('/') + name;
}

// The numbered sub-keys in the order of their numbers (10 after 9); others last.
QStringList inNumericOrder(QStringList keys)
{
    // A key that is no number sorts as INT_MAX, and the stable sort keeps such keys in their
    // listed order, so "10","2","x","1" becomes "1","2","10","x".
    const auto number = [](const QString& key) {
        bool ok = false;
        const int value = key.toInt(&ok);
        return ok ? value : INT_MAX;
    };
    std::stable_sort(keys.begin(), keys.end(),
                     [&number](const QString& a, const QString& b) { return number(a) < number(b); });
    return keys;
}

bool isDirect(const Shortcut* shortcut)
{
    return shortcut->type() == DirectSh::typeName();
}

ConnectionString readRule(AppSettings& store, const QString& key)
{
    ConnectionString rule;
    rule.expected = store.readEntry(below(key, ruleNames::expected()), QString(), nullptr, true);
    rule.action = store.readValue(below(key, ruleNames::action()), 0, nullptr, true).toInt();
    // Every index up to maxFields is looked up, and only the fields found are appended, so a gap
    // closes: stored fields 0 and 2 become fields 0 and 1 of the rule.
    for (int field = 0; field < ConnectionString::maxFields; ++field) {
        bool found = false;
        const QString value = store.readEntry(below(key, ruleNames::field(field)), QString(), &found, true);
        if (found)
            rule.fields.append(value);
    }
    rule.once = store.readValue(below(key, ruleNames::once()), false, nullptr, true).toBool();
    const SettingsTree tree = SettingsTree::read(store, key);
    // The rule's key is read again as a whole, and only names ruleNames does not know go to the
    // extras, so the known values are not written twice.
    for (const auto& entry : tree.entries)
        if (!ruleNames::isKnown(entry.first))
            rule.extras.values.append(entry);
    rule.extras.storeKeys = tree.subkeys;
    return rule;
}

void writeRule(AppSettings& store, const QString& key, const ConnectionString& rule)
{
    store.writeEntry(below(key, ruleNames::expected()), rule.expected, true);
    store.writeValue(below(key, ruleNames::action()), rule.action, true);
    // A field the rule does not have stays absent.
    for (int field = 0; field < rule.fields.size() && field < ConnectionString::maxFields; ++field)
        store.writeEntry(below(key, ruleNames::field(field)), rule.fields.at(field), true);
    store.writeValue(below(key, ruleNames::once()), rule.once, true);
    for (const auto& [name, value] : rule.extras.values)
        store.writeValue(below(key, name), value, true);
    for (const auto& [name, tree] : rule.extras.storeKeys)
        tree.write(store, below(key, name));
}

// A terminal login's rules and what else its key holds; the rules key keeps
// its own entries, if it has any.
void readDirect(AppSettings& store, const QString& key, const SettingsTree& tree, Shortcut& shortcut,
                StoredExtras& extras)
{
    ConnectionStrings rules;
    // Rules are read one by one from the numbered sub-keys of the rules key, and only that key's
    // own entries are kept as extras, because writeShortcut writes the rules again from the
    // shortcut.
    for (const auto& [name, subtree] : tree.subkeys) {
        if (name != rulesKey) {
            extras.storeKeys.append({name, subtree});
            continue;
        }
        for (const QString& index : inNumericOrder(store.subkeyList(below(key, name))))
            rules.append(readRule(store, below(below(key, name), index)));
        if (!subtree.entries.isEmpty())
            extras.storeKeys.append({name, SettingsTree{subtree.entries, {}}});
    }
    shortcut.setConnectionStrings(rules);
}

void writeShortcut(AppSettings& store, const QString& key, const Shortcut& shortcut)
{
    const Shortcut::Parameters& parameters = shortcut.parameters();
    // The password parameter is never written to the store.
    for (auto parameter = parameters.cbegin(); parameter != parameters.cend(); ++parameter)
        if (parameter.key() != Shortcut::passwordParameter())
            store.writeEntry(below(key, parameter.key()), parameter.value(), true);
    // As in the file: the kind it is, whatever the parameter says.
    store.writeEntry(below(key, Shortcut::typeParameter()), shortcut.type(), true);
    const StoredExtras& extras = shortcut.storedExtras();
    for (const auto& [name, value] : extras.values)
        store.writeValue(below(key, name), value, true);
    for (const auto& [name, tree] : extras.storeKeys)
        tree.write(store, below(key, name));
    if (!isDirect(&shortcut))
        return;
    const ConnectionStrings& rules = shortcut.connectionStrings();
    // Rules are numbered again from 0 in list order; save has already removed the shortcut's whole
    // key, so no old numbered rule stays behind.
    for (int index = 0; index < rules.size(); ++index)
        writeRule(store, below(below(key, rulesKey), QString::number(index)), rules.at(index));
}
} // namespace

QList<Shortcut*> ShortcutStore::load()
{
    AppSettings& store = *AppSettings::instance();
    QList<Shortcut*> shortcuts;
    for (const QString& name : store.subkeyList(shortcutsKey)) {
        const QString key = below(shortcutsKey, name);
        Shortcut* shortcut =
            Shortcut::createStored(store.readEntry(below(key, Shortcut::typeParameter()), QString(), nullptr, true));
        // A type this client does not know stays in the store as it is.
        if (!shortcut)
            continue;
        const SettingsTree tree = SettingsTree::read(store, key);
        StoredExtras extras;
        if (isDirect(shortcut))
            readDirect(store, key, tree, *shortcut, extras);
        else
            extras.storeKeys = tree.subkeys;
        shortcut->setStoredExtras(extras);
        // The name comes from the key, unescaped, and is set before the entries, so an entry with
        // the name parameter's name would replace it.
        shortcut->setParameter(Shortcut::nameParameter(), AppSettings::nameOfKeyPart(name));
        for (const auto& [entry, value] : tree.entries)
            shortcut->setParameter(entry, value.toString());
        // Set after the entries, so no stored entry can change it.
        shortcut->setParameter(Shortcut::localParameter(), QStringLiteral("1"));
        // The raw key name is recorded, the same escaped form that save compares against.
        m_Own.insert(name);
        shortcuts.append(shortcut);
    }
    return shortcuts;
}

bool ShortcutStore::save(const QList<Shortcut*>& shortcuts, QString& error)
{
    AppSettings& store = *AppSettings::instance();
    // Nothing is written and m_Own stays as it was.
    if (!store.isWritable()) {
        error = tr("your settings cannot be written");
        return false;
    }
    const QStringList stored = store.subkeyList(shortcutsKey);
    QStringList faults;
    QList<std::pair<QString, const Shortcut*>> saved;
    QSet<QString> keys;
    for (const Shortcut* shortcut : shortcuts) {
        if (!shortcut->isPerUser())
            continue;
        const QString key = AppSettings::escapedKeyPart(shortcut->name());
        // Names are compared by their escaped key, so two names that escape alike count as the
        // same.
        if (keys.contains(key)) {
            faults.append(tr("two of your shortcuts are named \"%1\": only the first was saved").arg(shortcut->name()));
            continue;
        }
        // A stored key that this client neither read nor wrote, such as one of a type load
        // skipped, is never written over.
        if (stored.contains(key) && !m_Own.contains(key)) {
            faults.append(tr("your settings hold a shortcut \"%1\" that this client did not read: it was not "
                             "replaced")
                              .arg(shortcut->name()));
            continue;
        }
        keys.insert(key);
        saved.append({key, shortcut});
    }
    // Removal comes before writing, so a shortcut renamed or deleted since the last load or save
    // leaves no old key behind.
    for (const QString& key : std::as_const(m_Own))
        store.removeTree(below(shortcutsKey, key));
    for (const auto& [key, shortcut] : std::as_const(saved))
        writeShortcut(store, below(shortcutsKey, key), *shortcut);
    m_Own = keys;
    // The other shortcuts were still written; the error joins every refusal with "; " and is empty
    // when there were none.
    error = faults.join(QStringLiteral("; "));
    return faults.isEmpty();
}
