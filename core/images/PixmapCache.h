#pragma once
// The process-wide cache of decoded pixmaps and their icon looks. Nothing is
// ever removed: a name asked by many nodes is read and converted once.

#include <QHash>
#include <QPixmap>
#include <QString>

class PixmapCache
{
public:
    static PixmapCache& instance();

    bool contains(const QString& key) const { return m_Pixmaps.contains(key); }
    QPixmap find(const QString& key) const { return m_Pixmaps.value(key); }
    // Keeps the first pixmap stored under a key.
    void insert(const QString& key, const QPixmap& pixmap);

private:
    PixmapCache() = default;
    QHash<QString, QPixmap> m_Pixmaps;
};
