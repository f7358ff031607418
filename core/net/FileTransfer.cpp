/*
 * Runs the file-transfer messages of the controller's connection. handlePacket reads the opcode
 * and big-endian ident of each message and dispatches: a put writes into a QSaveFile committed at
 * end of file, a get opens a source file that is then streamed out in chunks, and data and end of
 * file for a client ident fill a picture request made for the image loader. Open files and picture
 * requests sit in two vectors searched by ident. Two single-shot zero-delay timers drive the work:
 * the scheduler picks the next file to send or picture to ask for, and the chunk timer sends one
 * chunk per timeout, pausing while the connection has maxPendingBytes or more to write, until
 * bytesWritten.
 */
#include "core/net/FileTransfer.h"

#include <QFileInfo>
#include <QTextCodec>
#include <QtEndian>
#include <algorithm>

#include "core/images/ImageLoader.h"
#include "core/images/ImageReading.h"
#include "core/net/Controller.h"
#include "core/protocol/Names.h"
#include "core/settings/LocalPaths.h"

namespace {
// Opcode and ident open every message.
constexpr qsizetype messageHead = 5;
// A status message is the 5-byte head plus a 4-byte status code.
constexpr qsizetype statusMessageSize = 9;
// Where the name length stands in a put and in a get.
constexpr qsizetype putNameLength = 9;
// A put has four more bytes after the head before its name length; a get has its name length right
// after the head.
constexpr qsizetype getNameLength = 5;

// No bounds check: callers make sure offset + 4 is within the array.
qint32 be32(const QByteArray& bytes, qsizetype offset)
{
    return qFromBigEndian<qint32>(bytes.constData() + offset);
}

void appendBe32(QByteArray& bytes, qint32 value)
{
    char field[4];
    qToBigEndian(value, field);
    bytes.append(field, 4);
}

QByteArray messageHeader(FileTransfer::Opcode opcode, qint32 ident)
{
    // One opcode byte and the 4-byte big-endian ident: the 5 bytes of messageHead.
    QByteArray message(1, char(opcode));
    appendBe32(message, ident);
    return message;
}

// The name behind a 4-byte length at the offset, when both fit in the message.
bool nameAt(const QByteArray& message, qsizetype lengthOffset, QByteArray* name)
{
    if (message.size() < lengthOffset + 4)
        return false;
    const qint32 length = be32(message, lengthOffset);
    // The length is checked against the bytes left after its field: in a 20-byte put, with the
    // length at 9, at most 7 name bytes fit, and a negative length fails.
    if (length < 0 || length > message.size() - lengthOffset - 4)
        return false;
    *name = message.mid(lengthOffset + 4, length);
    return true;
}

// A name the system opens as the file it says: a regular file when it
// exists (opening a pipe or a device would block or never end).
bool isFileName(const QString& name)
{
    if (name.isEmpty() || name.contains(QChar(0)))
        return false;
    const QFileInfo info(name);
    // A name that does not exist yet passes, so a put can create it; an existing directory fails.
    return !info.exists() || info.isFile();
}
} // namespace

FileTransfer::FileTransfer(Controller* controller)
    : m_Controller(controller)
{
    // Single-shot, so each timeout runs one step, and a step restarts its timer when more is left.
    m_SchedulerTimer.setSingleShot(true);
    m_ChunkTimer.setSingleShot(true);
    // The timer is the context object, so the connection goes when the timer does.
    QObject::connect(&m_SchedulerTimer, &QTimer::timeout, &m_SchedulerTimer, [this] { runScheduler(); });
    QObject::connect(&m_ChunkTimer, &QTimer::timeout, &m_ChunkTimer, [this] { sendNextChunk(); });
}

FileTransfer::~FileTransfer() = default;

QString FileTransfer::statusText(qint32 status)
{
    return status >= 0 && status < fileTransferResults.size() ? fileTransferResults.at(status) : QString();
}

// Incoming messages

void FileTransfer::handlePacket(const QByteArray& message)
{
    // Too short to hold an ident, so ident 0 is reported.
    if (message.size() < messageHead) {
        reportError(InvalidState, 0);
        return;
    }
    const qint32 ident = be32(message, 1);
    switch (quint8(message.at(0))) {
    case PutFile:
        receivePut(ident, message);
        break;
    case GetFile:
        receiveGet(ident, message);
        break;
    case Data:
        // A data payload is everything after the head, and may be empty.
        receiveData(ident, message.mid(messageHead));
        break;
    case EndOfFile:
        receiveEndOfFile(ident);
        break;
    case Status:
        // A status needs its 4-byte code after the head.
        if (message.size() < statusMessageSize)
            reportError(InvalidState, ident);
        else
            receiveStatus(ident, be32(message, messageHead));
        break;
    default:
        reportError(InvalidState, ident);
    }
}

std::unique_ptr<FileTransfer::OpenFile> FileTransfer::newRecord(qint32 ident, Direction direction,
                                                                const QByteArray& message, qsizetype nameLength)
{
    QByteArray nameBytes;
    // A reused ident would lose the transfer that has it, and must not
    // truncate a file either.
    if (!nameAt(message, nameLength, &nameBytes) || isIdentInUse(ident)) {
        reportError(InvalidState, ident);
        return nullptr;
    }
    auto record = std::make_unique<OpenFile>();
    record->ident = ident;
    record->direction = direction;
    // Names go through the controller's codec, both in and out.
    record->name = decodedName(nameBytes);
    return record;
}

void FileTransfer::enterOpened(std::unique_ptr<OpenFile> record)
{
    // The ack goes out before the record joins m_OpenFiles.
    sendOpenAck(record->ident, record->name);
    m_OpenFiles.push_back(std::move(record));
}

void FileTransfer::receivePut(qint32 ident, const QByteArray& message)
{
    auto record = newRecord(ident, Direction::Receive, message, putNameLength);
    if (!record)
        return;
    if (!isFileName(record->name)) {
        reportError(DestinationError, ident);
        return;
    }
    // The old file stays as it is until the new one is whole. Unbuffered, so
    // that a short write shows at the write that fell short.
    record->target = std::make_unique<QSaveFile>(record->name);
    // On failure the record is dropped and no ack is sent.
    if (!record->target->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        reportError(DestinationError, ident);
        return;
    }
    enterOpened(std::move(record));
}

void FileTransfer::receiveGet(qint32 ident, const QByteArray& message)
{
    auto record = newRecord(ident, Direction::Send, message, getNameLength);
    if (!record)
        return;
    record->source.setFileName(record->name);
    // A get needs an existing regular file that isReadablePath accepts and that opens read-only.
    if (!isFileName(record->name) || !QFileInfo(record->name).isFile() || !isReadablePath(record->name)
        || !record->source.open(QIODevice::ReadOnly)) {
        reportError(SourceError, ident);
        return;
    }
    enterOpened(std::move(record));
    // m_Idle is false only between startScheduler and the pass it starts, so this never starts a
    // second pass while one is pending.
    if (m_Idle)
        startScheduler();
}

void FileTransfer::receiveData(qint32 ident, const QByteArray& data)
{
    if (PictureRequest* request = picture(ident)) {
        // Written as a subtraction so the sum cannot overflow: the stored data never exceeds
        // maxPictureSize, so the right side is never negative.
        if (data.size() > maxPictureSize - request->data.size()) {
            reportError(DestinationError, ident);
            finishPicture(request, QPixmap());
            return;
        }
        request->data.append(data);
        request->state = PictureState::Receiving;
        return;
    }
    if (OpenFile* record = openFile(ident)) {
        record->progress = Progress::Moving;
        // A record without a target is a file being sent, so data for it fails like a short write,
        // and the record is dropped.
        if (!record->target || record->target->write(data) != data.size()) {
            reportError(DestinationError, ident);
            forgetFile(ident);
        }
        return;
    }
    // Data for an unknown ident is answered with a status, without a log line.
    sendStatus(InvalidState, ident);
}

void FileTransfer::receiveEndOfFile(qint32 ident)
{
    if (PictureRequest* request = picture(ident)) {
        // The collected bytes are decoded into one image and delivered to every waiting request.
        finishPicture(request, QPixmap::fromImage(readImageData(request->data)));
        sendStatus(Success, ident);
    } else if (OpenFile* record = openFile(ident)) {
        // Renamed over the target now that it is whole.
        const bool whole = !record->target || record->target->commit();
        // The record goes before the answer, whether or not the commit succeeded.
        forgetFile(ident);
        if (whole)
            sendStatus(Success, ident);
        else
            reportError(DestinationError, ident);
    } else {
        reportError(InvalidState, ident);
    }
    // Each end of file starts a pass, so the next file to send or picture to ask for goes on.
    if (m_Idle)
        startScheduler();
}

void FileTransfer::receiveStatus(qint32 ident, qint32 status)
{
    // A failure ends the matching picture, delivering an empty pixmap, or the matching file; other
    // idents are ignored.
    if (status != Success) {
        const QString details = QStringLiteral("%1: %2 (ident=%3)").arg(status).arg(statusText(status)).arg(ident);
        if (PictureRequest* request = picture(ident)) {
            m_Controller->logComment(QStringLiteral("FT: getPicture error ") + details);
            finishPicture(request, QPixmap());
        } else if (openFile(ident)) {
            m_Controller->logComment(QStringLiteral("FT: error ") + details);
            forgetFile(ident);
        }
    } else if (const OpenFile* record = openFile(ident); record && record->progress == Progress::Sent) {
        forgetFile(ident);
    }
    if (m_Idle)
        startScheduler();
}

// Delivers the ZRE's answer to every request that waits for the picture;
// the answer stands for its name from now on.
void FileTransfer::finishPicture(PictureRequest* request, const QPixmap& pixmap)
{
    // A failure is stored too, as a null pixmap, so the name is not asked again.
    m_Answers.insert(request->name, pixmap);
    // Copied because forgetPicture destroys the request that request points to.
    const QList<ImageRequest> waiting = request->waiting;
    forgetPicture(request->ident);
    for (const ImageRequest& each : waiting)
        m_Controller->view().imageLoader().deliver(pixmap, each, true);
}

// Pictures asked by the image loader

void FileTransfer::requestPicture(const ImageRequest& request)
{
    // The node's earlier picture with this background is no longer wanted.
    dropWaiting(
        [&request](const ImageRequest& each) {
            // Matches by node and background only, whatever the name.
            return each.node == request.node && each.background == request.background;
        },
        true);
    if (const auto answer = m_Answers.constFind(request.name); answer != m_Answers.constEnd()) {
        m_Controller->view().imageLoader().deliver(answer.value(), request, true);
        return;
    }
    if (PictureRequest* pending = pictureNamed(request.name)) {
        pending->waiting.append(request);
        return;
    }
    auto created = std::make_unique<PictureRequest>();
    // Client idents count down from -1: -1, -2 and so on.
    created->ident = m_NextClientIdent--;
    created->name = request.name;
    created->waiting.append(request);
    m_Pictures.push_back(std::move(created));
    if (m_Idle)
        startScheduler();
}

void FileTransfer::cancelRequests(Node* node, ImageRequestKind kind, bool background)
{
    dropWaiting([node, kind,
                 background](const ImageRequest& each) { return each.node == node && each.isOfKind(kind, background); },
                !m_Controller->view().isTreeEmpty());
}

void FileTransfer::dropWaiting(const std::function<bool(const ImageRequest&)>& matches, bool report)
{
    QList<qint32> abandoned;
    for (const auto& request : m_Pictures) {
        request->waiting.removeIf(matches);
        if (request->waiting.isEmpty())
            abandoned.append(request->ident);
    }
    for (qint32 ident : abandoned) {
        forgetPicture(ident);
        if (report)
            reportError(Aborted, ident);
    }
}

// The scheduler

void FileTransfer::startScheduler()
{
    m_Idle = false;
    m_SchedulerTimer.start(0);
}

void FileTransfer::runScheduler()
{
    // Each pass does at most one step; whatever starts the scheduler again gives the next step.
    m_Idle = true;
    // Files to send go first, one after the other.
    if (!m_OpenFiles.empty() && m_OpenFiles.front()->direction == Direction::Send) {
        const OpenFile& first = *m_OpenFiles.front();
        // A file on its way is never queued again: no chunk or end of file twice.
        if (first.progress == Progress::Opened && !m_SendQueue.contains(first.ident)) {
            m_SendQueue.append(first.ident);
            m_ChunkTimer.start(0);
        }
        return;
    }
    // Each picture is asked once.
    for (const auto& request : m_Pictures) {
        if (request->state == PictureState::Waiting) {
            request->state = PictureState::Asked;
            // The loader's extensions are joined with ';' and sent as Latin-1.
            askFile(request->ident, request->name, ImageLoader::extensions().join(QLatin1Char(';')).toLatin1());
            return;
        }
    }
}

void FileTransfer::sendNextChunk()
{
    if (m_SendQueue.isEmpty())
        return;
    const qint32 ident = m_SendQueue.first();
    OpenFile* record = openFile(ident);
    if (!record) {
        m_SendQueue.removeFirst();
        return;
    }
    // With chunkSize 32000, maxPendingBytes is 128000: at 128000 pending bytes or more the chunk
    // waits, and bytesWritten restarts it.
    if (m_Controller->bytesToWrite() >= maxPendingBytes) {
        m_WaitingForRoom = true;
        return;
    }
    QByteArray message = messageHeader(Data, ident);
    // The buffer gets room for a whole chunk, is read into directly, then shrunk to the count
    // read.
    message.resize(messageHead + chunkSize);
    const qint64 count = record->source.read(message.data() + messageHead, chunkSize);
    // A read error is the source's fault, never an end of file.
    if (count < 0) {
        reportError(SourceError, ident);
        forgetFile(ident);
        return;
    }
    message.resize(messageHead + count);
    send(message);
    m_Controller->logComment(
        QStringLiteral("FT: send file %1 (ident=%2) to ZRE").arg(record->name, QString::number(ident)));
    record->progress = Progress::Moving;
    // A full chunk may have more behind it; a short read ends the file. A 64000-byte file goes as
    // 32000, 32000, an empty data message, then end of file.
    if (count == chunkSize) {
        m_ChunkTimer.start(0);
        return;
    }
    send(messageHeader(EndOfFile, ident));
    record->progress = Progress::Sent;
    // The record stays until the ZRE's status for the ident arrives.
    m_SendQueue.removeAll(ident);
}

void FileTransfer::bytesWritten()
{
    // Restarts only a chunk that stopped for room.
    if (m_WaitingForRoom && m_Controller->bytesToWrite() < maxPendingBytes) {
        m_WaitingForRoom = false;
        m_ChunkTimer.start(0);
    }
}

// Outgoing messages

void FileTransfer::askFile(qint32 ident, const QString& name, const QByteArray& extensions)
{
    m_Controller->logComment(QStringLiteral("FT: ask ZRE for file %1 (ident=%2)").arg(name, QString::number(ident)));
    const QByteArray nameBytes = encodedName(name);
    QByteArray message = messageHeader(GetFile, ident);
    // A get: head, name length, name, extensions length, extensions, then one zero byte, and a
    // second unless extensions is null.
    appendBe32(message, qint32(nameBytes.size()));
    message.append(nameBytes);
    appendBe32(message, qint32(extensions.size()));
    message.append(extensions).append('\0');
    if (!extensions.isNull())
        message.append('\0');
    send(message);
}

void FileTransfer::sendStatus(qint32 status, qint32 ident)
{
    QByteArray message = messageHeader(Status, ident);
    appendBe32(message, status);
    send(message);
}

void FileTransfer::sendOpenAck(qint32 ident, const QString& name)
{
    const QByteArray nameBytes = encodedName(name);
    QByteArray message = messageHeader(FileOpened, ident);
    appendBe32(message, qint32(nameBytes.size()));
    // An ack: head, the name's length, then the name in the codec's encoding.
    send(message.append(nameBytes));
}

void FileTransfer::reportError(qint32 status, qint32 ident)
{
    // Logs the status text and sends the same code to the ZRE.
    m_Controller->logComment(QStringLiteral("FT error: ") + statusText(status));
    sendStatus(status, ident);
}

void FileTransfer::send(const QByteArray& message)
{
    m_Controller->sendPacket(message, Controller::Transfer);
}

// Records

bool FileTransfer::isIdentInUse(qint32 ident) const
{
    // An ident counts as used if either a file or a picture has it.
    return openFile(ident) || picture(ident);
}

FileTransfer::OpenFile* FileTransfer::openFile(qint32 ident) const
{
    const auto found = std::find_if(m_OpenFiles.begin(), m_OpenFiles.end(),
                                    [ident](const auto& record) { return record->ident == ident; });
    return found == m_OpenFiles.end() ? nullptr : found->get();
}

FileTransfer::PictureRequest* FileTransfer::picture(qint32 ident) const
{
    const auto found = std::find_if(m_Pictures.begin(), m_Pictures.end(),
                                    [ident](const auto& request) { return request->ident == ident; });
    return found == m_Pictures.end() ? nullptr : found->get();
}

FileTransfer::PictureRequest* FileTransfer::pictureNamed(const QString& name) const
{
    const auto found = std::find_if(m_Pictures.begin(), m_Pictures.end(),
                                    [&name](const auto& request) { return request->name == name; });
    return found == m_Pictures.end() ? nullptr : found->get();
}

void FileTransfer::forgetFile(qint32 ident)
{
    std::erase_if(m_OpenFiles, [ident](const auto& record) { return record->ident == ident; });
    // Also taken out of the send queue, so no further chunk is read for the ident.
    m_SendQueue.removeAll(ident);
}

void FileTransfer::forgetPicture(qint32 ident)
{
    std::erase_if(m_Pictures, [ident](const auto& request) { return request->ident == ident; });
}

QString FileTransfer::decodedName(const QByteArray& bytes) const
{
    return m_Controller->codec()->toUnicode(bytes);
}

QByteArray FileTransfer::encodedName(const QString& name) const
{
    return m_Controller->codec()->fromUnicode(name);
}
