/*
 * One cache for the whole process; inserting under a key already present keeps the existing
 * pixmap.
 */
#include "core/images/PixmapCache.h"

PixmapCache& PixmapCache::instance()
{
    static PixmapCache cache;
    return cache;
}

void PixmapCache::insert(const QString& key, const QPixmap& pixmap)
{
    if (!m_Pixmaps.contains(key))
        m_Pixmaps.insert(key, pixmap);
}
