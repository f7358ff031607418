/*
 * Builds a node's font by copying the base and then setting family, size, weight, italic and
 * decoration in that order. Each step keeps the base's setting when the node gives nothing usable.
 * A listed family is taken only if it is in the process-wide installed set, which
 * setInstalledFontFamilies fills lower-cased. Until that set is filled, no listed family is used.
 */
#include "core/look/StyledFont.h"

#include <QApplication>
#include <QFontDatabase>
#include <QSet>

#include "core/protocol/Names.h"
#include "core/tree/Node.h"

namespace {
// Larger sizes only make the glyph caches huge.
constexpr double maxPointSize = 1000;

QSet<QString>& installedFamilies()
{
    static QSet<QString> families;
    return families;
}

void applyFamily(QFont& font, const Node* node)
{
    // A fixed pitch takes precedence over any fontFamily attribute.
    if (node->fontPitch() == values::fixed) {
        font.setFamily(values::courierNew);
        font.setFixedPitch(true);
        // Where that family is not installed, matching falls back to a fixed-pitch one.
        font.setStyleHint(QFont::TypeWriter);
        return;
    }
    const QStringList names = node->styleAttribute(styleAttrs::fontFamily).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString name : names) {
        // Example: "'Arial', Helvetica" yields Arial, then Helvetica. Each name goes through Qt's
        // substitution and is lower-cased before the installed check, and the first hit is set.
        name = name.trimmed().remove(QLatin1Char('\''));
        name = QFont::substitute(name).toLower();
        if (installedFamilies().contains(name)) {
            font.setFamily(name);
            return;
        }
    }
}

// The points a size text gives with an application font of base points; 0 when unreadable.
double pointsOf(const QString& size, int base)
{
    static const QList<QPair<QString, double>> words = {
        {values::xxSmall, 0.6}, {values::xSmall, 0.8}, {values::medium, 1.1},
        {values::large, 1.5},   {values::xLarge, 2},   {values::xxLarge, 3},
    };
    // size is never empty here, because applySize returns on an empty size before calling this.
    const QChar first = size.at(0);
    if (first.isDigit() || first == QLatin1Char('.')) {
        // Example with base 10: 1.5 followed by values::em gives 15, 12 followed by values::pt
        // gives 12, and a fractional points value reads as 0.
        if (size.endsWith(values::em))
            return size.chopped(values::em.size()).toDouble() * base;
        return QString(size).remove(values::pt).toInt();
    }
    for (const auto& [word, factor] : words) {
        if (size == word)
            return base * factor;
    }
    // A word outside the list keeps the base size.
    return base;
}

void applySize(QFont& font, const Node* node)
{
    const QString size = node->styleAttribute(styleAttrs::fontSize);
    if (size.isEmpty())
        return;
    const double points = pointsOf(size, QApplication::font().pointSize());
    // Anything outside 1 to maxPointSize, including 0 from an unreadable number, keeps the base's
    // size. A value inside is truncated, so 10.8 becomes 10.
    if (points >= 1 && points <= maxPointSize)
        font.setPointSize(int(points));
}

void applyWeight(QFont& font, const Node* node)
{
    // A bold attribute of values::one takes precedence over fontWeight.
    if (node->bold() == values::one) {
        font.setWeight(QFont::Bold);
        return;
    }
    static const QList<QPair<QString, QFont::Weight>> weights = {
        {values::light, QFont::Light},       {values::normal, QFont::Normal}, {values::bold, QFont::Bold},
        {values::demiBold, QFont::DemiBold}, {values::black, QFont::Black},
    };
    const QString weight = node->styleAttribute(styleAttrs::fontWeight);
    for (const auto& [word, value] : weights) {
        if (weight == word)
            font.setWeight(value);
    }
}

void applyDecoration(QFont& font, const Node* node)
{
    const QString decoration = node->styleAttribute(styleAttrs::textDecoration);
    // Only a null textDecoration falls back to the node's underline flag. An empty decoration sets
    // nothing.
    if (decoration.isNull()) {
        if (node->underline() == values::one)
            font.setUnderline(true);
        return;
    }
    // Words are found as substrings, and none is checked first, so it clears all three lines even
    // when another word appears too.
    if (decoration.contains(values::none)) {
        font.setUnderline(false);
        font.setOverline(false);
        font.setStrikeOut(false);
        return;
    }
    if (decoration.contains(values::underline))
        font.setUnderline(true);
    if (decoration.contains(values::overline))
        font.setOverline(true);
    if (decoration.contains(values::lineThrough))
        font.setStrikeOut(true);
}
} // namespace

void loadFontFamilies()
{
    setInstalledFontFamilies(QFontDatabase::families());
}

void setInstalledFontFamilies(const QStringList& families)
{
    QSet<QString>& installed = installedFamilies();
    // Clearing first means a second call replaces the set rather than merging into it.
    installed.clear();
    for (const QString& family : families)
        installed.insert(family.toLower());
}

bool isFontFamilyInstalled(const QString& family)
{
    return installedFamilies().contains(family.toLower());
}

QFont styledFont(const QFont& base, const Node* node)
{
    QFont font = base;
    applyFamily(font, node);
    applySize(font, node);
    applyWeight(font, node);
    // Italic is only ever switched on, so an italic base stays italic.
    if (node->styleAttribute(styleAttrs::fontStyle) == values::italic)
        font.setItalic(true);
    applyDecoration(font, node);
    return font;
}
