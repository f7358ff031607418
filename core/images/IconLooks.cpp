/*
 * Computes alternative looks of icons pixel by pixel on ARGB32 copies: a grey disabled look, a
 * lighter active look, a masked copy for the normal look, and a small dots picture. Each function
 * that takes a pixmap returns a new one and leaves its argument untouched, and a null pixmap gives
 * a null result.
 */
#include "core/images/IconLooks.h"

#include <QBitmap>
#include <QDebug>
#include <QImage>

namespace {
constexpr QSize ellipsisSize(12, 10);
// The light grey of classic button faces, without alpha: the background that
// the disabled look cuts away.
constexpr QRgb lightGrey = 0x00c0c0c0;
constexpr int lightGreyLimit = 10;
constexpr int lightGreyCorners = 2;
constexpr int activeRaise = 30;
constexpr int disabledDarkest = 144;
constexpr int disabledLightest = 240;
constexpr int opaqueAlpha = 128;

// The disabled grey of one pixel's grey value and alpha.
int disabledGray(int gray, int alpha)
{
    // Transparency lightens the grey first. Dark greys are raised by 60%, middle ones by 30% and
    // the lightest lowered by 10%, then kept within 144 to 240; at full alpha, grey 100 gives 160
    // and grey 250 gives 225.
    gray += 255 - alpha;
    int percent = 130;
    if (gray < 140)
        percent = 160;
    else if (gray >= 240)
        percent = 90;
    return qBound(disabledDarkest, gray * percent / 100, disabledLightest);
}

bool isCorner(int x, int y, int width, int height)
{
    return (x == 0 || x == width - 1) && (y == 0 || y == height - 1);
}

QPixmap toPixmap(const QImage& image)
{
    QPixmap pixmap = QPixmap::fromImage(image);
    if (pixmap.isNull())
        qDebug("image conversion  failed");
    return pixmap;
}
} // namespace

int grayValue(QRgb color)
{
    // The weights sum to 1000, so white gives 255 and black 0, with green counting most.
    return (222 * qRed(color) + 707 * qGreen(color) + 71 * qBlue(color)) / 1000;
}

QPixmap ellipsisPixmap()
{
    QImage image(ellipsisSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Three 2 by 2 dots at x 1, 5 and 9, on rows 7 and 8.
    for (int column : {1, 5, 9})
        for (int x = column; x < column + 2; ++x)
            for (int y = 7; y < 9; ++y)
                image.setPixel(x, y, qRgba(0, 0, 0, 255));
    return QPixmap::fromImage(image);
}

QPixmap normalPixmap(const QPixmap& pixmap)
{
    QPixmap copy = pixmap.copy();
    // Only a pixmap without alpha is masked, with the heuristic mask taking the corner colour as
    // background.
    if (!copy.isNull() && !copy.hasAlpha())
        copy.setMask(copy.createHeuristicMask(true));
    return copy;
}

QPixmap disabledPixmap(const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return QPixmap();
    // Alpha is believed only when the pixmap has an alpha channel; otherwise every pixel counts as
    // fully opaque.
    const bool transparent = pixmap.hasAlpha();
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    QImage grey(width, height, QImage::Format_ARGB32);
    // Pixels skipped below for zero alpha stay fully transparent.
    grey.fill(0);
    int lightGreyCount = 0;
    int cornerHits = 0;
    for (int y = 0; y < height; ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* target = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = source[x];
            // Without transparency the pixel's alpha byte is not part of its value.
            if ((transparent ? pixel : (pixel & RGB_MASK)) == lightGrey) {
                ++lightGreyCount;
                if (isCorner(x, y, width, height))
                    ++cornerHits;
            }
            const int alpha = transparent ? qAlpha(pixel) : 255;
            if (alpha > 0) {
                const int d = disabledGray(grayValue(pixel), alpha);
                // Alpha above 128 becomes fully opaque and the rest fully transparent, so the
                // disabled look has no partial transparency.
                target[x] = qRgba(d, d, d, alpha > opaqueAlpha ? 255 : 0);
            }
        }
    }
    // Light grey counts as background only when it covers more than 10 pixels and at least 2
    // corners; those pixels then keep their grey but lose their alpha.
    if (lightGreyCount > lightGreyLimit && cornerHits >= lightGreyCorners) {
        for (int y = 0; y < height; ++y) {
            const auto* source = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            auto* target = reinterpret_cast<QRgb*>(grey.scanLine(y));
            for (int x = 0; x < width; ++x)
                if ((transparent ? source[x] : (source[x] & RGB_MASK)) == lightGrey)
                    target[x] &= RGB_MASK;
        }
    }
    return toPixmap(grey);
}

QPixmap activePixmap(const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return QPixmap();
    const bool transparent = pixmap.hasAlpha();
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    // Without alpha, a heuristic mask from the corner colour decides opacity, and pixels with mask
    // index 1 stay opaque.
    const QImage mask = transparent ? QImage() : image.createHeuristicMask(true);
    QImage lighter(image.size(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* target = reinterpret_cast<QRgb*>(lighter.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = source[x];
            const bool opaque = transparent ? qAlpha(pixel) > 0 : mask.pixelIndex(x, y) == 1;
            // Each channel is raised by 30 and capped, so 240 becomes 255.
            target[x] = qRgba(qMin(255, qRed(pixel) + activeRaise), qMin(255, qGreen(pixel) + activeRaise),
                              qMin(255, qBlue(pixel) + activeRaise), opaque ? 255 : 0);
        }
    }
    return toPixmap(lighter);
}
