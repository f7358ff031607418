#pragma once
// Turns the image names of an application's nodes into pixmaps: from the
// process-wide cache, from a local file, or from the ZRE by file transfer;
// delivers them as plain images or as icon sets with their looks.

#include <QPixmap>
#include <QString>
#include <QStringList>

#include "core/images/ImageRequest.h"

class FileTransfer;
class Node;
class View;

class ImageLoader
{
public:
    explicit ImageLoader(View* view);
    virtual ~ImageLoader();
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    // A new request replaces the node's earlier one of the same kind.
    void requestImage(Node* node, const QString& name, bool cache, bool placeholder, bool iconSet, bool background);
    // Hands a result to the request's node. A null pixmap, unless forced,
    // is first asked of the ZRE when the connection has file transfer.
    void deliver(const QPixmap& pixmap, const ImageRequest& request, bool force);
    // Drops the node's pending requests of a kind, with their file transfers.
    void cancelRequests(Node* node, ImageRequestKind kind, bool background);

    // The local file for an image name, or null.
    static QString findFile(const QString& name);
    // The extensions tried after a name, in order.
    static const QStringList& extensions();

private:
    FileTransfer* fileTransfer() const;
    void givePendingPlaceholder(const ImageRequest& request);

    View* m_View;
};
