#include "core/settings/XmlFile.h"

#include <QSaveFile>
#include <QXmlStreamWriter>

namespace XmlFile {

QByteArray text(const std::function<void(QXmlStreamWriter&)>& writeDocument)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(1);
    writeDocument(writer);
    // The writer starts its formatting with a line break; the file does not.
    if (bytes.startsWith('\n'))
        bytes.remove(0, 1);
    bytes.append('\n');
    return bytes;
}

bool save(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(bytes);
    return file.commit();
}

} // namespace XmlFile
