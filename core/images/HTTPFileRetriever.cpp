/*
 * Fetches one picture for the image loader over HTTP or HTTPS through a chain of callbacks. The
 * constructor files the retriever with the loader and asks the controller for a proxy. proxyChosen
 * resolves the host to connect to, slotHostFound builds the FHttp connection and sends the first
 * GET, and finished decodes the collected body. A null picture with extension steps left resends
 * the path with the next extension from ImageLoader::extensions(). Every request in m_Waiting gets
 * the one result through deliverAll, and the host slot is reported back to the loader at most
 * once, because retire clears m_Loader and the destructor checks it.
 */
#include "core/images/HTTPFileRetriever.h"

#include <QPixmap>
#include <QTimer>

#include "core/images/ImageLoader.h"
#include "core/images/ImageReading.h"
#include "core/net/ControllerAS.h"
#include "core/net/FHttp.h"
#include "core/net/FileTransfer.h"
#include "core/protocol/Names.h"

namespace {
constexpr quint16 defaultHttpPort = 80;
constexpr quint16 defaultHttpsPort = 443;
} // namespace

HTTPFileRetriever::HTTPFileRetriever(ImageLoader* loader, const ImageRequest& request, const QString& slotHost)
    : m_Loader(loader)
    , m_Waiting{request}
    , m_Url(request.name)
    , m_SlotHost(slotHost)
    , m_ExtensionStep(request.extensionStep)
    , m_Request(request)
{
    // For an application server, a bare name such as "logo" becomes the server base URL, then the
    // picture URL, then "/logo"; a name that is already an http(s) URL is kept as given.
    Controller* controller = loader->controller();
    // A name on the application server is a file of its picture directory.
    if (const auto* server = qobject_cast<const ControllerAS*>(controller);
        server && !ImageLoader::isHttpUrl(request.name))
        m_Url = QUrl(server->serverBaseUrl() + loader->pictureUrl() + QLatin1Char('/') + request.name);
    // The path is kept apart so that send can put the current extension between it and the query:
    // for "/pics/logo?v=2" and ".png" the request asks for "/pics/logo.png?v=2".
    m_Path = m_Url.path(QUrl::FullyEncoded);
    // Filed before the proxy is known, so requests for the same name made in the meantime join
    // this retriever instead of starting another.
    loader->addRetriever(this, request.name);
    // The controller may answer later; without a controller the connection is direct at once.
    if (controller)
        controller->proxyFor(m_Url.toString(), this, [this](const QString& proxy) { proxyChosen(proxy); });
    else
        proxyChosen(QString());
}

HTTPFileRetriever::~HTTPFileRetriever()
{
    if (m_Loader)
        m_Loader->retrieverFinished(m_Request.name, host());
}

// Unfiled at once, so that a request for the name that comes before the
// retriever is gone starts a fetch of its own.
void HTTPFileRetriever::retire()
{
    // m_Loader is cleared so that the destructor, run later by deleteLater, does not report the
    // slot a second time.
    if (ImageLoader* loader = std::exchange(m_Loader, nullptr))
        loader->retrieverFinished(m_Request.name, host());
    deleteLater();
}

void HTTPFileRetriever::proxyChosen(const QString& proxy)
{
    // An empty answer means no proxy: the invalid URL then makes the connection go straight to the
    // image's host.
    m_Proxy = proxy.isEmpty() ? QUrl() : QUrl(proxy);
    const QUrl connected = m_Proxy.isValid() ? m_Proxy : m_Url;
    m_Secure = connected.scheme().toLower() == httpWords::https;
    m_Port = quint16(connected.port(m_Secure ? defaultHttpsPort : defaultHttpPort));
    // The lookup is asynchronous and answers in slotHostFound.
    QHostInfo::lookupHost(connected.host(), this, &HTTPFileRetriever::slotHostFound);
}

void HTTPFileRetriever::slotHostFound(const QHostInfo& info)
{
    // A failed lookup or an empty address list ends the fetch with m_Failed set, which finished
    // treats as an unreachable host.
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        QTimer::singleShot(0, this, &HTTPFileRetriever::finishWithError);
        return;
    }
    FHttp::Target target;
    // Only the first resolved address is connected to; the image's host name still goes along as
    // serverHost and in the Host header.
    target.host = info.addresses().first().toString();
    target.port = m_Port;
    target.tls = m_Secure;
    target.serverHost = m_Url.host();
    target.proxyHost = m_Proxy.isValid() ? m_Proxy.host() : QString();
    FHttp::Login login;
    login.user = m_Url.userName();
    m_Http = new FHttp(target, login, this);
    // No picture is larger: past it the attempt fails, and the next is made.
    m_Http->setBodyLimit(FileTransfer::maxPictureSize);
    connect(m_Http, &FHttp::readyRead, this, &HTTPFileRetriever::readData);
    connect(m_Http, &FHttp::done, this, &HTTPFileRetriever::finished);
    send();
}

void HTTPFileRetriever::send()
{
    // Each attempt is decoded from its own answer alone.
    m_Data.clear();
    FHttpRequestHeader header;
    const QString query = m_Url.hasQuery() ? QLatin1Char('?') + m_Url.query(QUrl::FullyEncoded) : QString();
    // The first attempt always asks for the bare path, because m_Extension only gets a value in
    // tryNextExtension.
    header.setRequest(httpWords::GET, m_Path + m_Extension + query, m_Url.toString(), 1, 1);
    header.setValue(httpWords::host, m_Url.host());
    header.setValue(httpWords::Connection, httpWords::keepAlive);
    header.setValue(httpWords::accept, httpWords::acceptedTypes);
    m_Http->request(header);
}

void HTTPFileRetriever::readData()
{
    // The body builds up over several readyRead signals until done.
    m_Data += m_Http->readAll();
}

void HTTPFileRetriever::finishWithError()
{
    m_Failed = true;
    finished(true);
}

void HTTPFileRetriever::finished(bool error)
{
    // Once retired or cut off from the loader, a late done signal does nothing.
    if (!m_Loader)
        return;
    // An error, or a body that does not decode, gives a null pixmap.
    const QPixmap pixmap = error ? QPixmap() : QPixmap::fromImage(readImageData(m_Data));
    const FHttp::Error httpError = m_Http ? m_Http->error() : FHttp::NoError;
    const bool loginCancelled = m_Http && m_Http->loginCancelled();
    if (error
        && (m_Failed || httpError == FHttp::HostNotFound || httpError == FHttp::ConnectionRefused
            || httpError == FHttp::CertificateRefused || httpError == FHttp::TimedOut || loginCancelled)) {
        // The host cannot be reached, keeps it waiting, or wants a login the
        // user declined: none of its images is asked for now.
        m_Loader->dropHost(host());
        deliverAll(QPixmap());
        return;
    }
    // Any other failure, or an undecodable body, moves on to the next extension while steps
    // remain.
    if (pixmap.isNull() && !m_Failed && tryNextExtension())
        return;
    deliverAll(pixmap);
}

bool HTTPFileRetriever::tryNextExtension()
{
    const QStringList& extensions = ImageLoader::extensions();
    // A step of -1 means the name is fetched as given and never with extensions; past the list's
    // end the attempts are over. Starting at 0, successive failures ask for .png, .PNG, .gif and
    // so on, ten extensions in all.
    if (m_ExtensionStep < 0 || m_ExtensionStep >= extensions.size())
        return false;
    m_Extension = extensions.at(m_ExtensionStep);
    ++m_ExtensionStep;
    send();
    return true;
}

void HTTPFileRetriever::deliverAll(const QPixmap& pixmap)
{
    ImageLoader* loader = m_Loader;
    // The list is taken and the retriever retired before delivering, so a delivery that asks for
    // the same name again starts a new fetch instead of joining this finished one.
    const QList<ImageRequest> waiting = std::exchange(m_Waiting, {});
    retire();
    for (const ImageRequest& request : waiting)
        loader->deliver(pixmap, request, false);
}

void HTTPFileRetriever::addRequest(const ImageRequest& request)
{
    // A second request from a node that is already waiting is dropped, so each node gets one
    // delivery.
    for (const ImageRequest& waiting : std::as_const(m_Waiting))
        if (waiting.node == request.node)
            return;
    m_Waiting.append(request);
}

void HTTPFileRetriever::cancel(Node* node, ImageRequestKind kind, bool background)
{
    const bool hadRequests = !m_Waiting.isEmpty();
    m_Waiting.removeIf([node, kind, background](const ImageRequest& request) {
        return request.node == node && request.isOfKind(kind, background);
    });
    // Only a retriever that had waiting requests and lost all of them retires; cancelling on an
    // already empty list changes nothing.
    if (hadRequests && m_Waiting.isEmpty())
        retire();
}
