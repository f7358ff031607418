// File transfer end to end: a fake runtime system puts and gets files and
// answers picture requests over a loopback socket, in packets of type 5.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

#include "core/images/IconLooks.h"
#include "core/net/ControllerVM.h"
#include "core/net/FileTransfer.h"
#include "core/tree/NodeFactory.h"
#include "core/tree/View.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/ImageTools.h"
#include "tests/support/TestNodes.h"
#include "windows/actions/FPushButton.h"

namespace {
// Packet type that every file-transfer message carries in both directions; expect() fails on a
// packet of any other type.
constexpr quint8 transferPacket = 5;
// The extension list the client appends to each picture request; askMessage copies it along with
// its byte length, so the expected bytes must follow any change to the client's list.
const QByteArray extensionList = ".png;.PNG;.gif;.GIF;.jpg;.JPG;.bmp;.BMP;.ico;.ICO";

// Writes a 32-bit field in big-endian order, which every integer in these messages uses; for
// example 7 becomes 00 00 00 07 and -1 becomes ff ff ff ff.
void appendInt(QByteArray& bytes, qint32 value)
{
    char field[4];
    qToBigEndian(value, field);
    bytes.append(field, 4);
}

// Builds the five-byte header that starts every message: one opcode byte, then the ident as four
// big-endian bytes.
QByteArray message(FileTransfer::Opcode opcode, qint32 ident)
{
    QByteArray bytes(1, char(opcode));
    appendInt(bytes, ident);
    return bytes;
}

// Appends a name with a four-byte length in front and no terminator, so "ab" adds 00 00 00 02 61
// 62.
QByteArray withName(QByteArray bytes, const QByteArray& name)
{
    appendInt(bytes, qint32(name.size()));
    return bytes + name;
}

// A put has an extra zero field between the ident and the name, so its name length starts at
// offset 9 (1 + 4 + 4); badLengths_data patches that offset.
QByteArray putMessage(qint32 ident, const QByteArray& name)
{
    QByteArray bytes = message(FileTransfer::PutFile, ident);
    appendInt(bytes, 0);
    return withName(bytes, name);
}

// A get has no extra field, so its name length starts at offset 5.
QByteArray getMessage(qint32 ident, const QByteArray& name)
{
    return withName(message(FileTransfer::GetFile, ident), name);
}

// The payload follows the header with no length of its own, because the packet boundary ends it;
// an empty payload gives a bare five-byte header, which the client uses just before EndOfFile.
QByteArray dataMessage(qint32 ident, const QByteArray& data)
{
    return message(FileTransfer::Data, ident) + data;
}

// The status code follows the header as one more four-byte field, nine bytes in all.
QByteArray statusMessage(qint32 ident, qint32 status)
{
    QByteArray bytes = message(FileTransfer::Status, ident);
    appendInt(bytes, status);
    return bytes;
}

// FileOpened echoes the requested name, with its length in front, so a test can match it byte for
// byte against the request.
QByteArray openedMessage(qint32 ident, const QByteArray& name)
{
    return withName(message(FileTransfer::FileOpened, ident), name);
}

// The exact bytes of a picture request: a get carrying the picture name, then the length-prefixed
// extension list, then two zero bytes.
QByteArray askMessage(qint32 ident, const QByteArray& name)
{
    QByteArray bytes = withName(message(FileTransfer::GetFile, ident), name);
    appendInt(bytes, qint32(extensionList.size()));
    return bytes + extensionList + QByteArray(2, '\0');
}

// Random content shows up any reordering, truncation or byte change in a transfer; bounded(256)
// yields 0 to 255.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// A failed open gives a marker instead of an empty array, so a missing file never matches expected
// content, not even an empty file.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// True only when the file opens and every byte is written; a short or failed write gives false.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Builds a command with one Picture per name, numbered from 1 in list order, so picture(1) is the
// first; {"a", "b"} gives Picture 1 with image "a" and Picture 2 with image "b".
QString treeWithPictures(const QStringList& images)
{
    QString children;
    for (int i = 0; i < images.size(); ++i)
        children += QStringLiteral(" {Picture %1 {{image \"%2\"}} {}}").arg(i + 1).arg(images.at(i));
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {runtimeStatus \"interactive\"}} {%1}}}\n")
        .arg(children);
}
} // namespace

// Each test function gets a new client and FakeZre from init() and loses them in cleanup(), while
// the temporary directory and the PNG bytes last for the whole run.
class TestFileTransfer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void putFile_data();
    void putFile();
    void getFile_data();
    void getFile();
    void filesThatCannotOpen_data();
    void filesThatCannotOpen();
    void unknownIdent_data();
    void unknownIdent();
    void badLengths_data();
    void badLengths();
    void reusedIdentLeavesFilesAlone();
    void readErrorIsNoEndOfFile();
    void putReplacesTargetWhenWhole_data();
    void putReplacesTargetWhenWhole();
    void slowReaderTakesFileAtItsPace();
    void pictureBeyondTheCapIsRefused();
    void pictureFillsButtonIcon_data();
    void pictureFillsButtonIcon();
    void pictureAskedOncePerName();
    void buttonTakesItsSizeFromThePictureThatComes_data();
    void buttonTakesItsSizeFromThePictureThatComes();
    void newRequestAbortsOlder();
    void applicationGoesWithPicturesPending();

private:
    // Handshakes with encapsulation and file transfer turned on, plus the given compression, then
    // checks that the client really enabled file transfer; the tests below rely on m_Controller
    // being set here.
    void connectClient(const QString& compression = QString());
    // The next packet must be a file-transfer message with these bytes.
    void expect(const QByteArray& bytes, int timeout = FakeZre::defaultTimeout);
    // Nothing but the answer to a probe follows.
    void expectNothingMore(int timeout = FakeZre::defaultTimeout);
    // The client's log lines of type Comment, where the "FT" messages that the tests check end up.
    QStringList comments() const { return m_Client->view().lines(TvlMessageType::Comment); }
    QString path(const QString& name) const { return m_Dir.filePath(name); }
    QByteArray localPath(const QString& name) const { return path(name).toLatin1(); }
    // Null when the id is missing or the node is not a PictureNode; callers that dereference it
    // directly assume the node already exists.
    PictureNode* picture(int id) const { return dynamic_cast<PictureNode*>(m_Controller->view().nodeById(id)); }

    // Shared by every test in the run, so test functions must use distinct file names or expect
    // earlier files to be there.
    QTemporaryDir m_Dir;
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<FakeZre> m_Zre;
    // Not owned: it comes from the client and is cleared whenever the client or the application
    // goes, so no test touches it afterwards.
    ControllerVM* m_Controller = nullptr;
    // Bytes of the 12x12 PNG made in initTestCase, sent as picture data.
    QByteArray m_Png;
};

void TestFileTransfer::initTestCase()
{
    QVERIFY(m_Dir.isValid());
    // The Picture tag must be registered before any tree that uses it is parsed.
    PictureNode::registerTag();
    // Needs the external convert tool: a 12x12 transparent image with a filled rectangle, so the
    // icon checks compare both transparent and coloured pixels.
    QVERIFY(runToolOk(QStringLiteral("convert"),
                      {QStringLiteral("-size"), QStringLiteral("12x12"), QStringLiteral("xc:none"),
                       QStringLiteral("-fill"), QStringLiteral("#3070b0"), QStringLiteral("-draw"),
                       QStringLiteral("rectangle 2,3 9,10"), path("logo.png")}));
    m_Png = fileBytes(path("logo.png"));
}

void TestFileTransfer::init()
{
    m_Client = std::make_unique<ClientHarness>();
    m_Zre = std::make_unique<FakeZre>();
}

void TestFileTransfer::cleanup()
{
    // The peer goes before the client; m_Controller belonged to the client's application and must
    // not dangle into the next test.
    m_Zre.reset();
    m_Client.reset();
    m_Controller = nullptr;
}

void TestFileTransfer::connectClient(const QString& compression)
{
    FakeZre::Meta meta;
    meta.encapsulation = true;
    meta.compression = compression;
    meta.fileTransfer = true;
    // Null when the handshake fails, and QVERIFY then stops the caller.
    m_Controller = m_Client->connectWithHandshake(*m_Zre, meta);
    QVERIFY(m_Controller);
    QVERIFY(m_Controller->isFileTransferOn());
}

void TestFileTransfer::expect(const QByteArray& bytes, int timeout)
{
    // An invalid packet means nothing arrived before the timeout; payloads are compared as spaced
    // hex so a failure shows which byte differs.
    const FakeZre::Packet packet = m_Zre->readPacket(timeout);
    QVERIFY(packet.valid);
    QCOMPARE(packet.type, transferPacket);
    QCOMPARE(packet.payload.toHex(' '), bytes.toHex(' '));
}

void TestFileTransfer::expectNothingMore(int timeout)
{
    // Probe: no test opens ident 4242, so this data draws InvalidState. Packets arrive in order,
    // so any unexpected packet queued earlier is read first and fails the expect; after that, 50
    // ms of silence shows nothing trails behind.
    m_Zre->sendPacket(transferPacket, dataMessage(4242, "probe"));
    expect(statusMessage(4242, FileTransfer::InvalidState), timeout);
    QCOMPARE(m_Zre->readAvailable(50), QByteArray());
}

void TestFileTransfer::putFile_data()
{
    QTest::addColumn<QString>("compression");
    // An empty compression sends plain packets; the "zlib" row negotiates compression in the
    // handshake, and the transfer bytes must not change.
    QTest::newRow("packets") << QString();
    QTest::newRow("zlib") << QStringLiteral("zlib");
}

void TestFileTransfer::putFile()
{
    QFETCH(QString, compression);
    connectClient(compression);
    const QByteArray content = randomBytes(64000);
    const QByteArray name = localPath("put.bin");
    // The client opens the target and answers FileOpened before any data is sent.
    m_Zre->sendPacket(transferPacket, putMessage(7, name));
    expect(openedMessage(7, name));
    // Two data messages of 32000 bytes each, which the client must append in order.
    m_Zre->sendPacket(transferPacket, dataMessage(7, content.left(32000)));
    m_Zre->sendPacket(transferPacket, dataMessage(7, content.mid(32000)));
    m_Zre->sendPacket(transferPacket, message(FileTransfer::EndOfFile, 7));
    // Success comes only after EndOfFile, and only then is the file checked.
    expect(statusMessage(7, FileTransfer::Success));
    QCOMPARE(fileBytes(path("put.bin")), content);
    expectNothingMore();
}

void TestFileTransfer::getFile_data()
{
    putFile_data();
}

void TestFileTransfer::getFile()
{
    QFETCH(QString, compression);
    connectClient(compression);
    const QByteArray content = randomBytes(64000);
    QVERIFY(writeFile(path("get.bin"), content));
    const QByteArray name = localPath("get.bin");
    m_Zre->sendPacket(transferPacket, getMessage(8, name));
    expect(openedMessage(8, name));
    // The client reads the file in 32000-byte pieces, then sends an empty data message and
    // EndOfFile, and waits for a status.
    expect(dataMessage(8, content.left(32000)));
    expect(dataMessage(8, content.mid(32000)));
    expect(dataMessage(8, QByteArray()));
    expect(message(FileTransfer::EndOfFile, 8));
    // Another status wakes the scheduler before this file's: nothing goes twice.
    m_Zre->sendPacket(transferPacket, statusMessage(99, FileTransfer::Success));
    expectNothingMore();
    // Acknowledges the real transfer, so ident 8 is finished before ident 9 starts.
    m_Zre->sendPacket(transferPacket, statusMessage(8, FileTransfer::Success));

    // An empty file: one empty data message and the end of file.
    QVERIFY(writeFile(path("empty.bin"), QByteArray()));
    m_Zre->sendPacket(transferPacket, getMessage(9, localPath("empty.bin")));
    expect(openedMessage(9, localPath("empty.bin")));
    expect(dataMessage(9, QByteArray()));
    expect(message(FileTransfer::EndOfFile, 9));
    m_Zre->sendPacket(transferPacket, statusMessage(9, FileTransfer::Success));
    expectNothingMore();
}

void TestFileTransfer::filesThatCannotOpen_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint32>("status");
    QTest::addColumn<QString>("comment");
    // The exact log texts that each failed open must produce.
    const QString write = QStringLiteral("FT error: Error with destination file (write)");
    const QString read = QStringLiteral("FT error: Error with source file (read)");
    // The _data function runs once, so the FIFO is made once; mkfifo fails if the name already
    // exists.
    QVERIFY(::mkfifo(localPath("pipe").constData(), 0600) == 0);
    QTest::newRow("put into a missing directory")
        << putMessage(3, localPath("no-such-directory/file.txt")) << qint32(FileTransfer::DestinationError) << write;
    QTest::newRow("get of a missing source")
        << getMessage(3, localPath("missing.txt")) << qint32(FileTransfer::SourceError) << read;
    // Opening the temporary directory as a source must fail like a missing file.
    QTest::newRow("get of a directory") << getMessage(3, m_Dir.path().toLatin1()) << qint32(FileTransfer::SourceError)
                                        << read;
    // Opening a pipe would wait for its other end.
    QTest::newRow("put into a pipe") << putMessage(3, localPath("pipe")) << qint32(FileTransfer::DestinationError)
                                     << write;
    // Reading from a FIFO with no writer must be refused rather than wait.
    QTest::newRow("get of a pipe") << getMessage(3, localPath("pipe")) << qint32(FileTransfer::SourceError) << read;
}

void TestFileTransfer::filesThatCannotOpen()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint32, status);
    QFETCH(QString, comment);
    connectClient();
    m_Zre->sendPacket(transferPacket, bytes);
    // Every row uses ident 3; the refusal comes back as a status, with no FileOpened before it.
    expect(statusMessage(3, status));
    QVERIFY(comments().contains(comment));
    expectNothingMore();
}

void TestFileTransfer::unknownIdent_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("logged");
    // Stray data is answered but not logged, while a stray EndOfFile is answered and logged with
    // the client's text exactly as written.
    QTest::newRow("data") << dataMessage(55, "abc") << false;
    QTest::newRow("end of file") << message(FileTransfer::EndOfFile, 55) << true;
}

void TestFileTransfer::unknownIdent()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, logged);
    connectClient();
    m_Zre->sendPacket(transferPacket, bytes);
    expect(statusMessage(55, FileTransfer::InvalidState));
    QCOMPARE(comments().contains(QStringLiteral("FT error: Invalide State (ZRE)")), logged);
}

void TestFileTransfer::badLengths_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint32>("ident");
    // Corrupts the length fields: offset 9 for a put, offset 5 for a get.
    const QByteArray name = localPath("bad.txt");
    QByteArray longName = putMessage(5, name);
    // Claims one byte more than the name that follows.
    qToBigEndian<qint32>(qint32(name.size() + 1), longName.data() + 9);
    QTest::newRow("put name past the end") << longName << 5;
    QByteArray negative = putMessage(5, name);
    qToBigEndian<qint32>(-1, negative.data() + 9);
    QTest::newRow("put name of negative length") << negative << 5;
    QTest::newRow("put without name length") << message(FileTransfer::PutFile, 5) << 5;
    QByteArray getLong = getMessage(6, name);
    // A length of 0x7fffffff, far past the end of the message.
    qToBigEndian<qint32>(0x7fffffff, getLong.data() + 5);
    QTest::newRow("get name past the end") << getLong << 6;
    // An opcode byte with only two more bytes, too short for an ident, so the refusal carries
    // ident 0.
    QTest::newRow("no ident") << QByteArray("\x03\x00\x00", 3) << 0;
    // A status header with no four-byte code after it.
    QTest::newRow("status without code") << message(FileTransfer::Status, 6) << 6;
    // Opcode byte 9, then ident 6 in big-endian.
    QTest::newRow("unknown opcode") << QByteArray("\x09\x00\x00\x00\x06", 5) << 6;
}

void TestFileTransfer::badLengths()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint32, ident);
    connectClient();
    m_Zre->sendPacket(transferPacket, bytes);
    expect(statusMessage(ident, FileTransfer::InvalidState));
    // No malformed put may create its target.
    QVERIFY(!QFile::exists(path("bad.txt")));
    expectNothingMore();
}

void TestFileTransfer::reusedIdentLeavesFilesAlone()
{
    connectClient();
    QVERIFY(writeFile(path("keep.txt"), "keep"));
    // Ident 7 stays open, so the next put and get with that ident must be refused before they
    // touch keep.txt.
    m_Zre->sendPacket(transferPacket, putMessage(7, localPath("first.txt")));
    expect(openedMessage(7, localPath("first.txt")));
    m_Zre->sendPacket(transferPacket, putMessage(7, localPath("keep.txt")));
    expect(statusMessage(7, FileTransfer::InvalidState));
    m_Zre->sendPacket(transferPacket, getMessage(7, localPath("keep.txt")));
    expect(statusMessage(7, FileTransfer::InvalidState));
    QCOMPARE(fileBytes(path("keep.txt")), QByteArray("keep"));
    // The transfer that has the ident goes on.
    m_Zre->sendPacket(transferPacket, dataMessage(7, "xyz"));
    m_Zre->sendPacket(transferPacket, message(FileTransfer::EndOfFile, 7));
    expect(statusMessage(7, FileTransfer::Success));
    // The data and EndOfFile went to the first transfer's file.
    QCOMPARE(fileBytes(path("first.txt")), QByteArray("xyz"));
}

void TestFileTransfer::readErrorIsNoEndOfFile()
{
    // The first page of a process's memory file is never mapped: reading it fails.
    const QByteArray name = "/proc/self/mem";
    // First checks that the file opens and that reading it fails, and skips on systems where it
    // cannot be opened.
    QFile probe(QString::fromLatin1(name));
    if (!probe.open(QIODevice::ReadOnly))
        QSKIP("no process memory file to read");
    char byte;
    QVERIFY(probe.read(&byte, 1) < 0);
    connectClient();
    m_Zre->sendPacket(transferPacket, getMessage(11, name));
    // Opening succeeds, so FileOpened goes out; the read failure that follows must give
    // SourceError, not an empty data message with EndOfFile.
    expect(openedMessage(11, name));
    expect(statusMessage(11, FileTransfer::SourceError));
    QVERIFY(comments().contains(QStringLiteral("FT error: Error with source file (read)")));
    expectNothingMore();
}

void TestFileTransfer::putReplacesTargetWhenWhole_data()
{
    QTest::addColumn<QString>("ending");
    // Only the "whole" row ends the put normally; every other row ends it some other way and must
    // leave the old file in place.
    QTest::newRow("end of file") << QStringLiteral("whole");
    QTest::newRow("peer leaves") << QStringLiteral("peer leaves");
    QTest::newRow("status from the ZRE") << QStringLiteral("status");
    QTest::newRow("application removed") << QStringLiteral("removed");
    QTest::newRow("disk full") << QStringLiteral("full");
}

void TestFileTransfer::putReplacesTargetWhenWhole()
{
    QFETCH(QString, ending);
    connectClient();
    // A private directory, so the final listing sees only what this transfer left behind.
    QTemporaryDir directory;
    const QString target = directory.filePath(QStringLiteral("target.bin"));
    // The old file is larger than the new content and random, so a partial overwrite or truncation
    // cannot pass for it.
    const QByteArray old = randomBytes(110000);
    QVERIFY(writeFile(target, old));
    const QByteArray name = target.toLatin1();
    const QByteArray fresh = "new content";
    m_Zre->sendPacket(transferPacket, putMessage(7, name));
    expect(openedMessage(7, name));
    m_Zre->sendPacket(transferPacket, dataMessage(7, fresh));
    // Because the probe answer follows the data, the data has been handled by the time the file is
    // checked.
    expectNothingMore();
    // Opened and written to, the target is still the old file.
    QCOMPARE(fileBytes(target), old);
    bool whole = false;
    if (ending == QLatin1String("whole")) {
        m_Zre->sendPacket(transferPacket, message(FileTransfer::EndOfFile, 7));
        expect(statusMessage(7, FileTransfer::Success));
        whole = true;
    } else if (ending == QLatin1String("peer leaves")) {
        // The peer closes; an empty registry shows the application is gone, and m_Controller is
        // cleared with it.
        m_Zre->socket().disconnectFromHost();
        QTRY_COMPARE(m_Client->view().registry()->count(), 0);
        m_Controller = nullptr;
    } else if (ending == QLatin1String("status")) {
        // InterruptedByZre needs no reply; the probe shows that none is sent.
        m_Zre->sendPacket(transferPacket, statusMessage(7, FileTransfer::InterruptedByZre));
        expectNothingMore();
    } else if (ending == QLatin1String("removed")) {
        m_Client->remove(m_Controller);
        m_Controller = nullptr;
    } else {
        // The disk takes no more than 64000 bytes of one file.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        // Soft limit 64000 bytes, hard limit kept, so the old limit can be restored afterwards.
        const rlimit full{64000, limit.rlim_max};
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &full), 0);
        // 11 bytes are already written, and 100000 more go past 64000, which must give
        // DestinationError.
        m_Zre->sendPacket(transferPacket, dataMessage(7, randomBytes(100000)));
        expect(statusMessage(7, FileTransfer::DestinationError));
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    // Only a completed put replaces the target; in every other case its old bytes remain.
    QCOMPARE(fileBytes(target), whole ? fresh : old);
    // Nothing is left beside it.
    QCOMPARE(QDir(directory.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"target.bin"});
}

void TestFileTransfer::slowReaderTakesFileAtItsPace()
{
    connectClient();
    // Far more than the system buffers between the two sockets.
    constexpr qint64 size = 64 * 1024 * 1024;
    {
        // Resizing makes a 64 MiB file of zeros without writing them.
        QFile file(path("large.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(size));
    }
    const QByteArray name = localPath("large.bin");
    m_Zre->sendPacket(transferPacket, getMessage(12, name));
    expect(openedMessage(12, name));
    // FakeZre stops reading, so the socket buffers fill up and the client's output queue grows.
    m_Zre->setReading(false);
    const QTcpSocket& socket = m_Controller->socket()->socket();
    // Once the system's buffers are full the client holds the next chunk back.
    QTRY_VERIFY_WITH_TIMEOUT(socket.bytesToWrite() >= FileTransfer::maxPendingBytes, 30000);
    // Waiting longer shows the client stops adding while the queue is at or above maxPendingBytes.
    QTest::qWait(300);
    // A chunk is queued only while the queue is below the cap, so the queue can pass the cap by at
    // most one chunk plus its header; 64 bytes is the slack allowed for framing.
    QVERIFY2(socket.bytesToWrite() < FileTransfer::maxPendingBytes + FileTransfer::chunkSize + 64,
             qPrintable(QString::number(socket.bytesToWrite())));
    // Read at last, the whole file arrives.
    m_Zre->setReading(true);
    qint64 received = 0;
    for (;;) {
        const FakeZre::Packet packet = m_Zre->readPacket();
        QVERIFY(packet.valid);
        // Anything other than data must be the EndOfFile that ends the file.
        if (quint8(packet.payload.at(0)) != FileTransfer::Data) {
            QCOMPARE(packet.payload.toHex(' '), message(FileTransfer::EndOfFile, 12).toHex(' '));
            break;
        }
        // Each data message adds its payload minus the five-byte header; the final empty one adds
        // 0.
        received += packet.payload.size() - 5;
    }
    QCOMPARE(received, size);
    m_Zre->sendPacket(transferPacket, statusMessage(12, FileTransfer::Success));
    expectNothingMore();
}

void TestFileTransfer::pictureBeyondTheCapIsRefused()
{
    connectClient();
    // One picture named "huge", which the client asks for with ident -1.
    m_Zre->sendCommand(treeWithPictures({QStringLiteral("huge")}));
    expect(askMessage(-1, "huge"));
    const QByteArray megabyte(1024 * 1024, 'p');
    // Sends whole megabytes until at least maxPictureSize bytes have gone.
    for (qsizetype sent = 0; sent < FileTransfer::maxPictureSize; sent += megabyte.size())
        m_Zre->sendPacket(transferPacket, dataMessage(-1, megabyte));
    // Up to the cap it is taken (64 MB take a while on a loaded machine).
    expectNothingMore(60000);
    // One byte past the cap makes the client refuse the picture with DestinationError.
    m_Zre->sendPacket(transferPacket, dataMessage(-1, "p"));
    expect(statusMessage(-1, FileTransfer::DestinationError));
    // A refused picture leaves its node with the name "__dot__dot", the same name a source error
    // leaves.
    QTRY_COMPARE(picture(1)->imageName(), QStringLiteral("__dot__dot"));
}

void TestFileTransfer::pictureFillsButtonIcon_data()
{
    putFile_data();
}

void TestFileTransfer::pictureFillsButtonIcon()
{
    QFETCH(QString, compression);
    connectClient(compression);
    // Pictures stay in the process's cache: each row asks for its own. The
    // log quotes the name as it is, place markers and all.
    const QString name = QStringLiteral("logo%1-") + QLatin1String(QTest::currentDataTag());
    // The name holds a literal "%1", e.g. "logo%1-zlib"; the expected log line below fills in the
    // whole name, so it passes only if the client logs the name unchanged.
    m_Zre->sendCommand(treeWithPictures({name}));
    expect(askMessage(-1, name.toLatin1()));
    // The client logs each picture request together with its ident.
    QVERIFY(comments().contains(QStringLiteral("FT: ask ZRE for file %1 (ident=-1)").arg(name)));
    // Split at 50 bytes, so the PNG must be put back together from two data messages.
    m_Zre->sendPacket(transferPacket, dataMessage(-1, m_Png.left(50)));
    m_Zre->sendPacket(transferPacket, dataMessage(-1, m_Png.mid(50)));
    m_Zre->sendPacket(transferPacket, message(FileTransfer::EndOfFile, -1));
    expect(statusMessage(-1, FileTransfer::Success));
    PictureNode* node = picture(1);
    QVERIFY(node);
    // The image is applied after Success arrives, so this polls.
    QTRY_COMPARE(node->imageName(), name);
    const QImage expected(path("logo.png"));
    QString difference;
    // Both the normal and the disabled icon at 12x12 must match the source picture, the disabled
    // one through the same disabledPixmap conversion.
    QVERIFY2(samePixels(node->button()->icon().pixmap(QSize(12, 12)).toImage(), expected, &difference),
             qPrintable(difference));
    QVERIFY2(samePixels(node->button()->icon().pixmap(QSize(12, 12), QIcon::Disabled).toImage(),
                        disabledPixmap(QPixmap::fromImage(expected)).toImage(), &difference),
             qPrintable(difference));
    expectNothingMore();
}

void TestFileTransfer::pictureAskedOncePerName()
{
    connectClient();
    // Two pictures with one name cause a single request.
    m_Zre->sendCommand(treeWithPictures({QStringLiteral("gone"), QStringLiteral("gone")}));
    expect(askMessage(-1, "gone"));
    // One SourceError answers both pictures; the log gives the code as 4 along with its text.
    m_Zre->sendPacket(transferPacket, statusMessage(-1, FileTransfer::SourceError));
    QTRY_COMPARE(picture(2)->imageName(), QStringLiteral("__dot__dot"));
    QCOMPARE(picture(1)->imageName(), QStringLiteral("__dot__dot"));
    QVERIFY(comments().contains(QStringLiteral("FT: getPicture error 4: Error with source file (read) (ident=-1)")));
    // Asked again later, the name is answered as the ZRE answered it.
    m_Zre->sendCommand(QStringLiteral("om 1 {{an 0 Picture 3 {{image \"gone\"}} {}}}\n"));
    // Picture 3 gets the stored answer; the probe below shows that no new request went out.
    QTRY_VERIFY(picture(3) && picture(3)->imageName() == QLatin1String("__dot__dot"));
    expectNothingMore();
}

void TestFileTransfer::buttonTakesItsSizeFromThePictureThatComes_data()
{
    QTest::addColumn<bool>("askedAsShown");
    // Pictures are kept for the whole process: each row asks for one of its own.
    QTest::addColumn<QString>("picture");
    QTest::newRow("picture asked as the button is built") << false << QStringLiteral("tall");
    // The size the button would take 50 ms after it showed waits for the picture too.
    QTest::newRow("picture asked as the button shows") << true << QStringLiteral("later");
}

void TestFileTransfer::buttonTakesItsSizeFromThePictureThatComes()
{
    QFETCH(bool, askedAsShown);
    QFETCH(QString, picture);
    connectClient();
    // A 40x30 picture, wider than it is tall, encoded as PNG in memory.
    QImage tall(40, 30, QImage::Format_RGB32);
    tall.fill(QColor(30, 112, 176));
    QByteArray png;
    QBuffer buffer(&png);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && tall.save(&buffer, "PNG"));
    const QString image = QStringLiteral("{image \"%1\"}").arg(picture);
    // Button 4 sits in a grid in a form in a window; it gets the image at once, or starts hidden
    // when the row asks as it shows.
    m_Zre->sendCommand(
        QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {runtimeStatus \"interactive\"} "
                       "{currentWindow \"1\"}} {{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {{Grid 3 "
                       "{} {{Button 4 {{name \"save\"} {text \"Save\"} %1} {}}}}}}}}}}}\n")
            .arg(askedAsShown ? QStringLiteral("{hidden \"1\"}") : image));
    if (askedAsShown) {
        // Waits for the hidden button's widget, then shows it and sets the image in one command.
        QTRY_VERIFY(m_Controller->view().nodeById(4) && m_Controller->view().nodeById(4)->hasWidget());
        m_Zre->sendCommand(QStringLiteral("om 1 {{un 4 {{hidden \"0\"}}} {un 4 {%1}}}\n").arg(image));
    }
    expect(askMessage(-1, picture.toLatin1()));
    Node* node = m_Controller->view().nodeById(4);
    QVERIFY(node && node->hasWidget());
    auto* button = qobject_cast<FPushButton*>(node->widget());
    QVERIFY(button);
    QTRY_VERIFY(button->isVisible());
    // The dots stand in while the picture is on its way, and the button does not take its size yet.
    const QPixmap dots = ellipsisPixmap();
    QString difference;
    QVERIFY2(samePixels(button->icon().pixmap(dots.size()).toImage(), dots.toImage(), &difference),
             qPrintable(difference));
    // 200 ms is well past the 50 ms after showing, so a button that took its size from the
    // placeholder would be frozen by now.
    QTest::qWait(200);
    QVERIFY(!button->isFrozen());
    m_Zre->sendPacket(transferPacket, dataMessage(-1, png));
    m_Zre->sendPacket(transferPacket, message(FileTransfer::EndOfFile, -1));
    expect(statusMessage(-1, FileTransfer::Success));
    // The button switches to the picture only after Success.
    QTRY_COMPARE(button->imageName(), picture);
    // It takes its size from the picture, once.
    QTRY_VERIFY(button->isFrozen());
    // The size hint must fit the 40x30 picture, so the size was taken from the picture, not the
    // dots.
    QVERIFY2(button->minimumSizeHint().height() >= tall.height(), qPrintable(QString::number(button->height())));
    QVERIFY(button->minimumSizeHint().width() >= tall.width());
    expectNothingMore();
}

void TestFileTransfer::newRequestAbortsOlder()
{
    connectClient();
    m_Zre->sendCommand(treeWithPictures({QStringLiteral("first")}));
    expect(askMessage(-1, "first"));
    // Changing picture 1's image while the first request is pending aborts it (Aborted for -1)
    // before the new request goes out with ident -2.
    m_Zre->sendCommand(QStringLiteral("om 1 {{un 1 {{image \"second\"}}}}\n"));
    expect(statusMessage(-1, FileTransfer::Aborted));
    expect(askMessage(-2, "second"));
    m_Zre->sendPacket(transferPacket, dataMessage(-2, m_Png));
    m_Zre->sendPacket(transferPacket, message(FileTransfer::EndOfFile, -2));
    expect(statusMessage(-2, FileTransfer::Success));
    // Only the second picture's data reaches the node.
    QTRY_COMPARE(picture(1)->imageName(), QStringLiteral("second"));
}

void TestFileTransfer::applicationGoesWithPicturesPending()
{
    connectClient();
    m_Zre->sendCommand(treeWithPictures({QStringLiteral("waiting")}));
    expect(askMessage(-1, "waiting"));
    // A node whose parent is unknown is kept beside the tree.
    m_Zre->sendCommand(QStringLiteral("om 1 {{an 77 Picture 5 {{image \"orphan\"}} {}}}\n"));
    // The orphan is kept by id even without a parent, and it still asks for its picture.
    QTRY_VERIFY(m_Controller->view().nodeById(5));
    expect(askMessage(-2, "orphan"));
    // Going, the application tells the ZRE nothing more (and does not crash).
    m_Client->remove(m_Controller);
    m_Controller = nullptr;
    // Removing the application sends no Aborted or other status for the pending idents -1 and -2.
    QCOMPARE(m_Zre->readAvailable(50), QByteArray());
}

// Generates main(), which runs each private slot in the order declared, with init() and cleanup()
// around each.
QTEST_MAIN(TestFileTransfer)
#include "tst_filetransfer.moc"
