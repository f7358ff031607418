#pragma once
// Where the shapes of a canvas lie. Shapes are given in logical units of a
// square of 1000 by 1000 with the origin at the bottom left and y growing
// upwards; the drawing has its origin at the top left and y growing
// downwards, and the view scales the square to its own size.

#include <QLine>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace canvasGeometry {

// The side of the square, in logical units.
constexpr int side = 1000;
// How much smaller the filled ellipse of a circle, oval or arc is than the black one behind it.
constexpr int ringWidth = 15;
// Logical numbers further out than this are taken at this distance: nothing of the square changes, and
// no sum of them overflows. Every function here takes its numbers so.
constexpr int farthest = 1000000;

int logical(int number);

// The drawing's y of a logical y.
int canvasY(int logicalY);

// A circle, oval or arc: the black ellipse and the filled one, both about one centre.
struct Ellipses
{
    QPoint centre;
    QSize outer;
    QSize inner;
};

// "startX" and "startY" are the left and the top of the circle.
Ellipses circle(int startX, int startY, int diameter);
Ellipses oval(int startX, int startY, int endX, int endY);
// The rectangle from its first corner to the opposite one, as drawn (width and height may come out
// negative when the corners are given the other way round).
QRect rectangle(int startX, int startY, int endX, int endY);
QLine line(int startX, int startY, int endX, int endY);
// The vertices of "xyList": numbers in pairs, each pair the vertical coordinate and then the
// horizontal one; an unpaired last number is ignored and what is no number reads as 0.
QList<QPoint> polygonVertices(const QString& xyList);
// The edges that outline the vertices: each vertex to the next, then the first to the last.
// Fewer than two vertices have no outline.
QList<QLine> polygonOutline(const QList<QPoint>& vertices);

// The scale that makes the square fill a view of this width (or height) in pixels.
qreal scale(int length, int frameWidth);

// Where a text's base line starts on the view (frame included), for the view's visible size and
// frame, the text's start point, its box and the point of the box ("anchor") at the start point.
QPoint textOrigin(const QString& anchor, QPoint start, QSize visible, int frameWidth, QSize text);

} // namespace canvasGeometry
