#pragma once
// Turns the image names of an application's nodes into pixmaps: from the
// process-wide cache, from a local file, over HTTP, or from the ZRE by file
// transfer; delivers them as plain images or as icon sets with their looks.

#include <QHash>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include "core/images/ImageRequest.h"

class Controller;
class FileTransfer;
class HTTPFileRetriever;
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
    // The picture of the local file for an image name; null when there is none or it cannot be read.
    static QPixmap localPicture(const QString& name);
    // Whether a delivered name is the empty stand-in of a picture still on its way.
    static bool isPendingName(const QString& name);
    // The extensions tried after a name, in order.
    static const QStringList& extensions();
    // Whether an image name is a URL, fetched as it is ("http://" or
    // "https://" and a host); any other name is a file's.
    static bool isHttpUrl(const QString& name);

    // At most this many retrievers fetch from one host at a time.
    static constexpr int retrieversPerHost = 2;
    // The retrievers of the HTTP fetches.
    void addRetriever(HTTPFileRetriever* retriever, const QString& name);
    void retrieverFinished(const QString& name, const QString& host);
    // Every request queued for the host is delivered as missing.
    void dropHost(const QString& host);
    Controller* controller() const;
    // The server's picture directory, as the monitor window names it.
    QString pictureUrl() const;

private:
    struct HostSlot
    {
        int count = 0;
        QList<ImageRequest> queue;
    };

    FileTransfer* fileTransfer() const;
    bool isApplicationServer() const;
    void givePendingPlaceholder(const ImageRequest& request);
    void fetchFromServer(const ImageRequest& request);
    void fetchOverHttp(const ImageRequest& request);
    QString hostOf(const ImageRequest& request) const;

    QMap<QString, HostSlot> m_HostSlots;
    View* m_View;
    QHash<QString, HTTPFileRetriever*> m_Retrievers;
};
