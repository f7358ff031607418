/*
 * Confines one node's settings to a key built from its names. Whether the store is touched is
 * decided once, at construction; a later change to the ignore flag does not affect an existing
 * object. Sub-keys inherit that decision and add their own key-part check.
 */
#include "core/settings/NodeSettings.h"

#include <algorithm>

#include "core/protocol/Names.h"
#include "core/settings/AppSettings.h"
#include "core/tree/Node.h"

bool NodeSettings::isKeyPart(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

NodeSettings::NodeSettings(const QStringList& names, const Node* node)
{
    const bool named = !names.isEmpty() && std::all_of(names.begin(), names.end(), &NodeSettings::isKeyPart);
    // The key is built even from unusable names, so key() can still show it; names "main" and
    // "grid" give "/main/grid/".
    m_Key = QLatin1Char('/') + names.join(QLatin1Char('/')) + QLatin1Char('/');
    // node is dereferenced only when the names are usable and settings are not ignored, so only
    // then must node be non-null.
    m_Used = named && !AppSettings::instance()->ignoreSettings()
             && node->styleAttribute(styleAttrs::forceDefaultSettings) != values::one;
}

NodeSettings NodeSettings::subKey(const QString& name) const
{
    NodeSettings sub;
    sub.m_Key = m_Key + name + QLatin1Char('/');
    sub.m_Used = m_Used && isKeyPart(name);
    return sub;
}

QString NodeSettings::read(const QString& entry, const QString& def, bool* found) const
{
    if (!m_Used) {
        if (found)
            *found = false;
        return def;
    }
    return AppSettings::instance()->readEntry(m_Key + entry, def, found);
}

int NodeSettings::readInt(const QString& entry, int def, bool* found) const
{
    bool stored = false;
    bool number = false;
    // An entry that is stored but is not a whole number, such as "12px", counts as not found and
    // gives def.
    const int value = read(entry, QString(), &stored).toInt(&number);
    if (found)
        *found = stored && number;
    return stored && number ? value : def;
}

void NodeSettings::write(const QString& entry, const QString& value) const
{
    if (m_Used)
        AppSettings::instance()->writeEntry(m_Key + entry, value);
}
