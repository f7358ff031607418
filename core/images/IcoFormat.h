#pragma once
// The client's reader and writer of Windows icon files ("ICO"): a directory
// whose first image is a device-independent bitmap followed by its AND mask.

class QImage;
class QIODevice;

// Reads the first image of an icon file at the device's position. Refuses
// (false, image untouched) anything but an icon (type 1) whose sizes,
// colours and bit count are in the format's range and whose data is whole.
bool readIcoImage(QIODevice* device, QImage* image);
// Writes the image as an icon file: 1, 4, 8 or 24 bits with an AND mask.
// Sides above 256 pixels do not fit the format and are refused.
bool writeIcoImage(const QImage& image, QIODevice* device);

// Registers the ICO format with Qt's image input and output; the Monitor
// calls it once at start-up.
void registerIcoFormat();
