#pragma once
// What a cell drawn by the table itself shows: the row's text or picture,
// painted in the Value's colours. The field widget that made it (a text
// column's FTableEdit, or the picture of an image column) owns it; the table
// finds it through the row's Value.

#include <QColor>
#include <QPixmap>
#include <QString>

#include "core/look/ColorSpec.h"

class FWidget;
class QPainter;
class QPalette;
class QRect;

// The colours of one cell: the styles of the row's Value give the background
// and text colour, its own "color" (or the column decoration's) wins for the text.
struct CellColors
{
    QColor background;
    QColor foreground;
};
CellColors cellColors(const FWidget* field, const QPalette& palette, const ColorSpec& styleText,
                      const ColorSpec& styleBackground);

class FTableItem
{
public:
    explicit FTableItem(const FWidget* owner);

    QString text() const { return m_Text; }
    void setText(const QString& text) { m_Text = text; }
    // Qt alignment flags; 0 (automatic) for a picture.
    int alignment() const { return m_Alignment; }
    void setAlignment(int alignment) { m_Alignment = alignment; }
    const QPixmap& pixmap() const { return m_Pixmap; }
    // The picture's name is not kept: the cell shows the picture only.
    void setPixmapWithIdent(const QPixmap& pixmap, const QString& identifier);
    // The style colours of the row's Value, resolved when its look is applied.
    void setStyleColors(const ColorSpec& text, const ColorSpec& background);
    // The width of the text in the decoration's font.
    int correctWidth() const;

    // The colours of the last paint, as "#rrggbb".
    QString paletteBackgroundColor() const { return m_BackgroundColor.name(); }
    QString paletteForegroundColor() const { return m_ForegroundColor.name(); }

    // The debug viewers mark a cell: it paints yellow text on red, never as selected.
    void setDebug(bool on) { m_Debug = on; }
    bool getDebug() const { return m_Debug; }

    void paint(QPainter* painter, const QRect& rect, const QPalette& palette, bool selected);

private:
    const FWidget* m_Owner;
    QString m_Text;
    int m_Alignment = 0;
    QPixmap m_Pixmap;
    ColorSpec m_StyleText;
    ColorSpec m_StyleBackground;
    QColor m_BackgroundColor;
    QColor m_ForegroundColor;
    bool m_Debug = false;
};
