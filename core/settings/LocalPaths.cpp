/*
 * Answers access questions about local paths through QFileInfo, and converts text to and from the
 * system 8-bit encoding. A path that exists is judged by its own rights. A path that does not
 * exist yet is judged by the directory it would go into.
 */
#include "core/settings/LocalPaths.h"

#include <QFileInfo>

namespace {
// The file itself when it exists, else the directory it would go into;
// null when there is no such directory.
QFileInfo existingTarget(const QString& path)
{
    const QFileInfo file(path);
    if (file.exists())
        return file;
    const QFileInfo directory(file.absolutePath());
    // An empty QFileInfo stands for a missing directory. It is neither readable nor writable, so
    // both tests answer false.
    return directory.isDir() ? directory : QFileInfo();
}
} // namespace

bool isNetworkPath(const QString& path)
{
    return path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"));
}

bool checkWritable(const QString& path)
{
    return existingTarget(path).isWritable();
}

bool isWritablePath(const QString& path)
{
    return checkWritable(path);
}

bool isReadablePath(const QString& path)
{
    return existingTarget(path).isReadable();
}

bool canReplaceFile(const QString& path)
{
    const QFileInfo file(path);
    const QFileInfo directory(file.absolutePath());
    // The directory must take new files even when the file exists, because a rewrite creates a new
    // file beside the old one.
    if (!directory.isDir() || !directory.isWritable())
        return false;
    if (!file.exists())
        return true;
    const QFileDevice::Permissions anyWrite =
        QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    return file.isWritable() && (file.permissions() & anyWrite);
}

QByteArray toLocalBytes(const QString& text, bool appendNul)
{
    QByteArray bytes = text.toLocal8Bit();
    if (appendNul)
        bytes.append('\0');
    return bytes;
}

QString fromLocalBytes(const QByteArray& bytes)
{
    // Only the bytes before the first NUL are decoded, so toLocalBytes(text, true) read back gives
    // text again. Bytes with no NUL are decoded whole.
    const qsizetype end = bytes.indexOf('\0');
    return QString::fromLocal8Bit(end < 0 ? bytes : bytes.left(end));
}
