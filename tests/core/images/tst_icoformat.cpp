// The ICO reader and writer against files that Debian's icoutils and
// ImageMagick make and read, and against hostile files.

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cstring>

#include "core/images/IcoFormat.h"
#include "core/images/ImageReading.h"
#include "tests/support/ImageTools.h"

namespace {
// Where the bitmap header of a file made by icotool begins, and its fields.
constexpr int bitmapHeader = 22;
// The six-byte file header and one 16-byte directory entry put the bitmap header at 22; the bit
// count at 12 and the offset at 18 are fields of that entry.
constexpr int entryBitCount = 12;
constexpr int entryOffset = 18;
// In the 40-byte bitmap header, the width is at 4, the height at 8, the bit count at 14 and the
// colours used at 32.
constexpr int headerWidth = bitmapHeader + 4;
constexpr int headerHeight = bitmapHeader + 8;
constexpr int headerBitCount = bitmapHeader + 14;
constexpr int headerColorsUsed = bitmapHeader + 32;

// Pixel i, taken row by row, gets a colour made from i: i = 25 lands at (5, 1) as rgb(25, 230,
// 175). Red equals i, so all 200 colours differ, and an indexed copy needs a palette of 200.
QImage twoHundredColors()
{
    QImage image(20, 10, QImage::Format_RGB32);
    for (int i = 0; i < 200; ++i)
        image.setPixel(i % 20, i / 20, qRgb(i, 255 - i, (i * 7) % 256));
    return image;
}

// The 32-bit icon as it should read: its AND mask decides, not its alpha.
QImage maskedByThreshold(const QImage& source)
{
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Alpha of 128 or more becomes 255 and 127 or less becomes 0, with the colour bits
            // kept.
            image.setPixel(x, y, (pixel & RGB_MASK) | (qAlpha(pixel) > 127 ? 0xff000000u : 0u));
        }
    return image;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A missing file gives an empty array; refusesCursorsAnd16Bits checks the size so that an
    // absent file cannot pass as refused.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void put16(QByteArray& bytes, int offset, quint16 value)
{
    // ICO and BMP fields are little-endian; callers keep offset plus field width inside the array.
    qToLittleEndian(value, bytes.data() + offset);
}

void put32(QByteArray& bytes, int offset, quint32 value)
{
    qToLittleEndian(value, bytes.data() + offset);
}

// Reads through the ICO reader from a seekable buffer whose length is known. The returned flag is
// not looked at: the tests go by whether the image stays null.
QImage readIco(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImage image;
    readIcoImage(&buffer, &image);
    return image;
}

// Bytes that read as a pipe or a network reply does: forward only, of
// unknown size, so that no length check of the reader can refuse early.
class SequentialBytes : public QIODevice
{
public:
    explicit SequentialBytes(const QByteArray& bytes)
        : m_Bytes(bytes)
    {
        // Opened at once, so the reader gets a device that is ready for reading.
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    // The bytes not yet handed out, plus whatever QIODevice has already buffered itself.
    qint64 bytesAvailable() const override { return m_Bytes.size() - m_Read + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 length) override
    {
        // At the end count is 0, so a read past the data returns nothing rather than an error.
        const qint64 count = qMin(length, m_Bytes.size() - m_Read);
        // Asked for nothing, the buffer may be null.
        if (count > 0)
            std::memcpy(data, m_Bytes.constData() + m_Read, size_t(count));
        m_Read += count;
        return count;
    }
    // Read only: every write fails.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_Bytes;
    // Bytes handed out so far; readData never lets it pass m_Bytes.size().
    qint64 m_Read = 0;
};

// Same as readIco, but through the forward-only device.
QImage readIcoSequentially(const QByteArray& bytes)
{
    SequentialBytes device(bytes);
    QImage image;
    readIcoImage(&device, &image);
    return image;
}

// An icon whose data is whole for what its headers claim: palette, pixel
// rows and mask are all there, so only the format's limits can refuse it.
QByteArray wholeIcon(int width, int height, int bits, quint32 colorsUsed)
{
    // Above 8 bits there is no palette. Otherwise the count is colorsUsed when it is nonzero, else
    // 2 to the bits: 4 bits with 0 give 16, and 1 bit with 3 gives 3, even beyond what the depth
    // can index.
    const int colors = bits > 8 ? 0 : colorsUsed ? int(colorsUsed) : 1 << bits;
    // Rows are padded to whole 32-bit words: 257 pixels at 24 bits make 6168 bits, which is 193
    // words or 772 bytes.
    const int pixelRow = (width * bits + 31) / 32 * 4;
    // The mask has one bit per pixel and is padded the same way: 257 wide gives 9 words, which is
    // 36 bytes.
    const int maskRow = (width + 31) / 32 * 4;
    QByteArray bytes(bitmapHeader + 40, '\0');
    // Type 1 marks an icon and the count at 4 says one image; the entry's plane count at 10 is 1.
    put16(bytes, 2, 1);
    put16(bytes, 4, 1);
    put16(bytes, 10, 1);
    put16(bytes, entryBitCount, quint16(bits));
    // The entry's size covers header, palette, pixels and mask: 8 by 8 at 4 bits with 16 colours
    // is 40 + 64 + 8 * (4 + 4) = 168.
    put32(bytes, 14, quint32(40 + 4 * colors + height * (pixelRow + maskRow)));
    put32(bytes, entryOffset, bitmapHeader);
    put32(bytes, bitmapHeader, 40);
    put32(bytes, headerWidth, quint32(width));
    // The bitmap height counts pixel rows and mask rows together, so it is twice the icon's
    // height.
    put32(bytes, headerHeight, quint32(2 * height));
    put16(bytes, bitmapHeader + 12, 1);
    put16(bytes, headerBitCount, quint16(bits));
    put32(bytes, headerColorsUsed, colorsUsed);
    // Every palette entry is the same repeated byte, and all pixel and mask bits are zero, so
    // every pixel takes the first entry.
    bytes += QByteArray(4 * colors, '\x60');
    bytes += QByteArray(height * pixelRow, '\0');
    return bytes + QByteArray(height * maskRow, '\0');
}

// Blue is 255 - i, so every palette entry differs, and pixel (x, y) takes index (x + 3y) mod
// colors. For 13 by 7 with 5 colours, pixel (4, 2) takes index 0.
QImage indexedImage(int width, int height, int colors)
{
    QImage image(width, height, QImage::Format_Indexed8);
    image.setColorCount(colors);
    for (int i = 0; i < colors; ++i)
        image.setColor(i, qRgb((i * 37) % 256, (i * 91) % 256, 255 - i));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, uint((x + 3 * y) % colors));
    return image;
}
} // namespace

class TestIcoFormat : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void readsFilesOfIcotool_data();
    void readsFilesOfIcotool();
    void refusesCursorsAnd16Bits_data();
    void refusesCursorsAnd16Bits();
    void icoDataNeverReachesQtsIcoReader();
    void otherDataNamedIcoIsReadByContent();
    void refusesHostileFiles_data();
    void refusesHostileFiles();
    void limitsHoldWhenTheDataIsWhole_data();
    void limitsHoldWhenTheDataIsWhole();
    void clampsPaletteIndices();
    void writesWhatImageMagickAndIcotoolRead_data();
    void writesWhatImageMagickAndIcotoolRead();
    void refusesSidesAbove256();
    void decodesWithAnAllocationLimit();

private:
    QString path(const QString& name) const { return m_Dir.filePath(name); }

    // The files made in initTestCase live here and are shared by every test function; they are
    // removed with the directory.
    QTemporaryDir m_Dir;
};

void TestIcoFormat::initTestCase()
{
    QVERIFY(m_Dir.isValid());
    registerIcoFormat();
    // four.png: a red and a blue rectangle overlapping on a transparent 16 by 16 field, few enough
    // colours for a 4-bit icon with its mask.
    QVERIFY(runToolOk(QStringLiteral("convert"),
                      {QStringLiteral("-size"), QStringLiteral("16x16"), QStringLiteral("xc:none"),
                       QStringLiteral("-fill"), QStringLiteral("red"), QStringLiteral("-draw"),
                       QStringLiteral("rectangle 2,2 9,9"), QStringLiteral("-fill"), QStringLiteral("blue"),
                       QStringLiteral("-draw"), QStringLiteral("rectangle 6,6 13,13"), path("four.png")}));
    // many.png needs all 200 palette entries of the 8-bit icon.
    QVERIFY(twoHundredColors().save(path("many.png")));
    // alpha.png: the left half at alpha 0.8, the top-right quarter at 0.3 and the bottom-right
    // quarter opaque, for the 32-bit icon whose mask decides.
    QVERIFY(
        runToolOk(QStringLiteral("convert"),
                  {QStringLiteral("-size"), QStringLiteral("16x16"), QStringLiteral("xc:none"), QStringLiteral("-fill"),
                   QStringLiteral("rgba(0,128,0,0.8)"), QStringLiteral("-draw"), QStringLiteral("rectangle 0,0 7,15"),
                   QStringLiteral("-fill"), QStringLiteral("rgba(255,0,0,0.3)"), QStringLiteral("-draw"),
                   QStringLiteral("rectangle 8,0 15,7"), QStringLiteral("-fill"), QStringLiteral("rgba(20,40,60,1)"),
                   QStringLiteral("-draw"), QStringLiteral("rectangle 8,8 15,15"), path("alpha.png")}));
    // Creates an icon of the given bit depth from a source file; both paths are inside the
    // temporary directory.
    const auto icotool = [this](const QString& bits, const QString& source, const QString& target) {
        return runToolOk(QStringLiteral("icotool"), {QStringLiteral("-c"), QStringLiteral("-b"), bits,
                                                     QStringLiteral("-o"), path(target), path(source)});
    };
    QVERIFY(icotool(QStringLiteral("4"), QStringLiteral("four.png"), QStringLiteral("four.ico")));
    QVERIFY(icotool(QStringLiteral("8"), QStringLiteral("many.png"), QStringLiteral("eight.ico")));
    QVERIFY(icotool(QStringLiteral("24"), QStringLiteral("many.png"), QStringLiteral("true.ico")));
    QVERIFY(icotool(QStringLiteral("32"), QStringLiteral("alpha.png"), QStringLiteral("alpha.ico")));
    // A cursor made from the same picture, for the tests that must refuse it.
    QVERIFY(runToolOk(QStringLiteral("icotool"), {QStringLiteral("-c"), QStringLiteral("--cursor"),
                                                  QStringLiteral("-o"), path("pointer.cur"), path("four.png")}));
}

void TestIcoFormat::readsFilesOfIcotool_data()
{
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("maskFromAlpha");
    QTest::newRow("4 bits, mask transparency") << "four.ico"
                                               << "four.png" << false;
    QTest::newRow("8 bits, 200 colours") << "eight.ico"
                                         << "many.png" << false;
    QTest::newRow("24 bits") << "true.ico"
                             << "many.png" << false;
    QTest::newRow("32 bits, alpha ignored for the mask") << "alpha.ico"
                                                         << "alpha.png" << true;
}

void TestIcoFormat::readsFilesOfIcotool()
{
    QFETCH(QString, icon);
    QFETCH(QString, source);
    QFETCH(bool, maskFromAlpha);
    QImage expected(path(source));
    QVERIFY(!expected.isNull());
    // Only the 32-bit row compares against the thresholded source; the others compare pixel for
    // pixel with the PNG.
    if (maskFromAlpha)
        expected = maskedByThreshold(expected);
    const QImage image = readImageFile(path(icon));
    QVERIFY(!image.isNull());
    // Every depth reads as ARGB32, the indexed ones included.
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    QString difference;
    QVERIFY2(samePixels(image, expected, &difference), qPrintable(difference));
}

void TestIcoFormat::refusesCursorsAnd16Bits_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("cursor") << fileBytes(path("pointer.cur"));
    QByteArray sixteen = fileBytes(path("true.ico"));
    // Both the entry's bit count and the header's are set to 16 on the 24-bit file, so the depth
    // is the only thing that changes.
    put16(sixteen, entryBitCount, 16);
    put16(sixteen, headerBitCount, 16);
    QTest::newRow("16 bits") << sixteen;
}

void TestIcoFormat::refusesCursorsAnd16Bits()
{
    QFETCH(QByteArray, bytes);
    // Guards against an absent file, whose empty bytes would be refused for another reason.
    QVERIFY(bytes.size() > 100);
    QVERIFY(readImageData(bytes).isNull());
}

void TestIcoFormat::icoDataNeverReachesQtsIcoReader()
{
    // Qt's own reader takes a cursor named ".ico"; the client's refuses it.
    QVERIFY(QFile::copy(path("pointer.cur"), path("pointer.ico")));
    // Shows the file is readable at all, so the null results below are a refusal and not a broken
    // file.
    QVERIFY(!QImage(path("pointer.ico")).isNull());
    QVERIFY(readImageFile(path("pointer.ico")).isNull());
    QVERIFY(readImageData(fileBytes(path("pointer.ico"))).isNull());
}

void TestIcoFormat::otherDataNamedIcoIsReadByContent()
{
    // A PNG under an .ico name reads as the PNG it is, so the name alone does not decide which
    // reader is used.
    QVERIFY(QFile::copy(path("many.png"), path("png-inside.ico")));
    QString difference;
    QVERIFY2(samePixels(readImageFile(path("png-inside.ico")), twoHundredColors(), &difference),
             qPrintable(difference));
}

void TestIcoFormat::refusesHostileFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray eight = fileBytes(path("eight.ico"));
    const QByteArray four = fileBytes(path("four.ico"));
    // Takes the bytes by value, so each row patches its own copy.
    const auto patched = [](QByteArray bytes, int offset, quint32 value) {
        put32(bytes, offset, value);
        return bytes;
    };
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("one zero byte") << QByteArray(1, '\0');
    QTest::newRow("no images") << [&] {
        QByteArray bytes = eight;
        // An image count of 0 in the file header.
        put16(bytes, 4, 0);
        return bytes;
    }();
    QTest::newRow("huge width") << patched(eight, headerWidth, 100000);
    // One past the largest side, the same bound that limitsHoldWhenTheDataIsWhole checks with
    // whole data.
    QTest::newRow("257 wide") << patched(eight, headerWidth, 257);
    QTest::newRow("zero width") << patched(eight, headerWidth, 0);
    // quint32(-16) stores the bit pattern of -16 in the signed width field.
    QTest::newRow("negative width") << patched(eight, headerWidth, quint32(-16));
    // The height field counts pixel and mask rows together, so 200000 claims 100000 rows of each.
    QTest::newRow("huge height") << patched(eight, headerHeight, 200000);
    QTest::newRow("negative height") << patched(eight, headerHeight, quint32(-20));
    // 300 colours are more than 8 bits can index.
    QTest::newRow("palette overflow") << patched(eight, headerColorsUsed, 300);
    // 16 is the most that 4 bits can index.
    QTest::newRow("17 colours in 4 bits") << patched(four, headerColorsUsed, 17);
    QTest::newRow("bit count 2") << [&] {
        QByteArray bytes = eight;
        put16(bytes, headerBitCount, 2);
        return bytes;
    }();
    QTest::newRow("offset past the end") << patched(eight, entryOffset, 0x7fffffff);
    // 0xffffffff added to any nonzero length wraps around in 32-bit unsigned arithmetic.
    QTest::newRow("offset wrapping") << patched(eight, entryOffset, 0xffffffff);
    // The last three rows cut the file halfway, in the mask, and at 62 bytes: the 22 bytes before
    // the bitmap header plus its 40, so nothing follows the header.
    QTest::newRow("truncated in the pixels") << eight.left(eight.size() / 2);
    QTest::newRow("truncated in the mask") << eight.left(eight.size() - 4);
    QTest::newRow("header only") << eight.left(62);
}

void TestIcoFormat::refusesHostileFiles()
{
    QFETCH(QByteArray, bytes);
    // Each file goes through the general data reader, a seekable buffer, and the forward-only
    // device where no total length is known.
    QVERIFY(readImageData(bytes).isNull());
    QVERIFY(readIco(bytes).isNull());
    QVERIFY(readIcoSequentially(bytes).isNull());
}

void TestIcoFormat::limitsHoldWhenTheDataIsWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    // 256 is the largest side that is accepted; at 24 and 32 bits there is no palette, so
    // colorsUsed stays 0.
    QTest::newRow("256 wide") << wholeIcon(256, 2, 24, 0) << true;
    QTest::newRow("257 wide") << wholeIcon(257, 2, 24, 0) << false;
    QTest::newRow("256 high") << wholeIcon(3, 256, 32, 0) << true;
    QTest::newRow("257 high") << wholeIcon(3, 257, 32, 0) << false;
    // A colorsUsed of 2 to the bits is accepted and one more is refused, although the file holds
    // that many palette entries.
    QTest::newRow("2 colours in 1 bit") << wholeIcon(8, 8, 1, 2) << true;
    QTest::newRow("3 colours in 1 bit") << wholeIcon(8, 8, 1, 3) << false;
    QTest::newRow("16 colours in 4 bits") << wholeIcon(8, 8, 4, 16) << true;
    QTest::newRow("17 colours in 4 bits") << wholeIcon(8, 8, 4, 17) << false;
    QTest::newRow("256 colours in 8 bits") << wholeIcon(8, 8, 8, 256) << true;
    QTest::newRow("257 colours in 8 bits") << wholeIcon(8, 8, 8, 257) << false;
    // 0 colours used means a full palette of 2 to the 8, which is 256 entries.
    QTest::newRow("colours from the bit count") << wholeIcon(8, 8, 8, 0) << true;
}

void TestIcoFormat::limitsHoldWhenTheDataIsWhole()
{
    // A file or buffer is checked against its length first; a sequential
    // device is not, so there the limits alone decide.
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    // All three reading paths must give the same answer.
    QCOMPARE(!readIco(bytes).isNull(), readable);
    QCOMPARE(!readIcoSequentially(bytes).isNull(), readable);
    QCOMPARE(!readImageData(bytes).isNull(), readable);
}

void TestIcoFormat::clampsPaletteIndices()
{
    // Two colours named, indices up to 255 in the pixels: they take the last colour.
    QByteArray bytes = fileBytes(path("eight.ico"));
    // The 8-bit file keeps its pixel indices, but now names only two colours.
    put32(bytes, headerColorsUsed, 2);
    const QImage image = readIco(bytes);
    QVERIFY(!image.isNull());
    // Palette entries are stored blue, green, red; the first starts at 62, right after the 40-byte
    // header at 22, and the second four bytes later.
    const QRgb first = qRgb(uchar(bytes.at(62 + 2)), uchar(bytes.at(62 + 1)), uchar(bytes.at(62)));
    const QRgb second = qRgb(uchar(bytes.at(66 + 2)), uchar(bytes.at(66 + 1)), uchar(bytes.at(66)));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is forced to opaque before the comparison, so pixels that the mask makes
            // transparent are checked by their colour bits too.
            const QRgb pixel = image.pixel(x, y) | 0xff000000u;
            QVERIFY2(pixel == first || pixel == second, qPrintable(QString::number(pixel, 16)));
        }
}

void TestIcoFormat::writesWhatImageMagickAndIcotoolRead_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QString>("listing");
    // A checkerboard of 4 by 4 squares: (5, 2) lies in square (1, 0) and takes index 1.
    QImage mono(16, 16, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            mono.setPixel(x, y, uint((x / 4 + y / 4) % 2));
    QTest::newRow("1 bit") << mono << "--width=16 --height=16 --bit-depth=1 --palette-size=2";
    QTest::newRow("4 bits") << indexedImage(16, 16, 16) << "--width=16 --height=16 --bit-depth=4 --palette-size=16";
    QTest::newRow("4 bits, odd width") << indexedImage(13, 7, 5)
                                       << "--width=13 --height=7 --bit-depth=4 --palette-size=5";
    // 200 distinct colours convert to a palette of exactly 200, which the listing expects to find
    // in the written icon.
    QTest::newRow("8 bits, 200 colours") << twoHundredColors().convertToFormat(QImage::Format_Indexed8)
                                         << "--width=20 --height=10 --bit-depth=8 --palette-size=200";
    QImage alpha(17, 9, QImage::Format_ARGB32);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 17; ++x)
            alpha.setPixel(x, y, (x + y) % 3 ? qRgba(x * 15, y * 28, 200, 255) : qRgba(0, 0, 0, 0));
    QTest::newRow("32 bits with alpha as 24 bits and mask")
        << alpha << "--width=17 --height=9 --bit-depth=24 --palette-size=0";
    QImage wide(256, 2, QImage::Format_RGB32);
    wide.fill(qRgb(10, 200, 30));
    // 256 wide, the largest side the writer accepts.
    QTest::newRow("256 wide") << wide << "--width=256 --height=2 --bit-depth=24 --palette-size=0";
}

void TestIcoFormat::writesWhatImageMagickAndIcotoolRead()
{
    QFETCH(QImage, image);
    QFETCH(QString, listing);
    QFile file(path(QStringLiteral("written.ico")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(writeIcoImage(image, &file));
    file.close();
    // icotool's listing names one icon at index 1 with the written size, depth and palette size.
    QCOMPARE(icoListing(file.fileName()), QStringLiteral("--icon --index=1 ") + listing);
    const QImage reference = image.convertToFormat(QImage::Format_ARGB32);
    QVERIFY(reference.save(path(QStringLiteral("reference.png"))));
    // The written icon is compared by a tool with a PNG of the same pixels, and must show no
    // difference, before the client's own reader must agree as well.
    QCOMPARE(differingPixels(file.fileName(), path(QStringLiteral("reference.png"))), 0);
    QString difference;
    QVERIFY2(samePixels(readImageFile(file.fileName()), reference, &difference), qPrintable(difference));
}

void TestIcoFormat::refusesSidesAbove256()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImage image(257, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(!writeIcoImage(image, &buffer));
    // Rotated, the 257 becomes the height, which is refused as well.
    QVERIFY(!writeIcoImage(image.transformed(QTransform().rotate(90)), &buffer));
    // A refused image writes nothing at all to the device.
    QCOMPARE(buffer.size(), 0);
}

void TestIcoFormat::decodesWithAnAllocationLimit()
{
    // 6000 by 6000 true colour needs 144 MB, more than the client lets one image take.
    QVERIFY(runToolOk(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("6000x6000"),
                                                  QStringLiteral("xc:#123456"), "PNG24:" + path("big.png")}));
    // A PNG, not an ICO: the limit covers every format that readImageFile reads.
    QVERIFY(readImageFile(path("big.png")).isNull());
    // The limit is the global one of QImageReader, set to the client's value.
    QCOMPARE(QImageReader::allocationLimit(), imageAllocationLimitMb);
}

QTEST_MAIN(TestIcoFormat)
#include "tst_icoformat.moc"
