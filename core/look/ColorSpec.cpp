/*
 * Turns colour names into colours. A ColorSpec tries Qt's parsing first and then a table of the
 * program's own names, which initNamedColors fills from the application and tool-tip palettes plus
 * fixed RGB values. The table starts empty, so the program's names give no colour until
 * initNamedColors has run. backgroundColorFor and foregroundColorFor map a name to the pair used
 * for a reversed field.
 */
#include "core/look/ColorSpec.h"

#include <QApplication>
#include <QHash>
#include <QPalette>
#include <QToolTip>

#include "core/protocol/Names.h"

namespace {
QHash<QString, QColor>& namedColors()
{
    // Function-local static: built on first use and shared by every ColorSpec.
    static QHash<QString, QColor> table;
    return table;
}
} // namespace

ColorSpec::ColorSpec(const QString& name)
{
    // An empty name leaves the defaults: an invalid colour and m_Valid false.
    if (name.isEmpty())
        return;
    m_Color = QColor::fromString(name);
    if (!m_Color.isValid())
        m_Color = namedColors().value(name);
    m_Valid = m_Color.isValid();
}

ColorSpec ColorSpec::fromColor(const QColor& color)
{
    ColorSpec given;
    given.m_Color = color;
    // An invalid colour gives a spec that reports no colour.
    given.m_Valid = color.isValid();
    return given;
}

void initNamedColors()
{
    const QPalette palette = QApplication::palette();
    const QPalette tips = QToolTip::palette();
    const auto active = [&palette](QPalette::ColorRole role) { return palette.color(QPalette::Active, role); };
    // insert replaces any entry already stored under a name, so a second call takes the values of
    // the current palettes.
    QHash<QString, QColor>& table = namedColors();
    table.insert(paletteColors::window, active(QPalette::Window));
    table.insert(paletteColors::windowText, active(QPalette::Text));
    table.insert(paletteColors::buttonFace, active(QPalette::Button));
    table.insert(paletteColors::buttonText, active(QPalette::ButtonText));
    table.insert(paletteColors::highLight, active(QPalette::Highlight));
    table.insert(paletteColors::highLightText, active(QPalette::HighlightedText));
    // Gray text is the Disabled group's text colour, not the Active one.
    table.insert(paletteColors::grayText, palette.color(QPalette::Disabled, QPalette::Text));
    // There is no desktop widget any more: the desktop takes the application's background.
    table.insert(paletteColors::background, active(QPalette::Window));
    table.insert(fixedColors::lightRed, QColor(0xff, 0x80, 0x80));
    table.insert(fixedColors::teal, QColor(0x00, 0x80, 0x80));
    table.insert(fixedColors::olive, QColor(0x80, 0x80, 0x00));
    table.insert(fixedColors::lightMagenta, QColor(0xff, 0xc0, 0xff));
    table.insert(fixedColors::lightOlive, QColor(0xaa, 0xaa, 0x44));
    table.insert(fixedColors::lightTeal, QColor(0x33, 0xcc, 0xcc));
    table.insert(fixedColors::lightOrange, QColor(0xff, 0xcc, 0x00));
    table.insert(fixedColors::darkOlive, QColor(0x50, 0x50, 0x00));
    table.insert(fixedColors::darkTeal, QColor(0x00, 0x50, 0x50));
    table.insert(fixedColors::darkYellow, QColor(0xaa, 0xaa, 0x00));
    table.insert(paletteColors::appWorkSpace, QColor(Qt::darkGray));
    // Tool tips paint with their own roles since Qt 4.
    table.insert(paletteColors::infoText, tips.color(QPalette::Active, QPalette::ToolTipText));
    table.insert(paletteColors::infoBackground, tips.color(QPalette::Active, QPalette::ToolTipBase));
}

QColor backgroundColorFor(const QString& name)
{
    // Empty, black and white all give the same light gray, 0xC0 in each channel.
    if (name.isEmpty() || name == QLatin1String("black") || name == QLatin1String("white"))
        return QColor(0xC0, 0xC0, 0xC0);
    static const QStringList lighter = {QStringLiteral("blue"), QStringLiteral("red"), QStringLiteral("magenta"),
                                        QStringLiteral("yellow"), QStringLiteral("green")};
    const QColor color = QColor::fromString(name);
    // The five listed names are lightened to 150 percent; any other name is the parsed colour as
    // it is, and is invalid when Qt does not know the name.
    return lighter.contains(name) ? color.lighter(150) : color;
}

QColor foregroundColorFor(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String("black") || name == QLatin1String("white"))
        return QApplication::palette().color(QPalette::Text);
    const QColor color = QColor::fromString(name);
    // Green is darkened to half its brightness with darker(200); yellow and cyan to two thirds
    // with darker(150).
    if (name == QLatin1String("green"))
        return color.darker(200);
    if (name == QLatin1String("yellow") || name == QLatin1String("cyan"))
        return color.darker(150);
    return color;
}
