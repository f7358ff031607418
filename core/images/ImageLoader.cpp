#include "core/images/ImageLoader.h"

ImageLoader::ImageLoader(View*)
{}

void ImageLoader::requestImage(Node*, const QString&, bool, bool, bool, bool)
{
    // Pending: the cache, the file search, the ZRE's pictures by file transfer and HTTP images.
}

void ImageLoader::cancelRequests(Node*)
{}
