#pragma once
// The process-wide store of per-user settings. While settings are ignored the
// client runs with defaults: reads answer them and writes are skipped, unless
// forced, and nothing stored is lost.

#include <QSettings>
#include <QStringList>

class AppSettings : public QSettings
{
public:
    // The single store, made on first use.
    static AppSettings* instance();
    // Deletes the store; a later instance() makes a new one.
    static void destroy();

    bool ignoreSettings() const { return m_IgnoreSettings; }
    void setIgnoreSettings(bool ignore) { m_IgnoreSettings = ignore; }

    // *ok tells whether the key was found (false while ignored).
    QString readEntry(const QString& key, const QString& def = QString(), bool* ok = nullptr, bool force = false);
    bool writeEntry(const QString& key, const QString& value, bool force = false);
    // The same rule for numbers, booleans and other values.
    QVariant readValue(const QString& key, const QVariant& def, bool* ok = nullptr, bool force = false);
    bool writeValue(const QString& key, const QVariant& value, bool force = false);

    // These work whether settings are ignored or not.
    QStringList entryList(const QString& key);
    QStringList subkeyList(const QString& key);
    // Removes the entry itself; keys below it stay.
    bool removeEntry(const QString& key);
    // Removes the key with everything below it.
    void removeTree(const QString& key);
    // Removes the window geometry and form settings; shortcuts and single keys stay.
    void removeAll();

    // A name as one part of a key: its key separators (and the escape
    // character itself) escaped, so that it never opens other keys.
    static QString escapedKeyPart(const QString& name);
    static QString nameOfKeyPart(const QString& part);

private:
    AppSettings();
    bool isIgnored(bool force) const { return m_IgnoreSettings && !force; }
    // Writes are saved from the event loop and when the store is destroyed,
    // never one by one: a failed save shows in the writes after it.
    bool isHealthy() const;

    bool m_IgnoreSettings = false;
};
