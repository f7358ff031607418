#include "core/net/FHttp.h"

#include <QMessageBox>
#include <QPointer>
#include <QSignalBlocker>
#include <QSslSocket>
#include <QUrl>
#include <cstring>

#include "core/monitor/PromptQueue.h"
#include "core/monitor/Prompter.h"
#include "core/net/HttpCredentialStore.h"
#include "core/net/LoginPrompt.h"
#include "core/net/ServerCertificates.h"
#include "core/protocol/Names.h"
#include "core/settings/AppSettings.h"

namespace {
// Identifiers are shared by every client of the process.
int g_LastId = 0;
constexpr int defaultTlsPort = 443;
constexpr int defaultPlainPort = 80;
constexpr int firstErrorStatus = 400;
constexpr int lastErrorStatus = 599;
constexpr int okStatus = 200;
constexpr int unauthorized = 401;
constexpr int proxyAuthenticationRequired = 407;
// The text between the first two double quotes of a challenge.
QString realmOf(const QString& challenge)
{
    const qsizetype first = challenge.indexOf(QLatin1Char('"'));
    const qsizetype second = first < 0 ? -1 : challenge.indexOf(QLatin1Char('"'), first + 1);
    return second < 0 ? QString() : challenge.mid(first + 1, second - first - 1);
}

// host:port of a CONNECT, with an IPv6 address in brackets.
QString authorityOf(const QUrl& url)
{
    const QString host =
        url.host().contains(QLatin1Char(':')) ? QLatin1Char('[') + url.host() + QLatin1Char(']') : url.host();
    return host + QLatin1Char(':') + QString::number(url.port(defaultTlsPort));
}
} // namespace

FHttp::FHttp(const Target& target, const Login& login, QObject* parent)
    : QObject(parent)
    , m_Target(target)
    , m_Login(login)
    , m_Socket(new QSslSocket(this))
    , m_Timeout(configuredTimeout())
    , m_ServerUser(login.user)
    , m_ProxyUser(login.user)
    , m_ErrorText(tr("Unknown error"))
    , m_BodyLimit(configuredBodyLimit())
{
    // A certificate that cannot be verified holds the connection until the
    // user answered, from the event loop.
    m_Socket->setPauseMode(QAbstractSocket::PauseOnSslErrors);
    m_Socket->setPeerVerifyName(m_Target.serverHost);
    connect(m_Socket, &QSslSocket::connected, this, &FHttp::slotConnected);
    connect(m_Socket, &QSslSocket::encrypted, this, &FHttp::slotEncrypted);
    connect(m_Socket, &QSslSocket::readyRead, this, &FHttp::slotReadyRead);
    connect(m_Socket, &QSslSocket::errorOccurred, this, &FHttp::slotError);
    connect(m_Socket, &QSslSocket::disconnected, this, &FHttp::slotClosed);
    connect(m_Socket, &QSslSocket::sslErrors, this, &FHttp::checkCertError);
    connect(m_Socket, &QSslSocket::bytesWritten, this, [this] {
        if (m_State == Sending)
            awaitPeer();
        Q_EMIT bytesWritten();
    });
    m_IdleTimer.setSingleShot(true);
    m_IdleTimer.setInterval(0);
    connect(&m_IdleTimer, &QTimer::timeout, this, &FHttp::idleTimeout);
    m_SilenceTimer.setSingleShot(true);
    connect(&m_SilenceTimer, &QTimer::timeout, this, &FHttp::silenceTimeout);
    m_AnswerTimer.setSingleShot(true);
    connect(&m_AnswerTimer, &QTimer::timeout, this, &FHttp::answerTimeout);
}

FHttp::~FHttp()
{
    // Whoever deletes the client no longer listens.
    blockSignals(true);
    abort();
}

int FHttp::nextId()
{
    return ++g_LastId;
}

QString FHttp::bodyLimitKey()
{
    return QStringLiteral("/httpBodyLimit");
}

quint64 FHttp::configuredBodyLimit()
{
    bool ok = false;
    const quint64 limit = AppSettings::instance()->readValue(bodyLimitKey(), defaultBodyLimit).toULongLong(&ok);
    return ok && limit > 0 ? limit : defaultBodyLimit;
}

QString FHttp::timeoutKey()
{
    return QStringLiteral("/httpTimeout");
}

int FHttp::configuredTimeout()
{
    constexpr double longest = 24.0 * 60 * 60 * 1000;
    bool ok = false;
    const double milliseconds =
        AppSettings::instance()->readValue(timeoutKey(), defaultTimeout / 1000).toDouble(&ok) * 1000;
    return ok && milliseconds >= 1 && milliseconds <= longest ? int(milliseconds) : defaultTimeout;
}

void FHttp::setBodyLimit(quint64 limit)
{
    m_BodyLimit = qMin(limit, configuredBodyLimit());
}

// Queuing

int FHttp::request(const FHttpRequestHeader& header, const QByteArray& body)
{
    Request queued{nextId(), header, body};
    const QUrl url = m_Target.proxyHost.isEmpty() ? QUrl() : QUrl(header.url());
    // Through a proxy a plain target is asked for by its whole URL.
    if (url.scheme().toLower() == httpWords::http && !header.path().startsWith(QLatin1String("http://"))) {
        const QString authority = url.host(QUrl::FullyEncoded)
                                  + (url.port() >= 0 ? QLatin1Char(':') + QString::number(url.port()) : QString());
        queued.header.setRequest(header.method(), url.scheme() + QLatin1String("://") + authority + header.path(),
                                 header.url(), 1, 1);
    }
    m_Pending.append(std::move(queued));
    if (m_Pending.size() > 1)
        return m_Pending.last().id;
    // On a connection kept open the request goes out at once (nothing is
    // reported before the identifier is returned); otherwise it starts from
    // the event loop.
    if (m_State == Connected && !m_Encrypting && !m_Held && m_Socket->state() == QAbstractSocket::ConnectedState)
        startNextRequest();
    else
        QTimer::singleShot(0, this, &FHttp::startNextRequest);
    return m_Pending.last().id;
}

bool FHttp::needsTunnel(const FHttpRequestHeader& header) const
{
    return !m_Target.proxyHost.isEmpty() && !m_Target.tls && header.method() != httpWords::CONNECT
           && QUrl(header.url()).scheme().toLower() == httpWords::https;
}

bool FHttp::isTunnelOpen() const
{
    return m_Socket->state() == QAbstractSocket::ConnectedState && (m_Socket->isEncrypted() || m_Encrypting);
}

FHttp::Request FHttp::tunnelRequest(const FHttpRequestHeader& header) const
{
    Request tunnel{nextId(), FHttpRequestHeader(), QByteArray()};
    tunnel.header.setRequest(httpWords::CONNECT, authorityOf(QUrl(header.url())), QString(), 1, 0);
    return tunnel;
}

// The server's credentials go to the server, the proxy's to the proxy: a
// CONNECT carries only the proxy's, a request inside the tunnel only the
// server's. A login is asked only of a party that the request carries it
// to, so that an answer refused again is always asked anew, never resent.
bool FHttp::carriesLogin(bool proxy, const FHttpRequestHeader& header) const
{
    return proxy ? !needsTunnel(header) : header.method() != httpWords::CONNECT;
}

void FHttp::addCredentials(FHttpRequestHeader& header) const
{
    const HttpCredentialStore& store = HttpCredentialStore::instance();
    header.removeValue(httpWords::authorization);
    header.removeValue(httpWords::proxyAuthorization);
    if (carriesLogin(false, header) && !m_Login.suppressCredentials) {
        const QString answer = store.lookup(serverOrigin(header), m_ServerUser);
        if (!answer.isEmpty())
            header.setValue(httpWords::authorization, HttpCredentialStore::basicCredentials(answer));
    }
    if (carriesLogin(true, header) && (!m_Target.proxyHost.isEmpty() || m_ProxyLoginAsked)) {
        const QString answer = store.lookup(proxyOrigin(), m_ProxyUser);
        if (!answer.isEmpty())
            header.setValue(httpWords::proxyAuthorization, HttpCredentialStore::basicCredentials(answer));
    }
}

// The server that answers a request: the target itself or, through a proxy,
// the host and port of the request's URL, over TLS when its scheme asks for it.
HttpOrigin FHttp::serverOrigin(const FHttpRequestHeader& header) const
{
    if (m_Target.proxyHost.isEmpty())
        return {m_Target.serverHost, m_Target.port, m_Target.tls};
    const QUrl url(header.url());
    const bool secure = url.scheme().toLower() == httpWords::https;
    return {m_Target.serverHost, url.port(secure ? defaultTlsPort : defaultPlainPort), secure};
}

// The proxy, or the server itself when it is reached without one.
HttpOrigin FHttp::proxyOrigin() const
{
    return {m_Target.proxyHost.isEmpty() ? m_Target.serverHost : m_Target.proxyHost, m_Target.port, m_Target.tls};
}

// Starting and sending

void FHttp::startNextRequest()
{
    if (m_Started || m_Held || m_Pending.isEmpty())
        return;
    if (needsTunnel(m_Pending.first().header) && !isTunnelOpen())
        m_Pending.prepend(tunnelRequest(m_Pending.first().header));
    const Request& next = m_Pending.first();
    m_Started = true;
    m_Error = NoError;
    m_LoginCancelled = false;
    m_ErrorText = tr("Unknown error");
    m_Received.clear();
    m_Current = next.header;
    addCredentials(m_Current);
    m_Body = next.body;
    if (!m_Body.isEmpty())
        m_Current.setContentLength(quint64(m_Body.size()));
    sendRequest();
}

void FHttp::sendRequest()
{
    if (m_Target.host.isEmpty()) {
        finishWithError(UnknownError, tr("No server set to connect to"));
        return;
    }
    m_IdleTimer.stop();
    const QAbstractSocket::SocketState socketState = m_Socket->state();
    if (socketState == QAbstractSocket::ConnectedState && m_Socket->peerName() == m_Target.host) {
        // Kept alive: the next request goes on the same connection, once
        // its encryption stands.
        m_State = Connecting;
        m_Reused = true;
        awaitPeer();
        if (!m_Encrypting)
            writeRequest();
        return;
    }
    m_State = Connecting;
    awaitPeer();
    if (socketState == QAbstractSocket::HostLookupState || socketState == QAbstractSocket::ConnectingState)
        return;
    if (socketState != QAbstractSocket::UnconnectedState) {
        const QSignalBlocker quiet(m_Socket);
        m_Socket->abort();
    }
    m_Encrypting = false;
    m_Reused = false;
    m_Socket->connectToHost(m_Target.host, m_Target.port);
}

void FHttp::slotConnected()
{
    if (m_State != Connecting)
        return;
    if (m_Target.tls && !m_Socket->isEncrypted()) {
        m_Encrypting = true;
        awaitPeer();
        m_Socket->startClientEncryption();
        return;
    }
    writeRequest();
}

void FHttp::slotEncrypted()
{
    m_Encrypting = false;
    if (m_Started && m_State == Connecting)
        writeRequest();
}

void FHttp::writeRequest()
{
    m_State = Sending;
    // Header and body in one write, sent at once rather than from the event loop.
    m_Socket->write(m_Current.toString().toLatin1() + std::exchange(m_Body, QByteArray()));
    m_Socket->flush();
    awaitPeer();
}

// Reading

void FHttp::slotReadyRead()
{
    if (!m_Started || (m_State != Sending && m_State != Reading)) {
        // Nothing was asked: what a kept-alive connection sends is dropped.
        if (m_State == Connected)
            m_Socket->readAll();
        return;
    }
    if (m_State == Sending)
        startReading();
    m_Reader.append(m_Socket->readAll());
    awaitPeer();
    if (m_Reader.isReadingHeader()) {
        switch (m_Reader.readHeader()) {
        case HttpResponseReader::Progress::NeedMore:
            return;
        case HttpResponseReader::Progress::Failed:
            readFailed();
            return;
        case HttpResponseReader::Progress::Done:
            if (!takeResponseHeader())
                return;
            break;
        }
    }
    if (m_State == Reading)
        readBody();
}

void FHttp::startReading()
{
    m_State = Reading;
    m_AnswerTimer.start(m_Timeout * answerTimeFactor);
    m_Body.clear();
    const QString method = m_Current.method();
    m_Reader.start(method != httpWords::HEAD && method != httpWords::CONNECT, m_BodyLimit);
}

// True when reading goes on with the body.
bool FHttp::takeResponseHeader()
{
    const QPointer<FHttp> self(this);
    const FHttpResponseHeader response = m_Reader.response();
    Q_EMIT responseHeaderReceived(response);
    if (!self)
        return false;
    const int status = response.statusCode();
    if (status >= firstErrorStatus && status <= lastErrorStatus) {
        errorStatus();
        return false;
    }
    // A tunnel that the proxy did not open carries nothing.
    if (m_Current.method() == httpWords::CONNECT && status != okStatus) {
        finishWithError(Aborted, tr("error %1").arg(status));
        closeConnection();
        return false;
    }
    return true;
}

void FHttp::readBody()
{
    QByteArray block;
    const HttpResponseReader::Progress progress = m_Reader.readBody(block);
    if (progress == HttpResponseReader::Progress::Failed) {
        readFailed();
        return;
    }
    if (!block.isEmpty()) {
        m_Received += block;
        const QPointer<FHttp> self(this);
        Q_EMIT readyRead(m_Reader.response());
        if (!self || m_State != Reading)
            return;
    }
    if (progress == HttpResponseReader::Progress::Done)
        responseComplete();
}

// The answer cannot be read on: the request fails and the connection,
// whatever else it would carry, is closed.
void FHttp::readFailed()
{
    switch (m_Reader.failure()) {
    case HttpResponseReader::Failure::InvalidHeader:
        finishWithError(InvalidResponseHeader, tr("Invalid HTTP response header"));
        break;
    case HttpResponseReader::Failure::TooLarge:
        // What came is not kept either.
        m_Received.clear();
        finishWithError(UnknownError, tr("Answer larger than %1 bytes").arg(m_Reader.bodyLimit()));
        break;
    default:
        finishWithError(WrongContentLength, tr("Invalid HTTP chunked body"));
        break;
    }
    closeConnection();
}

void FHttp::responseComplete()
{
    stopWaiting();
    if (m_Current.method() == httpWords::CONNECT) {
        // The tunnel stands: the same connection now carries TLS to the server.
        m_Encrypting = true;
        m_Socket->setPeerVerifyName(m_Target.serverHost);
        m_Socket->startClientEncryption();
        m_State = Connected;
        m_IdleTimer.start();
        return;
    }
    const FHttpResponseHeader& response = m_Reader.response();
    const QString connection = response.value(httpWords::connection).toLower();
    if (connection == httpWords::close
        || (response.minorVersion() == 0 && !connection.contains(httpWords::keepAlive))) {
        closeConnection();
        return;
    }
    m_State = Connected;
    // Read as it came, the answer ends its request at once; read as the
    // connection ended, it ends when the close has been taken.
    if (m_Draining)
        m_IdleTimer.start();
    else
        finishSuccess();
}

// Answers that end the request

void FHttp::errorStatus()
{
    const int status = m_Reader.response().statusCode();
    switch (status) {
    case unauthorized:
        authenticate(false);
        return;
    case proxyAuthenticationRequired:
        authenticate(true);
        return;
    case 403:
    case 405:
        finishWithError(Aborted, tr("Permission Denied"));
        break;
    case 404:
        finishWithError(UnknownError, tr("File doesn't exist"));
        break;
    default:
        finishWithError(Aborted, tr("error %1").arg(status));
        break;
    }
    closeConnection();
}

void FHttp::authenticate(bool proxy)
{
    const FHttpResponseHeader& response = m_Reader.response();
    const QString challenge = response.value(proxy ? httpWords::proxyAuthenticate : httpWords::wwwAuthenticate);
    // Nothing to answer, or the words of the other party (a 401 from the
    // proxy to a CONNECT, a 407 from the server inside a tunnel): the
    // request failed.
    if (challenge.isEmpty() || !carriesLogin(proxy, m_Current)) {
        finishWithError(Aborted, tr("error %1").arg(response.statusCode()));
        closeConnection();
        return;
    }
    const bool retry = m_Login.suppressCredentials
                       || m_Current.hasKey(proxy ? httpWords::proxyAuthorization : httpWords::authorization);
    // The request waits for the answer, with nothing behind it started.
    stopWaiting();
    m_Held = m_Pending.takeFirst();
    m_ProxyLoginAsked = m_ProxyLoginAsked || proxy;
    m_Started = false;
    m_State = Unconnected;
    {
        const QSignalBlocker quiet(m_Socket);
        m_Socket->abort();
    }
    m_Encrypting = false;
    m_Received.clear();
    LoginRequest login;
    login.origin = proxy ? proxyOrigin() : serverOrigin(m_Held->header);
    login.caption = tr("Connect to ") + login.origin.host;
    login.realm = realmOf(challenge);
    login.user = proxy ? m_ProxyUser : m_ServerUser;
    if (!proxy)
        login.password = m_Login.password;
    login.retry = retry;
    login.mayRememberPassword = m_Login.mayRememberPassword;
    loginPrompt::ask(login, this, [this, proxy](const LoginResult& answer) { loginAnswered(proxy, answer); });
}

void FHttp::loginAnswered(bool proxy, const LoginResult& login)
{
    if (!m_Held)
        return;
    Request held = std::move(*m_Held);
    m_Held.reset();
    if (!proxy) {
        m_Login.suppressCredentials = false;
        // Once answered, what the user gave is what is known.
        m_Login.password.clear();
    }
    if (!login.accepted) {
        m_LoginCancelled = true;
        finishRequest(held.id, Aborted, tr("error %1").arg(proxy ? proxyAuthenticationRequired : unauthorized));
        return;
    }
    HttpCredentialStore::instance().remember(proxy ? proxyOrigin() : serverOrigin(held.header), login.user,
                                             login.password);
    (proxy ? m_ProxyUser : m_ServerUser) = login.user;
    // Sent again first, under the same identifier, with the credentials.
    m_Pending.prepend(std::move(held));
    QTimer::singleShot(0, this, &FHttp::startNextRequest);
}

void FHttp::checkCertError(const QList<QSslError>& errors)
{
    const QSslCertificate certificate = m_Socket->peerCertificate();
    if (serverCertificates::isAccepted(m_Target.serverHost, certificate)) {
        m_Socket->ignoreSslErrors();
        return;
    }
    // The socket pauses when this returns; the answer resumes or ends it.
    // Meanwhile the client waits on the user, not on the server.
    stopWaiting();
    const QString host = m_Target.serverHost;
    const QString text = serverCertificates::promptText(host, errors, certificate);
    const QString caption = tr("Unknown server");
    auto show = [host, certificate, text, caption]() -> int {
        // Accepted meanwhile, for another connection to the same server.
        if (serverCertificates::isAccepted(host, certificate))
            return QMessageBox::Yes;
        QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Yes | QMessageBox::No);
        box.setTextFormat(Qt::RichText);
        return Prompter::instance()->exec(&box);
    };
    const bool queued = PromptQueue::instance().run(
        this, show, [this, certificate](int button) { answerCertificate(button == QMessageBox::Yes, certificate); });
    if (!queued)
        answerCertificate(false, certificate);
}

void FHttp::answerCertificate(bool accepted, const QSslCertificate& certificate)
{
    if (!accepted) {
        finishWithError(CertificateRefused, QString());
        closeConnection();
        return;
    }
    serverCertificates::accept(m_Target.serverHost, certificate);
    m_Socket->ignoreSslErrors();
    m_Socket->resume();
    awaitPeer();
}

// The socket's reports

void FHttp::slotError(QAbstractSocket::SocketError socketError)
{
    if (m_State != Connecting && m_State != Sending && m_State != Reading)
        return;
    // The server closed (TLS reports it here, before the connection ends):
    // judged as any close.
    if (socketError == QAbstractSocket::RemoteHostClosedError) {
        slotClosed();
        return;
    }
    if (socketError == QAbstractSocket::ConnectionRefusedError) {
        finishWithError(ConnectionRefused, tr("Connection refused"));
    } else if (socketError == QAbstractSocket::HostNotFoundError) {
        finishWithError(HostNotFound, tr("Host %1 not found").arg(m_Socket->peerName()));
    } else {
        const bool tls = m_Target.tls || m_Socket->isEncrypted() || m_Encrypting;
        finishWithError(UnknownError,
                        tr("HTTP request failed") + (tls ? QLatin1String(": ") + m_Socket->errorString() : QString()));
    }
    closeConnection();
}

void FHttp::slotClosed()
{
    if (m_State == Unconnected || m_State == Closing)
        return;
    const QPointer<FHttp> self(this);
    // What came with the close is read first.
    if (m_Socket->bytesAvailable() > 0 && (m_State == Sending || m_State == Reading)) {
        m_Draining = true;
        slotReadyRead();
        if (!self)
            return;
        m_Draining = false;
        if (m_State == Unconnected || m_State == Closing)
            return;
    }
    if (mayResend()) {
        resend();
        return;
    }
    const HttpResponseReader::AtClose atClose =
        m_State == Reading ? m_Reader.atClose() : HttpResponseReader::AtClose::Ends;
    if (m_State == Connecting || m_State == Sending || atClose == HttpResponseReader::AtClose::CutInHeader) {
        finishWithError(UnexpectedClose, tr("Server closed connection unexpectedly"));
    } else if (atClose == HttpResponseReader::AtClose::CutInChunkedBody) {
        // A body cut short is an error, however the socket reports the close.
        finishWithError(WrongContentLength, tr("Invalid HTTP chunked body"));
    } else if (atClose == HttpResponseReader::AtClose::WrongLength) {
        finishWithError(WrongContentLength, tr("Wrong content length"));
    }
    if (!self)
        return;
    m_State = Closing;
    m_Encrypting = false;
    stopWaiting();
    m_IdleTimer.start();
}

// A server or proxy may close a kept-alive connection at any time, even as
// the next request goes out on it: a request that only reads and had no
// byte of answer is sent once more on a new connection. Anything else could
// have been carried out already and is not repeated.
bool FHttp::mayResend() const
{
    const QString method = m_Current.method();
    return m_Reused && m_State == Sending && m_Started && !m_Pending.isEmpty() && !m_Pending.first().resent
           && (method == httpWords::GET || method == httpWords::HEAD);
}

void FHttp::resend()
{
    m_Pending.first().resent = true;
    m_Started = false;
    m_State = Unconnected;
    m_Reused = false;
    {
        const QSignalBlocker quiet(m_Socket);
        m_Socket->abort();
    }
    m_Encrypting = false;
    m_IdleTimer.stop();
    stopWaiting();
    // Started from the event loop, out of the socket's own report.
    QTimer::singleShot(0, this, &FHttp::startNextRequest);
}

// Ending

void FHttp::closeConnection()
{
    if (m_State == Unconnected || m_State == Closing)
        return;
    m_State = Closing;
    {
        const QSignalBlocker quiet(m_Socket);
        m_Socket->abort();
    }
    m_Encrypting = false;
    stopWaiting();
    m_IdleTimer.start();
}

// Waiting on the server

// A proxy answers the opening of a tunnel at once, whoever is behind it.
void FHttp::awaitPeer()
{
    const bool sentWhole =
        m_State == Sending && m_Socket->bytesToWrite() == 0 && m_Socket->encryptedBytesToWrite() == 0;
    if (m_AnswerMayBeHeld && sentWhole && m_Current.method() != httpWords::CONNECT)
        m_SilenceTimer.stop();
    else
        m_SilenceTimer.start(m_Timeout);
}

void FHttp::stopWaiting()
{
    m_SilenceTimer.stop();
    m_AnswerTimer.stop();
}

void FHttp::silenceTimeout()
{
    timedOut(tr("No answer from the server for %1 seconds").arg(m_Timeout / 1000.0));
}

void FHttp::answerTimeout()
{
    timedOut(tr("The server's answer took longer than %1 seconds").arg(m_Timeout * answerTimeFactor / 1000.0));
}

// Past its time the request fails, and the connection is closed.
void FHttp::timedOut(const QString& text)
{
    if (!m_Started || (m_State != Connecting && m_State != Sending && m_State != Reading))
        return;
    m_Received.clear();
    const QPointer<FHttp> self(this);
    finishWithError(TimedOut, text);
    if (self)
        closeConnection();
}

void FHttp::idleTimeout()
{
    if (m_State == Unconnected)
        return;
    if (m_State != Connected)
        m_State = Unconnected;
    finishSuccess();
}

void FHttp::finishSuccess()
{
    if (!m_Started || m_Pending.isEmpty())
        return;
    const int id = m_Pending.first().id;
    const QPointer<FHttp> self(this);
    Q_EMIT requestFinished(id, false);
    if (!self || !m_Started || m_Pending.isEmpty() || m_Pending.first().id != id)
        return;
    m_Pending.removeFirst();
    m_Started = false;
    if (!m_Pending.isEmpty())
        startNextRequest();
    else
        Q_EMIT done(false);
}

void FHttp::finishWithError(Error error, const QString& text)
{
    m_Error = error;
    m_ErrorText = text;
    if (m_Started && !m_Pending.isEmpty())
        finishRequest(m_Pending.first().id, error, text);
}

void FHttp::finishRequest(int id, Error error, const QString& text)
{
    stopWaiting();
    m_Error = error;
    m_ErrorText = text;
    m_Started = false;
    m_Pending.clear();
    const QPointer<FHttp> self(this);
    Q_EMIT requestFinished(id, true);
    if (self)
        Q_EMIT done(true);
}

// Everything is dropped before the failure is reported, so that a request
// queued by a listener of that report stays, and is carried out.
void FHttp::abort()
{
    m_Held.reset();
    const std::optional<int> current =
        m_Started && !m_Pending.isEmpty() ? std::optional<int>(m_Pending.first().id) : std::nullopt;
    m_Pending.clear();
    m_Started = false;
    {
        const QSignalBlocker quiet(m_Socket);
        m_Socket->abort();
    }
    m_Encrypting = false;
    m_IdleTimer.stop();
    stopWaiting();
    m_State = Unconnected;
    if (current)
        finishRequest(*current, Aborted, tr("Request aborted"));
}

// The caller's side

qint64 FHttp::readBlock(char* data, quint64 maxLength)
{
    if (!data && maxLength != 0) {
        qDebug("FHttp::readBlock: Null pointer error");
        return -1;
    }
    const qint64 count = qint64(qMin<quint64>(maxLength, quint64(m_Received.size())));
    if (count > 0)
        std::memcpy(data, m_Received.constData(), size_t(count));
    m_Received.remove(0, count);
    return count;
}

QByteArray FHttp::readAll()
{
    return std::exchange(m_Received, QByteArray());
}

FHttpRequestHeader FHttp::currentRequest() const
{
    return m_Started ? m_Current : FHttpRequestHeader();
}

qint64 FHttp::bytesToWrite() const
{
    qint64 queued = m_Socket->bytesToWrite() + m_Socket->encryptedBytesToWrite() + m_Body.size();
    // The request being written is in the socket already.
    for (qsizetype i = m_Started ? 1 : 0; i < m_Pending.size(); ++i)
        queued += m_Pending.at(i).body.size();
    return queued;
}

void FHttp::clearPendingRequests()
{
    if (m_Started && !m_Pending.isEmpty())
        m_Pending.resize(1);
    else
        m_Pending.clear();
}
