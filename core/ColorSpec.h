/*
 * Pairs a QColor with a flag copied from QColor::isValid at construction; a default-built
 * ColorSpec holds an invalid colour and reports false.
 */
#pragma once
// A colour and whether one was given.

#include <QColor>
#include <QString>

class ColorSpec
{
public:
    ColorSpec() = default;
    explicit ColorSpec(const QColor& color)
        : m_Color(color)
        , m_Valid(color.isValid())
    {}

    bool isValid() const { return m_Valid; }
    const QColor& color() const { return m_Color; }

private:
    QColor m_Color;
    bool m_Valid = false;
};
