#include "core/images/ImageLoader.h"

ImageLoader::ImageLoader(View*)
{}

void ImageLoader::requestImage(Node*, const QString&, bool, bool, bool, bool)
{}

void ImageLoader::cancelRequests(Node*)
{}
