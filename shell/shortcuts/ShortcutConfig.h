#pragma once
// The shortcuts and their storage: the shared file config.xml in the etc
// directory (with a few global parameters such as the image path) and the
// per-user shortcuts in the settings store under "/Shortcuts". Both are
// written back with everything this client did not understand. A
// config.xml that cannot be read is never replaced: it stays read-only for
// the run; one that cannot be written is still read, and the user's own
// shortcuts go to the settings store.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include "shell/shortcuts/ShortcutFile.h"
#include "shell/shortcuts/ShortcutStore.h"

class Shortcut;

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
    // The shared file, read and written in the etc directory only.
    static QString path();

    void load();
    // Writes the per-user shortcuts to the store and, when the shared
    // shortcuts or the parameters changed, config.xml; false, with
    // errorString() saying what was not saved and why, when not all of it
    // could be.
    bool save();
    QString errorString() const { return m_Error; }
    // Why config.xml could not be read (with the parser's line and column);
    // empty when it was read or does not exist.
    QString loadError() const { return m_LoadError; }

    QString getParameter(const QString& name) const;
    // Sets a global parameter and saves at once.
    bool setParameter(const QString& name, const QString& value);
    // config.xml could not be read this run, or cannot be written (or made).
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
    void loadFile();
    bool saveFile(QString& error);
    // The file's text for what is held now; false when it cannot be made.
    bool fileText(QByteArray& text, QString& error) const;

    ShortcutStore m_Store;
    ShortcutFile m_File;
    QList<Shortcut*> m_Shortcuts;
    QMap<QString, QString> m_Parameters;
    bool m_Unreadable = false;
    QString m_LoadError;
    QString m_Error;
    // What the file held when this client last read or wrote it: its bytes,
    // and the text this client would write for it.
    QByteArray m_FileBytes;
    QByteArray m_FileText;
};
