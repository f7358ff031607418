// Remote copy through the daemon, spoken by the test as the remote rcp
// would, and as a hostile one would: files of every size both ways, trees,
// wildcards and environment references, and control lines that try to
// leave the target or lie about sizes.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTest>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/modules/rshlink/CopiedFiles.h"
#include "tests/modules/rshlink/DaemonFixture.h"
#include "tests/modules/rshlink/RshPeer.h"
#include "tests/modules/rshlink/SystemLinkGuardOff.h"
#include "tests/support/FileContents.h"
#include "tests/support/OrdinaryUser.h"

namespace {
// The rcp acknowledgement is a single NUL byte, so every exchange below sends or compares exactly
// this one byte.
const QByteArray ack(1, '\0');

// "rcp", the options and the verb with the path.
QByteArray rcpCommand(const QByteArray& options, const char* verb, const QByteArray& path)
{
    // Example: options "-d", verb "-t", path "/w/plain" give "rcp -d -t /w/plain"; empty options
    // give "rcp -t /w/plain", with no doubled space.
    return "rcp " + (options.isEmpty() ? QByteArray() : options + " ") + verb + " " + path;
}
} // namespace

// A Qt Test fixture that plays the remote rcp against a real daemon, both obediently and with
// malformed or hostile lines. Each test gets a fresh daemon and work tree from init and loses them
// in cleanup.
class TestRcpProtocol : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    // Each "_data" slot supplies the rows that Qt Test feeds, one run per row, to the slot of the
    // same name.
    void sinkFiles_data();
    void sinkFiles();
    void sinkPrefixedDropsThreeBytes();
    void sinkTree();
    void workingDirectoryUntouched();
    void deepTreeHoldsFewDescriptors();
    void movedDirectoryNotLeftUpwards();
    void sinkRefusals_data();
    void sinkRefusals();
    void hostileLines_data();
    void hostileLines();
    void cutTransferKeepsOldFile();
    void replacedFileKeepsMode();
    void newFileTakesSentMode_data();
    void newFileTakesSentMode();
    void failedSourceLeavesFile_data();
    void failedSourceLeavesFile();
    void sinkRefusesNonRegular_data();
    void sinkRefusesNonRegular();
    void sinkRefusesLinks_data();
    void sinkRefusesLinks();
    void linkOneFolderUpNotFollowed_data();
    void linkOneFolderUpNotFollowed();
    void linkOfTheFolderOwnerFollowed();
    void sourceSkipsLineFeedNames();
    void sourceFile_data();
    void sourceFile();
    void sourceReadsOpeningAckFirst();
    void sourceRefusals_data();
    void sourceRefusals();
    void sourceTree();
    void sourceWildcards();
    void sourceEnvironmentReference();
    void idlePeerDropped_data();
    void idlePeerDropped();
    void peerNotReadingOutputDropped();

private:
    // A daemon that waits only a moment for a client that has been let in.
    void restartImpatient();
    // Connects, asks for the command and takes the access byte.
    bool start(RshPeer& peer, const QByteArray& command);
    // Sends one file as the remote rcp does, checking each acknowledgement.
    void sendFile(RshPeer& peer, const QByteArray& name, const QByteArray& content);
    // Plays the receiving rcp: what the daemon sent, line by line, each
    // file's content after its line.
    QList<QByteArray> fetch(RshPeer& peer);
    // Every path the tests touch lies inside the fixture's work directory, so nothing outside it
    // is created or checked except the temporary-folder name in hostileLines.
    QString work(const QString& name) const { return m_Fixture->workPath(name); }
    // The same path in the local file-name encoding, as it must appear in a command line sent over
    // the wire.
    QByteArray workBytes(const QString& name) const { return QFile::encodeName(work(name)); }
    void checkStillServing();

    // Owned here: reset in cleanup, and replaced in restartImpatient when a test needs a shorter
    // idle wait.
    std::unique_ptr<DaemonFixture> m_Fixture;
};

void TestRcpProtocol::init()
{
    // Skipped rather than failed, so runs without root report the suite as skipped.
    if (!RshPeer::mayBindReserved())
        QSKIP("the daemon serves clients of reserved ports only, and binding one needs root");
    m_Fixture = std::make_unique<DaemonFixture>();
    // Lets the remote user "alice" in from the loopback address; start then asks to run as the
    // local user "root".
    m_Fixture->writeTrustFile("127.0.0.1 alice\n");
    QVERIFY(m_Fixture->start());
    // Nearly every sink test copies into this folder, so it exists before each test begins.
    QVERIFY(QDir().mkpath(work(QStringLiteral("target"))));
}

void TestRcpProtocol::cleanup()
{
    // Dropping the fixture after each test means no daemon or connection survives into the next
    // one.
    m_Fixture.reset();
}

bool TestRcpProtocol::start(RshPeer& peer, const QByteArray& command)
{
    // Short-circuits at the first failing step: connect, then the four handshake strings (an empty
    // first string, the remote user, the local user, the command), then the daemon's access byte,
    // which must be a NUL to count as success.
    return peer.connect(m_Fixture->port()) && peer.sendStrings({"", "alice", "root", command}) && peer.read(1) == ack;
}

void TestRcpProtocol::sendFile(RshPeer& peer, const QByteArray& name, const QByteArray& content)
{
    // Example: content "abc" named "second" gives the line "C0644 3 second\n"; the content then
    // travels with one trailing NUL as its status byte, and the sink must acknowledge both the
    // line and the content.
    QVERIFY(peer.send("C0644 " + QByteArray::number(content.size()) + " " + name + "\n"));
    QCOMPARE(peer.read(1), ack);
    QVERIFY(peer.send(content + '\0'));
    QCOMPARE(peer.read(1), ack);
}

// Returns every line and every content block in arrival order, so tests compare the whole
// conversation with one list. An empty list means even the opening acknowledgement could not be
// sent.
QList<QByteArray> TestRcpProtocol::fetch(RshPeer& peer)
{
    QList<QByteArray> received;
    // The source waits for this first acknowledgement before it sends anything at all.
    if (!peer.send(ack))
        return received;
    // An empty read ends the loop, which happens once the daemon closes the connection.
    for (QByteArray line = peer.readLine(); !line.isEmpty(); line = peer.readLine()) {
        received.append(line);
        // An error line gets no answer: the next entry follows it.
        if (line.startsWith('\1'))
            continue;
        if (line.startsWith('C')) {
            peer.send(ack);
            // Reads the size from the second field plus one byte for the trailing status NUL;
            // "C0644 5 a.txt\n" reads 6 bytes. A line with no second field reads a size of 0, so
            // only 1 byte.
            const QByteArray content = peer.read(line.split(' ').value(1).toInt() + 1);
            received.append(content);
        }
        // Directory, end and time lines are acknowledged here alone; a file line gets this second
        // acknowledgement for its content.
        peer.send(ack);
    }
    return received;
}

// A fresh connection running a plain shell command, used after hostile or cut transfers to show
// the daemon still accepts and serves clients.
void TestRcpProtocol::checkStillServing()
{
    RshPeer peer;
    QVERIFY(start(peer, "echo serving"));
    QCOMPARE(peer.readToEnd(), QByteArray("serving\n"));
}

void TestRcpProtocol::sinkFiles_data()
{
    QTest::addColumn<int>("size");
    // Sizes at and either side of 8192, plus 16384 and a larger odd size, put content ends on and
    // just off those multiples.
    for (const int size : {0, 1, 8191, 8192, 8193, 16384, 100000})
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

void TestRcpProtocol::sinkFiles()
{
    QFETCH(int, size);
    const QByteArray content = binaryContent(size);
    RshPeer peer;
    QVERIFY(start(peer, "rcp -t " + workBytes(QStringLiteral("target"))));
    // After the access byte that start consumed, the sink sends its own acknowledgement to say it
    // is ready for the first control line.
    QCOMPARE(peer.read(1), ack);
    sendFile(peer, "first", content);
    // The entry after it is read where it begins.
    sendFile(peer, "second", "abc");
    peer.close();
    // Polled, since the daemon may still be writing after the close; "second" is written last, so
    // once it is complete "first" must be too.
    QTRY_COMPARE(readAll(work(QStringLiteral("target/second"))), QByteArray("abc"));
    QCOMPARE(readAll(work(QStringLiteral("target/first"))), content);
    QVERIFY(QFile::exists(work(QStringLiteral("target/first"))));
}

void TestRcpProtocol::sinkPrefixedDropsThreeBytes()
{
    RshPeer peer;
    // A command placed before rcp; the target is absolute, so the "cd /" does not move where the
    // file lands.
    QVERIFY(start(peer, "cd /; rcp -t " + workBytes(QStringLiteral("target"))));
    QCOMPARE(peer.read(1), ack);
    QVERIFY(peer.send("C0644 5 file\n"));
    QCOMPARE(peer.read(1), ack);
    // Eight content bytes for a declared size of five: with the prefixed command the first three,
    // "xyz", are dropped, and the file holds "hello".
    QVERIFY(peer.send(QByteArray("xyzhello\0", 9)));
    QCOMPARE(peer.read(1), ack);
    QCOMPARE(readAll(work(QStringLiteral("target/file"))), QByteArray("hello"));
}

void TestRcpProtocol::sinkTree()
{
    RshPeer peer;
    // "-p" allows the "T" time line, and "-r" allows the "D" lines that open directories.
    QVERIFY(start(peer, "rcp -r -p -t " + workBytes(QStringLiteral("target"))));
    QCOMPARE(peer.read(1), ack);
    // A time line, then "tree" and "inner" nested inside it, each acknowledged one by one.
    for (const QByteArray& line :
         {QByteArray("T1700000000 0 1700000000 0\n"), QByteArray("D0755 0 tree\n"), QByteArray("D0700 0 inner\n")}) {
        QVERIFY(peer.send(line));
        QCOMPARE(peer.read(1), ack);
    }
    sendFile(peer, "deep", "1");
    // Closes "inner", so "shallow" lands in "tree".
    QVERIFY(peer.send("E\n"));
    QCOMPARE(peer.read(1), ack);
    sendFile(peer, "shallow", "22");
    // The first end closes "tree"; the second closes the target itself, which ends the whole
    // transfer.
    for (int level = 0; level < 2; ++level) {
        QVERIFY(peer.send("E\n"));
        QCOMPARE(peer.read(1), ack);
    }
    // The end of the target ends the transfer.
    QVERIFY(peer.waitClosed());
    // Directories are listed with a trailing slash and files as name=hex content: "31" is "1" and
    // "3232" is "22".
    QCOMPARE(listing(work(QStringLiteral("target"))),
             (QStringList{"tree/", "tree/inner/", "tree/inner/deep=31", "tree/shallow=3232"}));
}

void TestRcpProtocol::workingDirectoryUntouched()
{
    // The transfer never changes the client's working directory, not even
    // while it is inside a tree. (A relative target is the local account's
    // home's, not that directory's.)
    const QString before = QDir::currentPath();
    // The test process's own working directory is set here and checked while the daemon is inside
    // the tree, which only works because the daemon runs in this process.
    QVERIFY(QDir::setCurrent(work(QString())));
    RshPeer peer;
    QVERIFY(start(peer, "rcp -r -t " + workBytes(QStringLiteral("target"))));
    QCOMPARE(peer.read(1), ack);
    QVERIFY(peer.send("D0755 0 inside\n"));
    QCOMPARE(peer.read(1), ack);
    // Compared with the canonical path because currentPath reports the resolved directory, which
    // may differ from the work path spelled through a symbolic link.
    QCOMPARE(QDir::currentPath(), QDir(work(QString())).canonicalPath());
    sendFile(peer, "file", "1");
    QCOMPARE(QDir::currentPath(), QDir(work(QString())).canonicalPath());
    // Restored before the last end line, so a failed check above does not leave the process in the
    // work directory.
    QVERIFY(QDir::setCurrent(before));
    QVERIFY(peer.send("E\n"));
    QCOMPARE(peer.read(1), ack);
    QCOMPARE(readAll(work(QStringLiteral("target/inside/file"))), QByteArray("1"));
}

void TestRcpProtocol::deepTreeHoldsFewDescriptors()
{
    // Room for a few more descriptors than the process holds now: a peer's
    // tree must not take the client's descriptors one level at a time.
    rlimit limit{};
    // The current limit is saved so the scope guard can put it back even when a later check fails
    // and returns early.
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const auto restore = qScopeGuard([limit] { QCOMPARE(setrlimit(RLIMIT_NOFILE, &limit), 0); });
    rlimit tight = limit;
    // Open descriptors are counted from /proc/self/fd; 64 more is far below 200 levels, so a sink
    // holding one descriptor per directory would run out.
    tight.rlim_cur =
        rlim_t(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot).size()) + 64;
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &tight), 0);
    constexpr int depth = 200;
    RshPeer peer;
    QVERIFY(start(peer, "rcp -r -t " + workBytes(QStringLiteral("target"))));
    QCOMPARE(peer.read(1), ack);
    // 200 directory lines and one file line in a single write: 201 acknowledgements are expected
    // back.
    QVERIFY(peer.send(QByteArray("D0755 0 d\n").repeated(depth) + QByteArray("C0644 1 x\n")));
    QCOMPARE(peer.read(depth + 1), QByteArray(depth + 1, '\0'));
    // Content "1" with its status NUL, 200 ends back up to the target, then a file line for "top":
    // 1 + 200 + 1 = 202 acknowledgements.
    QVERIFY(peer.send(QByteArray("1\0", 2) + QByteArray("E\n").repeated(depth) + "C0644 1 top\n"));
    QCOMPARE(peer.read(depth + 2), QByteArray(depth + 2, '\0'));
    QVERIFY(peer.send(QByteArray("2\0", 2)));
    QCOMPARE(peer.read(1), ack);
    // The file sits 200 folders deep: "target/d/d/…/d/x".
    QCOMPARE(readAll(work(QStringLiteral("target/") + QStringLiteral("d/").repeated(depth) + QStringLiteral("x"))),
             QByteArray("1"));
    QCOMPARE(readAll(work(QStringLiteral("target/top"))), QByteArray("2"));
}

void TestRcpProtocol::movedDirectoryNotLeftUpwards()
{
    RshPeer peer;
    QVERIFY(start(peer, "rcp -r -t " + workBytes(QStringLiteral("target"))));
    QCOMPARE(peer.read(1), ack);
    QVERIFY(peer.send("D0755 0 sub\n"));
    QCOMPARE(peer.read(1), ack);
    // Someone moves the directory out of the target while the copy is in it:
    // its end leads nowhere but back into the target.
    QVERIFY(QDir().rename(work(QStringLiteral("target/sub")), work(QStringLiteral("moved"))));
    // The end line would climb into the work directory; the file line after it must never be
    // written there or in the target.
    QVERIFY(peer.send("E\nC0644 5 outside\nhello"));
    // The reply carries the errno number, ENOENT, after the error text, and then the daemon
    // closes.
    QCOMPARE(peer.readToEnd(), "\1rcp: ..: Directory access failure " + QByteArray::number(ENOENT) + "\n");
    QVERIFY(!QFile::exists(work(QStringLiteral("outside"))));
    QVERIFY(!QFile::exists(work(QStringLiteral("target/outside"))));
}

void TestRcpProtocol::sinkRefusals_data()
{
    // The replies are matched byte for byte, including the two spaces after "rcp:" in some of
    // them.
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("reply");
    QTest::newRow("-d onto a file") << QByteArray("-d") << "plain"
                                    << "rcp:  %1: Not a directory\n";
    QTest::newRow("-r onto a file") << QByteArray("-r") << "plain"
                                    << "rcp:  %1: Not a directory\n";
    QTest::newRow("-d onto nothing") << QByteArray("-d") << "none"
                                     << "rcp:  %1: Not a directory\n";
    QTest::newRow("no such directory") << QByteArray() << "none/file"
                                       << "rcp: %1: No such file or directory\n";
    // "amb*" matches both "amb1" and "amb2", so the target names no single file.
    QTest::newRow("ambiguous") << QByteArray() << "amb*"
                               << "rcp:  ambiguous target\n";
}

void TestRcpProtocol::sinkRefusals()
{
    QFETCH(QByteArray, options);
    QFETCH(QString, target);
    QFETCH(QString, reply);
    writeAll(work(QStringLiteral("plain")), "old");
    writeAll(work(QStringLiteral("amb1")), "1");
    writeAll(work(QStringLiteral("amb2")), "2");
    RshPeer peer;
    QVERIFY(start(peer, rcpCommand(options, "-t", workBytes(target))));
    // "%1" becomes the absolute target path, and the whole reply follows the error byte \1;
    // reading to the end shows the daemon closes right after it.
    QCOMPARE(peer.readToEnd(), "\1" + QString(reply).replace(QStringLiteral("%1"), work(target)).toLocal8Bit());
    // None of the refusals may touch the existing file.
    QCOMPARE(readAll(work(QStringLiteral("plain"))), QByteArray("old"));
}

void TestRcpProtocol::hostileLines_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QByteArray>("reply");
    // An absolute name in the temporary folder, outside the work tree; cleanPath keeps it the same
    // form as the check at the end of hostileLines.
    const QByteArray outside = QFile::encodeName(QDir::cleanPath(QDir::tempPath())) + "/rshtest-outside";
    QTest::newRow("climbing name") << QList<QByteArray>{"C0644 5 ../x\n"} << QByteArray("\1rcp: ../x: Invalid name\n");
    QTest::newRow("absolute name") << QList<QByteArray>{"C0644 5 " + outside + "\n"}
                                   << QByteArray("\1rcp: " + outside + ": Invalid name\n");
    QTest::newRow("dot") << QList<QByteArray>{"C0644 5 .\n"} << QByteArray("\1rcp: .: Invalid name\n");
    QTest::newRow("empty name") << QList<QByteArray>{"C0644 5 \n"} << QByteArray("\1rcp: : Invalid name\n");
    QTest::newRow("directory ..") << QList<QByteArray>{"D0755 0 ..\n"} << QByteArray("\1rcp: ..: Invalid name\n");
    QTest::newRow("directory /") << QList<QByteArray>{"D0755 0 /\n"} << QByteArray("\1rcp: /: Invalid name\n");
    // Ten bytes: the name ends in a NUL where a line feed should be.
    QTest::newRow("name ending in NUL") << QList<QByteArray>{QByteArray("C0644 5 x\0", 10)}
                                        << QByteArray("\1rcp: Invalid control line\n");
    QTest::newRow("size -1") << QList<QByteArray>{"C0644 -1 x\n"} << QByteArray("\1rcp: -1: Invalid size\n");
    QTest::newRow("size abc") << QList<QByteArray>{"C0644 abc x\n"} << QByteArray("\1rcp: abc: Invalid size\n");
    QTest::newRow("no size") << QList<QByteArray>{"C0644\n"} << QByteArray("\1rcp: Invalid control line\n");
    // An extra "E" ends the transfer where it is, never above the target.
    QTest::newRow("extra E") << QList<QByteArray>{"E\n", "C0644 1 x\n"} << QByteArray(ack);
    QTest::newRow("extra E below a directory")
        << QList<QByteArray>{"D0755 0 sub\n", "E\n", "E\n", "C0644 1 x\n"} << QByteArray(ack + ack + ack);
    // An empty reply: the daemon closes without answering an overlong or unknown line.
    QTest::newRow("9000-byte line") << QList<QByteArray>{"C0644 1 " + QByteArray(9000, 'n') + "\n"} << QByteArray();
    QTest::newRow("unknown line") << QList<QByteArray>{"X\n", "C0644 1 x\n"} << QByteArray();
}

void TestRcpProtocol::hostileLines()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QByteArray, reply);
    const QStringList before = listing(work(QString()));
    RshPeer peer;
    QVERIFY(start(peer, "rcp -r -t " + workBytes(QStringLiteral("target"))));
    QCOMPARE(peer.read(1), ack);
    QByteArray all;
    for (const QByteArray& line : lines)
        all += line;
    // The trailing "hello" is the five bytes of content the size-5 file lines announce.
    peer.send(all + "hello");
    QCOMPARE(peer.readToEnd(), reply);
    // Nothing arrived outside the target, nor a file inside it.
    QStringList after = listing(work(QString()));
    // The "extra E below a directory" row creates this folder legitimately, so it is removed
    // before comparing.
    after.removeAll(QStringLiteral("target/sub/"));
    QCOMPARE(after, before);
    QVERIFY(!QFile::exists(QDir::tempPath() + QStringLiteral("/rshtest-outside")));
    // The daemon must still serve new clients after every one of these rows.
    checkStillServing();
}

void TestRcpProtocol::cutTransferKeepsOldFile()
{
    writeAll(work(QStringLiteral("target/kept")), "old content");
    RshPeer peer;
    QVERIFY(start(peer, "rcp -t " + workBytes(QStringLiteral("target"))));
    QCOMPARE(peer.read(1), ack);
    QVERIFY(peer.send("C0644 100 kept\n"));
    QCOMPARE(peer.read(1), ack);
    // Half of the 100 announced bytes, then the connection is closed.
    QVERIFY(peer.send(QByteArray(50, 'n')));
    peer.close();
    checkStillServing();
    QCOMPARE(readAll(work(QStringLiteral("target/kept"))), QByteArray("old content"));
    // Polled until the daemon is done: the target holds only the old file with its old content,
    // and nothing else is left beside it.
    QTRY_COMPARE(listing(work(QStringLiteral("target"))), QStringList{"kept=" + QByteArray("old content").toHex()});
}

void TestRcpProtocol::replacedFileKeepsMode()
{
    const QString path = work(QStringLiteral("target/private"));
    writeAll(path, "old");
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    RshPeer peer;
    // Here the target is the existing file itself, so the name "ignored" in the file line plays no
    // part.
    QVERIFY(start(peer, "rcp -t " + QFile::encodeName(path)));
    QCOMPARE(peer.read(1), ack);
    sendFile(peer, "ignored", "new");
    QCOMPARE(readAll(path), QByteArray("new"));
    struct stat status;
    QCOMPARE(stat(QFile::encodeName(path).constData(), &status), 0);
    // The replaced file keeps 0600 although 0644 was sent.
    QCOMPARE(status.st_mode & 0777, 0600u);
}

void TestRcpProtocol::newFileTakesSentMode_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::newRow("private") << QByteArray("0600");
    QTest::newRow("read-only") << QByteArray("0400");
    QTest::newRow("everyone") << QByteArray("0777");
    QTest::newRow("set-user-ID") << QByteArray("4755");
}

void TestRcpProtocol::newFileTakesSentMode()
{
    QFETCH(QByteArray, mode);
    // umask can only be read by setting it, so the old mask is set back at once; only its value is
    // wanted.
    const mode_t mask = umask(022);
    umask(mask);
    RshPeer peer;
    QVERIFY(start(peer, "rcp -t " + workBytes(QStringLiteral("target"))));
    QCOMPARE(peer.read(1), ack);
    QVERIFY(peer.send("C" + mode + " 3 file\n"));
    QCOMPARE(peer.read(1), ack);
    QVERIFY(peer.send(QByteArray("new\0", 4)));
    QCOMPARE(peer.read(1), ack);
    QCOMPARE(readAll(work(QStringLiteral("target/file"))), QByteArray("new"));
    struct stat status;
    QCOMPARE(stat(workBytes(QStringLiteral("target/file")).constData(), &status), 0);
    // Never more than sent, under the file-creation mask, and no special bits.
    QCOMPARE(status.st_mode & 07777, mode.toUInt(nullptr, 8) & 0777 & ~mask);
}

void TestRcpProtocol::failedSourceLeavesFile_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("new file") << false;
    QTest::newRow("replaced file") << true;
}

void TestRcpProtocol::failedSourceLeavesFile()
{
    QFETCH(bool, existing);
    const QString path = work(QStringLiteral("target/file"));
    if (existing)
        writeAll(path, "old");
    RshPeer peer;
    QVERIFY(start(peer, "rcp -t " + workBytes(QStringLiteral("target"))));
    QCOMPARE(peer.read(1), ack);
    QVERIFY(peer.send("C0644 5 file\n"));
    QCOMPARE(peer.read(1), ack);
    // The source could not read all of it: its status after the content says so.
    QVERIFY(peer.send("hello\1rcp: file: read error\n"));
    // The daemon sends nothing back and closes.
    QCOMPARE(peer.readToEnd(), QByteArray());
    // Nothing new, and the old file as it was.
    QCOMPARE(listing(work(QStringLiteral("target"))),
             existing ? QStringList{"file=" + QByteArray("old").toHex()} : QStringList());
}

void TestRcpProtocol::sinkRefusesNonRegular_data()
{
    QTest::addColumn<bool>("asTarget");
    QTest::newRow("FIFO in the target") << false;
    QTest::newRow("FIFO as the target") << true;
}

void TestRcpProtocol::sinkRefusesNonRegular()
{
    QFETCH(bool, asTarget);
    const QString fifo = work(QStringLiteral("target/pipe"));
    // The FIFO sits in the target under the name the file line sends, "pipe".
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Should the daemon wait on the FIFO, a reader frees it once the test is over.
    const auto release = qScopeGuard([&fifo] {
        const int reader = open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QTest::qWait(100);
        close(reader);
    });
    RshPeer peer;
    // Either the target folder, so "pipe" names the FIFO inside it, or the FIFO itself as the
    // target.
    QVERIFY(start(peer, "rcp -t " + QFile::encodeName(asTarget ? fifo : work(QStringLiteral("target")))));
    QCOMPARE(peer.read(1), ack);
    QVERIFY(peer.send("C0644 4 pipe\n"));
    // The space before the colon in " :Cannot open file" is part of the expected reply.
    QCOMPARE(peer.readToEnd(),
             "\1rcp: " + (asTarget ? QFile::encodeName(fifo) : QByteArray("pipe")) + " :Cannot open file\n");
    // Stopping waits for nothing.
    m_Fixture->daemon().stop();
    // A daemon blocked opening the FIFO for writing would not have stopped by this point.
    QVERIFY(!m_Fixture->daemon().isRunning());
}

void TestRcpProtocol::sinkRefusesLinks_data()
{
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QByteArray>("reply");
    // The target holds "link", a link to "outside/victim", and "folder", a link to "outside".
    QTest::newRow("file onto a link") << QList<QByteArray>{"C0644 5 link\n"}
                                      << QByteArray("\1rcp: link :Cannot open file\n");
    QTest::newRow("folder that is a link")
        << QList<QByteArray>{"D0755 0 folder\n", "C0644 5 victim\n"}
        << QByteArray("\1rcp: folder: Directory access failure " + QByteArray::number(ELOOP) + "\n");
}

void TestRcpProtocol::sinkRefusesLinks()
{
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QByteArray, reply);
    QVERIFY(QDir().mkpath(work(QStringLiteral("outside"))));
    writeAll(work(QStringLiteral("outside/victim")), "kept");
    // Both links point out of the target into the work directory's "outside" folder.
    QVERIFY(QFile::link(work(QStringLiteral("outside/victim")), work(QStringLiteral("target/link"))));
    QVERIFY(QFile::link(work(QStringLiteral("outside")), work(QStringLiteral("target/folder"))));
    RshPeer peer;
    QVERIFY(start(peer, "rcp -r -t " + workBytes(QStringLiteral("target"))));
    QCOMPARE(peer.read(1), ack);
    QByteArray all;
    for (const QByteArray& line : lines)
        all += line;
    // "owned" plus its status NUL is the content a followed link would write into "outside".
    QVERIFY(peer.send(all + QByteArray("owned\0", 6)));
    QCOMPARE(peer.readToEnd(), reply);
    // "outside" still holds only "victim", unchanged.
    QCOMPARE(listing(work(QStringLiteral("outside"))), QStringList{"victim=" + QByteArray("kept").toHex()});
    // The links themselves remain links; neither is replaced by a file or a folder.
    QVERIFY(QFileInfo(work(QStringLiteral("target/link"))).isSymLink());
    QVERIFY(QFileInfo(work(QStringLiteral("target/folder"))).isSymLink());
}

void TestRcpProtocol::linkOneFolderUpNotFollowed_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QList<QByteArray>>("answer");
    // In "STICKY" another user planted "mid", a link to root's folder "victims".
    const auto refused = [](const char* path) {
        // Note the capital D in "Permission Denied", which is matched byte for byte.
        return QList<QByteArray>{"\1rcp: " + QByteArray(path) + ": Permission Denied\n"};
    };
    QTest::newRow("file target") << QByteArray("rcp -t STICKY/mid/passwd") << refused("STICKY/mid/passwd");
    // As rcp names a folder for one file, "host:STICKY/mid/confdir/".
    QTest::newRow("folder target") << QByteArray("rcp -t STICKY/mid/confdir/") << refused("STICKY/mid/confdir/");
    // A tree target through the link is refused as not being a directory, with the two spaces.
    QTest::newRow("folder target of a tree") << QByteArray("rcp -r -t STICKY/mid/confdir")
                                             << QList<QByteArray>{"\1rcp:  STICKY/mid/confdir: Not a directory\n"};
    QTest::newRow("file source") << QByteArray("rcp -f STICKY/mid/passwd") << refused("STICKY/mid/passwd");
    QTest::newRow("folder source") << QByteArray("rcp -r -f STICKY/mid/confdir") << refused("STICKY/mid/confdir");
    QTest::newRow("wildcard source") << QByteArray("rcp -f STICKY/mid/*")
                                     << QList<QByteArray>{"\1rcp: STICKY/mid/*: No such file or directory\n"};
    // The rest of the tree goes.
    QTest::newRow("tree source holding the link")
        << QByteArray("rcp -r -f STICKY") << QList<QByteArray>{"D0755 0 sticky\n",
                                                               "\1rcp: STICKY/mid: Permission Denied\n",
                                                               "C0644 4 note\n",
                                                               QByteArray("note\0", 5),
                                                               "E\n",
                                                               "E\n"};
}

void TestRcpProtocol::linkOneFolderUpNotFollowed()
{
    QFETCH(QByteArray, command);
    QFETCH(QList<QByteArray>, answer);
    // Held for the whole test, so links are followed only as the daemon decides.
    const SystemLinkGuardOff guardOff;
    QVERIFY(makeStickyFolder(work(QStringLiteral("sticky")), work(QStringLiteral("victims"))));
    QVERIFY(plantLink(work(QStringLiteral("victims")), work(QStringLiteral("sticky/mid"))));
    const QStringList before = listing(work(QStringLiteral("victims")));
    RshPeer peer;
    // replace changes command in place, so the " -t " check below sees the path-filled command.
    QVERIFY(start(peer, command.replace("STICKY", workBytes(QStringLiteral("sticky")))));
    QList<QByteArray> received;
    // Sink rows send the file line and content without waiting for the sink's ready
    // acknowledgement; all replies then come back as one block, which holds only the error line.
    if (command.contains(" -t ")) {
        // The file follows at once, as a hasty peer sends it.
        QVERIFY(peer.send("C0644 5 sent\nhello" + ack));
        received = {peer.readToEnd()};
    } else {
        received = fetch(peer);
    }
    // The expected lines get the same path as the command before they are compared.
    for (QByteArray& line : answer)
        line.replace("STICKY", workBytes(QStringLiteral("sticky")));
    QCOMPARE(received, answer);
    // The folder the link points to must be unchanged by every row.
    QCOMPARE(listing(work(QStringLiteral("victims"))), before);
}

void TestRcpProtocol::linkOfTheFolderOwnerFollowed()
{
    const SystemLinkGuardOff guardOff;
    QVERIFY(makeStickyFolder(work(QStringLiteral("sticky")), work(QStringLiteral("victims"))));
    // Root's own link, in root's folder.
    QVERIFY(QFile::link(work(QStringLiteral("victims")), work(QStringLiteral("sticky/own"))));
    RshPeer sink;
    // A link made by root, the owner of the sticky folder, is followed: the file lands in
    // "victims" as "arrived".
    QVERIFY(start(sink, "rcp -t " + workBytes(QStringLiteral("sticky/own/arrived"))));
    QCOMPARE(sink.read(1), ack);
    sendFile(sink, "sent", "hello");
    sink.close();
    QTRY_COMPARE(readAll(work(QStringLiteral("victims/arrived"))), QByteArray("hello"));
    RshPeer source;
    QVERIFY(start(source, "rcp -f " + workBytes(QStringLiteral("sticky/own/passwd"))));
    // Ten bytes of content plus the status NUL, read through the same link.
    QCOMPARE(fetch(source), (QList<QByteArray>{"C0644 10 passwd\n", QByteArray("root:x:0:0\0", 11)}));
}

void TestRcpProtocol::sourceSkipsLineFeedNames()
{
    QVERIFY(QDir().mkpath(work(QStringLiteral("tree"))));
    // A name whose line feed would make the rest read as a second, injected file line.
    writeAll(work(QStringLiteral("tree/a\nC0644 5 injected")), "12345");
    writeAll(work(QStringLiteral("tree/b")), "bee");
    RshPeer peer;
    QVERIFY(start(peer, "rcp -r -f " + workBytes(QStringLiteral("tree"))));
    // The source reports the name with its line feed written as backslash-n, skips it, and goes on
    // with "b"; two ends follow the single folder.
    QCOMPARE(fetch(peer), (QList<QByteArray>{"D0755 0 tree\n", "\1rcp: a\\nC0644 5 injected: Invalid name\n",
                                             "C0644 3 b\n", QByteArray("bee\0", 4), "E\n", "E\n"}));
}

void TestRcpProtocol::sourceFile_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {0, 8192, 16384, 100001})
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

void TestRcpProtocol::sourceFile()
{
    QFETCH(int, size);
    const QByteArray content = binaryContent(size);
    writeAll(work(QStringLiteral("source.bin")), content);
    // Read-only files are sent as well.
    QVERIFY(QFile::setPermissions(work(QStringLiteral("source.bin")), QFile::ReadOwner));
    RshPeer peer;
    QVERIFY(start(peer, "rcp -f " + workBytes(QStringLiteral("source.bin"))));
    // The control line says 0644 even though the file is read-only for its owner.
    QCOMPARE(fetch(peer), (QList<QByteArray>{"C0644 " + QByteArray::number(size) + " source.bin\n", content + '\0'}));
    // After one file the source ends the connection.
    QVERIFY(peer.waitClosed());
}

void TestRcpProtocol::sourceReadsOpeningAckFirst()
{
    writeAll(work(QStringLiteral("refused")), "content");
    RshPeer peer;
    QVERIFY(start(peer, "rcp -f " + workBytes(QStringLiteral("refused"))));
    QVERIFY(peer.send(ack));
    // Seven bytes, the length of "content"; only the file name, not the full path, is sent.
    QCOMPARE(peer.readLine(), QByteArray("C0644 7 refused\n"));
    // The remote side refuses the file: its content never follows.
    QVERIFY(peer.send("\1rcp: refused: Permission denied\n"));
    QCOMPARE(peer.readToEnd(), QByteArray());
    // The copy's process reports it as it ends.
    QTRY_VERIFY(m_Fixture->errors().contains(QStringLiteral("ERROR: Remote system Failed.")));
}

void TestRcpProtocol::sourceRefusals_data()
{
    QTest::addColumn<QByteArray>("options");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("reply");
    // Again matched byte for byte, including the two spaces before "%1" in the first row.
    QTest::newRow("directory without -r") << QByteArray() << "dir"
                                          << "rcp:  %1: Not a plain file\n";
    QTest::newRow("missing") << QByteArray() << "missing"
                             << "rcp: %1: No such file or directory\n";
    QTest::newRow("no match") << QByteArray() << "*.none"
                              << "rcp: %1: No such file or directory\n";
}

void TestRcpProtocol::sourceRefusals()
{
    QFETCH(QByteArray, options);
    QFETCH(QString, source);
    QFETCH(QString, reply);
    QVERIFY(QDir().mkpath(work(QStringLiteral("dir"))));
    RshPeer peer;
    QVERIFY(start(peer, rcpCommand(options, "-f", workBytes(source))));
    // fetch sends no answer to an error line, so the daemon's single error line is the whole
    // conversation.
    QCOMPARE(fetch(peer),
             QList<QByteArray>{"\1" + QString(reply).replace(QStringLiteral("%1"), work(source)).toLocal8Bit()});
}

void TestRcpProtocol::sourceTree()
{
    QVERIFY(QDir().mkpath(work(QStringLiteral("tree/sub"))));
    writeAll(work(QStringLiteral("tree/a")), "1");
    writeAll(work(QStringLiteral("tree/sub/.b")), "22");
    RshPeer peer;
    QVERIFY(start(peer, "rcp -r -f " + workBytes(QStringLiteral("tree"))));
    // A single folder's entries, "a" and then "sub", are sent with the hidden ".b" included; ends
    // close "sub" and "tree", and a third end closes the transfer.
    QCOMPARE(fetch(peer), (QList<QByteArray>{"D0755 0 tree\n", "C0644 1 a\n", QByteArray("1\0", 2), "D0755 0 sub\n",
                                             "C0644 2 .b\n", QByteArray("22\0", 3), "E\n", "E\n", "E\n"}));
}

void TestRcpProtocol::sourceWildcards()
{
    QVERIFY(QDir().mkpath(work(QStringLiteral("many"))));
    // Each file holds its own name, so every file is five bytes and "c.dat" is the one the pattern
    // misses.
    for (const char* name : {"b.txt", "a.txt", "c.dat"})
        writeAll(work(QStringLiteral("many/") + QLatin1String(name)), name);
    RshPeer peer;
    QVERIFY(start(peer, "rcp -f " + workBytes(QStringLiteral("many/*.txt"))));
    // Matches come back sorted, "a.txt" before "b.txt", though "b.txt" was written first.
    QCOMPARE(fetch(peer), (QList<QByteArray>{"C0644 5 a.txt\n", QByteArray("a.txt\0", 6), "C0644 5 b.txt\n",
                                             QByteArray("b.txt\0", 6)}));
}

void TestRcpProtocol::sourceEnvironmentReference()
{
    writeAll(work(QStringLiteral("named")), "by name");
    // Set in this process's environment, where the in-process daemon expands "%RSHTEST_WORK%".
    qputenv("RSHTEST_WORK", QFile::encodeName(work(QString())));
    RshPeer peer;
    QVERIFY(start(peer, "rcp -f %RSHTEST_WORK%/named"));
    QCOMPARE(fetch(peer), (QList<QByteArray>{"C0644 7 named\n", QByteArray("by name\0", 8)}));
}

void TestRcpProtocol::restartImpatient()
{
    // Building the new fixture before the assignment means the old one is destroyed only
    // afterwards; idleWaitMs of 300 makes the daemon give up on a silent peer quickly.
    m_Fixture = std::make_unique<DaemonFixture>(0, [](RshOptions& options) { options.idleWaitMs = 300; });
    m_Fixture->writeTrustFile("127.0.0.1 alice\n");
    QVERIFY(m_Fixture->start());
}

void TestRcpProtocol::idlePeerDropped_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QList<QByteArray>>("exchange");
    QTest::addColumn<QString>("error");
    // What the peer sends, and reads ("<" and a count of bytes), before it
    // falls silent; "target" and "source" stand for paths of the test.
    QTest::newRow("sink waiting for a control line")
        << QByteArray("rcp -t target") << QList<QByteArray>{"<1"} << "ERROR: Cannot receive client data.\n";
    // Ten of the 100 announced content bytes, then silence.
    QTest::newRow("sink waiting for content")
        << QByteArray("rcp -t target") << QList<QByteArray>{"<1", "C0644 100 file\n", "<1", "0123456789"}
        << "ERROR: Cannot receive client data.\n";
    QTest::newRow("source waiting for the opening acknowledgement")
        << QByteArray("rcp -f source") << QList<QByteArray>{} << "ERROR: Remote system Failed.\n";
    // 16 bytes is exactly "C0644 14 source\n": "source content" is 14 bytes and the name is
    // "source".
    QTest::newRow("source waiting for a file's acknowledgement")
        << QByteArray("rcp -f source") << QList<QByteArray>{ack, "<16"} << "ERROR: Remote system Failed.\n";
}

void TestRcpProtocol::idlePeerDropped()
{
    QFETCH(QByteArray, command);
    QFETCH(QList<QByteArray>, exchange);
    QFETCH(QString, error);
    restartImpatient();
    writeAll(work(QStringLiteral("source")), "source content");
    RshPeer peer;
    QVERIFY(start(peer, command.replace("target", workBytes(QStringLiteral("target")))
                            .replace("source", workBytes(QStringLiteral("source")))));
    for (const QByteArray& step : exchange) {
        // "<N" reads exactly N bytes and checks the count; any other step is sent as it stands.
        if (step.startsWith('<'))
            QCOMPARE(peer.read(step.mid(1).toInt()).size(), step.mid(1).toInt());
        else
            QVERIFY(peer.send(step));
    }
    // The daemon gives up on the silent peer by itself, long before the test would.
    QTRY_VERIFY_WITH_TIMEOUT(m_Fixture->errors().contains(error), 10000);
    // Beside the row's own error, the daemon logs the timeout of the network wait.
    QVERIFY(m_Fixture->errors().contains(
        QStringLiteral("Winsock error: Attempt to connect timed out without establishing a connection.")));
    QVERIFY(peer.waitClosed());
    // The cut content transfer leaves no file in the target.
    QVERIFY(listing(work(QStringLiteral("target"))).isEmpty());
}

void TestRcpProtocol::peerNotReadingOutputDropped()
{
    restartImpatient();
    RshPeer peer;
    // The command writes without end; the peer reads nothing after the access byte.
    QVERIFY(start(peer, "yes"));
    // The peer reads nothing more: the daemon stops sending, and the command
    // ends as it would on a closed connection.
    QTRY_VERIFY_WITH_TIMEOUT(m_Fixture->errors().contains(QStringLiteral("ERROR: Error sending results.\n")), 10000);
    // What the daemon sent before it stopped is still there to read.
    QVERIFY(!peer.readToEnd().isEmpty());
}

KESTREL_ROOT_TEST_MAIN(TestRcpProtocol, QCoreApplication)
#include "tst_rcpprotocol.moc"
