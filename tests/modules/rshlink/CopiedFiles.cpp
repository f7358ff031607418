#include "tests/modules/rshlink/CopiedFiles.h"

#include <QDir>
#include <QDirIterator>

#include "tests/support/FileContents.h"

QByteArray binaryContent(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int index = 0; index < size; ++index)
        bytes[index] = char((index * 7 + index / 251) & 0xff);
    return bytes;
}

QStringList listing(const QString& directory)
{
    QStringList entries;
    QDirIterator it(directory, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = QDir(directory).relativeFilePath(it.filePath());
        entries.append(it.fileInfo().isDir()
                           ? relative + QLatin1Char('/')
                           : relative + QLatin1Char('=') + QString::fromLatin1(readAll(it.filePath()).toHex()));
    }
    entries.sort();
    return entries;
}
