/*
 * Resolves picture names for tree nodes and hands them the result, either as plain images or as
 * icon sets of three looks. requestImage first cancels the node's earlier requests of the same
 * kind. It then serves the name from the pixmap cache, a running HTTP retriever, a new HTTP fetch,
 * a local file or the application server. HTTP fetches are limited to retrieversPerHost per host:
 * m_HostSlots counts the running retrievers and queues the rest, and retrieverFinished starts the
 * next queued one. Final results pass through deliver, where a null picture goes to the file
 * transfer while it is on, and otherwise becomes the dots placeholder or the empty name.
 */
#include "core/images/ImageLoader.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QIcon>
#include <QUrl>

#include "core/images/HTTPFileRetriever.h"
#include "core/images/IconLooks.h"
#include "core/images/ImageReading.h"
#include "core/images/PixmapCache.h"
#include "core/monitor/Monitor.h"
#include "core/monitor/MonitorViewBase.h"
#include "core/net/ControllerAS.h"
#include "core/protocol/Names.h"
#include "core/tree/Node.h"
#include "core/tree/NodeRoles.h"
#include "core/tree/UiHooks.h"
#include "core/tree/View.h"

namespace {
const QString dotsName = QStringLiteral("__dot__dot");
const QString emptyName = QStringLiteral("__empty_bitmap");
const QString pendingName = QStringLiteral("___empty___");
const QString defaultImagePath = QStringLiteral("../pics/");
constexpr QSize pendingSize(12, 10);
constexpr QSize iconBox(16, 16);
// What a button keeps free around its picture.
constexpr int buttonMargin = 8;

bool isExistingFile(const QString& path)
{
    // isFile is false for directories, pipes and devices.
    return QFileInfo(path).isFile();
}

// A picture directory from the configuration, ending in a separator.
QString imageDirectory(const QString& parameter)
{
    const auto& lookup = UiHooks::instance().configParameter;
    QString directory = lookup ? lookup(parameter) : QString();
    // A null result, or no lookup at all, gives ../pics/ relative to the current directory.
    if (directory.isNull())
        directory = defaultImagePath;
    if (!directory.endsWith(QLatin1Char('/')) && !directory.endsWith(QLatin1Char('\\')))
        directory += QLatin1Char('/');
    return directory;
}

// The directory + name with each extension, then the directory + name.
// Regular files only, as in the current directory: a pipe or a device
// named so would block the opening for good.
QString findInDirectory(const QString& directory, const QString& name)
{
    for (const QString& extension : ImageLoader::extensions())
        if (isExistingFile(directory + name + extension))
            return directory + name + extension;
    if (isExistingFile(directory + name))
        return directory + name;
    return QString();
}

// The box an icon is fitted into: a text-less action button's inside, else 16 by 16.
QSize iconBoxOf(Node* node)
{
    if (const auto* action = nodeRole<ActionButtonRole>(node))
        if (const QAbstractButton* button = action->actionButton(); button && button->text().isEmpty())
            return button->size() - QSize(buttonMargin, buttonMargin);
    return iconBox;
}

QPixmap fitted(const QPixmap& pixmap, const QSize& box)
{
    // Only larger pictures shrink, keeping their aspect ratio, so 48 by 24 fitted into 16 by 16
    // gives 16 by 8; smaller pictures are never enlarged.
    if (pixmap.width() <= box.width() && pixmap.height() <= box.height())
        return pixmap;
    return pixmap.scaled(box.boundedTo(pixmap.size()), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// How the looks of one delivery use the cache.
struct LookCaching
{
    bool lookUp; // a real picture, not a stand-in: its name's looks apply
    bool store;
};

// One look of an icon, from the cache when it holds it.
QPixmap lookOf(const QString& key, const QPixmap& pixmap, QPixmap (*make)(const QPixmap&), LookCaching caching)
{
    PixmapCache& cache = PixmapCache::instance();
    // A cached look is returned without making a new one.
    if (caching.lookUp && cache.contains(key))
        return cache.find(key);
    const QPixmap look = make(pixmap);
    if (caching.store)
        cache.insert(key, look);
    return look;
}

// The icon set of a delivery: normal, disabled and active looks of the
// pixmap fitted to the node's icon box.
void deliverIconSet(const QPixmap& pixmap, const QString& name, LookCaching caching, const ImageRequest& request)
{
    const QString sizeKey = request.node->imageSizeKey();
    // Only nodes with a size key get their picture fitted; the key is part of every cache key, so
    // each size keeps its own looks.
    const QPixmap scaled = !sizeKey.isNull() && !pixmap.isNull() ? fitted(pixmap, iconBoxOf(request.node)) : pixmap;
    const QString key = request.name + sizeKey;
    QIcon icons;
    icons.addPixmap(lookOf(key + QLatin1String("@normal@"), scaled, normalPixmap, caching), QIcon::Normal, QIcon::Off);
    icons.addPixmap(lookOf(key + QLatin1String("@disabled@"), scaled, disabledPixmap, caching), QIcon::Disabled);
    icons.addPixmap(lookOf(key + QLatin1String("@active@"), scaled, activePixmap, caching), QIcon::Active);
    request.node->setIconSet(icons, scaled, name);
}
} // namespace

ImageLoader::ImageLoader(View* view)
    : m_View(view)
{}

ImageLoader::~ImageLoader()
{
    // Each retriever forgets the loader before it is deleted, so its destructor does not call back
    // into the loader being destroyed.
    for (HTTPFileRetriever* retriever : std::exchange(m_Retrievers, {})) {
        retriever->forgetLoader();
        delete retriever;
    }
}

bool ImageLoader::isHttpUrl(const QString& name)
{
    const QUrl url(name);
    const QString scheme = url.scheme();
    // A scheme alone is not enough: "http:logo" has no host and is treated as a file name.
    return (scheme == httpWords::http || scheme == httpWords::https) && !url.host().isEmpty();
}

const QStringList& ImageLoader::extensions()
{
    // This is the order of trial, both for local files and for server fetches.
    static const QStringList list{QStringLiteral(".png"), QStringLiteral(".PNG"), QStringLiteral(".gif"),
                                  QStringLiteral(".GIF"), QStringLiteral(".jpg"), QStringLiteral(".JPG"),
                                  QStringLiteral(".bmp"), QStringLiteral(".BMP"), QStringLiteral(".ico"),
                                  QStringLiteral(".ICO")};
    return list;
}

QString ImageLoader::findFile(const QString& name)
{
    // Tried in order: the name as given, the name with each extension, the user picture directory
    // and then the internal one under the application path; "logo" finds "logo.png" before
    // "../pics/logo.png".
    if (isExistingFile(name))
        return name;
    for (const QString& extension : extensions())
        if (isExistingFile(name + extension))
            return name + extension;
    QString found = findInDirectory(imageDirectory(QStringLiteral("userImagePath")), name);
    if (found.isNull())
        found = findInDirectory(MonitorViewBase::getAppPath() + QLatin1Char('/')
                                    + imageDirectory(QStringLiteral("internalImagePath")),
                                name);
    return found;
}

QPixmap ImageLoader::localPicture(const QString& name)
{
    return QPixmap::fromImage(readImageFile(findFile(name)));
}

bool ImageLoader::isPendingName(const QString& name)
{
    return name == pendingName;
}

Controller* ImageLoader::controller() const
{
    return m_View ? m_View->controller() : nullptr;
}

FileTransfer* ImageLoader::fileTransfer() const
{
    Controller* connection = controller();
    return connection && connection->isFileTransferOn() ? &connection->fileTransfer() : nullptr;
}

QString ImageLoader::pictureUrl() const
{
    const Controller* connection = controller();
    const Monitor* monitor = connection ? connection->monitor() : nullptr;
    return monitor && monitor->monitorView() ? monitor->monitorView()->getPictureUrl()
                                             : MonitorViewBase::defaultPictureUrl();
}

bool ImageLoader::isApplicationServer() const
{
    const Controller* connection = controller();
    return connection && connection->connectionType() == QLatin1String("AS");
}

void ImageLoader::requestImage(Node* node, const QString& name, bool cache, bool placeholder, bool iconSet,
                               bool background)
{
    // Earlier queued or running requests of this node and kind are removed first, so an earlier
    // answer cannot arrive after this one.
    cancelRequests(node, iconSet ? ImageRequestKind::IconSets : ImageRequestKind::Images, background);
    const QString host = isHttpUrl(name) ? QUrl(name).host() : QString();
    // Extension step -1: the name is fetched as given, without trying extensions.
    ImageRequest request{node, name, host, cache, placeholder, iconSet, background, -1};
    const QString key = name + node->imageSizeKey();
    // A cache hit is delivered even when this request asked not to be cached.
    if (PixmapCache::instance().contains(key)) {
        deliver(PixmapCache::instance().find(key), request, false);
        return;
    }
    if (name.isEmpty()) {
        // Delivered as any missing image: the ZRE may still be asked.
        request.placeholder = false;
        deliver(QPixmap(), request, false);
        return;
    }
    // A running retriever for the name takes the request, and the placeholder shows until the
    // retriever delivers.
    if (HTTPFileRetriever* running = m_Retrievers.value(name)) {
        if (placeholder)
            givePendingPlaceholder(request);
        running->addRequest(request);
        return;
    }
    if (isHttpUrl(name)) {
        if (placeholder)
            givePendingPlaceholder(request);
        fetchOverHttp(request);
        return;
    }
    // A local file comes first; the server is asked only when nothing decodes and the connection
    // is to an application server with a picture URL.
    const QImage image = readImageFile(findFile(name));
    if (image.isNull() && isApplicationServer() && !pictureUrl().isEmpty()) {
        fetchFromServer(request);
        return;
    }
    deliver(QPixmap::fromImage(image), request, false);
}

void ImageLoader::fetchFromServer(const ImageRequest& request)
{
    // The server is asked for the name with each extension in turn.
    ImageRequest fromServer = request;
    fromServer.extensionStep = 0;
    fetchOverHttp(fromServer);
}

QString ImageLoader::hostOf(const ImageRequest& request) const
{
    // A URL request counts against its own host; a name fetched from the server counts against the
    // server's host.
    if (!request.host.isEmpty() || !isApplicationServer())
        return request.host;
    return QUrl(static_cast<const ControllerAS*>(controller())->serverBaseUrl()).host();
}

void ImageLoader::fetchOverHttp(const ImageRequest& request)
{
    // A name never has two retrievers: a second request joins the first.
    if (HTTPFileRetriever* running = m_Retrievers.value(request.name)) {
        running->addRequest(request);
        return;
    }
    const QString host = hostOf(request);
    // With all slots of a host taken, the request waits in that host's queue until
    // retrieverFinished frees a slot.
    if (m_HostSlots[host].count >= retrieversPerHost) {
        m_HostSlots[host].queue.append(request);
        return;
    }
    ++m_HostSlots[host].count;
    auto* retriever = new HTTPFileRetriever(this, request, host);
    // Requests for the same name that waited for the host go with it.
    m_HostSlots[host].queue.removeIf([retriever, &request](const ImageRequest& queued) {
        if (queued.name != request.name)
            return false;
        retriever->addRequest(queued);
        return true;
    });
}

void ImageLoader::addRetriever(HTTPFileRetriever* retriever, const QString& name)
{
    m_Retrievers.insert(name, retriever);
}

void ImageLoader::retrieverFinished(const QString& name, const QString& host)
{
    // The name is unfiled at once, so the next request for it starts a fresh fetch.
    m_Retrievers.remove(name);
    const auto slot = m_HostSlots.find(host);
    if (slot == m_HostSlots.end())
        return;
    --slot->count;
    // A queued request starts only while the view still has a tree; otherwise the queue and the
    // host's entry stay, with the count lowered.
    if (!slot->queue.isEmpty() && m_View && !m_View->isTreeEmpty()) {
        const ImageRequest next = slot->queue.takeFirst();
        fetchOverHttp(next);
        return;
    }
    // A host's entry goes once nothing runs or waits for it.
    if (slot->queue.isEmpty() && slot->count <= 0)
        m_HostSlots.erase(slot);
}

void ImageLoader::dropHost(const QString& host)
{
    // Every queued request for the host gets a null picture. Running retrievers keep going, and
    // when they finish, retrieverFinished finds no entry for the host and only unfiles their
    // names.
    const HostSlot slot = m_HostSlots.take(host);
    for (const ImageRequest& request : slot.queue)
        deliver(QPixmap(), request, false);
}

void ImageLoader::cancelRequests(Node* node, ImageRequestKind kind, bool background)
{
    // Requests can wait in three places (the file transfer, the host queues and the retrievers),
    // and each drops the node's matching ones.
    if (FileTransfer* transfer = fileTransfer())
        transfer->cancelRequests(node, kind, background);
    const auto matches = [node, kind, background](const ImageRequest& request) {
        return request.node == node && request.isOfKind(kind, background);
    };
    for (HostSlot& slot : m_HostSlots)
        slot.queue.removeIf(matches);
    for (HTTPFileRetriever* retriever : m_Retrievers)
        retriever->cancel(node, kind, background);
}

void ImageLoader::givePendingPlaceholder(const ImageRequest& request)
{
    QPixmap pending(pendingSize);
    pending.fill(Qt::transparent);
    // A transparent 12 by 10 picture under the pending name, which isPendingName recognises.
    if (request.iconSet)
        request.node->setIconSet(QIcon(pending), pending, pendingName);
    else
        request.node->setImage(pending, request.name, request.background);
}

void ImageLoader::deliver(const QPixmap& pixmap, const ImageRequest& request, bool force)
{
    // A missing picture goes to the file transfer first while it is on; force skips that and
    // delivers the null result here.
    if (pixmap.isNull() && !force) {
        if (FileTransfer* transfer = fileTransfer()) {
            transfer->requestPicture(request);
            return;
        }
    }
    QPixmap delivered = pixmap;
    QString name = request.name;
    if (!pixmap.isNull()) {
        // Only real pictures are cached, under the name plus the size key, the same key
        // requestImage looks up.
        if (request.cache && !request.name.isEmpty())
            PixmapCache::instance().insert(request.name + request.node->imageSizeKey(), pixmap);
    } else if (request.placeholder) {
        delivered = ellipsisPixmap();
        name = dotsName;
    } else {
        name = emptyName;
    }
    // A plain image goes to the node as it is; for an icon set, cached looks are used only for
    // real pictures and stored only when caching was asked.
    if (!request.iconSet)
        request.node->setImage(delivered, name, request.background);
    else
        // The looks of a stand-in are not kept under the image's name.
        deliverIconSet(delivered, name, {!pixmap.isNull(), request.cache && !pixmap.isNull()}, request);
}
