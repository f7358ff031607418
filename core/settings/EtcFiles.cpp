/*
 * Works out where each etc file is read and written. The base is a directory set through
 * setDirectory, or else the one beside the program. When the etc copy of a file cannot be written,
 * the user's configuration directory takes its place. readPath and writePath make the same
 * writability test, so a file written to the user directory is read back from there.
 */
#include "core/settings/EtcFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "core/monitor/MonitorViewBase.h"
#include "core/settings/LocalPaths.h"

namespace {
QString g_Directory;

QString withSlash(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}
} // namespace

QString EtcFiles::directory()
{
    if (!g_Directory.isEmpty())
        return g_Directory;
    return MonitorViewBase::getAppPath() + QStringLiteral("/../etc/");
}

void EtcFiles::setDirectory(const QString& path)
{
    g_Directory = path.isEmpty() ? QString() : withSlash(path);
}

QString EtcFiles::userDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/kestrel/");
}

void EtcFiles::createDirectory()
{
    const QString path = directory();
    if (!QFileInfo::exists(path))
        QDir().mkpath(path);
}

bool EtcFiles::isEtcWritable(const QString& name)
{
    return checkWritable(directory() + name);
}

QString EtcFiles::readPath(const QString& name)
{
    // When the etc copy is not writable, the user's copy is read only if it exists. Otherwise the
    // shipped file is read.
    if (!isEtcWritable(name)) {
        const QString own = userDirectory() + name;
        if (QFileInfo::exists(own))
            return own;
    }
    return directory() + name;
}

QString EtcFiles::writePath(const QString& name)
{
    if (isEtcWritable(name))
        return directory() + name;
    // The user directory is created before its path is handed out, so a caller can open the file
    // there directly.
    QDir().mkpath(userDirectory());
    return userDirectory() + name;
}
