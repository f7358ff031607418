#include "core/net/ControllerAS.h"

#include <QPointer>
#include <QTextCodec>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "core/monitor/Monitor.h"
#include "core/monitor/MonitorViewBase.h"
#include "core/monitor/PromptQueue.h"
#include "core/net/FHttp.h"
#include "core/net/PyxCoding.h"
#include "core/net/TaskBudget.h"
#include "core/protocol/Names.h"

namespace {
constexpr quint16 defaultHttpPort = 80;
constexpr quint16 defaultHttpsPort = 443;
// Servers from this version on take encapsulated packets.
constexpr double firstEncapsulatingVersion = 1.3;
constexpr int versionDigits = 4;

const QString versionLine = QStringLiteral("##VERSION=");
const QString idLine = QStringLiteral("##ID=");
const QString newTaskLine = QStringLiteral("##NEWTASK=");
const QString closedLine = QStringLiteral("##CLOSED");
const QString data1Line = QStringLiteral("##DAT1=");
const QString data2Line = QStringLiteral("##DAT2=");
const QString errorLine = QStringLiteral("##ERROR=");
const QByteArray interruptBody = QByteArrayLiteral("ACTION=INTERRUPT");
const QByteArray dataPrefix = QByteArrayLiteral("DAT=");

QString boxCaption()
{
    return QStringLiteral("Corvane Desktop Client");
}

quint16 portOf(const QUrl& url)
{
    return quint16(url.port(url.scheme().toLower() == httpWords::https ? defaultHttpsPort : defaultHttpPort));
}

// A name in a request path: unchanged when it is a plain word.
QString pathPart(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The bytes of an answer up to the first zero byte.
QByteArray answerBytes(const QByteArray& bytes)
{
    const qsizetype end = bytes.indexOf('\0');
    return end < 0 ? bytes : bytes.left(end);
}

// A text of the server as a box shows it: its head, saying so when the rest
// is left out. A character of two units is not cut in half.
QString shownText(const QString& text, bool cut)
{
    if (!cut && text.size() <= ControllerAS::maximumShownText)
        return text;
    qsizetype size = qMin(text.size(), ControllerAS::maximumShownText);
    if (size < text.size() && size > 0 && text.at(size - 1).isHighSurrogate())
        --size;
    return text.left(size) + QLatin1String("\n\n")
           + ControllerAS::tr("(The text was cut after %1 characters.)").arg(size);
}

struct TaskName
{
    QString first;
    QString second;
    int sequence = 0;
};

// "a.b.n" of a task the server opens: two identifiers that are not empty
// (the second runs to the last dot) and the first sequence number, in
// decimal digits alone.
std::optional<TaskName> readTaskName(const QString& task)
{
    const qsizetype firstDot = task.indexOf(QLatin1Char('.'));
    const qsizetype lastDot = task.lastIndexOf(QLatin1Char('.'));
    if (firstDot <= 0 || lastDot <= firstDot + 1)
        return std::nullopt;
    const QString digits = task.mid(lastDot + 1);
    const bool onlyDigits = std::all_of(digits.cbegin(), digits.cend(),
                                        [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    bool ok = false;
    const int sequence = digits.toInt(&ok);
    if (!onlyDigits || !ok)
        return std::nullopt;
    return TaskName{task.left(firstDot), task.mid(firstDot + 1, lastDot - firstDot - 1), sequence};
}

// The URL's text without its password, which is never shown, logged or
// handed to a proxy script.
QString withoutPassword(const QString& text)
{
    QUrl url(text);
    if (url.password().isEmpty())
        return text;
    url.setPassword(QString());
    return url.toString();
}
} // namespace

ControllerAS::ControllerAS(Monitor* monitor, const QString& serverUrl, bool mayRememberPassword, int proxyType,
                           const QString& proxyUrl)
    : Controller(monitor, proxyType, proxyUrl)
    , m_ServerUrlText(withoutPassword(serverUrl))
    , m_ServerUrl(m_ServerUrlText)
    , m_UrlPassword(QUrl(serverUrl).password())
    , m_MayRememberPassword(mayRememberPassword)
{}

ControllerAS::ControllerAS(Monitor* monitor, const QString& serverUrl, const QString& application,
                           bool mayRememberPassword, int proxyType, const QString& proxyUrl)
    : ControllerAS(monitor, serverUrl, mayRememberPassword, proxyType, proxyUrl)
{
    m_Application = application;
    m_TaskBudget = std::make_shared<TaskBudget>();
    start();
}

ControllerAS::ControllerAS(Monitor* monitor, const QString& serverUrl, const QString& taskId1, const QString& taskId2,
                           qint64 getSequence, bool mayRememberPassword, int proxyType, const QString& proxyUrl,
                           std::shared_ptr<TaskBudget> budget)
    : ControllerAS(monitor, serverUrl, mayRememberPassword, proxyType, proxyUrl)
{
    m_TaskId1 = taskId1;
    m_TaskId2 = taskId2;
    m_GetSequence = getSequence;
    m_FirstController = false;
    m_TaskBudget = std::move(budget);
    start();
}

ControllerAS::~ControllerAS()
{
    m_Destroying = true;
    m_GetClient.reset();
    m_PostClient.reset();
    if (!m_FirstController)
        m_TaskBudget->giveBack();
}

// Connecting

void ControllerAS::start()
{
    proxyFor(m_ServerUrlText, this, [this](const QString& proxy) { proxyChosen(proxy); });
}

void ControllerAS::proxyChosen(const QString& proxy)
{
    m_Proxy = proxy.isEmpty() ? QUrl() : QUrl(proxy);
    m_UseTls = connectedUrl().scheme().toLower() == httpWords::https;
    QHostInfo::lookupHost(connectedUrl().host(), this, &ControllerAS::resultsReady);
}

QUrl ControllerAS::connectedUrl() const
{
    return m_Proxy.isValid() ? m_Proxy : m_ServerUrl;
}

void ControllerAS::resultsReady(const QHostInfo& info)
{
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        PromptQueue::instance().inform(nullptr, Prompter::Warning, tr("Error while connecting"),
                                       tr("Error ") + QString::number(int(info.error())) + QLatin1String(": ")
                                           + info.errorString() + QLatin1Char('\n')
                                           + tr("Host: %1").arg(connectedUrl().host()));
        // Never registered: it goes without a trace.
        m_Silent = true;
        closeConnection();
        return;
    }
    createClients(info.addresses().first());
    if (m_FirstController)
        firstGet();
    else
        pollingGet();
}

void ControllerAS::createClients(const QHostAddress& address)
{
    FHttp::Target target;
    target.host = address.toString();
    target.port = portOf(connectedUrl());
    target.tls = m_UseTls;
    target.serverHost = m_ServerUrl.host();
    target.proxyHost = m_Proxy.isValid() ? m_Proxy.host() : QString();
    FHttp::Login login;
    login.user = m_ServerUrl.userName();
    login.password = m_UrlPassword;
    login.mayRememberPassword = m_MayRememberPassword;
    // The first application of a shortcut logs in anew; its tasks follow.
    login.suppressCredentials = m_FirstController;
    m_GetClient = std::make_unique<FHttp>(target, login);
    login.suppressCredentials = false;
    m_PostClient = std::make_unique<FHttp>(target, login);
    connect(m_GetClient.get(), &FHttp::requestFinished, this, &ControllerAS::requestFinishedGET);
    connect(m_GetClient.get(), &FHttp::readyRead, this, &ControllerAS::readyReadGET);
    connect(m_GetClient.get(), &FHttp::done, this, &ControllerAS::doneGET);
    connect(m_PostClient.get(), &FHttp::requestFinished, this, &ControllerAS::requestFinishedPOST);
    connect(m_PostClient.get(), &FHttp::readyRead, this, &ControllerAS::readyReadPOST);
    connect(m_PostClient.get(), &FHttp::done, this, &ControllerAS::donePOST);
    // A file sent to the runtime goes on as the events before it leave.
    connect(m_PostClient.get(), &FHttp::bytesWritten, this, [this] { fileTransfer().bytesWritten(); });

    m_PostHeader.setContentType(httpWords::formEncoded);
    for (FHttpRequestHeader* header : {&m_PostHeader, &m_GetHeader}) {
        header->setValue(httpWords::host, m_ServerUrl.host() + QLatin1Char(':') + QString::number(portOf(m_ServerUrl)));
        header->setValue(httpWords::UserAgent, QLatin1String("KESTREL:") + Monitor::version());
        header->setValue(httpWords::accept, httpWords::acceptedTypes);
        header->setValue(httpWords::Connection, httpWords::keepAlive);
    }
}

// Requests

QString ControllerAS::joinPath(const QString& relative) const
{
    const QString base = m_ServerUrl.path(QUrl::FullyEncoded);
    if (base.endsWith(QLatin1Char('/')) || relative.startsWith(QLatin1Char('/')))
        return base + relative;
    return base + QLatin1Char('/') + relative;
}

QString ControllerAS::queryPart() const
{
    return m_ServerUrl.hasQuery() ? QLatin1Char('?') + m_ServerUrl.query(QUrl::FullyEncoded) : QString();
}

void ControllerAS::firstGet()
{
    if (!m_GetClient || isClosed())
        return;
    m_GetHeader.setRequest(httpWords::GET, joinPath(QLatin1String("ja/r/") + pathPart(m_Application)) + queryPart(),
                           m_ServerUrlText, 1, 1);
    m_GetClient->setAnswerMayBeHeld(false);
    m_GetRequestId = m_GetClient->request(m_GetHeader);
}

void ControllerAS::pollingGet()
{
    if (!m_GetClient || isClosed())
        return;
    const QString path = QLatin1String("ja/sua/") + pathPart(m_TaskId1) + QLatin1Char('/') + pathPart(m_TaskId2)
                         + QLatin1Char('/') + QString::number(m_GetSequence);
    ++m_GetSequence;
    m_GetHeader.setRequest(httpWords::GET, joinPath(path), m_ServerUrlText, 1, 1);
    // The server answers a poll when the application has something to say;
    // until its first answer came, it is waited for only so long.
    m_GetClient->setAnswerMayBeHeld(m_Registered);
    m_GetRequestId = m_GetClient->request(m_GetHeader);
}

void ControllerAS::post(const QByteArray& body)
{
    if (!m_PostClient || isClosed())
        return;
    const QString path = joinPath(QLatin1String("ja/sua/")) + pathPart(m_TaskId1) + QLatin1Char('/')
                         + pathPart(m_TaskId2) + QLatin1Char('/') + QString::number(m_PostSequence) + queryPart();
    ++m_PostSequence;
    m_PostHeader.setRequest(httpWords::POST, path, m_ServerUrlText, 1, 1);
    m_PostRequestId = m_PostClient->request(m_PostHeader, body);
    m_PostPaths.insert(m_PostRequestId, path);
}

void ControllerAS::writeData(const char* data, qint64 length)
{
    post(dataPrefix + pyxCoding::formEncode(QByteArray(data, length)));
}

qint64 ControllerAS::bytesToWrite() const
{
    return m_PostClient ? m_PostClient->bytesToWrite() : 0;
}

void ControllerAS::interrupt(const QString& actionName)
{
    if (actionName != keyWords::interrupt)
        return;
    logComment(actionName);
    if (isEncapsulated())
        sendPacket(QByteArray(), Interrupt);
    else
        post(interruptBody);
}

// Answers

bool ControllerAS::parseResponse(const QString& answer)
{
    m_Data1 = m_ErrorText;
    m_Data2 = m_ErrorText;
    bool sawVersion = false;
    bool dataLine = false;
    for (const QString& line : answer.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1Char('#')))
            logServerLine(line);
        if (line.startsWith(closedLine)) {
            m_ClosedByServer = true;
            return false;
        }
        sawVersion = sawVersion || line.startsWith(versionLine);
        takeLine(line, dataLine);
    }
    if (!m_ErrorText.isEmpty())
        return false;
    if (!sawVersion) {
        m_ErrorText = answer;
        return false;
    }
    if (!m_Data2.isEmpty() && !dataLine)
        m_ErrorText = m_Data2;
    return true;
}

void ControllerAS::takeLine(const QString& line, bool& dataLine)
{
    if (line.startsWith(versionLine)) {
        m_ServerVersion = line.mid(versionLine.size());
    } else if (line.startsWith(idLine)) {
        const QString ids = line.mid(idLine.size());
        m_TaskId1 = ids.section(QLatin1Char('.'), 0, 0);
        m_TaskId2 = ids.section(QLatin1Char('.'), 1);
    } else if (line.startsWith(newTaskLine)) {
        openTask(line.mid(newTaskLine.size()));
    } else if (line.startsWith(data1Line)) {
        m_Data1 = line.mid(data1Line.size());
    } else if (line.startsWith(data2Line)) {
        m_Data2 = line.mid(data2Line.size());
    } else if (line.startsWith(errorLine)) {
        m_ErrorText = line.mid(errorLine.size());
    } else if (!line.startsWith(QLatin1Char('#'))) {
        // Only the last data line of an answer counts.
        m_PendingData = pyxCoding::decodeDataLine(line);
        dataLine = true;
    }
}

void ControllerAS::openTask(const QString& task)
{
    const std::optional<TaskName> name = readTaskName(task);
    if (!name) {
        PromptQueue::instance().inform(
            nullptr, Prompter::Warning, boxCaption(),
            tr("The server named a task that cannot be opened: %1").arg(shownText(task, false)));
        return;
    }
    // However many an answer names, each is a connection of its own.
    if (!m_TaskBudget->take()) {
        PromptQueue::instance().inform(
            nullptr, Prompter::Warning, boxCaption(),
            tr("The server opened more than %1 tasks: no more are opened").arg(TaskBudget::maximumTasks));
        return;
    }
    // It lives on its own: it registers on its first answer and ends as any connection.
    new ControllerAS(monitor(), m_ServerUrlText, name->first, name->second, name->sequence, m_MayRememberPassword,
                     proxyType(), proxyUrl(), m_TaskBudget);
}

void ControllerAS::logServerLine(const QString& line) const
{
    if (monitor() && monitor()->monitorView())
        monitor()->monitorView()->writeLog(this, line, TvlMessageType::FromApplicationServer);
}

void ControllerAS::readyReadGET()
{
    m_GetAnswer += answerBytes(m_GetClient->readAll());
}

void ControllerAS::readyReadPOST()
{
    m_PostAnswer += answerBytes(m_PostClient->readAll());
    // Answers kept while a box is open count together, as one answer.
    if (quint64(m_PostAnswer.size()) > m_PostClient->bodyLimit()) {
        m_PostAnswer.clear();
        endWithRequestError(tr("Error Post : "),
                            FHttp::tr("Answer larger than %1 bytes").arg(m_PostClient->bodyLimit()),
                            m_PostClient->currentRequest().path());
    }
}

void ControllerAS::requestFinishedGET(int id, bool error)
{
    if (id != m_GetRequestId || error || m_Destroying || isClosed())
        return;
    if (m_GetAnswer.isEmpty()) {
        askAgainAfterEmptyAnswer();
        return;
    }
    m_EmptyAnswers = 0;
    const QString answer = QString::fromLatin1(std::exchange(m_GetAnswer, QByteArray()));
    if (!parseResponse(answer)) {
        closeConnection();
        return;
    }
    // Without task identifiers there is nothing to poll.
    if (!m_Registered && m_TaskId1.isEmpty() && m_TaskId2.isEmpty()) {
        endWithRequestError(tr("Error GET : "), tr("The server's answer named no task"), m_GetHeader.path());
        return;
    }
    showErrorText(true);
    if (!m_Registered) {
        m_Registered = true;
        if (monitor())
            monitor()->registerConnection(this);
        // The server's first good answer lets the application in.
        admit();
    }
    // While a box or dialog holds the input, what the server has more waits there, not here.
    if (isInputHeld())
        m_PollWhenResumed = true;
    else
        pollingGet();
    m_Undelivered += std::exchange(m_PendingData, QByteArray());
    deliverData();
}

void ControllerAS::inputResumed()
{
    if (std::exchange(m_PollWhenResumed, false))
        pollingGet();
}

// The same GET again: at once after one empty answer, then after a pause
// that doubles up to a second, so that a server answering empty at once
// is not asked in a busy loop. Without task identifiers there is nothing to
// poll: the first GET is asked again, a few times.
void ControllerAS::askAgainAfterEmptyAnswer()
{
    ++m_EmptyAnswers;
    const int pause =
        m_EmptyAnswers < 2 ? 0 : qMin(longestRepollPause, firstRepollPause << qMin(m_EmptyAnswers - 2, 10));
    if (m_FirstController && !m_Registered) {
        if (m_EmptyAnswers < firstGetTries) {
            QTimer::singleShot(pause, this, &ControllerAS::firstGet);
            return;
        }
        endWithRequestError(tr("Error GET : "), tr("The server's answer was empty"), m_GetHeader.path());
        return;
    }
    --m_GetSequence;
    QTimer::singleShot(pause, this, &ControllerAS::pollingGet);
}

void ControllerAS::endWithBox(const QString& text)
{
    PromptQueue::instance().inform(nullptr, Prompter::Warning, boxCaption(), text);
    closeConnection();
}

void ControllerAS::endWithRequestError(const QString& prefix, const QString& error, const QString& path)
{
    endWithBox(prefix + error + QLatin1Char('\n') + tr("URL: %1").arg(requestUrl(path)));
}

QString ControllerAS::requestUrl(const QString& path) const
{
    // Through a proxy a plain request names its whole URL already.
    if (path.startsWith(QLatin1String("http://")))
        return path;
    return m_ServerUrl.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment).toString() + path;
}

void ControllerAS::deliverData()
{
    if (m_Undelivered.isEmpty() || isClosed())
        return;
    // Another connection's receive path runs (a box of its own may be
    // open): this one's waits until it ended.
    if (!PromptQueue::instance().mayReceive(this, [this] { deliverData(); }))
        return;
    const PromptQueue::ReceiveScope receiving(this);
    const QByteArray data = std::exchange(m_Undelivered, QByteArray());
    receiveData(data.constData(), data.size());
}

void ControllerAS::requestFinishedPOST(int id, bool error)
{
    const QString path = m_PostPaths.take(id);
    if (error)
        m_FailedPostPath = path;
    if (id != m_PostRequestId || m_Destroying || error || isClosed())
        return;
    // Answers that come while a box is open stay, and are taken with the next one.
    if (m_ShowingMessage)
        return;
    const QString answer = QString::fromLatin1(std::exchange(m_PostAnswer, QByteArray()));
    if (answer.isEmpty())
        return;
    if (!parseResponse(answer)) {
        closeConnection();
        return;
    }
    showErrorText(true);
}

void ControllerAS::doneGET(bool error)
{
    // One poll at a time: the failed one is the last asked.
    requestFailed(m_GetClient.get(), error, tr("Error GET : "), m_GetHeader.path());
}

void ControllerAS::donePOST(bool error)
{
    requestFailed(m_PostClient.get(), error, tr("Error Post : "), m_FailedPostPath);
}

void ControllerAS::requestFailed(FHttp* client, bool error, const QString& prefix, const QString& path)
{
    if (!error || m_Destroying || isClosed())
        return;
    if (client->error() != FHttp::CertificateRefused) {
        endWithRequestError(prefix, client->errorString(), path);
        return;
    }
    m_Silent = true;
    closeConnection();
}

// Boxes

void ControllerAS::showErrorText(bool throughCodec)
{
    if (m_ErrorText.isEmpty())
        return;
    // Only the head is decoded, enough bytes for the characters shown; a
    // character that the head cuts short is left out rather than garbled.
    const QString errorText = std::exchange(m_ErrorText, QString());
    bool cut = false;
    const QByteArray bytes = pyxCoding::decodeDataLineHead(errorText, 4 * maximumShownText, &cut);
    QString decoded;
    if (!throughCodec || !codec())
        decoded = QString::fromLatin1(bytes);
    else if (cut)
        decoded = std::unique_ptr<QTextDecoder>(codec()->makeDecoder())->toUnicode(bytes);
    else
        decoded = codec()->toUnicode(bytes);
    const QString text = shownText(decoded, cut);
    m_ShowingMessage = true;
    PromptQueue::Box box;
    box.icon = Prompter::Warning;
    box.caption = boxCaption();
    box.text = text;
    box.buttons = QStringList{QStringLiteral("OK")};
    // Shown even when the application has ended meanwhile.
    const QPointer<ControllerAS> self(this);
    if (!PromptQueue::instance().ask(box, nullptr, [self](int) {
            if (self)
                self->messageClosed();
        }))
        messageClosed();
}

void ControllerAS::messageClosed()
{
    m_ShowingMessage = false;
}

// Ending

void ControllerAS::closeConnection()
{
    if (isClosed())
        return;
    if (!m_ClosedByServer && !m_Silent)
        showErrorText(false);
    if (!m_Destroying && m_GetClient)
        m_GetClient->clearPendingRequests();
    Controller::closeConnection();
}

QString ControllerAS::connectionType() const
{
    return QStringLiteral("AS");
}

void ControllerAS::authorize(const QString&, std::function<void(bool authorised)> decided)
{
    // The application server already chose this runtime for the request.
    decided(true);
}

bool ControllerAS::supportsEncapsulation() const
{
    return m_ServerVersion.left(versionDigits).toDouble() > firstEncapsulatingVersion;
}

QString ControllerAS::serverBaseUrl() const
{
    return m_ServerUrl.scheme() + QLatin1String("://") + m_ServerUrl.host() + QLatin1Char(':')
           + QString::number(portOf(m_ServerUrl));
}
