#pragma once
// The image tools of Debian that tests make and check fixtures with:
// ImageMagick's convert and compare, icoutils' icotool.

#include <QImage>
#include <QString>
#include <QStringList>

struct ToolRun
{
    int exitCode = -1; // -1: the tool could not be started
    QByteArray output;
    QByteArray errors;
};

ToolRun runTool(const QString& program, const QStringList& arguments);
// Runs the tool and answers whether it ended well; a failure is printed.
bool runToolOk(const QString& program, const QStringList& arguments);
// The number of pixels that differ ("compare -metric AE"), or -1.
int differingPixels(const QString& first, const QString& second);
// The first line of "icotool -l".
QString icoListing(const QString& path);
// An 8 x 8 PNG of one colour.
QByteArray pngOf(QRgb color);
// Every pixel of two images, compared as non-premultiplied 32-bit colours.
// Pixels transparent in both are equal whatever their colour.
bool samePixels(const QImage& first, const QImage& second, QString* difference = nullptr);
