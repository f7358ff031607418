#include "core/look/FieldSizes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

#include "core/protocol/Names.h"
#include "core/tree/Node.h"

namespace {
// Counts come from the peer: keep products inside what a widget can be.
int toPixels(qint64 pixels)
{
    return int(qBound(qint64(-QWIDGETSIZE_MAX), pixels, qint64(QWIDGETSIZE_MAX)));
}

// Room above and below the text of each line.
constexpr int linePadding = 8;
// Up to this many characters are as wide as an "M"; the rest as wide as a digit.
constexpr int wideChars = 6;
} // namespace

int charsToPixels(int chars, int extra, const Node* node)
{
    return charsToPixelsWithMetrics(node, chars, QFontMetrics(QApplication::font()), extra);
}

int charsToPixelsWithMetrics(const Node* node, int chars, const QFontMetrics& metrics, int extra)
{
    if (node && node->hasAttribute(attrs::sample)) {
        QString sample = node->attribute(attrs::sample);
        if (sample.isEmpty())
            sample = QStringLiteral("0");
        qint64 width = metrics.horizontalAdvance(sample);
        if (chars != sample.size())
            width = chars * width / sample.size();
        return toPixels(extra + width);
    }
    const qint64 m = metrics.horizontalAdvance(QLatin1Char('M'));
    if (chars <= wideChars)
        return toPixels(extra + chars * m);
    const qint64 zero = metrics.horizontalAdvance(QLatin1Char('0'));
    return toPixels(extra + wideChars * m + (chars - wideChars) * zero);
}

int linesToPixels(int lines)
{
    return linesToPixelsForFont(QApplication::font(), lines);
}

int linesToPixelsForFont(const QFont& font, int lines)
{
    return toPixels(qint64(QFontMetrics(font).height() + linePadding) * lines);
}
