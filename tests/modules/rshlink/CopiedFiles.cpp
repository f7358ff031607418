/*
 * Makes content and folders for copy tests and turns a tree into a sorted list of text entries, so
 * that a source tree and its copy compare as two string lists. The sticky folder and the links
 * planted in it set up root's files beside links owned by nobody.
 */
#include "tests/modules/rshlink/CopiedFiles.h"

#include <QDir>
#include <QDirIterator>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/FileContents.h"
#include "tests/support/OrdinaryUser.h"

QByteArray binaryContent(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // 7 is odd, so any 251 indices with the same quotient give distinct bytes; the quotient shifts
    // the run after each 251. Index 251 gives (1757 + 1) & 0xff = 222.
    for (int index = 0; index < size; ++index)
        bytes[index] = char((index * 7 + index / 251) & 0xff);
    return bytes;
}

QStringList listing(const QString& directory)
{
    QStringList entries;
    // Hidden takes in dot files and Subdirectories recurses. Files carry their hex content, so a
    // change in content shows as a differing entry.
    QDirIterator it(directory, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = QDir(directory).relativeFilePath(it.filePath());
        entries.append(it.fileInfo().isDir()
                           ? relative + QLatin1Char('/')
                           : relative + QLatin1Char('=') + QString::fromLatin1(readAll(it.filePath()).toHex()));
    }
    // Sorting makes the result independent of the iterator's order.
    entries.sort();
    return entries;
}

bool makeStickyFolder(const QString& sticky, const QString& victims)
{
    // 01777 is the sticky bit plus read, write and search for everyone.
    if (!QDir().mkpath(sticky) || !QDir().mkpath(victims + QStringLiteral("/confdir"))
        || chmod(QFile::encodeName(sticky).constData(), 01777) != 0)
        return false;
    writeAll(sticky + QStringLiteral("/note"), "note");
    writeAll(victims + QStringLiteral("/passwd"), "root:x:0:0");
    return true;
}

bool plantLink(const QString& target, const QString& link)
{
    // lchown changes the owner of the link itself, not of its target.
    return QFile::link(target, link)
           && lchown(QFile::encodeName(link).constData(), OrdinaryUser::nobody, OrdinaryUser::nobody) == 0;
}
