#pragma once
// Fetches one image over HTTP(S) for the image loader, directly or through
// the connection's proxy, trying the name with each image extension in turn
// when asked to, and answers every request waiting for that name.

#include <QByteArray>
#include <QHostInfo>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include "core/images/ImageRequest.h"

class FHttp;
class ImageLoader;
class Node;

class HTTPFileRetriever : public QObject
{
    Q_OBJECT
public:
    // Starts at once; files itself with the loader under the request's
    // name, holding a slot of the host the loader counts it for.
    HTTPFileRetriever(ImageLoader* loader, const ImageRequest& request, const QString& slotHost);
    ~HTTPFileRetriever() override;

    // One request per node waits.
    void addRequest(const ImageRequest& request);
    // Drops the node's waiting requests of the kind; a retriever left with
    // none goes (later).
    void cancel(Node* node, ImageRequestKind kind, bool background);
    // The loader is going: nothing is delivered or reported to it any more.
    void forgetLoader() { m_Loader = nullptr; }

    QString name() const { return m_Request.name; }
    // The host whose slot the retriever takes in the loader.
    QString host() const { return m_SlotHost; }

private Q_SLOTS:
    void readData();
    void finished(bool error);
    void finishWithError();
    void slotHostFound(const QHostInfo& info);

private:
    void proxyChosen(const QString& proxy);
    void send();
    bool tryNextExtension();
    void deliverAll(const QPixmap& pixmap);
    void retire();

    QByteArray m_Data;
    ImageLoader* m_Loader;
    QList<ImageRequest> m_Waiting;
    // A child: made when the host is known.
    FHttp* m_Http = nullptr;
    QUrl m_Url;
    QString m_SlotHost;
    int m_ExtensionStep;
    ImageRequest m_Request;
    quint16 m_Port = 80;
    bool m_Secure = false;
    bool m_Failed = false;
    QString m_Path;
    QUrl m_Proxy;
    // The extension now appended to the path, if any.
    QString m_Extension;
};
