#pragma once
// A colour and whether one was given.

#include <QColor>
#include <QString>

class ColorSpec
{
public:
    ColorSpec() = default;
    // Qt's colour names and #rgb forms first, then the program's own names;
    // an empty or unknown name gives no colour.
    explicit ColorSpec(const QString& name);
    static ColorSpec fromColor(const QColor& color);

    bool isValid() const { return m_Valid; }
    const QColor& color() const { return m_Color; }

private:
    QColor m_Color;
    bool m_Valid = false;
};

// The colours that a field, a status-bar panel or a cell takes for a colour name: for the
// background of a reversed field and for its text.
QColor backgroundColorFor(const QString& name);
QColor foregroundColorFor(const QString& name);

// Fills the program's own colour names from the application palette; once at
// start-up, after the application object exists.
void initNamedColors();
