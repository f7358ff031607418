#pragma once
// The shortcuts and their storage: the shared file config.xml in the etc
// directory (with a few global parameters such as the image path) and the
// per-user shortcuts in the settings store under "/Shortcuts". A config.xml
// that cannot be read is never replaced: it stays read-only for the run.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

class Shortcut;
class QDomElement;

class ShortcutConfig
{
public:
    // config.xml is small; a larger file is refused unread.
    static constexpr qint64 maxFileSize = 4 * 1024 * 1024;

    ShortcutConfig();
    ~ShortcutConfig();
    ShortcutConfig(const ShortcutConfig&) = delete;
    ShortcutConfig& operator=(const ShortcutConfig&) = delete;

    static QString fileName() { return QStringLiteral("config.xml"); }
    // Where the file is read from and written to.
    static QString readPath();
    static QString writePath();

    void load();
    // Writes the per-user shortcuts to the store and the others, with the
    // global parameters, to config.xml; false when the file was not written.
    bool save();
    // The file's text for the shortcuts and parameters held now.
    QByteArray text() const;

    QString getParameter(const QString& name) const;
    // Sets a global parameter and saves at once.
    void setParameter(const QString& name, const QString& value);
    // config.xml could not be read this run, or exists and cannot be written.
    bool isReadOnly() const;

    // Oldest first. A name may occur twice (per user and in the file); the
    // later one is found by name.
    const QList<Shortcut*>& shortcuts() const { return m_Shortcuts; }
    Shortcut* find(const QString& name) const;
    // The configuration takes the shortcut.
    void insert(Shortcut* shortcut);
    // Gives the shortcut up; the caller owns it again.
    void take(Shortcut* shortcut) { m_Shortcuts.removeOne(shortcut); }

private:
    void loadPerUser();
    void loadFile();
    void loadApplications(const QDomElement& applications);
    Shortcut* loadApplication(const QDomElement& element) const;
    void savePerUser() const;

    QList<Shortcut*> m_Shortcuts;
    QMap<QString, QString> m_Parameters;
    bool m_Unreadable = false;
};
