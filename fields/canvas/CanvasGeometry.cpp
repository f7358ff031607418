/*
 * Maps the logical numbers of canvas shapes to points, sizes and rectangles of the drawing, and a
 * text's start to a point on the view. Each number first passes through logical, which clamps it,
 * and each y through canvasY, which turns it upside down; centres and sizes are derived from the
 * clamped values.
 */
#include "fields/canvas/CanvasGeometry.h"

#include <QStringList>
#include <algorithm>
#include <cstdlib>

#include "core/protocol/Names.h"

namespace canvasGeometry {

namespace {
int number(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? logical(value) : 0;
}

// A size never below 0: a ring wider than the ellipse leaves no fill.
QSize innerOf(QSize outer)
{
    return {qMax(0, outer.width() - ringWidth), qMax(0, outer.height() - ringWidth)};
}

// The length of the square on the view, truncated towards zero as the drawing is.
int scaled(int length, int logicalLength)
{
    return int(length * logical(logicalLength) * 0.001);
}
} // namespace

int logical(int number)
{
    return std::clamp(number, -farthest, farthest);
}

int canvasY(int logicalY)
{
    // Logical 0, the bottom of the square, becomes 1000, and logical 1000 becomes 0.
    return side - logical(logicalY);
}

Ellipses circle(int startX, int startY, int diameter)
{
    startX = logical(startX);
    diameter = logical(diameter);
    const int radius = diameter / 2;
    const QSize outer(std::abs(diameter), std::abs(diameter));
    // For startX 100, startY 900 and diameter 200: radius 100, centre (200, 200), outer 200 by
    // 200, inner 185 by 185.
    return {QPoint(startX + radius, canvasY(startY) + radius), outer, innerOf(outer)};
}

Ellipses oval(int startX, int startY, int endX, int endY)
{
    startX = logical(startX);
    startY = logical(startY);
    endX = logical(endX);
    endY = logical(endY);
    const QSize outer(std::abs(endX - startX), std::abs(endY - startY));
    // Corners in either order give the same sizes: (100, 100) to (300, 500) gives outer 200 by 400
    // about the centre (200, 700).
    return {QPoint((startX + endX) / 2, side - (startY + endY) / 2), outer, innerOf(outer)};
}

QRect rectangle(int startX, int startY, int endX, int endY)
{
    startX = logical(startX);
    startY = logical(startY);
    endX = logical(endX);
    endY = logical(endY);
    // For (100, 800) to (300, 200): x 100, y 200, width 201, height 599.
    return {startX, canvasY(startY), endX - startX + 1, startY - endY - 1};
}

QLine line(int startX, int startY, int endX, int endY)
{
    return {logical(startX), canvasY(startY), logical(endX), canvasY(endY)};
}

QList<QPoint> polygonVertices(const QString& xyList)
{
    const QStringList numbers = xyList.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<QPoint> vertices;
    // For "100 200 300 400": the vertices (200, 900) and (400, 700).
    for (qsizetype i = 0; i + 1 < numbers.size(); i += 2)
        vertices.append(QPoint(number(numbers.at(i + 1)), canvasY(number(numbers.at(i)))));
    return vertices;
}

QList<QLine> polygonOutline(const QList<QPoint>& vertices)
{
    QList<QLine> edges;
    if (vertices.size() < 2)
        return edges;
    for (qsizetype i = 1; i < vertices.size(); ++i)
        edges.append(QLine(vertices.at(i - 1), vertices.at(i)));
    // Three vertices give three edges; two give the same segment twice.
    edges.append(QLine(vertices.first(), vertices.last()));
    return edges;
}

qreal scale(int length, int frameWidth)
{
    // A view 406 pixels wide with a frame of 2 gets a scale of 0.4.
    return (length - 3 * frameWidth) * 0.001;
}

QPoint textOrigin(const QString& anchor, QPoint start, QSize visible, int frameWidth, QSize text)
{
    int x = frameWidth + scaled(visible.width(), start.x());
    int y = scaled(visible.height(), canvasY(start.y())) - frameWidth;
    const int w = text.width();
    const int h = text.height();
    // With a box 60 wide, "s" and "n" move x 30 left; "se", "e" and "ne" put the box's right edge
    // at the start point.
    if (anchor == values::s || anchor == values::n)
        x -= w / 2;
    else if (anchor == values::se || anchor == values::e || anchor == values::ne)
        x -= w;
    // Any other anchor leaves the base line at the start point; "n" with a box 12 high moves it 12
    // down.
    if (anchor == values::w || anchor == values::e)
        y += h / 2;
    else if (anchor == values::nw || anchor == values::n || anchor == values::ne)
        y += h;
    return {x, y};
}

} // namespace canvasGeometry
