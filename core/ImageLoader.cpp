/*
 * Keeps its view; image requests and cancellations return without effect.
 */
#include "core/ImageLoader.h"

ImageLoader::ImageLoader(View* view)
    : m_View(view)
{}

void ImageLoader::requestImage(Node*, const QString&, bool, bool, bool, bool)
{}

void ImageLoader::cancelRequests(Node*)
{}
