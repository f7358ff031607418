#pragma once
// Every image the client reads from a file, from the ZRE or over HTTP comes
// through here. Data that begins with a zero byte is the client's own ICO
// reader's, whatever the file is called, so that no other icon reader of
// Qt's image I/O takes it; everything else is Qt's, chosen by content.

#include <QImage>

class QByteArray;
class QIODevice;
class QString;

// Decoding never sizes an image larger than this (in megabytes).
constexpr int imageAllocationLimitMb = 128;

void limitImageAllocation();
// The first bytes of an icon file.
bool isIcoData(const QByteArray& head);
// A null image when the data is no image that the client reads.
QImage readImage(QIODevice* device);
QImage readImageFile(const QString& path);
QImage readImageData(const QByteArray& bytes);
