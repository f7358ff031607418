#include "core/settings/AppSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/protocol/Names.h"

namespace {
AppSettings* g_Instance = nullptr;
constexpr mode_t othersBits = S_IRWXG | S_IRWXO;

// Takes away what the group and others may do with a folder or file of the
// user's own: the owner's bits stay as they are, so a mode already stricter
// stays so.
void keepToOwner(int descriptor)
{
    struct stat status
    {};
    if (::fstat(descriptor, &status) != 0 || status.st_uid != ::geteuid())
        return;
    if ((S_ISREG(status.st_mode) || S_ISDIR(status.st_mode)) && (status.st_mode & othersBits) != 0)
        ::fchmod(descriptor, status.st_mode & 07777 & ~othersBits);
}

// The same by name; a link is left alone.
void keepPathToOwner(const QByteArray& path, int flags)
{
    const int descriptor = ::open(path.constData(), flags | O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return;
    keepToOwner(descriptor);
    ::close(descriptor);
}

// The store holds saved passwords: its folder is made for the user alone
// (0700) and its file too (0600), before Qt first saves into them (Qt keeps
// the mode of a file it replaces). Ones left looser by an older client are
// taken back to the user.
void makeStorePrivate(const QString& fileName)
{
    const QFileInfo file(fileName);
    QDir().mkpath(QFileInfo(file.absolutePath()).absolutePath());
    const QByteArray folder = QFile::encodeName(file.absolutePath());
    if (::mkdir(folder.constData(), S_IRWXU) != 0)
        keepPathToOwner(folder, O_DIRECTORY);
    const QByteArray path = QFile::encodeName(file.absoluteFilePath());
    const int created =
        ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (created >= 0)
        ::close(created);
    else
        keepPathToOwner(path, 0);
}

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
    makeStorePrivate(fileName());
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
