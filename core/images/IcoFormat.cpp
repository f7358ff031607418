/*
 * Reads and writes Windows icon files and plugs them into Qt's image I/O as a static plugin for
 * the format "ICO". readIcoImage reads the 6-byte directory and the first 16-byte entry, then goes
 * to the bitmap the entry points to. It checks that bitmap's header against the format's ranges,
 * reads the palette, the bottom-up pixel rows and the 1-bit AND mask, and merges them into an
 * ARGB32 image. writeIcoImage does the reverse for one image, choosing 1, 4, 8 or 24 bits from the
 * image's format. IcoPlugin only creates IcoHandler objects, which call these two functions;
 * registerIcoFormat must have run before Qt can find the format.
 */
#include "core/images/IcoFormat.h"

#include <QDebug>
#include <QIODevice>
#include <QImage>
#include <QImageIOHandler>
#include <QImageIOPlugin>
#include <QtEndian>
#include <QtPlugin>

#include "core/images/ImageReading.h"

namespace {
constexpr qint64 directorySize = 6;
constexpr qint64 entrySize = 16;
constexpr qint64 bitmapHeaderSize = 40;
// Directory fields hold sides up to 256, which is stored as 0.
constexpr int maxSide = 256;
constexpr int paletteEntrySize = 4;
// On writing, a pixel with alpha below half is set in the mask, so it reads back transparent.
constexpr int opaqueAlpha = 128;

// Bytes of one pixel row: padded to a multiple of 4 bytes.
qint64 rowSize(int bits, int width)
{
    // For example, 24 bits by 3 pixels is (72 + 31) / 32 * 4 = 12 bytes, and a 1-bit row 16 pixels
    // wide is 4 bytes.
    return (qint64(bits) * width + 31) / 32 * 4;
}

quint16 le16(const QByteArray& bytes, int offset)
{
    // Callers pass offsets that lie inside bytes: the 22-byte head or the 40-byte header, read
    // after their sizes were checked.
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

quint32 le32(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

// The bitmap of the first icon, as its headers describe it.
struct IcoBitmap
{
    int width = 0;
    int height = 0;
    int bits = 0;
    int colors = 0; // palette entries; 0 for true colour
};

bool isIndexed(int bits)
{
    return bits == 1 || bits == 4 || bits == 8;
}

// Checks what the headers claim before anything is sized from it.
bool isInRange(const IcoBitmap& bitmap, quint32 colorsUsed)
{
    // Sides are limited to 1..256 so that every later size stays small; an indexed bitmap may
    // claim no more palette entries than its bits reach, for example at most 16 for 4 bits.
    if (bitmap.width <= 0 || bitmap.width > maxSide || bitmap.height <= 0 || bitmap.height > maxSide)
        return false;
    if (isIndexed(bitmap.bits))
        return colorsUsed <= (1u << bitmap.bits);
    // 16 bits and every other count are not read.
    return bitmap.bits == 24 || bitmap.bits == 32;
}

qint64 bitmapDataSize(const IcoBitmap& bitmap)
{
    // Header, palette, then height rows of pixels and as many mask rows. For example, 32 by 32 at
    // 4 bits with 16 colours is 40 + 64 + 32 * (16 + 4) = 744 bytes.
    return bitmapHeaderSize + qint64(bitmap.colors) * paletteEntrySize
           + bitmap.height * (rowSize(bitmap.bits, bitmap.width) + rowSize(1, bitmap.width));
}

// The palette index or true colour of pixel x of a row.
QRgb pixelOf(const uchar* row, int x, const IcoBitmap& bitmap, const QList<QRgb>& palette)
{
    int index = 0;
    switch (bitmap.bits) {
    case 1:
        // Most significant bit first: pixel 0 is bit 7 of byte 0.
        index = (row[x >> 3] >> (7 - (x & 7))) & 1;
        break;
    case 4:
        // Even pixels take the high nibble; x = 3 reads the low nibble of byte 1.
        index = (x & 1) ? row[x >> 1] & 0x0f : row[x >> 1] >> 4;
        break;
    case 8:
        index = row[x];
        break;
    default: {
        // 24 and 32 bits store blue, green, red; the fourth byte of a 32-bit pixel is skipped, so
        // alpha comes from the mask alone.
        const uchar* pixel = row + x * (bitmap.bits / 8);
        return qRgb(pixel[2], pixel[1], pixel[0]);
    }
    }
    // A file may name colours its palette does not have.
    return palette.at(qMin(index, int(palette.size()) - 1));
}

bool isMasked(const uchar* maskRow, int x)
{
    return (maskRow[x >> 3] >> (7 - (x & 7))) & 1;
}

QList<QRgb> paletteFrom(const QByteArray& bytes)
{
    QList<QRgb> palette;
    // Entries are blue, green, red and a reserved byte; a trailing partial entry is ignored.
    for (qsizetype i = 0; i + paletteEntrySize <= bytes.size(); i += paletteEntrySize)
        palette.append(qRgb(uchar(bytes.at(i + 2)), uchar(bytes.at(i + 1)), uchar(bytes.at(i))));
    return palette;
}

void reportDarkFirstColor(const IcoBitmap& bitmap, const QList<QRgb>& palette)
{
    // Only logs: a two-colour bitmap whose first entry is darker than its second is reported and
    // decoded unchanged.
    if (bitmap.bits == 1 && palette.size() == 2 && qGray(palette.at(0)) < qGray(palette.at(1)))
        qDebug("time to swap pixels");
}

// Pixel rows and mask rows, bottom row first, into one image with alpha.
bool decodeBitmap(const IcoBitmap& bitmap, const QList<QRgb>& palette, const QByteArray& pixels, const QByteArray& mask,
                  QImage* result)
{
    QImage image;
    // When the image cannot be allocated the decode returns false and result stays untouched.
    if (!QImageIOHandler::allocateImage(QSize(bitmap.width, bitmap.height), QImage::Format_ARGB32, &image))
        return false;
    const qint64 pixelRow = rowSize(bitmap.bits, bitmap.width);
    const qint64 maskRow = rowSize(1, bitmap.width);
    for (int y = 0; y < bitmap.height; ++y) {
        // Rows are stored bottom-up, so output row y comes from stored row height - 1 - y; with
        // height 16, output row 0 is the last stored row.
        const auto* row = reinterpret_cast<const uchar*>(pixels.constData()) + (bitmap.height - 1 - y) * pixelRow;
        const auto* maskBits = reinterpret_cast<const uchar*>(mask.constData()) + (bitmap.height - 1 - y) * maskRow;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bitmap.width; ++x) {
            const QRgb color = pixelOf(row, x, bitmap, palette);
            // A set mask bit keeps the colour with zero alpha; a clear bit forces full alpha.
            line[x] = isMasked(maskBits, x) ? (color & RGB_MASK) : (color | 0xff000000u);
        }
    }
    *result = image;
    return true;
}

// The image as the writer stores it: 1-bit (most significant bit first),
// 8-bit indexed, or 32-bit.
QImage writableImage(const QImage& source)
{
    // MonoLSB is reordered to most significant bit first, the order that pixelRowOf copies byte
    // for byte.
    switch (source.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return source.convertToFormat(QImage::Format_Mono);
    case QImage::Format_Indexed8:
        // An indexed image without a colour table cannot be written as indices and is converted to
        // ARGB32 instead.
        if (source.colorCount() > 0)
            return source;
        break;
    default:
        break;
    }
    return source.convertToFormat(QImage::Format_ARGB32);
}

int writtenBits(const QImage& image)
{
    if (image.format() == QImage::Format_Mono)
        return 1;
    if (image.format() == QImage::Format_Indexed8)
        return image.colorCount() <= 16 ? 4 : 8;
    // Everything else, ARGB32 included, is written as 24 bits; its transparency goes only into the
    // mask.
    return 24;
}

// A size or count in an 8-bit directory field: 256 is written as 0.
char byteField(int value)
{
    // A 256-pixel side or 256 colours becomes 0 and 48 stays 48; larger values cannot arrive here,
    // because sides are checked and colours are capped.
    return char(value == 256 ? 0 : value);
}

void appendLe16(QByteArray& bytes, quint16 value)
{
    char field[2];
    qToLittleEndian(value, field);
    bytes.append(field, 2);
}

void appendLe32(QByteArray& bytes, quint32 value)
{
    char field[4];
    qToLittleEndian(value, field);
    bytes.append(field, 4);
}

QByteArray pixelRowOf(const QImage& image, int y, int bits, qint64 size)
{
    QByteArray row(size, '\0');
    const uchar* line = image.constScanLine(y);
    const int width = image.width();
    switch (bits) {
    case 1:
        // Format_Mono lines are already packed most significant bit first; the copy stops at the
        // shorter of the padded row and Qt's line.
        memcpy(row.data(), line, size_t(qMin<qint64>(size, image.bytesPerLine())));
        break;
    case 4:
        for (int x = 0; x < width; ++x)
            row[x >> 1] = char(uchar(row.at(x >> 1)) | ((line[x] & 0x0f) << ((x & 1) ? 0 : 4)));
        break;
    case 8:
        memcpy(row.data(), line, size_t(width));
        break;
    default: {
        const auto* pixels = reinterpret_cast<const QRgb*>(line);
        for (int x = 0; x < width; ++x) {
            // Blue, green, red, three bytes per pixel; the padding at the end of the row stays
            // zero.
            row[3 * x] = char(qBlue(pixels[x]));
            row[3 * x + 1] = char(qGreen(pixels[x]));
            row[3 * x + 2] = char(qRed(pixels[x]));
        }
    }
    }
    return row;
}

QByteArray maskRowOf(const QImage& image, int y, qint64 size)
{
    QByteArray row(size, '\0');
    // Without alpha the whole mask stays clear, so every pixel reads back opaque.
    if (!image.hasAlphaChannel())
        return row;
    for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) < opaqueAlpha)
            row[x >> 3] = char(uchar(row.at(x >> 3)) | (0x80 >> (x & 7)));
    return row;
}

// Qt's image I/O reaches the codec through this handler.
class IcoHandler : public QImageIOHandler
{
public:
    bool canRead() const override
    {
        if (!canRead(device()))
            return false;
        // Claims the data as ICO only after isIcoData accepts its first byte.
        setFormat("ICO");
        return true;
    }
    bool read(QImage* image) override { return readIcoImage(device(), image); }
    bool write(const QImage& image) override { return writeIcoImage(image, device()); }

    // Peeking one byte leaves the device's position where it was; a null device cannot be read.
    static bool canRead(QIODevice* device) { return device && isIcoData(device->peek(1)); }
};

// Goes to the bitmap header: a sequential device (a pipe, a network reply)
// can only skip forward, past the directory it has read.
bool reachOffset(QIODevice* device, qint64 start, quint32 offset)
{
    // head has already consumed 22 bytes, so a sequential device skips only the rest of the
    // offset; an offset pointing back inside those bytes fails.
    const qint64 read = directorySize + entrySize;
    if (device->isSequential())
        return offset >= read && device->skip(offset - read) == offset - read;
    // A random-access device seeks from where reading began, and an offset beyond its end is
    // refused; offset 22 from start 0 lands on byte 22.
    return qint64(offset) <= device->size() - start && device->seek(start + offset);
}

} // namespace

class IcoPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "IcoPlugin.json")
public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override
    {
        // A named ICO format gets both capabilities and any other named format none; with no name
        // the device is probed, reading needing a matching first byte and writing only a writable
        // device.
        if (format.compare("ICO", Qt::CaseInsensitive) == 0)
            return CanRead | CanWrite;
        if (!format.isEmpty() || !device || !device->isOpen())
            return {};
        Capabilities capabilities;
        if (device->isReadable() && IcoHandler::canRead(device))
            capabilities |= CanRead;
        if (device->isWritable())
            capabilities |= CanWrite;
        return capabilities;
    }

    QImageIOHandler* create(QIODevice* device, const QByteArray& format) const override
    {
        auto* handler = new IcoHandler;
        handler->setDevice(device);
        // The caller's spelling of the format is kept when one was given.
        handler->setFormat(format.isEmpty() ? QByteArray("ICO") : format);
        return handler;
    }
};

bool readIcoImage(QIODevice* device, QImage* image)
{
    const qint64 start = device->pos();
    const QByteArray head = device->read(directorySize + entrySize);
    // Reserved 0, type 1 and a nonzero image count are required; only the first entry is used,
    // whatever the count.
    if (head.size() < directorySize + entrySize || le16(head, 0) != 0 || le16(head, 2) != 1 || le16(head, 4) == 0)
        return false;
    // Bytes 12 to 15 of the entry hold the bitmap's offset from the start of the file.
    const quint32 offset = le32(head, directorySize + 12);
    if (!reachOffset(device, start, offset))
        return false;
    const QByteArray header = device->read(bitmapHeaderSize);
    if (header.size() < bitmapHeaderSize)
        return false;
    IcoBitmap bitmap;
    bitmap.width = qint32(le32(header, 4));
    // The header's height covers pixels and mask together, so it is halved: 64 means a 32-row
    // icon.
    bitmap.height = qint32(le32(header, 8)) / 2;
    // A zero bit count in the bitmap header falls back to the bit count field of the directory
    // entry.
    bitmap.bits = le16(header, 14) ? le16(header, 14) : le16(head, directorySize + 6);
    const quint32 colorsUsed = le32(header, 32);
    if (!isInRange(bitmap, colorsUsed))
        return false;
    if (isIndexed(bitmap.bits))
        bitmap.colors = colorsUsed ? int(colorsUsed) : 1 << bitmap.bits;
    // Refused before reading when the data is not whole.
    if (!device->isSequential() && device->size() - start - qint64(offset) < bitmapDataSize(bitmap))
        return false;
    const QByteArray paletteBytes = device->read(qint64(bitmap.colors) * paletteEntrySize);
    const QByteArray pixels = device->read(bitmap.height * rowSize(bitmap.bits, bitmap.width));
    const QByteArray mask = device->read(bitmap.height * rowSize(1, bitmap.width));
    // A short read of any part refuses the image.
    if (paletteBytes.size() != qint64(bitmap.colors) * paletteEntrySize
        || pixels.size() != bitmap.height * rowSize(bitmap.bits, bitmap.width)
        || mask.size() != bitmap.height * rowSize(1, bitmap.width))
        return false;
    const QList<QRgb> palette = paletteFrom(paletteBytes);
    reportDarkFirstColor(bitmap, palette);
    return decodeBitmap(bitmap, palette, pixels, mask, image);
}

bool writeIcoImage(const QImage& source, QIODevice* device)
{
    // The image is refused before any byte is written, so the device receives nothing.
    if (source.isNull() || source.width() > maxSide || source.height() > maxSide)
        return false;
    const QImage image = writableImage(source);
    const int bits = writtenBits(image);
    const int width = image.width();
    const int height = image.height();
    // A picture may carry more colours than its depth reaches (a 1-bit BMP with a long table): only the
    // reachable ones are written, or the reader would refuse the icon.
    const int colors = bits == 24 ? 0 : qMin(image.colorCount(), 1 << bits);
    const qint64 pixelRow = rowSize(bits, width);
    const qint64 maskRow = rowSize(1, width);
    // The resource size counts everything after the directory; 16 by 16 at 24 bits gives 40 + 16 *
    // (48 + 4) = 872.
    const quint32 resourceSize = quint32(bitmapHeaderSize + colors * paletteEntrySize + height * (pixelRow + maskRow));

    QByteArray bytes;
    // Directory: reserved 0, type 1, one image. Then the entry: width, height, colour count,
    // reserved byte, planes, bits, size and offset 22, which points right after the entry.
    appendLe16(bytes, 0);
    appendLe16(bytes, 1);
    appendLe16(bytes, 1);
    bytes.append(byteField(width)).append(byteField(height)).append(byteField(colors)).append('\0');
    appendLe16(bytes, 1);
    appendLe16(bytes, quint16(bits));
    appendLe32(bytes, resourceSize);
    appendLe32(bytes, quint32(directorySize + entrySize));

    // BITMAPINFOHEADER with the height doubled for pixels plus mask, no compression, the image
    // size, zero resolution, the colours used and zero important colours.
    appendLe32(bytes, quint32(bitmapHeaderSize));
    appendLe32(bytes, quint32(width));
    appendLe32(bytes, quint32(2 * height));
    appendLe16(bytes, 1);
    appendLe16(bytes, quint16(bits));
    appendLe32(bytes, 0);
    appendLe32(bytes, resourceSize - quint32(bitmapHeaderSize));
    appendLe32(bytes, 0);
    appendLe32(bytes, 0);
    appendLe32(bytes, quint32(colors));
    appendLe32(bytes, 0);

    for (int i = 0; i < colors; ++i) {
        const QRgb color = image.color(i);
        bytes.append(char(qBlue(color))).append(char(qGreen(color))).append(char(qRed(color))).append('\0');
    }
    // Pixel rows and then mask rows go bottom row first, matching the reader.
    for (int y = height - 1; y >= 0; --y)
        bytes.append(pixelRowOf(image, y, bits, pixelRow));
    for (int y = height - 1; y >= 0; --y)
        bytes.append(maskRowOf(image, y, maskRow));
    return device->write(bytes) == bytes.size();
}

extern const QStaticPlugin qt_static_plugin_IcoPlugin();

void registerIcoFormat()
{
    // The static local makes the registration run once, however often the function is called.
    static const bool registered = [] {
        qRegisterStaticPluginFunction(qt_static_plugin_IcoPlugin());
        limitImageAllocation();
        return true;
    }();
    Q_UNUSED(registered);
}

#include "IcoFormat.moc"
