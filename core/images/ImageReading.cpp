/*
 * Decodes images from files and byte buffers through one path: data starting with a zero byte goes
 * to the client's own ICO reader, everything else to Qt's reader chosen by content. Qt's
 * allocation limit is set before the first decode.
 */
#include "core/images/ImageReading.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include "core/images/IcoFormat.h"

void limitImageAllocation()
{
    QImageReader::setAllocationLimit(imageAllocationLimitMb);
}

bool isIcoData(const QByteArray& head)
{
    return !head.isEmpty() && head.at(0) == '\0';
}

QImage readImage(QIODevice* device)
{
    // The limit is set once, on the first call, by a static initialiser; the comma expression
    // gives the static a value to hold.
    static const bool limited = (limitImageAllocation(), true);
    Q_UNUSED(limited);
    QImage image;
    if (isIcoData(device->peek(1))) {
        readIcoImage(device, &image);
        return image;
    }
    // By content only: a name ending in ".ico" must not pick a reader.
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    reader.read(&image);
    return image;
}

QImage readImageFile(const QString& path)
{
    QFile file(path);
    // An empty path, or one that cannot be opened, gives a null image.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return QImage();
    return readImage(&file);
}

QImage readImageData(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return readImage(&buffer);
}
