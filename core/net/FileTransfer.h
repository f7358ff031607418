#pragma once
// Files and pictures exchanged with the ZRE inside the TCP protocol: every
// message is the payload of one packet of type 5. The ZRE puts files on the
// workstation and gets files from it; the image loader asks the ZRE for
// pictures it does not have. Transfers run one step at a time from two
// zero-delay timers, so the client stays responsive.

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QPixmap>
#include <QSaveFile>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "core/images/ImageRequest.h"

class Controller;
class Node;

class FileTransfer
{
public:
    enum Opcode : quint8 { PutFile = 1, GetFile = 2, Data = 3, EndOfFile = 4, Status = 5, FileOpened = 6 };
    enum StatusCode : qint32 {
        Success = 0,
        InterruptedByZre = 1,
        SocketError = 2,
        Aborted = 3,
        SourceError = 4,
        DestinationError = 5,
        InvalidState = 6,
        NotAvailable = 7,
    };
    // Bytes of file data per message.
    static constexpr qint64 chunkSize = 32000;
    // A picture larger than this is refused before it fills memory.
    static constexpr qsizetype maxPictureSize = 64 * 1024 * 1024;
    // The next chunk of a file goes only while less than this waits to be
    // written on the connection: a peer that reads slowly is sent no faster
    // than it reads, and the file never piles up in memory.
    static constexpr qint64 maxPendingBytes = 4 * chunkSize;

    explicit FileTransfer(Controller* controller);
    ~FileTransfer();
    FileTransfer(const FileTransfer&) = delete;
    FileTransfer& operator=(const FileTransfer&) = delete;

    // One complete message of a file-transfer packet.
    void handlePacket(const QByteArray& message);
    // Asks the ZRE for a picture the client does not have; the answer goes
    // back to the image loader as a forced delivery.
    void requestPicture(const ImageRequest& request);
    // Forgets the node's waiting picture requests of a kind.
    void cancelRequests(Node* node, ImageRequestKind kind, bool background);
    // The connection wrote some of what was pending: a file waiting for room goes on.
    void bytesWritten();

    // The log text of a status code; empty for codes the protocol does not know.
    static QString statusText(qint32 status);

private:
    enum class Direction { Send, Receive };
    enum class Progress { Opened, Moving, Sent };
    struct OpenFile
    {
        qint32 ident;
        Direction direction;
        QString name;
        // The file sent.
        QFile source;
        // The file received: written beside its target and renamed over it
        // when whole; dropped with the record otherwise, the target untouched.
        std::unique_ptr<QSaveFile> target;
        Progress progress = Progress::Opened;
    };
    enum class PictureState { Waiting, Asked, Receiving };
    // One picture asked of the ZRE, with every request that waits for it.
    struct PictureRequest
    {
        qint32 ident;
        QString name;
        QList<ImageRequest> waiting;
        QByteArray data;
        PictureState state = PictureState::Waiting;
    };

    // The record of a put or get whose name and ident are sound, else null
    // (the invalid state reported).
    std::unique_ptr<OpenFile> newRecord(qint32 ident, Direction direction, const QByteArray& message,
                                        qsizetype nameLength);
    void enterOpened(std::unique_ptr<OpenFile> record);
    void receivePut(qint32 ident, const QByteArray& message);
    void receiveGet(qint32 ident, const QByteArray& message);
    void receiveData(qint32 ident, const QByteArray& message);
    void receiveEndOfFile(qint32 ident);
    void receiveStatus(qint32 ident, qint32 status);
    void finishPicture(PictureRequest* picture, const QPixmap& pixmap);

    void startScheduler();
    void runScheduler();
    void sendNextChunk();
    void askFile(qint32 ident, const QString& name, const QByteArray& extensions);
    void sendStatus(qint32 status, qint32 ident);
    void sendOpenAck(qint32 ident, const QString& name);
    void reportError(qint32 status, qint32 ident);
    void send(const QByteArray& message);

    bool isIdentInUse(qint32 ident) const;
    OpenFile* openFile(qint32 ident) const;
    PictureRequest* picture(qint32 ident) const;
    PictureRequest* pictureNamed(const QString& name) const;
    void forgetFile(qint32 ident);
    void forgetPicture(qint32 ident);
    // Drops the matching waiting requests; a picture nobody waits for any
    // more is aborted (reported to the ZRE when asked).
    void dropWaiting(const std::function<bool(const ImageRequest&)>& matches, bool report);
    QString decodedName(const QByteArray& bytes) const;
    QByteArray encodedName(const QString& name) const;

    Controller* m_Controller;
    // Both in arrival order.
    std::vector<std::unique_ptr<PictureRequest>> m_Pictures;
    std::vector<std::unique_ptr<OpenFile>> m_OpenFiles;
    // The ZRE's answer for each picture name: asked once per connection.
    QHash<QString, QPixmap> m_Answers;
    qint32 m_NextClientIdent = -1;
    bool m_Idle = true;
    QList<qint32> m_SendQueue;
    QTimer m_SchedulerTimer;
    QTimer m_ChunkTimer;
    // A chunk waits for the connection to write what is pending.
    bool m_WaitingForRoom = false;
};
