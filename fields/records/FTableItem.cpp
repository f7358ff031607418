/*
 * Resolves a table-drawn cell's colours and paints it. cellColors takes the background from the
 * style or the palette's Base, and the text colour from, in order, the Value's own color, the
 * decoration's color, the style text, and the palette's Text. FTableItem holds what its field
 * widget sets (text, alignment, picture, style colours), measures its text in the decoration's
 * font, and on each text paint records the colours it used so they can be read back as names.
 */
#include "fields/records/FTableItem.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include "core/protocol/Names.h"
#include "fields/base/Decoration.h"
#include "fields/base/FWidget.h"
#include "fields/base/FormElement.h"

namespace {
// The room Qt 3 tables kept between a cell's edge and its text.
constexpr int textMargin = 2;
} // namespace

CellColors cellColors(const FWidget* field, const QPalette& palette, const ColorSpec& styleText,
                      const ColorSpec& styleBackground)
{
    // Only the style gives a background; the foreground starts as the palette's text and may be
    // replaced below.
    CellColors colors{styleBackground.isValid() ? styleBackground.color() : palette.color(QPalette::Base),
                      palette.color(QPalette::Text)};
    const FormElement* value = field->element();
    const Decoration* decoration = field->decoration();
    const QString own = value ? value->attribute(attrs::color) : QString();
    // An empty own color counts as unset, so the decoration's color is tried next.
    if (!own.isEmpty())
        colors.foreground = foregroundColorFor(own);
    else if (decoration && decoration->hasAttribute(attrs::color))
        colors.foreground = foregroundColorFor(decoration->attribute(attrs::color));
    else if (styleText.isValid())
        colors.foreground = styleText.color();
    // A colour name that means nothing leaves the text readable.
    if (!colors.foreground.isValid())
        colors.foreground = palette.color(QPalette::Text);
    return colors;
}

FTableItem::FTableItem(const FWidget* owner)
    : m_Owner(owner)
{}

void FTableItem::setPixmapWithIdent(const QPixmap& pixmap, const QString&)
{
    m_Pixmap = pixmap;
}

void FTableItem::setStyleColors(const ColorSpec& text, const ColorSpec& background)
{
    m_StyleText = text;
    m_StyleBackground = background;
}

int FTableItem::correctWidth() const
{
    const Decoration* decoration = m_Owner->decoration();
    // Without a decoration the width is measured in a default QFont.
    return QFontMetrics(decoration ? decoration->font() : QFont()).horizontalAdvance(m_Text);
}

void FTableItem::paint(QPainter* painter, const QRect& rect, const QPalette& palette, bool selected)
{
    // A debug cell never shows as selected, so its red and yellow stay visible.
    const bool shownSelected = selected && !m_Debug;
    const CellColors colors =
        m_Debug ? CellColors{Qt::red, Qt::yellow} : cellColors(m_Owner, palette, m_StyleText, m_StyleBackground);
    // A picture cell ignores the style colours: it fills with the highlight when selected, else
    // with Base (red in debug), and leaves the recorded colours from the last text paint as they
    // were.
    if (!m_Pixmap.isNull()) {
        painter->fillRect(rect, shownSelected ? palette.brush(QPalette::Highlight)
                                              : (m_Debug ? QBrush(colors.background) : palette.brush(QPalette::Base)));
        // The picture is centred: e.g. a 16-pixel-wide picture in a 100-pixel rect starts 42
        // pixels from the left edge.
        painter->drawPixmap(rect.x() + (rect.width() - m_Pixmap.width()) / 2,
                            rect.y() + (rect.height() - m_Pixmap.height()) / 2, m_Pixmap);
        return;
    }
    m_BackgroundColor = colors.background;
    m_ForegroundColor = colors.foreground;
    if (const Decoration* decoration = m_Owner->decoration())
        painter->setFont(decoration->font());
    painter->fillRect(rect, shownSelected ? palette.color(QPalette::Highlight) : colors.background);
    painter->setPen(shownSelected ? palette.color(QPalette::HighlightedText) : colors.foreground);
    // The margin narrows the text area on the left and right only; vertical placement is left to
    // the alignment flags.
    painter->drawText(rect.adjusted(textMargin, 0, -textMargin, 0), m_Alignment, m_Text);
}
