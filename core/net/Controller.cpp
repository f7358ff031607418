#include "core/net/Controller.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDebug>
#include <QHostInfo>
#include <QTextCodec>
#include <QTextDecoder>
#include <QWidget>
#include <QtEndian>

#include "core/monitor/Monitor.h"
#include "core/monitor/MonitorViewBase.h"
#include "core/monitor/Prompter.h"
#include "core/protocol/Names.h"
#include "core/tree/Node.h"

namespace {
constexpr int headerSize = 9;
const char* const defaultCodec = "ISO8859-15";
// zlib's deflate level for the whole connection.
constexpr int deflateLevel = 3;

QWidget* boxParent(Monitor* monitor)
{
    return monitor && monitor->monitorView() ? monitor->monitorView()->windowWidget() : nullptr;
}
} // namespace

Controller::Controller(Monitor* monitor, int proxyType, const QString& proxyUrl)
    : m_Monitor(monitor)
    , m_FileTransfer(this)
    , m_CommandProcessor(this, &m_View)
    , m_View(this)
    , m_FrontCallRegistry(this)
    , m_Codec(QTextCodec::codecForName(defaultCodec))
    , m_Decoder(m_Codec->makeDecoder())
    , m_ProxyType(proxyType)
    , m_ProxyUrl(proxyUrl)
{
    m_WaitCursorTimer.setSingleShot(true);
    connect(&m_WaitCursorTimer, &QTimer::timeout, this, &Controller::setCursor);
    m_PingTimer.setSingleShot(true);
    connect(&m_PingTimer, &QTimer::timeout, this, &Controller::ping);
    deflateInit(&m_Deflate, deflateLevel);
    inflateInit(&m_Inflate);
}

Controller::~Controller()
{
    deflateEnd(&m_Deflate);
    inflateEnd(&m_Inflate);
}

void Controller::setId(const QString& id)
{
    m_Id = id;
    logComment(QStringLiteral("NEW"));
}

QString Controller::encodingName() const
{
    return QString::fromLatin1(m_Codec->name());
}

QString Controller::proxyFor(const QString&) const
{
    // Pending: proxies from the configuration and proxy scripts.
    return QString();
}

void Controller::logComment(const QString& text) const
{
    if (m_Monitor && m_Monitor->monitorView())
        m_Monitor->monitorView()->writeLog(this, text, TvlMessageType::Comment);
}

// Receiving

void Controller::restartPingTimer()
{
    m_PingTimer.start(pingInterval);
}

void Controller::receiveData(const char* data, qint64 length)
{
    if (m_Closed)
        return;
    DeleteGuard guard(this);
    if (!isReplay())
        restartPingTimer();
    if (!m_Encapsulation) {
        m_LineBuffer.append(data, length);
        processLineBuffer();
        return;
    }
    receivePackets(data, length);
}

void Controller::receivePackets(const char* data, qint64 length)
{
    QByteArray work = m_HeaderRemainder.bytes();
    m_HeaderRemainder.reset();
    work.append(data, length);
    const char* bytes = work.constData();
    const qint64 size = work.size();
    qint64 position = 0;
    for (;;) {
        if (m_RemainingLength == 0) {
            if (size - position < headerSize) {
                m_HeaderRemainder.append(bytes + position, size - position);
                return;
            }
            m_RemainingLength = qFromBigEndian<quint32>(bytes + position);
            m_UncompressedLength = qFromBigEndian<quint32>(bytes + position + 4);
            m_PacketType = quint8(bytes[position + 8]);
            position += headerSize;
            if (m_RemainingLength > maxPacketLength || m_UncompressedLength > maxPacketLength) {
                m_RemainingLength = 0;
                showZlibError(tr("Zlib inflate error: %1\nThe Runtime system sent an invalid message.\nThis "
                                 "application will be stopped now"),
                              "announced length too large");
                return;
            }
            continue;
        }
        const qint64 left = size - position;
        if (left < qint64(m_RemainingLength)) {
            m_PayloadBuffer.append(bytes + position, left);
            m_RemainingLength -= quint32(left);
            return;
        }
        m_PayloadBuffer.append(bytes + position, m_RemainingLength);
        position += m_RemainingLength;
        m_RemainingLength = 0;
        completePacket();
        if (m_Closed)
            return;
    }
}

void Controller::completePacket()
{
    if (m_Compression.isEmpty()) {
        m_LineBuffer.append(m_PayloadBuffer.bytes());
    } else {
        QByteArray inflated;
        if (inflatePayload(m_PayloadBuffer.bytes(), inflated))
            m_LineBuffer.append(inflated);
    }
    if (m_Closed)
        return;
    m_PayloadBuffer.reset();
    processLineBuffer();
}

void Controller::processLineBuffer()
{
    if (m_PacketType == Transfer) {
        const QByteArray message = m_LineBuffer.bytes();
        m_LineBuffer.reset();
        m_FileTransfer.handlePacket(message);
        return;
    }
    const QByteArray& bytes = m_LineBuffer.bytes();
    const qsizetype size = bytes.size();
    if (size < 3 || bytes.at(size - 1) != '\n' || bytes.at(size - 2) == '\\')
        return;
    const QString command = m_Decoder->toUnicode(bytes);
    m_LineBuffer.reset();
    runCommand(command);
    if (!m_Closed && m_View.isBusy())
        processPendingUiEvents();
}

void Controller::processPendingUiEvents()
{
    // Let windows repaint between commands, without reading the socket again.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
}

void Controller::runCommand(const QString& command)
{
    DeleteGuard guard(this);
    m_WaitCursorTimer.stop();
    if (m_Monitor && m_Monitor->monitorView())
        m_Monitor->monitorView()->writeLog(this, command, TvlMessageType::FromZRE);
    if (m_CommandProcessor.process(command) && m_View.rootNode()) {
        m_Token = false;
        if (m_ApplicationNamePending) {
            if (m_Monitor)
                m_Monitor->setApplicationName(this, m_View.applicationName());
            m_ApplicationNamePending = false;
            if (Node* root = m_View.rootNode(); root->hasWidget())
                root->widget()->activateWindow();
            if (Node* window = m_View.currentWindow(); window && window->hasWidget())
                window->widget()->activateWindow();
        }
    }
    m_View.eventQueue().scheduleFlush();
}

// Sending

bool Controller::isInterfaceBusy() const
{
    if (m_ExecuteBusy)
        return true;
    const Node* root = m_View.rootNode();
    return root && root->attribute(attrs::runtimeStatus) != values::interactive;
}

void Controller::setExecuteBusy(bool busy)
{
    m_ExecuteBusy = busy;
    if (!busy)
        m_View.eventQueue().scheduleFlush();
}

void Controller::sendEvent(const QString& events, bool force)
{
    if (!force && isInterfaceBusy()) {
        qDebug("interface is busy,cancel \"%s\"", qPrintable(events));
        return;
    }
    if (!force && m_Token) {
        qDebug("interface has token busy,cancel \"%s\"", qPrintable(events));
        return;
    }
    m_Token = true;
    const QString line = QStringLiteral("event _om %1{}{%2}\n").arg(m_EventNumber).arg(events);
    ++m_EventNumber;
    if (m_Monitor && m_Monitor->monitorView())
        m_Monitor->monitorView()->writeLog(this, line, TvlMessageType::FromFrontEnd);
    m_WaitCursorTimer.start(waitCursorDelay);
    const QByteArray bytes = m_Codec->fromUnicode(line);
    if (m_Encapsulation)
        sendPacket(bytes, Data);
    else
        writeData(bytes.constData(), bytes.size());
}

void Controller::sendPacket(const QByteArray& payload, quint8 type)
{
    if (m_Closed)
        return;
    QByteArray body = payload;
    if (!payload.isEmpty() && !m_Compression.isEmpty() && (type == Data || type == Transfer)) {
        if (!deflatePayload(payload, body))
            body.clear();
    }
    QByteArray packet(headerSize, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()), packet.data());
    qToBigEndian<quint32>(quint32(body.isEmpty() ? 0 : payload.size()), packet.data() + 4);
    packet[8] = char(type);
    packet.append(body);
    writeData(packet.constData(), packet.size());
}

void Controller::writeText(const QByteArray& bytes)
{
    writeData(bytes.constData(), bytes.size());
}

bool Controller::deflatePayload(const QByteArray& in, QByteArray& out)
{
    out.resize(qMax<qsizetype>(in.size(), 16));
    m_Deflate.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    m_Deflate.avail_in = uInt(in.size());
    qsizetype produced = 0;
    for (;;) {
        m_Deflate.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        m_Deflate.avail_out = uInt(out.size() - produced);
        const int result = deflate(&m_Deflate, Z_SYNC_FLUSH);
        produced = out.size() - m_Deflate.avail_out;
        if (result != Z_OK && result != Z_BUF_ERROR) {
            showZlibError(tr("Zlib deflate error: %1\nThis application will be stopped now"), m_Deflate.msg);
            return false;
        }
        if (m_Deflate.avail_out != 0)
            break;
        out.resize(out.size() * 2);
    }
    out.resize(produced);
    return true;
}

bool Controller::inflatePayload(const QByteArray& in, QByteArray& out)
{
    if (m_Closed)
        return false;
    // One byte more than announced, so that a payload that inflates to
    // more than its header said is caught.
    out.resize(qsizetype(m_UncompressedLength) + 1);
    m_Inflate.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    m_Inflate.avail_in = uInt(in.size());
    m_Inflate.next_out = reinterpret_cast<Bytef*>(out.data());
    m_Inflate.avail_out = uInt(out.size());
    const int result = inflate(&m_Inflate, Z_SYNC_FLUSH);
    const qsizetype produced = out.size() - m_Inflate.avail_out;
    const char* message = m_Inflate.msg;
    if (result == Z_OK && (produced != qsizetype(m_UncompressedLength) || m_Inflate.avail_in != 0))
        message = "payload does not match its announced length";
    else if (result == Z_OK)
        message = nullptr;
    else if (!message)
        message = zError(result);
    if (message) {
        out.clear();
        showZlibError(tr("Zlib inflate error: %1\nThe Runtime system sent an invalid message.\nThis application "
                         "will be stopped now"),
                      message);
        return false;
    }
    out.resize(produced);
    return true;
}

void Controller::showZlibError(const QString& text, const char* message)
{
    DeleteGuard guard(this);
    Prompter::instance()->inform(boxParent(m_Monitor), Prompter::Warning, tr("Warning"),
                                 text.arg(QString::fromLatin1(message ? message : "")));
    if (!m_Closed)
        closeConnection();
}

// Handshake

void Controller::setEncoding(const QString& codecName)
{
    QTextCodec* codec = QTextCodec::codecForName(codecName.toLatin1());
    if (!codec)
        return;
    m_Codec = codec;
    m_Decoder.reset(m_Codec->makeDecoder());
}

void Controller::enableEncapsulation()
{
    m_Encapsulation = supportsEncapsulation();
}

void Controller::setCompression(const QString& name)
{
    if (name != QLatin1String("zlib") || !supportsEncapsulation())
        return;
    m_Encapsulation = true;
    m_Compression = name;
}

void Controller::enableFileTransfer()
{
    m_FileTransferOn = supportsEncapsulation();
}

void Controller::sendHandshake()
{
    const QByteArray host = QHostInfo::localHostName().toLocal8Bit().left(256);
    QByteArray line = "client KESTREL " + host + ' ' + Monitor::version().toLatin1()
                      + " connections: " + QByteArray::number(m_Monitor ? m_Monitor->connectionCount() : 0)
                      + " frontEndID2: " + (m_Monitor ? m_Monitor->frontEndID2().toLatin1() : QByteArray());
    if (m_Encapsulation)
        line += " encapsulation: 1";
    if (!m_Compression.isEmpty())
        line += " compression: " + m_Compression.toLatin1();
    if (m_FileTransferOn)
        line += " filetransfer: 1";
    line += '\n';
    if (m_Monitor && m_Monitor->monitorView())
        m_Monitor->monitorView()->writeLog(this, QString::fromLatin1(line), TvlMessageType::FromFrontEnd);
    writeText(line);
}

// Keep-alive and the busy cursor

void Controller::ping()
{
    logComment(QStringLiteral("PING"));
    if (m_Encapsulation)
        sendPacket(QByteArray(), Ping);
    else if (connectionType() == QLatin1String("VM"))
        writeText(QByteArray(" "));
    restartPingTimer();
}

void Controller::setCursor()
{
    m_View.setWaitingForZRE(true);
}

// Ending

void Controller::closeApplication()
{
    if (!m_View.hasRootWidget() || isReplay()) {
        closeConnection();
        return;
    }
    logComment(QStringLiteral("Trying to close the application..."));
    if (m_Encapsulation)
        sendPacket(QByteArray(), Terminate);
    else
        m_View.eventQueue().sendDestroyEvent(QStringLiteral("0"), QStringLiteral("Application was terminated by user"));
    QTimer::singleShot(terminateDelay, this, &Controller::terminate);
}

void Controller::terminate()
{
    DeleteGuard guard(this);
    const int answer = Prompter::instance()->ask(
        boxParent(m_Monitor), Prompter::Warning, tr("Warning"),
        tr("The Runtime system is not responding...\nForce terminating the application ?\nWarning: data may be lost !"),
        {tr("&Yes"), tr("&No")}, 0, 1);
    if (answer == 0 && !m_Closed)
        closeConnection();
}

void Controller::closeConnection()
{
    logComment(QStringLiteral("end of connection"));
    m_Closed = true;
    m_PingTimer.stop();
    m_WaitCursorTimer.stop();
    QTimer::singleShot(0, this, &Controller::endConnectionMonitor);
}

void Controller::endConnectionMonitor()
{
    if (m_GuardDepth > 0) {
        m_RemovalPending = true;
        return;
    }
    if (m_Monitor)
        m_Monitor->removeConnection(this);
}

Controller::DeleteGuard::DeleteGuard(Controller* controller)
    : m_Controller(controller)
{
    ++m_Controller->m_GuardDepth;
}

Controller::DeleteGuard::~DeleteGuard()
{
    if (--m_Controller->m_GuardDepth == 0 && m_Controller->m_RemovalPending) {
        m_Controller->m_RemovalPending = false;
        QTimer::singleShot(0, m_Controller, &Controller::endConnectionMonitor);
    }
}
