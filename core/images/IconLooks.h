#pragma once
// The looks of an icon: normal, disabled (grey) and active (lighter), and
// the dots image that stands for a missing picture. Tool bars, menus and
// the start menu use them too.

#include <QPixmap>
#include <QRgb>

// 12 by 10, transparent, three black dots at the bottom.
QPixmap ellipsisPixmap();
// A copy; one without any transparency gets a mask from its corner colour.
QPixmap normalPixmap(const QPixmap& pixmap);
QPixmap disabledPixmap(const QPixmap& pixmap);
QPixmap activePixmap(const QPixmap& pixmap);
// Weighted grey of a colour, as the disabled look computes it.
int grayValue(QRgb color);
