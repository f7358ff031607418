#include "core/net/FHttp.h"

#include <QMessageBox>
#include <QPointer>
#include <QSignalBlocker>
#include <QSslSocket>
#include <QUrl>
#include <cctype>
#include <cstring>

#include "core/monitor/PromptQueue.h"
#include "core/monitor/Prompter.h"
#include "core/net/HttpCredentialStore.h"
#include "core/net/LoginPrompt.h"
#include "core/net/ServerCertificates.h"
#include "core/protocol/Names.h"

namespace {
// Identifiers are shared by every client of the process.
int g_LastId = 0;
constexpr int defaultTlsPort = 443;
constexpr int firstErrorStatus = 400;
constexpr int lastErrorStatus = 599;
constexpr int continueStatus = 100;
constexpr int okStatus = 200;
constexpr int unauthorized = 401;
constexpr int proxyAuthenticationRequired = 407;
// A chunk size of more hexadecimal digits would overflow the count.
constexpr qsizetype maximumSizeDigits = 15;

bool isEmptyLine(const QByteArray& line)
{
    return line == "\r\n" || line == "\n";
}

// The size of a chunk from its size line (extensions after ";" ignored); -1
// when it is no hexadecimal number.
qint64 chunkSize(const QByteArray& line)
{
    const qsizetype extension = line.indexOf(';');
    const QByteArray digits = (extension < 0 ? line : line.left(extension)).trimmed();
    if (digits.isEmpty() || digits.size() > maximumSizeDigits)
        return -1;
    for (const char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return -1;
    return digits.toLongLong(nullptr, 16);
}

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
    , m_ServerUser(login.user)
    , m_ProxyUser(login.user)
    , m_ErrorText(tr("Unknown error"))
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
    m_IdleTimer.setSingleShot(true);
    m_IdleTimer.setInterval(0);
    connect(&m_IdleTimer, &QTimer::timeout, this, &FHttp::idleTimeout);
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
// CONNECT carries only the proxy's, a request inside the tunnel only the server's.
void FHttp::addCredentials(FHttpRequestHeader& header) const
{
    const HttpCredentialStore& store = HttpCredentialStore::instance();
    header.removeValue(httpWords::authorization);
    header.removeValue(httpWords::proxyAuthorization);
    if (header.method() != httpWords::CONNECT && !m_Login.suppressCredentials) {
        const QString answer = store.lookup(m_Target.serverHost, m_Target.port, m_ServerUser);
        if (!answer.isEmpty())
            header.setValue(httpWords::authorization, HttpCredentialStore::basicCredentials(answer));
    }
    if (!m_Target.proxyHost.isEmpty() && !needsTunnel(header)) {
        const QString answer = store.lookup(m_Target.proxyHost, m_Target.port, m_ProxyUser);
        if (!answer.isEmpty())
            header.setValue(httpWords::proxyAuthorization, HttpCredentialStore::basicCredentials(answer));
    }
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
        if (!m_Encrypting)
            writeRequest();
        return;
    }
    m_State = Connecting;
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
    const QPointer<FHttp> self(this);
    while (m_ReadingHeader) {
        if (!readHeader() || !self)
            return;
    }
    if (m_State == Reading)
        readBody();
}

void FHttp::startReading()
{
    m_State = Reading;
    m_Body.clear();
    m_ReadingHeader = true;
    m_HeaderText.clear();
    m_Chunk = Chunk::None;
    m_Counted = false;
    m_ContentLength = 0;
    m_BodyReceived = 0;
    m_TrailerSize = 0;
    m_Complete = false;
}

// True when a whole header was taken and reading goes on.
bool FHttp::readHeader()
{
    for (;;) {
        if (!m_Socket->canReadLine()) {
            if (m_HeaderText.size() + m_Socket->bytesAvailable() > maximumHeaderSize) {
                finishWithError(InvalidResponseHeader, tr("Invalid HTTP response header"));
                closeConnection();
            }
            return false;
        }
        const QByteArray line = m_Socket->readLine();
        if (isEmptyLine(line))
            break;
        m_HeaderText += QString::fromLatin1(line);
        if (m_HeaderText.size() > maximumHeaderSize) {
            finishWithError(InvalidResponseHeader, tr("Invalid HTTP response header"));
            closeConnection();
            return false;
        }
    }
    return takeResponseHeader();
}

bool FHttp::takeResponseHeader()
{
    m_Response = FHttpResponseHeader(m_HeaderText);
    m_HeaderText.clear();
    bool lengthOk = true;
    if (m_Response.isValid() && m_Response.hasContentLength())
        m_Response.contentLength(&lengthOk);
    if (!m_Response.isValid() || !lengthOk) {
        finishWithError(InvalidResponseHeader, tr("Invalid HTTP response header"));
        closeConnection();
        return false;
    }
    // A final header follows the interim one.
    if (m_Response.statusCode() == continueStatus)
        return true;
    m_ReadingHeader = false;
    m_Counted = m_Response.hasContentLength();
    m_ContentLength = m_Response.contentLength();
    if (m_Response.value(httpWords::transferEncoding).toLower().contains(httpWords::chunked))
        m_Chunk = Chunk::SizeLine;
    const QPointer<FHttp> self(this);
    Q_EMIT responseHeaderReceived(m_Response);
    if (!self)
        return false;
    const int status = m_Response.statusCode();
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
    if (m_Current.method() == httpWords::HEAD || m_Current.method() == httpWords::CONNECT) {
        m_Complete = true;
    } else if (m_Chunk != Chunk::None) {
        if (!readChunked(block))
            return;
    } else if (m_Counted) {
        const qint64 wanted =
            qint64(qMin<quint64>(m_ContentLength - m_BodyReceived, quint64(m_Socket->bytesAvailable())));
        block = m_Socket->read(wanted);
        m_BodyReceived += quint64(block.size());
        m_Complete = m_BodyReceived == m_ContentLength;
    } else {
        block = m_Socket->readAll();
        m_BodyReceived += quint64(block.size());
    }
    if (!block.isEmpty()) {
        m_Received += block;
        const QPointer<FHttp> self(this);
        Q_EMIT readyRead(m_Response);
        if (!self || m_State != Reading)
            return;
    }
    if (m_Complete)
        responseComplete();
}

// False when the body is broken (the request has then failed).
bool FHttp::readChunked(QByteArray& block)
{
    for (;;) {
        switch (m_Chunk) {
        case Chunk::SizeLine:
        case Chunk::Trailer:
            if (const Progress progress = m_Chunk == Chunk::SizeLine ? readChunkSize() : readTrailer();
                progress != Progress::Go)
                return progress == Progress::Wait;
            break;
        case Chunk::Data: {
            const qint64 count = qint64(qMin<quint64>(m_ChunkLeft, quint64(m_Socket->bytesAvailable())));
            if (count == 0)
                return true;
            block += m_Socket->read(count);
            m_ChunkLeft -= quint64(count);
            if (m_ChunkLeft == 0)
                m_Chunk = Chunk::DataEnd;
            break;
        }
        case Chunk::DataEnd:
            if (m_Socket->bytesAvailable() < 2)
                return true;
            if (m_Socket->read(2) != "\r\n")
                return failChunk();
            m_Chunk = Chunk::SizeLine;
            break;
        case Chunk::None:
            m_Complete = true;
            return true;
        }
    }
}

FHttp::Progress FHttp::readChunkSize()
{
    if (!m_Socket->canReadLine())
        return m_Socket->bytesAvailable() > maximumChunkLine ? (failChunk(), Progress::Failed) : Progress::Wait;
    const QByteArray line = m_Socket->readLine();
    const qint64 size = line.size() > maximumChunkLine ? -1 : chunkSize(line);
    if (size < 0) {
        failChunk();
        return Progress::Failed;
    }
    m_ChunkLeft = quint64(size);
    m_Chunk = size == 0 ? Chunk::Trailer : Chunk::Data;
    return Progress::Go;
}

FHttp::Progress FHttp::readTrailer()
{
    while (m_Socket->canReadLine()) {
        const QByteArray line = m_Socket->readLine();
        m_TrailerSize += line.size();
        if (line.size() > maximumChunkLine || m_TrailerSize > maximumHeaderSize) {
            failChunk();
            return Progress::Failed;
        }
        if (isEmptyLine(line)) {
            m_Chunk = Chunk::None;
            return Progress::Go;
        }
    }
    if (m_Socket->bytesAvailable() > maximumChunkLine) {
        failChunk();
        return Progress::Failed;
    }
    return Progress::Wait;
}

bool FHttp::failChunk()
{
    finishWithError(WrongContentLength, tr("Invalid HTTP chunked body"));
    closeConnection();
    return false;
}

void FHttp::responseComplete()
{
    if (m_Current.method() == httpWords::CONNECT) {
        // The tunnel stands: the same connection now carries TLS to the server.
        m_Encrypting = true;
        m_Socket->setPeerVerifyName(m_Target.serverHost);
        m_Socket->startClientEncryption();
        m_State = Connected;
        m_IdleTimer.start();
        return;
    }
    const QString connection = m_Response.value(httpWords::connection).toLower();
    if (connection == httpWords::close
        || (m_Response.minorVersion() == 0 && !connection.contains(httpWords::keepAlive))) {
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
    const int status = m_Response.statusCode();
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
    const QString challenge = m_Response.value(proxy ? httpWords::proxyAuthenticate : httpWords::wwwAuthenticate);
    if (challenge.isEmpty()) {
        // Nothing to answer: the request failed.
        finishWithError(Aborted, tr("error %1").arg(m_Response.statusCode()));
        closeConnection();
        return;
    }
    const bool retry = m_Login.suppressCredentials
                       || m_Current.hasKey(proxy ? httpWords::proxyAuthorization : httpWords::authorization);
    // The request waits for the answer, with nothing behind it started.
    m_Held = m_Pending.takeFirst();
    m_Started = false;
    m_State = Unconnected;
    {
        const QSignalBlocker quiet(m_Socket);
        m_Socket->abort();
    }
    m_Encrypting = false;
    m_Received.clear();
    const QString host = proxy ? m_Target.proxyHost : m_Target.serverHost;
    LoginRequest login;
    login.caption = tr("Connect to ") + host;
    login.realm = realmOf(challenge);
    login.host = host;
    login.port = m_Target.port;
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
        finishRequest(held.id, Aborted, tr("error %1").arg(proxy ? proxyAuthenticationRequired : unauthorized));
        return;
    }
    HttpCredentialStore::instance().remember(proxy ? m_Target.proxyHost : m_Target.serverHost, m_Target.port,
                                             login.user, login.password);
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
    if (m_State == Connecting || m_State == Sending || (m_State == Reading && m_ReadingHeader)) {
        finishWithError(UnexpectedClose, tr("Server closed connection unexpectedly"));
    } else if (m_State == Reading && m_Chunk != Chunk::None) {
        // A body cut short is an error, however the socket reports the close.
        finishWithError(WrongContentLength, tr("Invalid HTTP chunked body"));
    } else if (m_State == Reading && m_Counted && m_BodyReceived != m_ContentLength) {
        finishWithError(WrongContentLength, tr("Wrong content length"));
    }
    if (!self)
        return;
    m_State = Closing;
    m_Encrypting = false;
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
    m_IdleTimer.start();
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
    m_Error = error;
    m_ErrorText = text;
    m_Started = false;
    m_Pending.clear();
    const QPointer<FHttp> self(this);
    Q_EMIT requestFinished(id, true);
    if (self)
        Q_EMIT done(true);
}

void FHttp::abort()
{
    m_Held.reset();
    if (m_Started)
        finishWithError(Aborted, tr("Request aborted"));
    m_Pending.clear();
    m_Started = false;
    {
        const QSignalBlocker quiet(m_Socket);
        m_Socket->abort();
    }
    m_Encrypting = false;
    m_IdleTimer.stop();
    m_State = Unconnected;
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

void FHttp::clearPendingRequests()
{
    if (m_Started && !m_Pending.isEmpty())
        m_Pending.resize(1);
    else
        m_Pending.clear();
}
