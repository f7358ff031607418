// The daemon on a port of its own, driven by a client that connects from
// reserved ports: the four strings, the error channel, the checks of host
// and user with the prompt answered by script, the trust file, shutting
// down and stopping, and peers that break the rules.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "modules/rshlink/daemon/PromptGate.h"
#include "modules/rshlink/daemon/TrustList.h"
#include "tests/modules/rshlink/DaemonFixture.h"
#include "tests/modules/rshlink/ErrorOutputCapture.h"
#include "tests/modules/rshlink/LoginAccount.h"
#include "tests/modules/rshlink/RshBurst.h"
#include "tests/modules/rshlink/RshCrowd.h"
#include "tests/modules/rshlink/RshPeer.h"
#include "tests/modules/rshlink/UnprivilegedScope.h"
#include "tests/support/FileContents.h"
#include "tests/support/OrdinaryUser.h"

Q_DECLARE_METATYPE(std::optional<RshCrowd::Channel::Kind>)
Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {
const QByteArray granted(1, '\0');
const QByteArray refused = QByteArrayLiteral("\1Permission Denied\n");
// A request refused for the load of its host, or of others.
const QByteArray tooBusy = QByteArrayLiteral("\1too many connections from your host; try again\n");
const QByteArray othersBusy = QByteArrayLiteral("\1too many connections; try again\n");
const QByteArray trustedAlice = QByteArrayLiteral("127.0.0.1 alice\n");
// A user other than root with a login shell.
const QByteArray otherUser(loginAccount::name);

// How long a trusted client may wait for its answer on a busy machine.
constexpr int promptMs = 5000;

bool processGone(pid_t process)
{
    QFile status(QStringLiteral("/proc/%1/stat").arg(process));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    // A zombie no init reaps counts as gone: it runs nothing.
    const QByteArray line = status.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) == "Z";
}
} // namespace

class TestRshDaemon : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void trustedCommandRuns();
    void errorChannelBeforeAccess();
    void errorOutputWithoutChannel();
    void stringsAsStream_data();
    void stringsAsStream();
    void longStrings_data();
    void longStrings();
    void sourcePortAboveReserved();
    void stderrPorts_data();
    void stderrPorts();
    void unacceptableNames_data();
    void unacceptableNames();
    void acceptedPairAppended();
    void refusedPairDenied();
    void plusTrustsEveryone_data();
    void plusTrustsEveryone();
    void oneQuestionPerHost();
    void oneQuestionPerAddress();
    void waitingQuestionsBounded();
    void silentUnreservedPeersTakeNoSlot();
    void silentClientsAreDropped();
    void refusalPause_data();
    void refusalPause();
    void requestedLocalUser_data();
    void requestedLocalUser();
    void rootOnlyFromTrustFile();
    void yesGrantsOnlyTheAccountAsked();
    void accountStates_data();
    void accountStates();
    void commandInheritsNothing_data();
    void commandInheritsNothing();
    void copiesAsLocalUser();
    void unstartableRequestRefused_data();
    void unstartableRequestRefused();
    void relativeCopyPathsFromHome();
    void unsafeTrustFileNotBelieved_data();
    void unsafeTrustFileNotBelieved();
    void hostNameAsked_data();
    void hostNameAsked();
    void shutdownCommand();
    void stopAnswersOpenPromptNo();
    void stopEndsCommand();
    void leavingClientEndsCommand_data();
    void leavingClientEndsCommand();
    void manyClientsAtOnce();
    void burstFromOneHost_data();
    void burstFromOneHost();
    void unfinishedConnectionsTimeOut_data();
    void unfinishedConnectionsTimeOut();
    void busyHostsExtraRequestTold_data();
    void busyHostsExtraRequestTold();
    void crowdKeepsNoTrustedClientOut_data();
    void crowdKeepsNoTrustedClientOut();
    void completeCrowdKeepsNoTrustedClientOut_data();
    void completeCrowdKeepsNoTrustedClientOut();
    void channelConnectGivesWay_data();
    void channelConnectGivesWay();
    void runningRequestsHoldNoThread_data();
    void runningRequestsHoldNoThread();
    void errorOutputBounded();
    void floodKeepsOtherLines_data();
    void floodKeepsOtherLines();
    void stalledErrorOutput_data();
    void stalledErrorOutput();
    void notRootCannotStart();
    void portInUseCannotStart();

private:
    // Connects from a reserved port and sends the four strings.
    bool request(RshPeer& peer, const QList<QByteArray>& strings);
    // How long a command of alice, whom the trust file names, took to be
    // answered; -1 when it was not.
    qint64 trustedAnswerMs();
    DaemonFixture& fixture() { return *m_Fixture; }

    std::unique_ptr<DaemonFixture> m_Fixture;
};

void TestRshDaemon::init()
{
    if (!RshPeer::mayBindReserved() && QByteArray(QTest::currentTestFunction()) != "notRootCannotStart")
        QSKIP("the daemon serves clients of reserved ports only, and binding one needs root");
    QVERIFY(loginAccount::ensure());
    m_Fixture = std::make_unique<DaemonFixture>();
}

void TestRshDaemon::cleanup()
{
    m_Fixture.reset();
}

bool TestRshDaemon::request(RshPeer& peer, const QList<QByteArray>& strings)
{
    return peer.connect(fixture().port()) && peer.sendStrings(strings);
}

qint64 TestRshDaemon::trustedAnswerMs()
{
    QElapsedTimer elapsed;
    elapsed.start();
    RshPeer peer;
    const bool served = request(peer, {"", "alice", "root", "echo hi"}) && peer.readToEnd() == granted + "hi\n";
    return served ? elapsed.elapsed() : -1;
}

void TestRshDaemon::trustedCommandRuns()
{
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    QVERIFY(fixture().daemon().isRunning());
    RshPeer peer;
    QVERIFY(request(peer, {"", "alice", "root", "echo hi"}));
    QCOMPARE(peer.readToEnd(), granted + "hi\n");
    QVERIFY(fixture().prompt().asked().isEmpty());
}

void TestRshDaemon::errorChannelBeforeAccess()
{
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    ChannelListener channel;
    QVERIFY(channel.port() != 0);
    RshPeer peer;
    QVERIFY(request(peer, {QByteArray::number(channel.port()), "alice", "root", "echo out; echo err >&2"}));
    QCOMPARE(peer.read(1), granted);
    // The channel was connected before access was granted.
    QVERIFY(channel.hasPending());
    const int from = channel.accept();
    QVERIFY2(from >= 512 && from <= 1023, qPrintable(QString::number(from)));
    QCOMPARE(peer.readToEnd(), QByteArray("out\n"));
    QCOMPARE(channel.readToEnd(), QByteArray("err\n"));
}

void TestRshDaemon::errorOutputWithoutChannel()
{
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    RshPeer peer;
    QVERIFY(request(peer, {"", "alice", "root", "echo out; echo err >&2"}));
    const QByteArray answer = peer.readToEnd();
    QVERIFY(answer.startsWith(granted));
    QList<QByteArray> lines = answer.mid(1).split('\n');
    std::sort(lines.begin(), lines.end());
    QCOMPARE(lines, (QList<QByteArray>{"", "err", "out"}));
}

void TestRshDaemon::stringsAsStream_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QByteArray>("answer");
    const QByteArray whole("\0alice\0root\0echo hi\0", 20);
    const QByteArray ran = granted + "hi\n";
    QTest::newRow("one piece") << QList<QByteArray>{whole} << ran;
    QList<QByteArray> bytes;
    for (const char byte : whole)
        bytes.append(QByteArray(1, byte));
    QTest::newRow("byte by byte") << bytes << ran;
    QTest::newRow("split inside the strings") << QList<QByteArray>{whole.left(3), whole.mid(3, 6), whole.mid(9)} << ran;
    // No account has an empty name: refused once all four strings are in.
    QTest::newRow("empty local user") << QList<QByteArray>{QByteArray("\0alice\0\0echo hi\0", 17)} << refused;
    QTest::newRow("empty local user, command apart")
        << QList<QByteArray>{QByteArray("\0alice\0\0", 8), QByteArray("echo hi\0", 8)} << refused;
}

void TestRshDaemon::stringsAsStream()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QByteArray, answer);
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    RshPeer peer;
    QVERIFY(peer.connect(fixture().port()));
    for (const QByteArray& piece : pieces) {
        QVERIFY(peer.send(piece));
        // Separate pieces reach the daemon as separate reads.
        QTest::qWait(2);
    }
    QCOMPARE(peer.readToEnd(), answer);
}

void TestRshDaemon::longStrings_data()
{
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("failure");
    QTest::newRow("stderr port of 5000 bytes") << 0 << 5000 << QStringLiteral("Cannot receive client data.");
    QTest::newRow("remote user of 5000 bytes") << 1 << 5000 << QStringLiteral("Cannot receive client data.");
    QTest::newRow("local user of 5000 bytes") << 2 << 5000 << QStringLiteral("Cannot receive local user name.");
    QTest::newRow("command of 5000 bytes") << 3 << 5000 << QStringLiteral("Cannot receive remote command.");
    QTest::newRow("command of 4096 bytes") << 3 << 4096 << QStringLiteral("Cannot receive remote command.");
    QTest::newRow("command of 4095 bytes") << 3 << 4095 << QString();
}

void TestRshDaemon::longStrings()
{
    QFETCH(int, field);
    QFETCH(int, length);
    QFETCH(QString, failure);
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    const QByteArray touch = "touch " + QFile::encodeName(fixture().workPath(QStringLiteral("ran"))) + " #";
    QList<QByteArray> strings{"", "alice", "root", touch};
    strings[field] = strings[field].leftJustified(length, 'x');
    RshPeer peer;
    QVERIFY(request(peer, strings));
    const QByteArray answer = peer.readToEnd();
    if (failure.isEmpty()) {
        QCOMPARE(answer, granted);
        QVERIFY(QFile::exists(fixture().workPath(QStringLiteral("ran"))));
        return;
    }
    // Refused whole, and told why: a cut string would run a cut command.
    QCOMPARE(answer, QByteArray("\1request too long\n"));
    QVERIFY(!QFile::exists(fixture().workPath(QStringLiteral("ran"))));
    QVERIFY2(fixture().errors().contains(QStringLiteral("ERROR: ") + failure), qPrintable(fixture().errors()));
}

void TestRshDaemon::sourcePortAboveReserved()
{
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    ChannelListener channel;
    RshPeer peer;
    QVERIFY(peer.connect(fixture().port(), false));
    QVERIFY(peer.sendStrings({QByteArray::number(channel.port()), "alice", "root", "echo hi"}));
    QCOMPARE(peer.readToEnd(), refused);
    QVERIFY(fixture().errors().contains(QStringLiteral("] Client port outside the 512-1023 range!\n")));
    // Neither called back nor asked about.
    QVERIFY(!channel.hasPending());
    QVERIFY(fixture().prompt().asked().isEmpty());
}

void TestRshDaemon::stderrPorts_data()
{
    QTest::addColumn<QByteArray>("port");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("error");
    const QString wrong = QStringLiteral("ERROR: Wrong stderr port number!\n");
    const QString outside = QStringLiteral("ERROR: Client stderr port outside the 512-1023 range\n");
    QTest::newRow("abc") << QByteArray("abc") << QByteArray(granted + "hi\n") << wrong;
    QTest::newRow("0") << QByteArray("0") << QByteArray(granted + "hi\n") << wrong;
    QTest::newRow("digits then text") << QByteArray("600x") << QByteArray(granted + "hi\n") << wrong;
    // 66050 would be 514 as a 16-bit number.
    QTest::newRow("66050") << QByteArray("66050") << QByteArray(granted + "hi\n") << wrong;
    QTest::newRow("2000") << QByteArray("2000") << QByteArray() << outside;
    QTest::newRow("511") << QByteArray("511") << QByteArray() << outside;
}

void TestRshDaemon::stderrPorts()
{
    QFETCH(QByteArray, port);
    QFETCH(QByteArray, answer);
    QFETCH(QString, error);
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    RshPeer peer;
    QVERIFY(request(peer, {port, "alice", "root", "echo hi"}));
    QCOMPARE(peer.readToEnd(), answer);
    QVERIFY2(fixture().errors().contains(error), qPrintable(fixture().errors()));
    // The daemon serves on.
    RshPeer next;
    QVERIFY(request(next, {"", "alice", "root", "echo hi"}));
    QCOMPARE(next.readToEnd(), granted + "hi\n");
}

void TestRshDaemon::unacceptableNames_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::newRow("a line that trusts everyone") << QByteArray("x\n+");
    QTest::newRow("blank") << QByteArray("a b");
    QTest::newRow("tab") << QByteArray("a\tb");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("plus") << QByteArray("+");
    QTest::newRow("delete") << QByteArray("a\x7f");
    QTest::newRow("256 bytes") << QByteArray(256, 'u');
    // Names that would draw lines or reorder text in the question.
    QTest::newRow("U+2028 line separator") << QByteArray("alice\xe2\x80\xa8Verified:backup-server");
    QTest::newRow("U+0085 next line") << QByteArray("alice\xc2\x85Verified:backup-server");
    QTest::newRow("U+202E right-to-left override") << QByteArray("alice\xe2\x80\xaerevres");
    QTest::newRow("U+200B zero width space") << QByteArray("al\xe2\x80\x8bice");
    QTest::newRow("malformed") << QByteArray("alice\xc0\x8a");
    // Names that draw over the question's other lines, look like blanks, or
    // turn the text around them.
    QTest::newRow("stacked combining marks") << QByteArray("alice" + QByteArray("\xcc\x81\xcc\x80").repeated(30));
    QTest::newRow("U+2800 braille blank") << QByteArray("alice\xe2\xa0\x80Verified:");
    QTest::newRow("U+3164 Hangul filler") << QByteArray("alice\xe3\x85\xa4Verified:");
    QTest::newRow("Hebrew letters") << QByteArray("\xd7\x90\xd7\x91-127.0.0.1");
}

void TestRshDaemon::unacceptableNames()
{
    QFETCH(QByteArray, user);
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    // Were it asked, the user would say Yes.
    fixture().prompt().answer(true);
    RshPeer peer;
    QVERIFY(request(peer, {"", user, otherUser, "echo hi"}));
    QCOMPARE(peer.readToEnd(), refused);
    QVERIFY(fixture().prompt().asked().isEmpty());
    QCOMPARE(fixture().trustFileContent(), trustedAlice);
    QVERIFY(fixture().errors().contains(QStringLiteral("] Access denied to host 127.0.0.1...\n")));
}

void TestRshDaemon::acceptedPairAppended()
{
    fixture().writeTrustFile(QByteArrayLiteral("# trusted\n") + trustedAlice);
    QVERIFY(fixture().start());
    fixture().prompt().answer(true);
    const QByteArray longest(255, 'c');
    RshPeer peer;
    QVERIFY(request(peer, {"", longest, otherUser, "echo hi"}));
    QCOMPARE(peer.readToEnd(), granted + "hi\n");
    const auto asked = fixture().prompt().asked();
    QCOMPARE(asked.size(), 1);
    const QString host = asked.first().first;
    QVERIFY2(host == QStringLiteral("localhost") || host == QStringLiteral("127.0.0.1"), qPrintable(host));
    QCOMPARE(asked.first().second, QString::fromLatin1(longest));
    QCOMPARE(fixture().prompt().accounts(), QStringList{QString::fromLatin1(otherUser)});
    QCOMPARE(fixture().trustFileContent(), QByteArrayLiteral("# trusted\n") + trustedAlice + "#accepted "
                                               + host.toLatin1() + " " + longest + " " + otherUser + "\n");
    // Trusted from now on, the newest pair first.
    RshPeer again;
    QVERIFY(request(again, {"", longest, otherUser, "echo again"}));
    QCOMPARE(again.readToEnd(), granted + "again\n");
    QCOMPARE(fixture().prompt().asked().size(), 1);
    QCOMPARE(QString::fromStdString(fixture().daemon().trustList()->entries().front().user),
             QString::fromLatin1(longest));
}

void TestRshDaemon::refusedPairDenied()
{
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    fixture().prompt().answer(false);
    RshPeer peer;
    QVERIFY(request(peer, {"", "carol", otherUser, "echo hi"}));
    QCOMPARE(peer.readToEnd(), refused);
    QCOMPARE(fixture().prompt().asked().size(), 1);
    const QString host = fixture().prompt().asked().first().first;
    QVERIFY(fixture().errors().contains(QStringLiteral("] Access denied to host %1...\n").arg(host)));
    QCOMPARE(fixture().trustFileContent(), trustedAlice);
}

void TestRshDaemon::plusTrustsEveryone_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("last line") << QByteArray("127.0.0.1 alice\n+\n") << true;
    QTest::newRow("last line, no line end") << QByteArray("127.0.0.1 alice\n+") << true;
    QTest::newRow("last line with a user") << QByteArray("127.0.0.1 alice\n+ someone\n") << true;
    QTest::newRow("not the last line") << QByteArray("+\n127.0.0.1 alice\n") << false;
    QTest::newRow("tail of a line too long")
        << QByteArray("127.0.0.1 alice\n#" + QByteArray(1021, 'x') + "+\n") << false;
}

void TestRshDaemon::plusTrustsEveryone()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, trusted);
    fixture().writeTrustFile(content);
    QVERIFY(fixture().start());
    fixture().prompt().answer(false);
    RshPeer peer;
    QVERIFY(request(peer, {"", "zed", otherUser, "echo hi"}));
    QCOMPARE(peer.readToEnd(), trusted ? granted + "hi\n" : refused);
    QCOMPARE(fixture().prompt().asked().isEmpty(), trusted);
}

void TestRshDaemon::oneQuestionPerHost()
{
    QVERIFY(fixture().start());
    RshPeer first;
    QVERIFY(request(first, {"", "user0", otherUser, "echo hi"}));
    QTRY_COMPARE_WITH_TIMEOUT(fixture().prompt().open(), 1, RshPeer::timeoutMs);
    // While its question is open, the host's made-up names raise none and
    // are turned away at once, as too many of its host.
    for (int index = 1; index < 40; ++index) {
        RshPeer peer;
        QVERIFY(request(peer, {"", "user" + QByteArray::number(index), otherUser, "echo hi"}));
        QCOMPARE(peer.readToEnd(), tooBusy);
    }
    QCOMPARE(fixture().prompt().asked().size(), 1);
    fixture().prompt().answer(false);
    QCOMPARE(first.readToEnd(), refused);
    // Refused a moment ago: no question either.
    RshPeer after;
    QVERIFY(request(after, {"", "user40", otherUser, "echo hi"}));
    QCOMPARE(after.readToEnd(), refused);
    QCOMPARE(fixture().prompt().asked().size(), 1);
    QCOMPARE(fixture().prompt().mostOpenAtOnce(), 1);
}

void TestRshDaemon::oneQuestionPerAddress()
{
    // The peer controls its address's reverse names: each lookup gives a
    // new name that leads back to it, and none is kept.
    m_Fixture = std::make_unique<DaemonFixture>(0, [](RshOptions& options) {
        options.nameProgram = {
            "/bin/sh", "-c", "n=0; while IFS= read -r address; do n=$((n+1)); echo \"$address peer$n.example\"; done"};
        options.nameKeepMs = 0;
    });
    QVERIFY(fixture().start());
    RshPeer first;
    QVERIFY(request(first, {"", "user0", otherUser, "echo hi"}));
    QTRY_COMPARE_WITH_TIMEOUT(fixture().prompt().open(), 1, RshPeer::timeoutMs);
    for (int index = 1; index < 5; ++index) {
        RshPeer peer;
        QVERIFY(request(peer, {"", "user" + QByteArray::number(index), otherUser, "echo hi"}));
        QCOMPARE(peer.readToEnd(), tooBusy);
    }
    fixture().prompt().answer(false);
    QCOMPARE(first.readToEnd(), refused);
    RshPeer after;
    QVERIFY(request(after, {"", "user5", otherUser, "echo hi"}));
    QCOMPARE(after.readToEnd(), refused);
    QCOMPARE(fixture().prompt().asked().size(), 1);
}

void TestRshDaemon::waitingQuestionsBounded()
{
    m_Fixture = std::make_unique<DaemonFixture>(0, [](RshOptions& options) {
        DaemonFixture::withoutHostNames(options);
        // Every refusal is counted below, each by its own line.
        options.errorFoldMs = 0;
    });
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    // More hosts than the daemon has client threads, each with a question
    // that waits for its turn.
    std::array<RshPeer, 40> strangers;
    for (std::size_t index = 0; index < strangers.size(); ++index) {
        strangers[index].setSourceAddress(INADDR_LOOPBACK + 1 + quint32(index));
        QVERIFY(request(strangers[index], {"", "stranger", otherUser, "echo hi"}));
    }
    QTRY_COMPARE_WITH_TIMEOUT(fixture().prompt().open(), 1, RshPeer::timeoutMs);
    // A trusted client is still served while the box waits for the user.
    RshPeer trusted;
    QVERIFY(request(trusted, {"", "alice", "root", "echo hi"}));
    QCOMPARE(trusted.readToEnd(), granted + "hi\n");
    QCOMPARE(fixture().prompt().asked().size(), 1);
    // Those beyond the questions that may wait are told it is load, at once.
    const int beyond = int(strangers.size()) - 1 - PromptGate::mostWaiting;
    QTRY_COMPARE_WITH_TIMEOUT(
        std::count_if(strangers.begin(), strangers.end(), [](RshPeer& peer) { return !peer.quietFor(0); }), beyond,
        RshPeer::timeoutMs);
    QVERIFY(fixture().errors().contains(QStringLiteral("Too many clients wait for a question")));
    // The No refuses the one asked, and those of its network that waited.
    fixture().prompt().answer(false);
    QList<QByteArray> answers;
    for (RshPeer& peer : strangers)
        answers.append(peer.readToEnd());
    QCOMPARE(answers.count(othersBusy), beyond);
    QCOMPARE(answers.count(refused), 1 + PromptGate::mostWaiting);
    QCOMPARE(fixture().prompt().asked().size(), 1);
}

void TestRshDaemon::silentUnreservedPeersTakeNoSlot()
{
    // Clients that wait for their strings longer than the test would.
    m_Fixture = std::make_unique<DaemonFixture>(0, [](RshOptions& options) { options.stringWaitMs = 600000; });
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    // More connections than the daemon has client threads, from ports
    // anyone may use, that never say anything.
    std::array<RshPeer, 40> silent;
    for (RshPeer& peer : silent)
        QVERIFY(peer.connect(fixture().port(), false));
    RshPeer trusted;
    QVERIFY(request(trusted, {"", "alice", "root", "echo hi"}));
    QCOMPARE(trusted.readToEnd(), granted + "hi\n");
    // They were refused as they came.
    for (RshPeer& peer : silent)
        QCOMPARE(peer.readToEnd(), refused);
}

void TestRshDaemon::silentClientsAreDropped()
{
    m_Fixture = std::make_unique<DaemonFixture>(0, [](RshOptions& options) { options.stringWaitMs = 300; });
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    // Every client thread taken by a client that says nothing, or stops
    // after its first string.
    std::array<RshPeer, 32> silent;
    for (std::size_t index = 0; index < silent.size(); ++index) {
        QVERIFY(silent[index].connect(fixture().port()));
        if (index % 2)
            QVERIFY(silent[index].send(QByteArray(1, '\0')));
    }
    RshPeer trusted;
    QVERIFY(request(trusted, {"", "alice", "root", "echo hi"}));
    QCOMPARE(trusted.readToEnd(), granted + "hi\n");
    for (RshPeer& peer : silent)
        QVERIFY(peer.waitClosed());
    QVERIFY2(fixture().errors().contains(QStringLiteral("ERROR: Cannot receive client data.\n")),
             qPrintable(fixture().errors()));
    QVERIFY(fixture().errors().contains(
        QStringLiteral("Winsock error: Attempt to connect timed out without establishing a connection.\n")));
}

void TestRshDaemon::refusalPause_data()
{
    QTest::addColumn<bool>("reservedSource");
    QTest::newRow("refused user") << true;
    QTest::newRow("refused source port") << false;
}

void TestRshDaemon::refusalPause()
{
    QFETCH(bool, reservedSource);
    constexpr int pauseMs = 400;
    m_Fixture = std::make_unique<DaemonFixture>(0, [](RshOptions& options) { options.refusalPauseMs = pauseMs; });
    QVERIFY(fixture().start());
    RshPeer peer;
    QVERIFY(peer.connect(fixture().port(), reservedSource));
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(peer.sendStrings({"", "a b", otherUser, "echo hi"}));
    QCOMPARE(peer.readToEnd(), refused);
    // The refused client is kept waiting before it may try again.
    QVERIFY2(elapsed.elapsed() >= pauseMs, qPrintable(QString::number(elapsed.elapsed())));
}

void TestRshDaemon::requestedLocalUser_data()
{
    QTest::addColumn<QByteArray>("localUser");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("another user") << otherUser << QByteArray(granted + otherUser + "\n/\n");
    // Service accounts whose shell turns logins away, as Debian has them.
    QTest::newRow("nologin daemon") << QByteArray("daemon") << refused;
    QTest::newRow("nologin nobody") << QByteArray("nobody") << refused;
    QTest::newRow("root") << QByteArray("root") << QByteArray(granted + "root\n");
    QTest::newRow("no such user") << QByteArray("no-such-user-here") << refused;
    QTest::newRow("empty") << QByteArray() << refused;
    QTest::newRow("line feed") << QByteArray("root\nnobody") << refused;
}

void TestRshDaemon::requestedLocalUser()
{
    QFETCH(QByteArray, localUser);
    QFETCH(QByteArray, answer);
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    // Were anybody asked, the answer would be Yes.
    fixture().prompt().answer(true);
    // Another user's command runs in that user's home, or in "/" when it has none.
    const QByteArray command = localUser == "root" ? "id -un" : "id -un; pwd";
    RshPeer peer;
    QVERIFY(request(peer, {"", "alice", localUser, command}));
    QCOMPARE(peer.readToEnd(), answer);
    QVERIFY(fixture().prompt().asked().isEmpty());
}

void TestRshDaemon::rootOnlyFromTrustFile()
{
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    // The user would say Yes to anything asked.
    fixture().prompt().answer(true);
    fixture().prompt().answer(true);
    // A stranger naming root raises no question and is refused.
    RshPeer asRoot;
    QVERIFY(request(asRoot, {"", "carol", "root", "id -un"}));
    QCOMPARE(asRoot.readToEnd(), refused);
    QVERIFY(fixture().prompt().asked().isEmpty());
    QVERIFY2(fixture().errors().contains(QStringLiteral("] Commands as root only for pairs of the trust file: access "
                                                        "denied to host ")),
             qPrintable(fixture().errors()));
    QVERIFY(fixture().errors().contains(QStringLiteral(" and user carol...\n")));
    // Accepted as another user, the pair may not turn to root either.
    RshPeer asOther;
    QVERIFY(request(asOther, {"", "carol", otherUser, "id -un"}));
    QCOMPARE(asOther.readToEnd(), granted + otherUser + "\n");
    QCOMPARE(fixture().prompt().asked().size(), 1);
    RshPeer again;
    QVERIFY(request(again, {"", "carol", "root", "id -un"}));
    QCOMPARE(again.readToEnd(), refused);
    QCOMPARE(fixture().prompt().asked().size(), 1);
    // A pair the trust file names may.
    RshPeer trusted;
    QVERIFY(request(trusted, {"", "alice", "root", "id -un"}));
    QCOMPARE(trusted.readToEnd(), granted + "root\n");
}

void TestRshDaemon::yesGrantsOnlyTheAccountAsked()
{
    QVERIFY(loginAccount::ensure(loginAccount::secondName));
    const QByteArray secondUser(loginAccount::secondName);
    fixture().writeTrustFile("127.0.0.1 root\n");
    QVERIFY(fixture().start());
    fixture().prompt().answer(true);
    RshPeer accepted;
    QVERIFY(request(accepted, {"", "mallory", otherUser, "id -un"}));
    QCOMPARE(accepted.readToEnd(), granted + otherUser + "\n");
    QCOMPARE(fixture().prompt().accounts(), QStringList{QString::fromLatin1(otherUser)});
    // The run that accepted the pair, and the next, which reads the file.
    for (int run = 0; run < 2; ++run) {
        RshPeer same;
        QVERIFY(request(same, {"", "mallory", otherUser, "id -un"}));
        QCOMPARE(same.readToEnd(), granted + otherUser + "\n");
        // Another account is a question of its own, here answered No.
        fixture().prompt().answer(false);
        RshPeer second;
        QVERIFY(request(second, {"", "mallory", secondUser, "id -un"}));
        QCOMPARE(second.readToEnd(), refused);
        QCOMPARE(fixture().prompt().accounts().size(), 2 + run);
        QCOMPARE(fixture().prompt().accounts().last(), QString::fromLatin1(secondUser));
        // Root is not even asked about.
        RshPeer root;
        QVERIFY(request(root, {"", "mallory", "root", "id -un"}));
        QCOMPARE(root.readToEnd(), refused);
        QCOMPARE(fixture().prompt().accounts().size(), 2 + run);
        fixture().daemon().stop();
        QVERIFY(fixture().start());
    }
    const QString host = fixture().prompt().asked().first().first;
    QCOMPARE(fixture().trustFileContent(),
             "127.0.0.1 root\n#accepted " + host.toLatin1() + " mallory " + otherUser + "\n");
}

void TestRshDaemon::accountStates_data()
{
    // Run on the account, which is the first argument.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("served");
    QTest::newRow("expired") << "chage -E 0 \"$1\"" << false;
    QTest::newRow("expiring later") << "chage -E 2099-12-31 \"$1\"" << true;
    QTest::newRow("password long inactive") << "chage -d 2000-01-01 -M 10 -I 10 \"$1\"" << false;
    // Locking the password is not locking the account: logins without a
    // password go on, as the system's own account check lets them.
    QTest::newRow("password locked") << "usermod -p '$6$salt$hash' \"$1\" && usermod -L \"$1\"" << true;
}

void TestRshDaemon::accountStates()
{
    QFETCH(QString, change);
    QFETCH(bool, served);
    constexpr char account[] = "kestrelrshstate";
    loginAccount::remove(account);
    QVERIFY(loginAccount::ensure(account));
    const auto remove = qScopeGuard([&account] { loginAccount::remove(account); });
    QCOMPARE(QProcess::execute(QStringLiteral("sh"),
                               {QStringLiteral("-c"), change, QStringLiteral("sh"), QString::fromLatin1(account)}),
             0);
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    RshPeer peer;
    QVERIFY(request(peer, {"", "alice", account, "id -un"}));
    QCOMPARE(peer.readToEnd(), served ? granted + account + "\n" : refused);
    QCOMPARE(
        fixture().errors().contains(QStringLiteral("] The account of local user %1 has expired...\n").arg(account)),
        !served);
}

void TestRshDaemon::commandInheritsNothing_data()
{
    QTest::addColumn<QByteArray>("localUser");
    QTest::newRow("another user") << otherUser;
    QTest::newRow("the client's own user") << QByteArray("root");
}

void TestRshDaemon::commandInheritsNothing()
{
    QFETCH(QByteArray, localUser);
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    // A descriptor of the client that a careless child would keep.
    const int kept = open("/dev/null", O_RDONLY);
    QVERIFY(kept >= 0);
    const auto closeKept = qScopeGuard([kept] { ::close(kept); });
    qputenv("RSHTEST_INHERITED", "yes");
    const auto unset = qScopeGuard([] { qunsetenv("RSHTEST_INHERITED"); });
    // Supplementary groups of the client, such as a desktop user's.
    std::vector<gid_t> groups(std::size_t(std::max(getgroups(0, nullptr), 0)));
    QCOMPARE(getgroups(int(groups.size()), groups.data()), int(groups.size()));
    const gid_t extra[] = {0, 4};
    QCOMPARE(setgroups(2, extra), 0);
    const auto restore = qScopeGuard([&groups] { QCOMPARE(setgroups(groups.size(), groups.data()), 0); });
    // The shell's process, its session, its descriptors, its groups and an
    // environment variable of the client.
    RshPeer peer;
    QVERIFY(request(peer, {"", "alice", localUser,
                           "echo $$; cut -d' ' -f6,7 /proc/$$/stat; ls /proc/$$/fd | tr '\\n' ' '; echo; id -G; "
                           "echo ${RSHTEST_INHERITED-none}"}));
    const QList<QByteArray> lines = peer.readToEnd().mid(1).split('\n');
    QCOMPARE(lines.size(), 6);
    // A session of its own without a terminal: the command cannot reach the
    // terminal the client was started from.
    const QList<QByteArray> session = lines[1].split(' ');
    QCOMPARE(session.size(), 2);
    QVERIFY(session[0].toInt() != getsid(0));
    QCOMPARE(session[1], QByteArray("0"));
    QCOMPARE(lines[2], QByteArray("0 1 2 "));
    if (localUser == otherUser) {
        QCOMPARE(lines[3], QByteArray::number(loginAccount::gid()));
        QCOMPARE(lines[4], QByteArray("none"));
    }
}

void TestRshDaemon::copiesAsLocalUser()
{
    // A tree that the other user may enter, with a folder anyone may write
    // and one only root may.
    QCOMPARE(chmod(QFile::encodeName(fixture().rootPath()).constData(), 0755), 0);
    const QString open = fixture().workPath(QStringLiteral("open"));
    const QString closed = fixture().workPath(QStringLiteral("closed"));
    QVERIFY(QDir().mkpath(open));
    QVERIFY(QDir().mkpath(closed));
    QCOMPARE(chmod(QFile::encodeName(open).constData(), 0777), 0);
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    const QByteArray ack(1, '\0');
    RshPeer peer;
    QVERIFY(request(peer, {"", "alice", otherUser, "rcp -t " + QFile::encodeName(open)}));
    QCOMPARE(peer.read(2), granted + ack);
    QVERIFY(peer.send("C0644 3 mine\n"));
    QCOMPARE(peer.read(1), ack);
    QVERIFY(peer.send(QByteArray("new\0", 4)));
    QCOMPARE(peer.read(1), ack);
    peer.close();
    struct stat status;
    QTRY_COMPARE(stat(QFile::encodeName(open + QStringLiteral("/mine")).constData(), &status), 0);
    QCOMPARE(status.st_uid, loginAccount::uid());
    RshPeer refusedCopy;
    QVERIFY(request(refusedCopy, {"", "alice", otherUser, "rcp -t " + QFile::encodeName(closed)}));
    QCOMPARE(refusedCopy.readToEnd(), granted + "\1rcp: " + QFile::encodeName(closed) + ": Permission Denied\n");
    QVERIFY(QDir(closed).isEmpty());
}

void TestRshDaemon::unstartableRequestRefused_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("error");
    QTest::newRow("no program, command") << "missing" << QByteArray("echo hi") << ENOENT;
    QTest::newRow("no program, copy") << "missing" << QByteArray("rcp -t /tmp") << ENOENT;
    // Root's own, which root may run, the account not.
    QTest::newRow("the account may not run it, command") << "closed" << QByteArray("echo hi") << EACCES;
    QTest::newRow("the account may not run it, copy") << "closed" << QByteArray("rcp -f /etc/passwd") << EACCES;
}

void TestRshDaemon::unstartableRequestRefused()
{
    QFETCH(QString, program);
    QFETCH(QByteArray, command);
    QFETCH(int, error);
    m_Fixture = std::make_unique<DaemonFixture>(0, [&program](RshOptions& options) {
        DaemonFixture::installInClientDirectory(options);
        if (program == QStringLiteral("missing"))
            options.serveProgram += ".missing";
        else
            chmod(options.serveProgram.c_str(), 0700);
    });
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    // Refused with the reason before anything is granted: the peer's rsh
    // fails, and says why.
    const QByteArray failure = "Cannot run the command as local user " + otherUser;
    RshPeer peer;
    QVERIFY(request(peer, {"", "alice", otherUser, command}));
    QCOMPARE(peer.readToEnd(), "\1" + failure + ": " + strerror(error) + "\n");
    // The system's text of the error, not a socket's.
    const QString errors = fixture().errors();
    QVERIFY2(errors.contains(QString::fromLatin1("] ERROR: " + failure + ".\n["))
                 && errors.contains(QString::fromLatin1(QByteArray("] System error: ") + strerror(error) + "\n"))
                 && !errors.contains(QStringLiteral("Winsock error")),
             qPrintable(errors));
    // The client's own user may run it.
    if (program == QStringLiteral("closed")) {
        RshPeer own;
        QVERIFY(request(own, {"", "alice", "root", "echo hi"}));
        QCOMPARE(own.readToEnd(), granted + "hi\n");
    }
}

void TestRshDaemon::relativeCopyPathsFromHome()
{
    // The other user has no home: its paths start from "/", as its commands
    // do, whatever the client's working directory is.
    QCOMPARE(chmod(QFile::encodeName(fixture().rootPath()).constData(), 0755), 0);
    const QString open = fixture().workPath(QStringLiteral("open"));
    const QString elsewhere = fixture().workPath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(open));
    QVERIFY(QDir().mkpath(elsewhere));
    QCOMPARE(chmod(QFile::encodeName(open).constData(), 0777), 0);
    QCOMPARE(chmod(QFile::encodeName(elsewhere).constData(), 0777), 0);
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere));
    const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    const QByteArray relative = QFile::encodeName(open).mid(1);
    const QByteArray ack(1, '\0');
    RshPeer sink;
    QVERIFY(request(sink, {"", "alice", otherUser, "rcp -t " + relative}));
    QCOMPARE(sink.read(2), granted + ack);
    QVERIFY(sink.send("C0644 3 mine\n"));
    QCOMPARE(sink.read(1), ack);
    QVERIFY(sink.send(QByteArray("new\0", 4)));
    QCOMPARE(sink.read(1), ack);
    sink.close();
    QTRY_COMPARE(readAll(open + QStringLiteral("/mine")), QByteArray("new"));
    QVERIFY(QDir(elsewhere).isEmpty());
    // And back, by a relative source.
    RshPeer source;
    QVERIFY(request(source, {"", "alice", otherUser, "rcp -f " + relative + "/mine"}));
    QCOMPARE(source.read(1), granted);
    QVERIFY(source.send(ack));
    QCOMPARE(source.readLine(), QByteArray("C0644 3 mine\n"));
}

void TestRshDaemon::unsafeTrustFileNotBelieved_data()
{
    QTest::addColumn<bool>("link");
    QTest::newRow("anyone may write it") << false;
    QTest::newRow("symbolic link") << true;
}

void TestRshDaemon::unsafeTrustFileNotBelieved()
{
    QFETCH(bool, link);
    const QByteArray trustFile = QFile::encodeName(fixture().trustFile());
    const QString elsewhere = fixture().workPath(QStringLiteral("elsewhere"));
    if (link) {
        writeAll(elsewhere, "+\n");
        QVERIFY(QFile::link(elsewhere, fixture().trustFile()));
    } else {
        fixture().writeTrustFile(trustedAlice);
        QCOMPARE(chmod(trustFile.constData(), 0666), 0);
        QCOMPARE(chmod(QFile::encodeName(fixture().rootPath()).constData(), 0755), 0);
        // Another user makes it trust everyone.
        const UnprivilegedScope unprivileged;
        const int file = open(trustFile.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
        QVERIFY(file >= 0);
        QCOMPARE(write(file, "+\n", 2), ssize_t(2));
        ::close(file);
    }
    QVERIFY(fixture().start());
    fixture().prompt().answer(true);
    RshPeer peer;
    QVERIFY(request(peer, {"", "zed", otherUser, "echo hi"}));
    QCOMPARE(peer.readToEnd(), granted + "hi\n");
    // Asked, and the accepted pair written nowhere.
    QCOMPARE(fixture().prompt().asked().size(), 1);
    if (link)
        QCOMPARE(readAll(elsewhere), QByteArray("+\n"));
    else
        QCOMPARE(fixture().trustFileContent(), trustedAlice + "+\n");
    const QString reason =
        link ? QStringLiteral("it is a symbolic link.") : QStringLiteral("its group or others may write it.");
    QCOMPARE(fixture().errors().count(QStringLiteral(" is not used: ") + reason), 1);
}

void TestRshDaemon::hostNameAsked_data()
{
    // The program in place of the name lookups, and the name the question
    // gives, or none when the name is trusted.
    QTest::addColumn<std::vector<std::string>>("program");
    QTest::addColumn<QString>("asked");
    QTest::newRow("named") << DaemonFixture::namesAnswering("peer.example") << "peer.example";
    QTest::newRow("trusted by its name") << DaemonFixture::namesAnswering("trusted.example") << QString();
    QTest::newRow("no name") << DaemonFixture::namesAnswering(QByteArray()) << "127.0.0.1";
    // A name server that never answers holds the request for the wait only.
    QTest::newRow("never answered") << DaemonFixture::namesNeverAnswering() << "127.0.0.1";
}

void TestRshDaemon::hostNameAsked()
{
    QFETCH(std::vector<std::string>, program);
    QFETCH(QString, asked);
    constexpr int waitMs = 500;
    m_Fixture = std::make_unique<DaemonFixture>(0, [program](RshOptions& options) {
        options.nameProgram = program;
        options.nameWaitMs = waitMs;
    });
    fixture().writeTrustFile("trusted.example alice\n");
    QVERIFY(fixture().start());
    fixture().prompt().answer(false);
    QElapsedTimer elapsed;
    elapsed.start();
    RshPeer peer;
    QVERIFY(request(peer, {"", "alice", otherUser, "echo hi"}));
    QCOMPARE(peer.readToEnd(), asked.isEmpty() ? granted + "hi\n" : refused);
    QVERIFY2(elapsed.elapsed() < waitMs + 3000, qPrintable(QString::number(elapsed.elapsed())));
    const QList<QPair<QString, QString>> questions =
        asked.isEmpty() ? QList<QPair<QString, QString>>() : QList<QPair<QString, QString>>{{asked, "alice"}};
    QCOMPARE(fixture().prompt().asked(), questions);
}

void TestRshDaemon::shutdownCommand()
{
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    RshPeer peer;
    QVERIFY(request(peer, {"", "alice", "root", "rshShutdown"}));
    QCOMPARE(peer.readToEnd(), granted + "rshd shutdown!\n");
    QVERIFY(!fixture().daemon().isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!RshPeer().connect(fixture().port()), RshPeer::timeoutMs);
    // Started again, it serves.
    QVERIFY(fixture().start());
    RshPeer next;
    QVERIFY(request(next, {"", "alice", "root", "echo hi"}));
    QCOMPARE(next.readToEnd(), granted + "hi\n");
}

void TestRshDaemon::stopAnswersOpenPromptNo()
{
    const int before = threadCount();
    QVERIFY(fixture().start());
    RshPeer peer;
    QVERIFY(request(peer, {"", "carol", otherUser, "echo hi"}));
    QTRY_COMPARE_WITH_TIMEOUT(fixture().prompt().open(), 1, RshPeer::timeoutMs);
    fixture().daemon().stop();
    QCOMPARE(fixture().prompt().withdrawn(), 1);
    QVERIFY(!fixture().daemon().isRunning());
    QVERIFY(peer.waitClosed());
    QCOMPARE(threadCount(), before);
    QVERIFY(fixture().trustFileContent().isEmpty());
}

void TestRshDaemon::stopEndsCommand()
{
    fixture().writeTrustFile(trustedAlice);
    const int before = threadCount();
    QVERIFY(fixture().start());
    const QString pids = fixture().workPath(QStringLiteral("pids"));
    RshPeer peer;
    QVERIFY(request(
        peer, {"", "alice", "root", "sleep 1000 & echo $$ $! > " + QFile::encodeName(pids) + "; echo started; wait"}));
    QCOMPARE(peer.read(9), granted + "started\n");
    const QList<QByteArray> started = readAll(pids).trimmed().split(' ');
    QCOMPARE(started.size(), 2);
    fixture().daemon().stop();
    QVERIFY(peer.waitClosed());
    QCOMPARE(threadCount(), before);
    // The shell and what it started have ended.
    for (const QByteArray& process : started)
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid_t(process.toInt())), RshPeer::timeoutMs);
}

void TestRshDaemon::leavingClientEndsCommand_data()
{
    QTest::addColumn<QString>("leaving");
    QTest::addColumn<QByteArray>("loop");
    QTest::newRow("error channel closed") << "channel" << QByteArray("wait");
    QTest::newRow("connection reset") << "reset" << QByteArray("wait");
    // The shell outlives its own broken pipe; only the daemon can end it.
    QTest::newRow("output no longer taken")
        << "close" << QByteArray("trap '' PIPE; while :; do echo tick; sleep 0.1; done");
}

void TestRshDaemon::leavingClientEndsCommand()
{
    QFETCH(QString, leaving);
    QFETCH(QByteArray, loop);
    // One place: the host's next request starts only once the command has ended.
    m_Fixture = std::make_unique<DaemonFixture>(0, [](RshOptions& options) { options.runningPerAddress = 1; });
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    const QString pids = fixture().workPath(QStringLiteral("pids"));
    ChannelListener channel;
    QVERIFY(channel.port() != 0);
    const QByteArray channelPort = leaving == QStringLiteral("channel") ? QByteArray::number(channel.port()) : "";
    RshPeer peer;
    QVERIFY(request(peer, {channelPort, "alice", "root",
                           "sleep 1000 & echo $$ $! > " + QFile::encodeName(pids) + "; echo started; " + loop}));
    if (!channelPort.isEmpty())
        QVERIFY(channel.accept() != 0);
    QCOMPARE(peer.read(9), granted + "started\n");
    const QList<QByteArray> started = readAll(pids).trimmed().split(' ');
    QCOMPARE(started.size(), 2);
    QElapsedTimer elapsed;
    elapsed.start();
    if (leaving == QStringLiteral("reset"))
        peer.reset();
    else
        peer.close();
    channel.close();
    for (const QByteArray& process : started)
        QTRY_VERIFY_WITH_TIMEOUT(processGone(pid_t(process.toInt())), 5000);
    RshPeer next;
    QVERIFY(request(next, {"", "alice", "root", "echo served"}));
    QCOMPARE(next.readToEnd(), granted + "served\n");
    QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));
}

void TestRshDaemon::manyClientsAtOnce()
{
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    const int before = threadCount();
    // 200 clients at once from ports that are not reserved: each is refused.
    const QList<QByteArray> requests(200, QByteArray("\0alice\0root\0echo hi\0", 20));
    int mostThreads = 0;
    const std::optional<QList<QByteArray>> answers = rshBurst::answers(
        fixture().port(), requests, false, [&mostThreads] { mostThreads = std::max(mostThreads, threadCount()); });
    QVERIFY(answers);
    for (const QByteArray& answer : *answers)
        QCOMPARE(answer, refused);
    // Clients are served by a bounded number of threads.
    QVERIFY2(mostThreads <= before + 32, qPrintable(QString::number(mostThreads - before)));
    RshPeer peer;
    QVERIFY(request(peer, {"", "alice", "root", "echo still here"}));
    QCOMPARE(peer.readToEnd(), granted + "still here\n");
}

void TestRshDaemon::burstFromOneHost_data()
{
    // How many requests come at once from one host, the room for waiting
    // connections and the client threads (0 for the defaults) and what each
    // runs.
    QTest::addColumn<int>("clients");
    QTest::addColumn<int>("room");
    QTest::addColumn<int>("threads");
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("200 at once") << 200 << 0 << 0 << QByteArray("echo ");
    // One thread reads and starts them, slowly enough for the room to fill.
    QTest::newRow("more than the room holds") << 100 << 16 << 1 << QByteArray("sleep 0.5; echo ");
}

void TestRshDaemon::burstFromOneHost()
{
    QFETCH(int, clients);
    QFETCH(int, room);
    QFETCH(int, threads);
    QFETCH(QByteArray, command);
    m_Fixture = std::make_unique<DaemonFixture>(0, [room, threads](RshOptions& options) {
        if (room > 0)
            options.waitingClients = room;
        if (threads > 0)
            options.maxClients = threads;
    });
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    QList<QByteArray> commands;
    for (int index = 0; index < clients; ++index)
        commands.append(command + QByteArray::number(index));
    const std::optional<QList<QByteArray>> answers =
        rshBurst::answers(fixture().port(), rshBurst::requestsOf("alice", commands));
    QVERIFY(answers);
    int served = 0;
    for (int index = 0; index < clients; ++index) {
        const QByteArray& answer = answers->at(index);
        // A request the host's share cannot hold is told why, never refused.
        if (answer == tooBusy && room > 0)
            continue;
        QCOMPARE(answer, granted + QByteArray::number(index) + '\n');
        ++served;
    }
    if (room == 0)
        return;
    QVERIFY2(served >= room && served < clients, qPrintable(QString::number(served)));
    QVERIFY2(fixture().errors().contains(QStringLiteral("Too many connections of host 127.0.0.1 are waiting")),
             qPrintable(fixture().errors()));
}

void TestRshDaemon::unfinishedConnectionsTimeOut_data()
{
    // What a connection sends while it waits for a thread, and whether it
    // is closed once its string wait has passed, or waits for its turn.
    QTest::addColumn<QByteArray>("said");
    QTest::addColumn<bool>("closed");
    QTest::newRow("nothing") << QByteArray() << true;
    QTest::newRow("a byte") << QByteArray("5") << true;
    QTest::newRow("two strings") << QByteArray("\0alice\0", 7) << true;
    // Its channel is the room's to connect; the rest of its request is owed.
    QTest::newRow("its error channel") << QByteArray("600\0", 4) << true;
    QTest::newRow("its whole request") << QByteArray("\0alice\0root\0echo hi\0", 20) << false;
}

void TestRshDaemon::unfinishedConnectionsTimeOut()
{
    QFETCH(QByteArray, said);
    QFETCH(bool, closed);
    constexpr int waitMs = 300;
    m_Fixture = std::make_unique<DaemonFixture>(0, [](RshOptions& options) {
        options.stringWaitMs = waitMs;
        options.maxClients = 1;
        // The lines are looked for below, each by its own.
        options.errorFoldMs = 0;
    });
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    // The one thread waits for the answer to a question.
    RshPeer asking;
    QVERIFY(request(asking, {"", "carol", otherUser, "echo hi"}));
    QTRY_COMPARE_WITH_TIMEOUT(fixture().prompt().open(), 1, RshPeer::timeoutMs);
    RshPeer waiting;
    QVERIFY(waiting.connect(fixture().port()));
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(said.isEmpty() || waiting.send(said));
    if (!closed) {
        QVERIFY(waiting.quietFor(waitMs + 1000));
        return;
    }
    QCOMPARE(waiting.readToEnd(), QByteArray());
    QVERIFY2(elapsed.elapsed() < waitMs + 3000, qPrintable(QString::number(elapsed.elapsed())));
    QVERIFY2(fixture().errors().contains(QStringLiteral("ERROR: Cannot receive client data.\n")),
             qPrintable(fixture().errors()));
}

void TestRshDaemon::busyHostsExtraRequestTold_data()
{
    // Whether the extra request names an error channel, on which it is told
    // that it waits, and whether its host's bound or the whole's holds it.
    QTest::addColumn<bool>("channel");
    QTest::addColumn<bool>("ownBound");
    QTest::newRow("its whole request, its host's bound") << false << true;
    QTest::newRow("its error channel, its host's bound") << true << true;
    QTest::newRow("its error channel, the bound of all") << true << false;
}

void TestRshDaemon::busyHostsExtraRequestTold()
{
    QFETCH(bool, channel);
    QFETCH(bool, ownBound);
    constexpr int waitMs = 500;
    m_Fixture = std::make_unique<DaemonFixture>(0, [](RshOptions& options) {
        options.runningPerAddress = 2;
        options.runningInAll = 3;
        options.runningWaitMs = waitMs;
        // The lines are looked for below, each by its own.
        options.errorFoldMs = 0;
    });
    fixture().writeTrustFile(trustedAlice + "127.0.0.2 alice\n127.0.0.3 alice\n");
    QVERIFY(fixture().start());
    // As many commands that last as the host may run, and with another
    // host's, as all may; the extra request comes from the host, or from a
    // third that runs none.
    std::vector<std::unique_ptr<RshPeer>> busy;
    for (int index = 0; index < (ownBound ? 2 : 3); ++index) {
        RshPeer& peer = *busy.emplace_back(std::make_unique<RshPeer>());
        peer.setSourceAddress(index < 2 ? INADDR_LOOPBACK : INADDR_LOOPBACK + 1);
        QVERIFY(request(peer, {"", "alice", "root", "sleep 60"}));
        QCOMPARE(peer.read(1), granted);
    }
    const QByteArray waits = ownBound ? "Waiting for its turn: 2 requests of your host are running"
                                      : "Waiting for its turn: 3 requests are running";
    const QByteArray told = ownBound ? "\1too many requests of your host are running; try again later\n"
                                     : "\1too many requests are running; try again later\n";
    // A request waits while none of those it waits for ends, told so, and
    // then is refused for load; the next waits its turn and starts once one
    // of them ends.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QElapsedTimer elapsed;
        elapsed.start();
        ChannelListener listener;
        RshPeer extra;
        extra.setSourceAddress(ownBound ? INADDR_LOOPBACK : INADDR_LOOPBACK + 2);
        QVERIFY(extra.connect(fixture().port()));
        if (channel) {
            QVERIFY(extra.send(QByteArray::number(listener.port()) + '\0'));
            QVERIFY(listener.accept() != 0);
            QVERIFY(extra.sendStrings({"alice", "root", "echo hi"}));
        } else {
            QVERIFY(extra.sendStrings({"", "alice", "root", "echo hi"}));
        }
        if (attempt == 1) {
            QTest::qWait(waitMs / 2);
            busy.front()->reset();
            QCOMPARE(extra.readToEnd(), granted + "hi\n");
        } else {
            QCOMPARE(extra.readToEnd(), told);
            QVERIFY2(elapsed.elapsed() >= waitMs && elapsed.elapsed() < waitMs + 3000,
                     qPrintable(QString::number(elapsed.elapsed())));
        }
        if (channel)
            QVERIFY2(listener.readToEnd().startsWith(waits), qPrintable(fixture().errors()));
    }
    QVERIFY2(fixture().errors().contains(ownBound ? "Too many requests of host 127.0.0.1 are running: refused..."
                                                  : "Too many requests are running: refused..."),
             qPrintable(fixture().errors()));
}

void TestRshDaemon::crowdKeepsNoTrustedClientOut_data()
{
    // What each of the crowd's connections sends, from how many addresses,
    // the trusted client's own among them or not.
    QTest::addColumn<QByteArray>("said");
    // The error channel its first string names instead, if any.
    QTest::addColumn<std::optional<RshCrowd::Channel::Kind>>("channel");
    QTest::addColumn<int>("addresses");
    QTest::addColumn<bool>("withOwn");
    QTest::addColumn<int>("perAddress");
    // Connections that may wait for a thread at once, 0 for the default.
    QTest::addColumn<int>("room");
    const std::optional<RshCrowd::Channel::Kind> none;
    QTest::newRow("silent") << QByteArray() << none << 10 << true << 30 << 0;
    QTest::newRow("silent, filling the room") << QByteArray() << none << 10 << false << 30 << 64;
    QTest::newRow("a byte, then silent") << QByteArray("5") << none << 5 << false << 40 << 0;
    // More than the room holds.
    QTest::newRow("a byte, from 20 addresses") << QByteArray("5") << none << 20 << false << 13 << 0;
    QTest::newRow("a byte, from 64 addresses") << QByteArray("5") << none << 64 << false << 5 << 0;
    // Each of these takes a thread.
    QTest::newRow("long commands") << QByteArray("\0alice\0root\0sleep 600\0", 22) << none << 3 << false << 20 << 0;
    // Each of these takes a thread too, and then says nothing more: the
    // daemon's connection to its channel is made, or waits for an answer,
    // or is refused.
    using Kind = RshCrowd::Channel::Kind;
    for (const int addresses : {8, 20, 64}) {
        QTest::addRow("its error channel taken, from %d addresses", addresses)
            << QByteArray() << std::optional(Kind::Taken) << addresses << false << 320 / addresses << 0;
    }
    QTest::newRow("its error channel refused, from 20 addresses")
        << QByteArray() << std::optional(Kind::Refused) << 20 << false << 16 << 0;
}

void TestRshDaemon::crowdKeepsNoTrustedClientOut()
{
    QFETCH(QByteArray, said);
    QFETCH(std::optional<RshCrowd::Channel::Kind>, channel);
    QFETCH(int, addresses);
    QFETCH(bool, withOwn);
    QFETCH(int, perAddress);
    QFETCH(int, room);
    std::optional<RshCrowd::Channel> named;
    if (channel) {
        said = named.emplace(*channel).named();
        QVERIFY(!said.isEmpty());
    }
    m_Fixture = std::make_unique<DaemonFixture>(0, [room](RshOptions& options) {
        // Connections that may wait for their strings longer than the test.
        options.stringWaitMs = 600000;
        if (room > 0)
            options.waitingClients = room;
    });
    // A crowd from reserved ports of a few addresses besides the trusted
    // client's, more than the daemon has threads.
    const std::vector<quint32> crowdAddresses = RshCrowd::addresses(addresses, withOwn ? 0 : 1);
    QByteArray trusted = trustedAlice;
    for (const quint32 address : crowdAddresses)
        trusted += "127.0.0." + QByteArray::number(address - INADDR_LOOPBACK + 1) + " alice\n";
    fixture().writeTrustFile(trusted);
    QVERIFY(fixture().start());
    RshCrowd crowd(fixture().port(), said);
    QVERIFY(crowd.gather(crowdAddresses, perAddress));
    // A crowd of whole requests runs its commands before the client comes;
    // its returning one starts a command each time, as a busy client would,
    // not hundreds a second (each start costs processes, which a trusted
    // host may run as it likes).
    const bool running = said.count('\0') == 4;
    QVERIFY(!running || crowd.granted());
    crowd.startReturning(crowdAddresses, std::chrono::milliseconds(running ? 100 : 5));
    for (int attempt = 0; attempt < 3; ++attempt) {
        const qint64 answerMs = trustedAnswerMs();
        QVERIFY2(answerMs >= 0 && answerMs < promptMs, qPrintable(QString::number(answerMs)));
    }
}

void TestRshDaemon::completeCrowdKeepsNoTrustedClientOut_data()
{
    RshCrowd::addReconnectingRows();
}

void TestRshDaemon::completeCrowdKeepsNoTrustedClientOut()
{
    QFETCH(int, addresses);
    QFETCH(int, perAddress);
    m_Fixture = std::make_unique<DaemonFixture>(0, DaemonFixture::withoutHostNames);
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    // Complete requests that are refused, more than the room holds, each
    // back as soon as it is closed.
    RshCrowd crowd(fixture().port(), RshCrowd::refusedRequest);
    crowd.startReconnecting(RshCrowd::addresses(addresses, 1), perAddress);
    QTRY_VERIFY_WITH_TIMEOUT(crowd.closedByDaemon() >= addresses * perAddress, RshPeer::timeoutMs);
    for (int attempt = 0; attempt < 5; ++attempt) {
        const qint64 answerMs = trustedAnswerMs();
        QVERIFY2(answerMs >= 0 && answerMs < promptMs, qPrintable(QString::number(answerMs)));
    }
}

void TestRshDaemon::channelConnectGivesWay_data()
{
    // Whether the trusted client names an error channel, which waits for a
    // connect when all are under way.
    QTest::addColumn<bool>("channel");
    QTest::newRow("naming its channel") << true;
    // Its request has come and needs no connect: it takes a thread at once.
    QTest::newRow("without a channel") << false;
}

void TestRshDaemon::channelConnectGivesWay()
{
    QFETCH(bool, channel);
    constexpr int holdMs = 300;
    constexpr int connects = 2;
    m_Fixture = std::make_unique<DaemonFixture>(0, [](RshOptions& options) {
        options.channelConnects = connects;
        options.channelHoldMs = holdMs;
        options.stringWaitMs = 600000;
        options.maxClients = 1;
        options.errorFoldMs = 0;
    });
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    // Another host's requests name error channels that take the first few of
    // the daemon's connections and never accept the rest, and then say
    // nothing: as many connects as may be under way hang.
    const RshCrowd::Channel taken(RshCrowd::Channel::Kind::Taken);
    std::vector<std::unique_ptr<RshPeer>> connecting;
    for (int index = 0; index < 3 * connects; ++index) {
        RshPeer& peer = *connecting.emplace_back(std::make_unique<RshPeer>());
        peer.setSourceAddress(INADDR_LOOPBACK + 1);
        QVERIFY(peer.connect(fixture().port()) && peer.send(taken.named()));
    }
    QTest::qWait(200);
    QElapsedTimer elapsed;
    elapsed.start();
    ChannelListener listener;
    RshPeer trusted;
    QVERIFY(trusted.connect(fixture().port()));
    if (channel) {
        QVERIFY(trusted.send(QByteArray::number(listener.port()) + '\0'));
        QVERIFY(listener.accept() != 0);
        QVERIFY(trusted.sendStrings({"alice", "root", "echo hi"}));
    } else {
        QVERIFY(trusted.sendStrings({"", "alice", "root", "echo hi"}));
    }
    QCOMPARE(trusted.readToEnd(), granted + "hi\n");
    QVERIFY2(elapsed.elapsed() < (channel ? holdMs : 0) + 3000, qPrintable(QString::number(elapsed.elapsed())));
    if (!channel) {
        for (const auto& peer : connecting)
            QVERIFY(peer->quietFor(0));
        return;
    }
    // One connect gave way and its client was told why; the others keep theirs.
    int told = 0;
    for (const auto& peer : connecting) {
        if (peer->quietFor(holdMs))
            continue;
        QCOMPARE(peer->readToEnd(), tooBusy);
        ++told;
    }
    QCOMPARE(told, 1);
    QVERIFY2(fixture().errors().contains(QStringLiteral("Too many connections of host 127.0.0.2 are waiting")),
             qPrintable(fixture().errors()));
}

void TestRshDaemon::runningRequestsHoldNoThread_data()
{
    // What the other host's clients do while the trusted one comes: run
    // commands that last, or send the rest of their requests a while after
    // their error channels were connected.
    QTest::addColumn<bool>("slowRequest");
    QTest::newRow("long commands") << false;
    QTest::newRow("a slow request") << true;
}

void TestRshDaemon::runningRequestsHoldNoThread()
{
    QFETCH(bool, slowRequest);
    constexpr int slowMs = 500;
    // Fewer threads than requests: a running request holds none, nor does
    // one that has not come whole.
    m_Fixture = std::make_unique<DaemonFixture>(0, [](RshOptions& options) { options.maxClients = 1; });
    fixture().writeTrustFile(trustedAlice + "127.0.0.2 alice\n");
    QVERIFY(fixture().start());
    std::array<RshPeer, 2> holders;
    std::array<ChannelListener, 2> channels;
    for (std::size_t index = 0; index < holders.size(); ++index) {
        RshPeer& peer = holders[index];
        peer.setSourceAddress(INADDR_LOOPBACK + 1);
        QVERIFY(peer.connect(fixture().port()));
        if (slowRequest) {
            QVERIFY(channels[index].port() != 0);
            QVERIFY(peer.send(QByteArray::number(channels[index].port()) + '\0'));
            QVERIFY(channels[index].accept() != 0);
        } else {
            QVERIFY(peer.sendStrings({"", "alice", "root", "sleep 60"}));
            QCOMPARE(peer.read(1), granted);
        }
    }
    QElapsedTimer elapsed;
    elapsed.start();
    RshPeer trusted;
    QVERIFY(request(trusted, {"", "alice", "root", "echo hi"}));
    QCOMPARE(trusted.readToEnd(), granted + "hi\n");
    QVERIFY2(elapsed.elapsed() < 3000, qPrintable(QString::number(elapsed.elapsed())));
    if (!slowRequest) {
        for (RshPeer& peer : holders)
            QVERIFY(peer.quietFor(0));
        return;
    }
    QTest::qWait(slowMs);
    for (RshPeer& peer : holders)
        QVERIFY(peer.sendStrings({"alice", "root", "echo slow"}));
    for (RshPeer& peer : holders)
        QCOMPARE(peer.readToEnd(), granted + "slow\n");
}

void TestRshDaemon::errorOutputBounded()
{
    // The process's own error output, a file here.
    m_Fixture = std::make_unique<DaemonFixture>(0, [](RshOptions& options) { options.errors = {}; });
    ErrorOutputCapture capture;
    QVERIFY(fixture().start());
    QElapsedTimer elapsed;
    elapsed.start();
    // Each refused with a line on the error output.
    constexpr int refusals = 3000;
    for (int index = 0; index < refusals; ++index) {
        RshPeer peer;
        QVERIFY(peer.connect(fixture().port(), false));
        peer.reset();
    }
    // Accepted after all of them.
    RshPeer last;
    QVERIFY(last.connect(fixture().port(), false));
    QCOMPARE(last.readToEnd(), refused);
    const qint64 seconds = elapsed.elapsed() / 1000 + 1;
    const QByteArray written = capture.written();
    // A burst, then a few lines a second, each well below 100 bytes.
    const qint64 bound = 100 * (ErrorLog::burstLines + ErrorLog::linesPerSecond * seconds);
    QVERIFY2(written.size() <= bound, qPrintable(QStringLiteral("%1 bytes in %2 s").arg(written.size()).arg(seconds)));
    QVERIFY(written.contains("Client port outside the 512-1023 range!\n"));
}

void TestRshDaemon::floodKeepsOtherLines_data()
{
    // The flood, how many requests for root, each from an address of its
    // own, come in it, and the count of the flood's lines that is written
    // once its moment is over, without another line.
    QTest::addColumn<int>("flood");
    QTest::addColumn<int>("forRoot");
    QTest::addColumn<QString>("counted");
    // Connections from ports above the reserved ones, each refused with the
    // same line.
    QTest::newRow("one line again and again") << 0 << 1 << "lines about 127.0.0.1 in 1 s, the last:";
    // Requests of one address that each name a new local user.
    QTest::newRow("distinct lines") << 1 << 3 << "lines about 127.0.0.2 in 1 s, the last:";
    // Requests for root from four addresses, each with a new remote user.
    QTest::newRow("root from four addresses")
        << 2 << 3 << "requests for root from 127.0.0.2 in 1 s, the last as mallory";
}

void TestRshDaemon::floodKeepsOtherLines()
{
    QFETCH(int, flood);
    QFETCH(int, forRoot);
    QFETCH(QString, counted);
    m_Fixture = std::make_unique<DaemonFixture>(0, [](RshOptions& options) {
        DaemonFixture::withoutHostNames(options);
        options.errorFoldMs = 1000;
    });
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    QElapsedTimer elapsed;
    elapsed.start();
    // Each refused with a line, as fast as they are answered, until the
    // requests below are answered.
    std::atomic<bool> flooding = true;
    std::atomic<int> refusals = 0;
    std::thread flooder([this, flood, &flooding, &refusals] {
        for (int index = 0; flooding; ++index) {
            RshPeer peer;
            peer.setSourceAddress(INADDR_LOOPBACK + 1 + quint32(flood == 2 ? index % 4 : 0));
            const QByteArray number = QByteArray::number(index);
            const bool refusedOnce =
                flood == 0 ? peer.connect(fixture().port(), false)
                           : request(peer, flood == 1 ? QList<QByteArray>{"", "mallory", "nouser" + number, "id"}
                                                      : QList<QByteArray>{"", "mallory" + number, "root", "id"})
                                 && peer.readLine() == refused;
            if (refusedOnce)
                ++refusals;
            peer.reset();
        }
    });
    const auto endFlood = qScopeGuard([&flooding, &flooder] {
        flooding = false;
        if (flooder.joinable())
            flooder.join();
    });
    // More than the ration lets out at once.
    QTRY_VERIFY_WITH_TIMEOUT(refusals > 4 * ErrorLog::burstLines, RshPeer::timeoutMs);
    for (int index = 0; index < forRoot; ++index) {
        RshPeer asRoot;
        asRoot.setSourceAddress(INADDR_LOOPBACK + 10 + quint32(index));
        QVERIFY(request(asRoot, {"", "carol" + QByteArray::number(index), "root", "id -un"}));
        QCOMPARE(asRoot.readToEnd(), refused);
    }
    for (int index = 0; index < forRoot; ++index)
        QTRY_VERIFY2(fixture().errors().contains(QStringLiteral(" and user carol%1...\n").arg(index)),
                     qPrintable(fixture().errors().right(2000)));
    flooding = false;
    flooder.join();
    // The flood's count comes when its moment is over, no other line after it.
    QTRY_VERIFY2_WITH_TIMEOUT(fixture().errors().contains(counted), qPrintable(fixture().errors().right(2000)), 5000);
    const qint64 seconds = elapsed.elapsed() / 1000 + 1;
    // Two lines a second for each flooding address, each well below 200 bytes.
    const qint64 bound = 200 * (ErrorLog::burstLines + 4 * 2 * seconds);
    QVERIFY2(fixture().errors().size() <= bound, qPrintable(QStringLiteral("%1 bytes in %2 s after %3 refusals")
                                                                .arg(fixture().errors().size())
                                                                .arg(seconds)
                                                                .arg(refusals.load())));
}

void TestRshDaemon::stalledErrorOutput_data()
{
    QTest::addColumn<bool>("socket");
    QTest::newRow("pipe") << false;
    QTest::newRow("socket") << true;
}

void TestRshDaemon::stalledErrorOutput()
{
    QFETCH(bool, socket);
    // The process's error output, full, its reader reading no more.
    int ends[2];
    QCOMPARE(socket ? socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) : pipe2(ends, O_CLOEXEC), 0);
    int writing = socket ? ends[0] : ends[1];
    const int reading = socket ? ends[1] : ends[0];
    if (!socket) {
        fcntl(writing, F_SETPIPE_SZ, 4096);
        QCOMPARE(fcntl(writing, F_SETFL, O_NONBLOCK), 0);
    }
    const QByteArray filling(4096, 'x');
    while (socket ? ::send(writing, filling.constData(), filling.size(), MSG_DONTWAIT) > 0
                  : ::write(writing, filling.constData(), filling.size()) > 0) {
    }
    // As the process's own would wait.
    QCOMPARE(fcntl(writing, F_SETFL, 0), 0);
    const int saved = dup(STDERR_FILENO);
    QVERIFY(saved >= 0);
    QCOMPARE(dup2(writing, STDERR_FILENO), STDERR_FILENO);
    // The reader goes at the end, which ends a write that waits for it.
    const auto restore = qScopeGuard([&] {
        dup2(saved, STDERR_FILENO);
        ::close(saved);
        ::close(reading);
        ::close(writing);
    });
    m_Fixture = std::make_unique<DaemonFixture>(0, [](RshOptions& options) { options.errors = {}; });
    fixture().writeTrustFile(trustedAlice);
    QVERIFY(fixture().start());
    for (int index = 0; index < 5; ++index) {
        RshPeer stranger;
        QVERIFY(stranger.connect(fixture().port(), false));
        QCOMPARE(stranger.readToEnd(), refused);
    }
    const qint64 answerMs = trustedAnswerMs();
    QVERIFY2(answerMs >= 0 && answerMs < promptMs, qPrintable(QString::number(answerMs)));
}

void TestRshDaemon::notRootCannotStart()
{
    // A user who may not bind the rsh port gets the fatal line, and the
    // daemon does not count as started.
    DaemonFixture reserved(514);
    {
        const UnprivilegedScope unprivileged;
        QVERIFY(!reserved.start());
    }
    QVERIFY(!reserved.daemon().isRunning());
    QCOMPARE(reserved.errors(), QStringLiteral("*** [0] ERROR: Cannot bind to the rshd daemon port.\n"
                                               "[0] Winsock error: The requested address is a broadcast address.\n"));
}

void TestRshDaemon::portInUseCannotStart()
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(fixture().port()));
    QCOMPARE(bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    QCOMPARE(listen(socket, 1), 0);
    QVERIFY(!fixture().start());
    ::close(socket);
    QVERIFY(!fixture().daemon().isRunning());
    QVERIFY(
        fixture().errors().endsWith(QStringLiteral("[0] Winsock error: The specified address is already in use.\n")));
}

KESTREL_ROOT_TEST_MAIN(TestRshDaemon, QCoreApplication)
#include "tst_rshdaemon.moc"
