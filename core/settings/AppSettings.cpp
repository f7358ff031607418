#include "core/settings/AppSettings.h"

#include <QUrl>

#include "core/protocol/Names.h"

namespace {
AppSettings* g_Instance = nullptr;

// QSettings takes an empty key (slashes are dropped) for the whole store.
bool isWholeStore(const QString& key)
{
    for (const QChar c : key) {
        if (c != QLatin1Char('/'))
            return false;
    }
    return true;
}
} // namespace

AppSettings::AppSettings()
    : QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Tarvel Development Tools"),
                QStringLiteral("KESTREL"))
{
    // The only time the flag is read from storage.
    m_IgnoreSettings = value(settingsKeys::root + settingsKeys::ignoreSettings, false).toBool();
}

AppSettings* AppSettings::instance()
{
    if (!g_Instance)
        g_Instance = new AppSettings;
    return g_Instance;
}

void AppSettings::destroy()
{
    delete g_Instance;
    g_Instance = nullptr;
}

QString AppSettings::readEntry(const QString& key, const QString& def, bool* ok, bool force)
{
    return readValue(key, def, ok, force).toString();
}

bool AppSettings::writeEntry(const QString& key, const QString& value, bool force)
{
    return writeValue(key, value, force);
}

QVariant AppSettings::readValue(const QString& key, const QVariant& def, bool* ok, bool force)
{
    const QString fullKey = settingsKeys::root + key;
    const bool found = !isIgnored(force) && contains(fullKey);
    if (ok)
        *ok = found;
    return found ? value(fullKey) : def;
}

bool AppSettings::writeValue(const QString& key, const QVariant& value, bool force)
{
    if (isIgnored(force) || !isWritable())
        return false;
    setValue(settingsKeys::root + key, value);
    return isHealthy();
}

QStringList AppSettings::entryList(const QString& key)
{
    beginGroup(settingsKeys::root + key);
    const QStringList entries = childKeys();
    endGroup();
    return entries;
}

QStringList AppSettings::subkeyList(const QString& key)
{
    beginGroup(settingsKeys::root + key);
    const QStringList subkeys = childGroups();
    endGroup();
    return subkeys;
}

bool AppSettings::removeEntry(const QString& key)
{
    const QString fullKey = settingsKeys::root + key;
    if (isWholeStore(fullKey) || !isWritable())
        return false;
    // QSettings removes the keys below with the entry: put them back.
    QList<QPair<QString, QVariant>> below;
    beginGroup(fullKey);
    const QStringList keys = allKeys();
    for (const QString& subkey : keys)
        below.append({subkey, value(subkey)});
    endGroup();
    remove(fullKey);
    for (const auto& [subkey, subvalue] : std::as_const(below))
        setValue(fullKey + QLatin1Char('/') + subkey, subvalue);
    return isHealthy();
}

void AppSettings::removeTree(const QString& key)
{
    const QString fullKey = settingsKeys::root + key;
    if (isWholeStore(fullKey))
        return;
    remove(fullKey);
}

void AppSettings::removeAll()
{
    removeTree(settingsKeys::application);
    removeTree(settingsKeys::forms);
}

QString AppSettings::escapedKeyPart(const QString& name)
{
    QString part = name;
    part.replace(QLatin1Char('%'), QStringLiteral("%25"));
    part.replace(QLatin1Char('/'), QStringLiteral("%2F"));
    part.replace(QLatin1Char('\\'), QStringLiteral("%5C"));
    return part;
}

QString AppSettings::nameOfKeyPart(const QString& part)
{
    return QUrl::fromPercentEncoding(part.toUtf8());
}

bool AppSettings::isHealthy() const
{
    return status() == QSettings::NoError;
}
