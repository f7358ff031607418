/*
 * Gathers the shortcuts from the per-user store and from config.xml, owns them, and writes both
 * back on save. Loading records the file's bytes and the text this client would write for them.
 * Saving compares against that text, so the file is left untouched when nothing shared changed. It
 * also compares against the bytes, so a file that is unreadable or was changed on disk is not
 * written over.
 */
#include "shell/shortcuts/ShortcutConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "core/settings/EtcFiles.h"
#include "core/settings/LocalPaths.h"
#include "core/settings/XmlFile.h"
#include "shell/shortcuts/Shortcut.h"

namespace {
QString tr(const char* text)
{
    return QCoreApplication::translate("ShortcutConfig", text);
}

// The file's bytes as they are now; null when it does not exist or cannot be read.
QByteArray currentBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > ShortcutConfig::maxFileSize)
        return QByteArray();
    // Reads one byte past the limit, as loadFile does. A file that was missing at load left
    // m_FileBytes empty, and a file still missing also gives empty bytes here, so the first save
    // may create it.
    return file.read(ShortcutConfig::maxFileSize + 1);
}
} // namespace

ShortcutConfig::ShortcutConfig()
{
    load();
}

ShortcutConfig::~ShortcutConfig()
{
    // Every shortcut in the list is owned here, per-user and shared alike.
    qDeleteAll(m_Shortcuts);
}

QString ShortcutConfig::path()
{
    return EtcFiles::directory() + fileName();
}

void ShortcutConfig::load()
{
    // Per-user shortcuts go first. Because find searches from the end, the file's shortcut wins
    // over a per-user one of the same name.
    m_Shortcuts += m_Store.load();
    loadFile();
}

void ShortcutConfig::loadFile()
{
    const QString file = path();
    QFile input(file);
    QString error;
    QList<Shortcut*> read;
    if (!input.exists()) {
        // Nothing to read: the first save makes the file.
    } else if (!input.open(QIODevice::ReadOnly)) {
        error = input.errorString();
    } else if (input.size() > maxFileSize) {
        error = tr("it is larger than %1 bytes").arg(maxFileSize);
    } else {
        const QByteArray bytes = input.read(maxFileSize + 1);
        // The bytes are recorded only when parsing succeeds. After a failed parse they stay as
        // they were, and m_Unreadable blocks any save that would change the file.
        if (m_File.read(bytes, read, m_Parameters, error))
            m_FileBytes = bytes;
    }
    if (!error.isEmpty()) {
        // What little could be read must not replace what the file holds.
        m_Unreadable = true;
        m_LoadError = tr("%1 could not be read (%2). Its shortcuts are not shown, and the file is kept as it is.")
                          .arg(QDir::toNativeSeparators(file), error);
        qWarning("%s", qPrintable(m_LoadError));
    }
    m_Shortcuts += read;
    // What a save would write when nothing shared changed.
    fileText(m_FileText, error);
}

bool ShortcutConfig::fileText(QByteArray& text, QString& error) const
{
    return m_File.write(m_Shortcuts, m_Parameters, text, error);
}

bool ShortcutConfig::save()
{
    QStringList faults;
    QString error;
    if (!m_Store.save(m_Shortcuts, error))
        faults.append(tr("Your own shortcuts were not all saved: %1.").arg(error));
    if (!saveFile(error))
        faults.append(error);
    // Both parts are tried even when the store fails, and errorString holds one line for each part
    // that failed.
    m_Error = faults.join(QLatin1Char('\n'));
    return faults.isEmpty();
}

bool ShortcutConfig::saveFile(QString& error)
{
    const QString file = QDir::toNativeSeparators(path());
    QByteArray text;
    if (!fileText(text, error)) {
        error = tr("%1 was not saved: %2.").arg(file, error);
        return false;
    }
    // A save that changed only the user's own shortcuts leaves the shared file alone.
    if (text == m_FileText)
        return true;
    // Reached only when the text differs, so an unreadable file blocks only the saves that would
    // alter it.
    if (m_Unreadable) {
        error = tr("%1 was not saved: it could not be read, and what was read of it must not replace it.").arg(file);
        return false;
    }
    if (!canReplaceFile(path())) {
        error = tr("%1 was not saved: it cannot be written.").arg(file);
        return false;
    }
    // Written over, a change made meanwhile by someone else would be lost.
    if (currentBytes(path()) != m_FileBytes) {
        error = tr("%1 was not saved: it was changed by someone else since it was read. Start the client again to "
                   "see those changes.")
                    .arg(file);
        return false;
    }
    if (!XmlFile::save(path(), text)) {
        error = tr("%1 was not saved: it could not be written.").arg(file);
        return false;
    }
    // After a write, both records describe the new text, so the next save compares against what is
    // now on disk.
    m_FileBytes = text;
    m_FileText = text;
    return true;
}

QString ShortcutConfig::getParameter(const QString& name) const
{
    const QString value = m_Parameters.value(name);
    if (!value.isEmpty())
        return value;
    // An empty stored value counts as unset, and then both image paths fall back to "../pics/".
    if (name == QLatin1String("userImagePath") || name == QLatin1String("internalImagePath"))
        return QStringLiteral("../pics/");
    return QString();
}

bool ShortcutConfig::setParameter(const QString& name, const QString& value)
{
    m_Parameters.insert(name, value);
    // The result is that of the full save, which writes the per-user store too.
    return save();
}

bool ShortcutConfig::isReadOnly() const
{
    return m_Unreadable || !canReplaceFile(path());
}

Shortcut* ShortcutConfig::find(const QString& name) const
{
    // Searched from the end, so the later of two shortcuts with the same name is returned.
    for (auto shortcut = m_Shortcuts.crbegin(); shortcut != m_Shortcuts.crend(); ++shortcut)
        if ((*shortcut)->name() == name)
            return *shortcut;
    return nullptr;
}

void ShortcutConfig::insert(Shortcut* shortcut)
{
    m_Shortcuts.append(shortcut);
}
