// Debian's rsh and rcp against the daemon on the rsh port of loopback, as a
// server runs them: commands with their output and error output, the trust
// file and the question for an unknown client, and copies both ways that
// arrive byte for byte.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/modules/rshlink/CopiedFiles.h"
#include "tests/modules/rshlink/DaemonFixture.h"
#include "tests/modules/rshlink/LoginAccount.h"
#include "tests/modules/rshlink/OwnNetwork.h"
#include "tests/modules/rshlink/RshBurst.h"
#include "tests/modules/rshlink/RshClients.h"
#include "tests/modules/rshlink/RshCrowd.h"
#include "tests/modules/rshlink/RshPeer.h"
#include "tests/modules/rshlink/SystemLinkGuardOff.h"
#include "tests/support/FileContents.h"
#include "tests/support/OrdinaryUser.h"

// Runs the rsh and rcp clients as separate processes against a DaemonFixture that every case gets
// afresh: init builds it with a trust line for root on loopback, a case may rebuild it with
// adjusted options through makeFixture, start must come before any client runs, and cleanup drops
// it. Each client run comes back as a ClientRun with output, error output and exit code, which the
// cases compare byte for byte. Crowds and bursts of raw connections (RshCrowd, rshBurst, and
// RshPeer through requestFrom) load the daemon while a real client's request is timed beside them.
// The metatype declaration lets the optional channel kind be a Qt Test data column.
Q_DECLARE_METATYPE(std::optional<RshCrowd::Channel::Kind>)

namespace {
// Every client and raw peer aims at this loopback address, and it is the address the trust line
// written by makeFixture names.
const QString host = QStringLiteral("127.0.0.1");

QStringList rshArguments(const QString& command)
{
    return {QStringLiteral("-n"), QStringLiteral("-l"), QStringLiteral("root"), host, command};
}

QString remote(const QString& path)
{
    return host + QLatin1Char(':') + path;
}

// Debian's rsh, started with the arguments and without input.
std::unique_ptr<QProcess> startRsh(const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    // Null input means the child never waits on the test's own standard input.
    process->setStandardInputFile(QProcess::nullDevice());
    process->start(rshClients::program(QStringLiteral("rsh")), arguments);
    return process;
}

// A raw request of root from the address (in host order), and its error
// channel when it names one; false when it could not be sent.
bool requestFrom(RshPeer& peer, quint32 address, const QByteArray& command, ChannelListener* channel = nullptr)
{
    // Must be set before connect so that the daemon sees the request come from that address;
    // INADDR_LOOPBACK + 4, for example, is 127.0.0.5.
    peer.setSourceAddress(address);
    if (!peer.connect(RshPeer::rshPort()))
        return false;
    // Without a listener the port field is the empty string, so no error channel is named and the
    // whole request goes in one send.
    if (!channel)
        return peer.sendStrings({"", "root", "root", command});
    // The port digits and their NUL go first, and the daemon connects back to the listener, which
    // has to be accepted before the user names and the command follow; the && chain stops at the
    // first step that fails.
    return peer.send(QByteArray::number(channel->port()) + '\0') && channel->accept() != 0
           && peer.sendStrings({"root", "root", command});
}
} // namespace

// Each private slot is one Qt Test case, a slot ending in _data fills the rows of the slot of the
// same name, and init and cleanup wrap every case with a fresh fixture.
class TestRshClients : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs once, before the first init; a skip here skips every case.
    void initTestCase();
    void init();
    void cleanup();
    void rshCommand();
    void rshErrorOutput();
    void rshInputEndsFirst();
    void rshServedInCrowd_data();
    void rshServedInCrowd();
    void servedBesideCompleteCrowd_data();
    void servedBesideCompleteCrowd();
    void rshBurstFromOneHost();
    void unknownClientAsked_data();
    void unknownClientAsked();
    void busyHostToldSo();
    void busyHostsExtraRequestTold();
    void busyHostsLeaveOthersServed();
    void parallelJobRunnerServed();
    void servedBesideStalledNameLookups();
    void trustedBurstBesideChannelCrowd();
    void plusTrustsEveryone();
    void rcpToWorkstation_data();
    void rcpToWorkstation();
    void rcpFromWorkstation_data();
    void rcpFromWorkstation();
    void rcpTrees();
    void rcpWildcards();
    void rcpWildcardTarget();
    void rcpSeveralFilesIntoDirectory();
    void rcpOntoFileAsDirectory();
    void rcpDirectoryWithoutRecursion();
    void rshAsLocalUser();
    void closedInstallation_data();
    void closedInstallation();
    void unrunnableProgramRefused_data();
    void unrunnableProgramRefused();
    void rcpRelativeToHome();
    void rcpKeepsPrivateMode();
    void rcpSkipsLineFeedName();
    void rcpTargetLinkNotFollowed_data();
    void rcpTargetLinkNotFollowed();
    void rcpLinkOneFolderUpNotFollowed_data();
    void rcpLinkOneFolderUpNotFollowed();
    void rshRestrictedShell();
    void rcpExpandsTheAccountsEnvironment();

private:
    // The daemon on the rsh port, not started yet, and the folders of the copies.
    bool makeFixture(const std::function<void(RshOptions&)>& adjust = {});
    // Debian's rsh and rcp, each attempt served within the time; the copy
    // sends local/file.bin, whose content it is.
    void rshAndRcpServed(const QByteArray& content, int withinMs, const std::function<void()>& alsoServed = {});
    // Fills the size column shared by the two rcp size cases; it is called from their _data slots.
    void sizes();
    // Paths under the fixture's working folder; valid only while m_Fixture is set, that is between
    // init and cleanup.
    QString work(const QString& name) const { return m_Fixture->workPath(name); }

    // Replaced by init and by each makeFixture call, and reset in cleanup, so no daemon outlives
    // its case.
    std::unique_ptr<DaemonFixture> m_Fixture;
};

void TestRshClients::initTestCase()
{
    // An empty reason means the clients can be run; any other reason skips the whole class instead
    // of failing each case.
    if (const QByteArray reason = rshClients::unavailable(); !reason.isEmpty())
        QSKIP(reason.constData());
    // The default login account and the restricted-shell account must both exist before any case
    // names them with -l.
    QVERIFY(loginAccount::ensure());
    QVERIFY(loginAccount::ensure(loginAccount::restrictedName, loginAccount::restrictedShell));
}

void TestRshClients::init()
{
    QVERIFY(makeFixture());
}

bool TestRshClients::makeFixture(const std::function<void(RshOptions&)>& adjust)
{
    // Assigning a new fixture drops the one init built, so a case that calls this with options
    // gets only the adjusted daemon.
    m_Fixture = std::make_unique<DaemonFixture>(DaemonFixture::rshPort, adjust);
    // The clients run as root here: that is the remote user.
    m_Fixture->writeTrustFile("127.0.0.1 root\n");
    // local is the client's side and target the daemon's; a false result, from either folder
    // failing, fails init or the calling case.
    return QDir().mkpath(work(QStringLiteral("local"))) && QDir().mkpath(work(QStringLiteral("target")));
}

void TestRshClients::cleanup()
{
    m_Fixture.reset();
}

void TestRshClients::rshCommand()
{
    QVERIFY(m_Fixture->start());
    const ClientRun run = rshClients::run(QStringLiteral("rsh"), rshArguments(QStringLiteral("echo hi")));
    // The client strips the leading status byte that raw peers below still see, so the output is
    // exactly the command's.
    QCOMPARE(run.output, QByteArray("hi\n"));
    QCOMPARE(run.errors, QByteArray());
    QCOMPARE(run.exitCode, 0);
}

void TestRshClients::rshErrorOutput()
{
    QVERIFY(m_Fixture->start());
    const ClientRun run =
        rshClients::run(QStringLiteral("rsh"), rshArguments(QStringLiteral("echo out; echo err >&2; echo more")));
    // stdout keeps its two lines in order around the middle one, which arrives only as error
    // output.
    QCOMPARE(run.output, QByteArray("out\nmore\n"));
    QCOMPARE(run.errors, QByteArray("err\n"));
}

void TestRshClients::rshInputEndsFirst()
{
    QVERIFY(m_Fixture->start());
    // Without -n rsh shuts its sending side at the end of its input and reads
    // on: the command runs to its end all the same.
    const ClientRun run = rshClients::run(QStringLiteral("rsh"), {QStringLiteral("-l"), QStringLiteral("root"), host,
                                                                  QStringLiteral("sleep 1; echo done")});
    // The sleep makes the output come well after the client's input has ended and its sending side
    // is shut.
    QCOMPARE(run.output, QByteArray("done\n"));
    QCOMPARE(run.errors, QByteArray());
    QCOMPARE(run.exitCode, 0);
}

void TestRshClients::rshServedInCrowd_data()
{
    // Connections from reserved ports of many loopback addresses, each with
    // one byte and then nothing, more than the daemon lets wait; or each
    // naming an error channel, which takes a thread, and then nothing.
    QTest::addColumn<std::optional<RshCrowd::Channel::Kind>>("channel");
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("perAddress");
    // No channel kind: the test then gives the crowd the one byte "5" to send on each connection.
    const std::optional<RshCrowd::Channel::Kind> none;
    // 20 addresses × 13 connections = 260; the next row has 64 × 5 = 320.
    QTest::newRow("a byte, 20 addresses") << none << 20 << 13;
    QTest::newRow("a byte, 64 addresses") << none << 64 << 5;
    // 320 / addresses connections per address, 8 → 40, 20 → 16, 64 → 5, so every channel row
    // totals 320.
    for (const int addresses : {8, 20, 64}) {
        QTest::addRow("its error channel taken, %d addresses", addresses)
            << std::optional(RshCrowd::Channel::Kind::Taken) << addresses << 320 / addresses;
    }
    // 20 × 16 = 320 again, this time naming a port that refuses the daemon.
    QTest::newRow("its error channel refused, 20 addresses")
        << std::optional(RshCrowd::Channel::Kind::Refused) << 20 << 16;
}

void TestRshClients::rshServedInCrowd()
{
    QFETCH(std::optional<RshCrowd::Channel::Kind>, channel);
    QFETCH(int, addresses);
    QFETCH(int, perAddress);
    QVERIFY(m_Fixture->start());
    // The crowd's source addresses are shared by gather and startReturning below.
    const std::vector<quint32> crowdAddresses = RshCrowd::addresses(addresses, 1);
    std::optional<RshCrowd::Channel> named;
    // emplace builds the channel inside the QVERIFY, and the bytes it names must not be empty,
    // because every crowd connection sends them.
    if (channel)
        QVERIFY(!named.emplace(*channel).named().isEmpty());
    // Each crowd connection sends either the channel's naming or the lone byte "5".
    RshCrowd crowd(m_Fixture->port(), named ? named->named() : QByteArray("5"));
    // All perAddress connections from each address must be open before any client runs, 320 of
    // them in most rows.
    QVERIFY(crowd.gather(crowdAddresses, perAddress));
    crowd.startReturning(crowdAddresses);
    // Each of the two attempts is timed on its own, with the crowd in place the whole time.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QElapsedTimer elapsed;
        elapsed.start();
        const ClientRun run = rshClients::run(QStringLiteral("rsh"), rshArguments(QStringLiteral("echo hi")));
        QCOMPARE(run.errors, QByteArray());
        QCOMPARE(run.output, QByteArray("hi\n"));
        // Served within a few seconds, also on a busy machine.
        QVERIFY2(elapsed.elapsed() < 5000, qPrintable(QString::number(elapsed.elapsed())));
    }
}

void TestRshClients::servedBesideCompleteCrowd_data()
{
    // The rows come from RshCrowd and carry the addresses and perAddress columns fetched below.
    RshCrowd::addReconnectingRows();
}

void TestRshClients::servedBesideCompleteCrowd()
{
    QFETCH(int, addresses);
    QFETCH(int, perAddress);
    // Rebuilds the daemon with the withoutHostNames option before it is started.
    QVERIFY(makeFixture(DaemonFixture::withoutHostNames));
    QVERIFY(m_Fixture->start());
    // 100003 bytes, not a round size, as the file rshAndRcpServed copies each round.
    const QByteArray content = binaryContent(100003);
    writeAll(work(QStringLiteral("local/file.bin")), content);
    // refusedRequest makes every crowd connection send a complete request that the daemon refuses.
    RshCrowd crowd(m_Fixture->port(), RshCrowd::refusedRequest);
    crowd.startReconnecting(RshCrowd::addresses(addresses, 1), perAddress);
    // Timing starts only after the daemon has closed at least addresses × perAddress connections,
    // so the crowd is in full swing; RshPeer::timeoutMs bounds the wait.
    QTRY_VERIFY_WITH_TIMEOUT(crowd.closedByDaemon() >= addresses * perAddress, RshPeer::timeoutMs);
    // Both served within a few seconds, also on a busy machine.
    rshAndRcpServed(content, 8000);
}

void TestRshClients::rshAndRcpServed(const QByteArray& content, int withinMs, const std::function<void()>& alsoServed)
{
    // Three rounds, each timed from before alsoServed to after the copy is read back.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QElapsedTimer elapsed;
        elapsed.start();
        if (alsoServed) {
            // QVERIFY and QCOMPARE inside the callable only return from the callable itself, so
            // its failure has to be read here to end the round.
            alsoServed();
            if (QTest::currentTestFailed())
                return;
        }
        const ClientRun run = rshClients::run(QStringLiteral("rsh"), rshArguments(QStringLiteral("echo hi")));
        QCOMPARE(run.errors, QByteArray());
        QCOMPARE(run.output, QByteArray("hi\n"));
        // copy0.bin, copy1.bin, copy2.bin: a new target each round, so a leftover from an earlier
        // round cannot pass the comparison.
        const QString copy = work(QStringLiteral("target/copy%1.bin").arg(attempt));
        const ClientRun copied =
            rshClients::run(QStringLiteral("rcp"), {work(QStringLiteral("local/file.bin")), remote(copy)});
        QCOMPARE(copied.errors, QByteArray());
        QCOMPARE(readAll(copy), content);
        QVERIFY2(elapsed.elapsed() < withinMs, qPrintable(QString::number(elapsed.elapsed())));
    }
}

void TestRshClients::rshBurstFromOneHost()
{
    QVERIFY(m_Fixture->start());
    // Requests at once from one host, more than it may have served at once:
    // a sample of them by rsh, each with its error channel, the rest by a
    // client of its own (tst_rshdaemon sends 200 that way).
    constexpr int byRsh = 20;
    // clients counts both kinds: indexes 0 to 19 go by rsh, and 20 to 99 are the 80 raw requests
    // of the burst.
    constexpr int clients = 100;
    std::vector<std::unique_ptr<QProcess>> rshRuns;
    for (int index = 0; index < byRsh; ++index) {
        // Started without waiting for them, so all the rsh runs overlap the raw burst.
        auto& process = rshRuns.emplace_back(std::make_unique<QProcess>());
        process->setStandardInputFile(QProcess::nullDevice());
        process->start(rshClients::program(QStringLiteral("rsh")),
                       rshArguments(QStringLiteral("echo rsh%1; echo err%1 >&2").arg(index)));
    }
    QList<QByteArray> commands;
    for (int index = byRsh; index < clients; ++index)
        commands.append("echo " + QByteArray::number(index));
    // Empty when the burst could not be completed; otherwise one reply for each command, in the
    // order of the commands.
    const std::optional<QList<QByteArray>> answers =
        rshBurst::answers(m_Fixture->port(), rshBurst::requestsOf("root", commands));
    QVERIFY(answers);
    for (qsizetype index = 0; index < answers->size(); ++index)
        QCOMPARE(answers->at(index), '\0' + QByteArray::number(byRsh + index) + '\n');
    for (int index = 0; index < byRsh; ++index) {
        QProcess& process = *rshRuns[std::size_t(index)];
        // Each rsh is awaited in turn, and its error line proves it got its error channel in the
        // crush.
        QVERIFY(process.waitForFinished(RshPeer::timeoutMs));
        QCOMPARE(process.readAllStandardError(), "err" + QByteArray::number(index) + '\n');
        QCOMPARE(process.readAllStandardOutput(), "rsh" + QByteArray::number(index) + '\n');
        QCOMPARE(process.exitCode(), 0);
    }
}

void TestRshClients::unknownClientAsked_data()
{
    QTest::addColumn<QString>("localUser");
    QTest::addColumn<bool>("yes");
    // The trust file below names only alice, so a request from root for this account is unknown
    // and raises the question.
    const QString other = QString::fromLatin1(loginAccount::name);
    QTest::newRow("yes") << other << true;
    QTest::newRow("no") << other << false;
    // No answer lets a stranger in as root: it is not even asked.
    QTest::newRow("as root") << "root" << true;
}

void TestRshClients::unknownClientAsked()
{
    QFETCH(QString, localUser);
    QFETCH(bool, yes);
    // Overwrites the root line makeFixture wrote, so root from loopback is no longer trusted for
    // any account.
    m_Fixture->writeTrustFile("127.0.0.1 alice\n");
    QVERIFY(m_Fixture->start());
    // The answer is given to the prompt before the client runs and is used when the question
    // comes.
    m_Fixture->prompt().answer(yes);
    const ClientRun run = rshClients::run(QStringLiteral("rsh"), {QStringLiteral("-n"), QStringLiteral("-l"), localUser,
                                                                  host, QStringLiteral("echo hi")});
    // For the root account no question is raised at all, so the prepared yes is never used.
    const bool asked = localUser != QStringLiteral("root");
    QCOMPARE(m_Fixture->prompt().asked().size(), asked ? 1 : 0);
    if (asked)
        QCOMPARE(m_Fixture->prompt().asked().first().second, QStringLiteral("root"));
    if (yes && asked) {
        QCOMPARE(run.output, QByteArray("hi\n"));
        // The first member is the client as the question showed it; the accepted line records it
        // with the client user and the account, e.g. "#accepted <shown> root <account>".
        const QByteArray shown = m_Fixture->prompt().asked().first().first.toLatin1();
        QCOMPARE(m_Fixture->trustFileContent(),
                 "127.0.0.1 alice\n#accepted " + shown + " root " + localUser.toLatin1() + "\n");
    } else {
        QCOMPARE(run.output, QByteArray());
        // A refusal leaves the trust file exactly as written.
        QVERIFY2(run.errors.contains("Permission Denied"), run.errors.constData());
        QCOMPARE(m_Fixture->trustFileContent(), QByteArray("127.0.0.1 alice\n"));
    }
}

void TestRshClients::busyHostToldSo()
{
    // A second account, so the second request asks for something other than the one already
    // waiting for its answer.
    QVERIFY(loginAccount::ensure(loginAccount::secondName));
    m_Fixture->writeTrustFile("127.0.0.1 alice\n");
    QVERIFY(m_Fixture->start());
    // While the host's question is open, its request for another account
    // raises none: the host has one waiting already.
    QProcess asked;
    asked.setStandardInputFile(QProcess::nullDevice());
    asked.start(rshClients::program(QStringLiteral("rsh")),
                {QStringLiteral("-n"), QStringLiteral("-l"), QString::fromLatin1(loginAccount::name), host,
                 QStringLiteral("echo hi")});
    // Blocks until the first request's question is open, polling for up to RshPeer::timeoutMs.
    QTRY_COMPARE_WITH_TIMEOUT(m_Fixture->prompt().open(), 1, RshPeer::timeoutMs);
    const ClientRun other = rshClients::run(QStringLiteral("rsh"), {QStringLiteral("-n"), QStringLiteral("-l"),
                                                                    QString::fromLatin1(loginAccount::secondName), host,
                                                                    QStringLiteral("echo hi")});
    QCOMPARE(other.output, QByteArray());
    QVERIFY2(other.errors.contains("too many connections from your host; try again"), other.errors.constData());
    // rsh exits with 1 after the daemon's refusal text.
    QCOMPARE(other.exitCode, 1);
    // The user's No is a refused access.
    m_Fixture->prompt().answer(false);
    QVERIFY(asked.waitForFinished(RshPeer::timeoutMs));
    QVERIFY2(asked.readAllStandardError().contains("Permission Denied"), "no refusal");
    QCOMPARE(asked.readAllStandardOutput(), QByteArray());
    // Only one question was ever raised: the second request was told it was busy instead.
    QCOMPARE(m_Fixture->prompt().asked().size(), 1);
}

void TestRshClients::busyHostsExtraRequestTold()
{
    constexpr int waitMs = 1500;
    // Two commands of one host may run at once; an extra request waits waitMs, 1500 ms, before it
    // is told to try again.
    QVERIFY(makeFixture([](RshOptions& options) {
        options.runningPerAddress = 2;
        options.runningWaitMs = waitMs;
        // The lines are looked for below, each by its own.
        options.errorFoldMs = 0;
    }));
    QVERIFY(m_Fixture->start());
    // As many commands that last as the host may have running.
    std::vector<std::unique_ptr<QProcess>> running;
    // Kills and reaps the lasting clients on every way out of the case, failing checks included,
    // so none outlives it.
    const auto endRunning = qScopeGuard([&running] {
        for (const auto& process : running) {
            process->kill();
            process->waitForFinished();
        }
    });
    // Two commands that outlast every wait in this case, one per place the host may have running.
    for (const char* lasting : {"sleep 40", "tail -f /dev/null"}) {
        running.push_back(startRsh(rshArguments(QStringLiteral("echo started; ") + QLatin1String(lasting))));
        // The echo before each shows its command has started, so both places are taken before the
        // next request is sent.
        QVERIFY(running.back()->waitForReadyRead(RshPeer::timeoutMs));
    }
    // A request waits while none of them ends, and is then told.
    const QByteArray told("too many requests of your host are running; try again later");
    QElapsedTimer elapsed;
    elapsed.start();
    const ClientRun rsh = rshClients::run(QStringLiteral("rsh"), rshArguments(QStringLiteral("echo hi")));
    QVERIFY2(rsh.errors.contains(told), rsh.errors.constData());
    QCOMPARE(rsh.output, QByteArray());
    QCOMPARE(rsh.exitCode, 1);
    // The told request must have waited at least 1500 ms and been answered less than 6000 ms after
    // that.
    QVERIFY2(elapsed.elapsed() >= waitMs && elapsed.elapsed() < waitMs + 6000,
             qPrintable(QString::number(elapsed.elapsed())));
    writeAll(work(QStringLiteral("local/file.bin")), "content");
    const ClientRun rcp = rshClients::run(
        QStringLiteral("rcp"), {work(QStringLiteral("local/file.bin")), remote(work(QStringLiteral("target")))});
    QVERIFY2(rcp.errors.contains(told), rcp.errors.constData());
    QCOMPARE(rcp.exitCode, 1);
    // The refused rcp leaves nothing in the target folder.
    QVERIFY(!QFile::exists(work(QStringLiteral("target/file.bin"))));
    // One that waits while one of them ends starts then, told why it waited.
    const std::unique_ptr<QProcess> waiting = startRsh(rshArguments(QStringLiteral("echo hi")));
    // Three waits in the daemon's errors, the rsh and rcp above and this one, before a place is
    // freed.
    QTRY_COMPARE_WITH_TIMEOUT(m_Fixture->errors().count(QStringLiteral("waits for its turn")), 3, RshPeer::timeoutMs);
    // Killing the first lasting client frees one of the two places, and the waiting request runs.
    running.front()->kill();
    QVERIFY(waiting->waitForFinished(RshPeer::timeoutMs));
    QCOMPARE(waiting->readAllStandardOutput(), QByteArray("hi\n"));
    QVERIFY2(waiting->readAllStandardError().contains(
                 "Waiting for its turn: 2 requests of your host are running, as many as one host may run at once."),
             qPrintable(m_Fixture->errors()));
    QCOMPARE(waiting->exitCode(), 0);
}

void TestRshClients::busyHostsLeaveOthersServed()
{
    // Four hosts, this one among them, each with commands that last: as
    // many as the daemon has threads.
    QByteArray trusted;
    for (quint32 address = 0; address < 5; ++address)
        trusted += "127.0.0." + QByteArray::number(address + 1) + " root\n";
    m_Fixture->writeTrustFile(trusted);
    QVERIFY(m_Fixture->start());
    std::vector<std::unique_ptr<RshPeer>> busy;
    // Four hosts × 8 requests = 32 lasting commands; odd indexes sleep 20 s and even ones tail
    // without end.
    for (quint32 address = 0; address < 4; ++address) {
        for (int index = 0; index < 8; ++index) {
            RshPeer& peer = *busy.emplace_back(std::make_unique<RshPeer>());
            QVERIFY(requestFrom(peer, INADDR_LOOPBACK + address,
                                index % 2 ? "echo started; sleep 20" : "echo started; tail -f /dev/null"));
        }
    }
    // read(9) takes the NUL status byte and "started\n", 1 + 8 bytes, which shows every lasting
    // command is running.
    for (const auto& peer : busy)
        QCOMPARE(peer->read(9), QByteArray(1, '\0') + "started\n");
    // Another host's requests, with and without an error channel, and the
    // busy host's next rsh and rcp, are served at once.
    const auto servedSoon = [](const QElapsedTimer& elapsed) { return QStringLiteral("%1 ms").arg(elapsed.elapsed()); };
    QElapsedTimer elapsed;
    elapsed.start();
    RshPeer other;
    QVERIFY(requestFrom(other, INADDR_LOOPBACK + 4, "echo other"));
    QCOMPARE(other.readToEnd(), QByteArray(1, '\0') + "other\n");
    ChannelListener channel;
    RshPeer otherWithChannel;
    QVERIFY(requestFrom(otherWithChannel, INADDR_LOOPBACK + 4, "echo out; echo err >&2", &channel));
    QCOMPARE(otherWithChannel.readToEnd(), QByteArray(1, '\0') + "out\n");
    // The error line arrives only over the connection the daemon opened to the listener.
    QCOMPARE(channel.readToEnd(), QByteArray("err\n"));
    const ClientRun rsh = rshClients::run(QStringLiteral("rsh"), rshArguments(QStringLiteral("echo hi")));
    QCOMPARE(rsh.output, QByteArray("hi\n"));
    QCOMPARE(rsh.errors, QByteArray());
    writeAll(work(QStringLiteral("local/file.bin")), "content");
    const ClientRun rcp = rshClients::run(
        QStringLiteral("rcp"), {work(QStringLiteral("local/file.bin")), remote(work(QStringLiteral("target")))});
    QCOMPARE(rcp.errors, QByteArray());
    QCOMPARE(readAll(work(QStringLiteral("target/file.bin"))), QByteArray("content"));
    // Within a few seconds all told, also on a busy machine: the commands
    // last far longer.
    QVERIFY2(elapsed.elapsed() < 8000, qPrintable(servedSoon(elapsed)));
    // Each busy peer must be quiet now, its command still running and sending nothing more.
    for (const auto& peer : busy)
        QVERIFY(peer->quietFor(0));
}

void TestRshClients::parallelJobRunnerServed()
{
    QVERIFY(m_Fixture->start());
    // A job runner's commands at once, more than the daemon has threads.
    constexpr int jobs = 40;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int index = 0; index < jobs; ++index)
        runs.push_back(startRsh(rshArguments(QStringLiteral("sleep 3; echo tok-%1").arg(index))));
    // Each run is matched to its own token: run 0 must print exactly "tok-0".
    for (int index = 0; index < jobs; ++index) {
        QProcess& run = *runs[std::size_t(index)];
        QVERIFY(run.waitForFinished(RshPeer::timeoutMs));
        QCOMPARE(run.readAllStandardError(), QByteArray());
        QCOMPARE(run.readAllStandardOutput(), "tok-" + QByteArray::number(index) + '\n');
        QCOMPARE(run.exitCode(), 0);
    }
    // And through xargs, 16 at a time.
    QProcess xargs;
    xargs.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("seq 1 32 | xargs -P 16 -I{} %1 -n -l root %2 'sleep 1; echo tok-{}'")
                                   .arg(rshClients::program(QStringLiteral("rsh")), host)});
    QVERIFY(xargs.waitForFinished(RshPeer::timeoutMs));
    QCOMPARE(xargs.readAllStandardError(), QByteArray());
    QCOMPARE(xargs.exitCode(), 0);
    // Split on line ends; the empty piece after the last line feed is removed, leaving 32 tokens.
    QList<QByteArray> tokens = xargs.readAllStandardOutput().split('\n');
    tokens.removeAll(QByteArray());
    QCOMPARE(tokens.size(), 32);
    // The parallel runs finish in any order, so each token is only looked up, not matched by
    // position.
    for (int index = 1; index <= 32; ++index)
        QVERIFY(tokens.contains("tok-" + QByteArray::number(index)));
}

void TestRshClients::servedBesideStalledNameLookups()
{
    KESTREL_IN_OWN_NETWORK();
    const OwnNetwork network;
    // A non-empty failure text means the network could not be set up, and the text is shown.
    QVERIFY2(network.failure().isEmpty(), qPrintable(network.failure()));
    QVERIFY(m_Fixture->start());
    const QByteArray content = binaryContent(100003);
    writeAll(work(QStringLiteral("local/file.bin")), content);
    // A request from each of 300 addresses, whose names never come, each back
    // as soon as it is closed.
    RshCrowd crowd(m_Fixture->port(), RshCrowd::refusedRequest);
    // 300 addresses with one connection each, kept coming back as the daemon closes them.
    crowd.startReconnecting(RshCrowd::addresses(300, 1), 1);
    // Blocks until the daemon has closed at least 300 of them.
    QTRY_VERIFY_WITH_TIMEOUT(crowd.closedByDaemon() >= 300, RshPeer::timeoutMs);
    // Past the wait for the names its first connections asked for, which
    // holds the threads that took them and keeps the room full meanwhile.
    QTest::qWait(3000);
    // The host's requests, trusted by its address, are served all the same:
    // within a few seconds, also on a busy machine, where a name lookup takes 10.
    rshAndRcpServed(content, 6000, [] {
        RshPeer raw;
        // With no channel named, the reply comes on the one connection as NUL and then "raw\n".
        QVERIFY(requestFrom(raw, INADDR_LOOPBACK, "echo raw"));
        QCOMPARE(raw.readToEnd(), QByteArray(1, '\0') + "raw\n");
    });
}

void TestRshClients::trustedBurstBesideChannelCrowd()
{
    QVERIFY(makeFixture(DaemonFixture::withoutHostNames));
    QVERIFY(m_Fixture->start());
    // From each of 32 addresses, complete requests that are refused and
    // requests that name an error channel the daemon cannot connect to and
    // say no more, each back as soon as it is closed.
    const std::vector<quint32> addresses = RshCrowd::addresses(32, 1);
    // A Refused channel names a port that refuses the daemon's connection back.
    const RshCrowd::Channel closed(RshCrowd::Channel::Kind::Refused);
    QVERIFY(!closed.named().isEmpty());
    RshCrowd complete(m_Fixture->port(), RshCrowd::refusedRequest);
    RshCrowd naming(m_Fixture->port(), closed.named());
    // 8 refused requests and 2 channel namings from each of the 32 addresses, 320 connections that
    // keep coming back.
    complete.startReconnecting(addresses, 8);
    naming.startReconnecting(addresses, 2);
    // At least 8 × 32 = 256 complete requests closed before the host's own clients start.
    QTRY_VERIFY_WITH_TIMEOUT(complete.closedByDaemon() >= 8 * int(addresses.size()), RshPeer::timeoutMs);
    writeAll(work(QStringLiteral("local/file.bin")), "content");
    // The host's burst of rsh, and an rcp, all served.
    for (int round = 0; round < 2; ++round) {
        std::vector<std::unique_ptr<QProcess>> burst;
        for (int index = 0; index < 8; ++index)
            burst.push_back(startRsh(rshArguments(QStringLiteral("echo burst%1").arg(index))));
        // copy0 and copy1: a new target each round.
        const QString copy = work(QStringLiteral("target/copy%1").arg(round));
        const ClientRun rcp =
            rshClients::run(QStringLiteral("rcp"), {work(QStringLiteral("local/file.bin")), remote(copy)});
        QCOMPARE(rcp.errors, QByteArray());
        QCOMPARE(readAll(copy), QByteArray("content"));
        for (int index = 0; index < 8; ++index) {
            QProcess& run = *burst[std::size_t(index)];
            QVERIFY(run.waitForFinished(RshPeer::timeoutMs));
            QCOMPARE(run.readAllStandardError(), QByteArray());
            QCOMPARE(run.readAllStandardOutput(), "burst" + QByteArray::number(index) + '\n');
        }
    }
}

void TestRshClients::plusTrustsEveryone()
{
    // The first line trusts some other host; the lone + after it trusts any host.
    m_Fixture->writeTrustFile("somewhere someone\n+\n");
    QVERIFY(m_Fixture->start());
    const ClientRun run = rshClients::run(QStringLiteral("rsh"), rshArguments(QStringLiteral("echo trusted")));
    QCOMPARE(run.output, QByteArray("trusted\n"));
    // Trusted by the +, so no question was raised.
    QVERIFY(m_Fixture->prompt().asked().isEmpty());
}

void TestRshClients::sizes()
{
    QTest::addColumn<int>("size");
    // 0 for an empty file, 8192 and 16384 at powers of two, 100003 at an odd size.
    for (const int size : {0, 8192, 16384, 100003})
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

void TestRshClients::rcpToWorkstation_data()
{
    sizes();
}

void TestRshClients::rcpToWorkstation()
{
    QFETCH(int, size);
    QVERIFY(m_Fixture->start());
    const QByteArray content = binaryContent(size);
    writeAll(work(QStringLiteral("local/file.bin")), content);
    const ClientRun run = rshClients::run(
        QStringLiteral("rcp"), {work(QStringLiteral("local/file.bin")), remote(work(QStringLiteral("target")))});
    QCOMPARE(run.errors, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(readAll(work(QStringLiteral("target/file.bin"))), content);
    // At size 0 the content is empty, so the file's existence is checked apart from its bytes.
    QVERIFY(QFile::exists(work(QStringLiteral("target/file.bin"))));
}

void TestRshClients::rcpFromWorkstation_data()
{
    sizes();
}

void TestRshClients::rcpFromWorkstation()
{
    QFETCH(int, size);
    QVERIFY(m_Fixture->start());
    const QByteArray content = binaryContent(size);
    writeAll(work(QStringLiteral("target/file.bin")), content);
    // A remote source and a local file name: the copy lands as copy.bin, not file.bin.
    const ClientRun run = rshClients::run(QStringLiteral("rcp"), {remote(work(QStringLiteral("target/file.bin"))),
                                                                  work(QStringLiteral("local/copy.bin"))});
    QCOMPARE(run.errors, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(readAll(work(QStringLiteral("local/copy.bin"))), content);
}

void TestRshClients::rcpTrees()
{
    QVERIFY(m_Fixture->start());
    // A nested tree with a short text file, a 20000-byte binary and an empty hidden file in the
    // deepest folder.
    QVERIFY(QDir().mkpath(work(QStringLiteral("local/tree/sub/deeper"))));
    writeAll(work(QStringLiteral("local/tree/a.txt")), "a");
    writeAll(work(QStringLiteral("local/tree/sub/b.bin")), binaryContent(20000));
    writeAll(work(QStringLiteral("local/tree/sub/deeper/.hidden")), "");
    const ClientRun there =
        rshClients::run(QStringLiteral("rcp"), {QStringLiteral("-r"), work(QStringLiteral("local/tree")),
                                                remote(work(QStringLiteral("target")))});
    QCOMPARE(there.errors, QByteArray());
    // listing gives each entry relative to its root, folders with a trailing slash and files as
    // name=hex of their content, so names and bytes are compared together.
    QCOMPARE(listing(work(QStringLiteral("target/tree"))), listing(work(QStringLiteral("local/tree"))));
    // A separate folder for the way back, so the result is not compared with its own source.
    QVERIFY(QDir().mkpath(work(QStringLiteral("back"))));
    const ClientRun back =
        rshClients::run(QStringLiteral("rcp"), {QStringLiteral("-r"), remote(work(QStringLiteral("target/tree"))),
                                                work(QStringLiteral("back"))});
    QCOMPARE(back.errors, QByteArray());
    QCOMPARE(listing(work(QStringLiteral("back/tree"))), listing(work(QStringLiteral("local/tree"))));
}

void TestRshClients::rcpWildcards()
{
    QVERIFY(m_Fixture->start());
    for (const char* name : {"one.txt", "two.txt", "three.dat"})
        writeAll(work(QStringLiteral("target/") + QLatin1String(name)), name);
    // QProcess starts rcp without a shell, so the pattern reaches rcp unexpanded and is matched on
    // the daemon's side.
    const ClientRun run = rshClients::run(
        QStringLiteral("rcp"), {remote(work(QStringLiteral("target/*.txt"))), work(QStringLiteral("local"))});
    QCOMPARE(run.errors, QByteArray());
    // Each file holds its own name; three.dat does not match and must not arrive.
    QCOMPARE(listing(work(QStringLiteral("local"))),
             (QStringList{"one.txt=" + QByteArray("one.txt").toHex(), "two.txt=" + QByteArray("two.txt").toHex()}));
}

void TestRshClients::rcpWildcardTarget()
{
    QVERIFY(m_Fixture->start());
    writeAll(work(QStringLiteral("local/a")), "A");
    // The one entry the pattern matches is the target.
    const ClientRun run =
        rshClients::run(QStringLiteral("rcp"), {work(QStringLiteral("local/a")), remote(work(QStringLiteral("tar*")))});
    QCOMPARE(run.errors, QByteArray());
    QCOMPARE(run.exitCode, 0);
    // The copy keeps its source name inside the matched folder.
    QCOMPARE(readAll(work(QStringLiteral("target/a"))), QByteArray("A"));
}

void TestRshClients::rcpSeveralFilesIntoDirectory()
{
    QVERIFY(m_Fixture->start());
    writeAll(work(QStringLiteral("local/a")), "A");
    writeAll(work(QStringLiteral("local/b")), "B");
    const ClientRun run =
        rshClients::run(QStringLiteral("rcp"), {work(QStringLiteral("local/a")), work(QStringLiteral("local/b")),
                                                remote(work(QStringLiteral("target")))});
    QCOMPARE(run.errors, QByteArray());
    // target's listing must equal local's: both a and b, each with its own content.
    QCOMPARE(listing(work(QStringLiteral("target"))), listing(work(QStringLiteral("local"))));
}

void TestRshClients::rcpOntoFileAsDirectory()
{
    QVERIFY(m_Fixture->start());
    writeAll(work(QStringLiteral("local/a")), "A");
    writeAll(work(QStringLiteral("local/b")), "B");
    writeAll(work(QStringLiteral("target/plain")), "old");
    // Two sources need a directory: rcp asks for one with -d.
    const ClientRun run =
        rshClients::run(QStringLiteral("rcp"), {work(QStringLiteral("local/a")), work(QStringLiteral("local/b")),
                                                remote(work(QStringLiteral("target/plain")))});
    QVERIFY(run.exitCode != 0);
    QVERIFY2(
        run.errors.contains("rcp:  " + QFile::encodeName(work(QStringLiteral("target/plain"))) + ": Not a directory\n"),
        run.errors.constData());
    // The refused copy leaves the plain file's old content in place.
    QCOMPARE(readAll(work(QStringLiteral("target/plain"))), QByteArray("old"));
}

void TestRshClients::rcpDirectoryWithoutRecursion()
{
    QVERIFY(m_Fixture->start());
    QVERIFY(QDir().mkpath(work(QStringLiteral("target/dir"))));
    // Without -r, a remote folder is not a plain file and is refused.
    const ClientRun run = rshClients::run(QStringLiteral("rcp"),
                                          {remote(work(QStringLiteral("target/dir"))), work(QStringLiteral("local"))});
    QVERIFY(run.exitCode != 0);
    QVERIFY2(
        run.errors.contains("rcp:  " + QFile::encodeName(work(QStringLiteral("target/dir"))) + ": Not a plain file\n"),
        run.errors.constData());
    // Nothing at all may arrive in the local folder.
    QVERIFY(listing(work(QStringLiteral("local"))).isEmpty());
}

void TestRshClients::rshAsLocalUser()
{
    QVERIFY(m_Fixture->start());
    // id -un prints the account the command runs as, which must be the -l account, not root.
    const ClientRun run = rshClients::run(QStringLiteral("rsh"),
                                          {QStringLiteral("-n"), QStringLiteral("-l"),
                                           QString::fromLatin1(loginAccount::name), host, QStringLiteral("id -un")});
    QCOMPARE(run.output, QByteArray(loginAccount::name) + "\n");
    QCOMPARE(run.exitCode, 0);
}

void TestRshClients::closedInstallation_data()
{
    QTest::addColumn<QString>("client");
    // Each row names the client to run; unrunnableProgramRefused reuses these rows.
    QTest::newRow("rsh") << "rsh";
    QTest::newRow("rcp") << "rcp";
}

void TestRshClients::closedInstallation()
{
    QFETCH(QString, client);
    // The program in a folder that only root may enter, as a tree in a
    // private folder, and a request for another account.
    QVERIFY(makeFixture(DaemonFixture::installInClientDirectory));
    struct stat folder;
    // The fixture's root folder must be mode 0700 and owned by uid 0, so no other account can
    // enter it.
    QCOMPARE(stat(QFile::encodeName(m_Fixture->rootPath()).constData(), &folder), 0);
    QCOMPARE(folder.st_mode & 0777, 0700u);
    QCOMPARE(folder.st_uid, 0u);
    QVERIFY(m_Fixture->start());
    const QString account = QString::fromLatin1(loginAccount::name);
    if (client == QStringLiteral("rsh")) {
        const ClientRun run =
            rshClients::run(QStringLiteral("rsh"), {QStringLiteral("-n"), QStringLiteral("-l"), account, host,
                                                    QStringLiteral("echo hi; exit 3")});
        QCOMPARE(run.output, QByteArray("hi\n"));
        QCOMPARE(run.errors, QByteArray());
        QCOMPARE(run.exitCode, 0);
    } else {
        const QString copy = work(QStringLiteral("local/passwd"));
        const ClientRun run = rshClients::run(
            QStringLiteral("rcp"), {account + QLatin1Char('@') + remote(QStringLiteral("/etc/passwd")), copy});
        QCOMPARE(run.errors, QByteArray());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(readAll(copy), readAll(QStringLiteral("/etc/passwd")));
    }
}

void TestRshClients::unrunnableProgramRefused_data()
{
    closedInstallation_data();
}

void TestRshClients::unrunnableProgramRefused()
{
    QFETCH(QString, client);
    // Named, but not there.
    QVERIFY(
        makeFixture([](RshOptions& options) { options.serveProgram = options.clientDirectory + "/rshlink-serve"; }));
    QVERIFY(m_Fixture->start());
    const QString account = QString::fromLatin1(loginAccount::name);
    const QString copy = work(QStringLiteral("local/passwd"));
    const ClientRun run =
        client == QStringLiteral("rsh")
            ? rshClients::run(QStringLiteral("rsh"),
                              {QStringLiteral("-n"), QStringLiteral("-l"), account, host, QStringLiteral("echo hi")})
            : rshClients::run(QStringLiteral("rcp"),
                              {account + QLatin1Char('@') + remote(QStringLiteral("/etc/passwd")), copy});
    QCOMPARE(run.output, QByteArray());
    QVERIFY(run.exitCode > 0);
    // The error carries the system's text for ENOENT, e.g. "No such file or directory", after the
    // account name.
    const QByteArray reason =
        "Cannot run the command as local user " + account.toLatin1() + ": " + std::strerror(ENOENT) + "\n";
    QVERIFY2(run.errors.contains(reason), run.errors.constData());
    // The failed rcp must leave no copy behind.
    QVERIFY(!QFile::exists(copy));
}

void TestRshClients::rcpRelativeToHome()
{
    // "host:" names the remote user's home, however the client was started.
    const passwd* root = getpwuid(0);
    QVERIFY(root && root->pw_dir);
    const QString home = QFile::decodeName(root->pw_dir);
    // The pid in the name keeps this case's file apart from others in root's shared home.
    const QString name = QStringLiteral("kestrel-rcp-home-%1").arg(QCoreApplication::applicationPid());
    // Removes the file from root's home on every way out of the case.
    const auto remove = qScopeGuard([&home, &name] { QFile::remove(home + QLatin1Char('/') + name); });
    const QString previous = QDir::currentPath();
    // The current folder is moved into target, so a copy landing relative to it would show up
    // there.
    QVERIFY(QDir::setCurrent(work(QStringLiteral("target"))));
    const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });
    QVERIFY(m_Fixture->start());
    writeAll(work(QStringLiteral("local/") + name), "at home");
    ClientRun run = rshClients::run(QStringLiteral("rcp"), {work(QStringLiteral("local/") + name), host + ':'});
    QCOMPARE(run.errors, QByteArray());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(readAll(home + QLatin1Char('/') + name), QByteArray("at home"));
    // target, the current folder, stays empty: the copy went only to the home.
    QVERIFY(listing(work(QStringLiteral("target"))).isEmpty());
    // And back by its name alone.
    QVERIFY(QFile::remove(work(QStringLiteral("local/") + name)));
    // A bare relative name, which is resolved against the home as well.
    run = rshClients::run(QStringLiteral("rcp"), {remote(name), work(QStringLiteral("local"))});
    QCOMPARE(run.errors, QByteArray());
    QCOMPARE(readAll(work(QStringLiteral("local/") + name)), QByteArray("at home"));
}

void TestRshClients::rcpKeepsPrivateMode()
{
    QVERIFY(m_Fixture->start());
    const QString local = work(QStringLiteral("local/private"));
    writeAll(local, "secret");
    // Owner read and write only, mode 0600.
    QVERIFY(QFile::setPermissions(local, QFile::ReadOwner | QFile::WriteOwner));
    const ClientRun run = rshClients::run(QStringLiteral("rcp"), {local, remote(work(QStringLiteral("target")))});
    QCOMPARE(run.errors, QByteArray());
    QCOMPARE(readAll(work(QStringLiteral("target/private"))), QByteArray("secret"));
    // Qt adds the User flags when the file belongs to the running user; nothing for group or
    // others, so the copy is still 0600.
    QCOMPARE(QFile::permissions(work(QStringLiteral("target/private"))),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

void TestRshClients::rcpSkipsLineFeedName()
{
    QVERIFY(m_Fixture->start());
    QVERIFY(QDir().mkpath(work(QStringLiteral("target/tree"))));
    // A file name holding a line feed and then text shaped like an rcp file header, C, mode, size,
    // name.
    writeAll(work(QStringLiteral("target/tree/a\nC0644 5 injected")), "12345");
    writeAll(work(QStringLiteral("target/tree/b")), "bee");
    const ClientRun run =
        rshClients::run(QStringLiteral("rcp"), {QStringLiteral("-r"), remote(work(QStringLiteral("target/tree"))),
                                                work(QStringLiteral("local"))});
    // The error shows the line feed escaped as \n.
    QVERIFY2(run.errors.contains("rcp: a\\nC0644 5 injected: Invalid name\n"), run.errors.constData());
    QVERIFY(run.exitCode != 0);
    // The other files arrive as they are, and nothing of the name's own making.
    QCOMPARE(listing(work(QStringLiteral("local"))), (QStringList{"tree/", "tree/b=" + QByteArray("bee").toHex()}));
}

void TestRshClients::rcpTargetLinkNotFollowed_data()
{
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("error");
    // One source to a link named like a file; the error text follows it.
    QTest::newRow("file target") << QStringList{QStringLiteral("a")} << "report.txt"
                                 << QByteArray("report.txt :Cannot open file\n");
    // Two sources need a directory: rcp asks for one with -d.
    QTest::newRow("folder target") << QStringList{QStringLiteral("a"), QStringLiteral("b")} << "outdir"
                                   << QByteArray("outdir: Not a directory\n");
}

void TestRshClients::rcpTargetLinkNotFollowed()
{
    QFETCH(QStringList, sources);
    QFETCH(QString, target);
    QFETCH(QByteArray, error);
    QVERIFY(m_Fixture->start());
    // Another user planted links to root's files in a folder anyone may write.
    const QString sticky = work(QStringLiteral("sticky"));
    const QString victims = work(QStringLiteral("victims"));
    // Both folders must be prepared before the links are planted in them.
    QVERIFY(makeStickyFolder(sticky, victims));
    // report.txt links to victims/passwd and outdir to victims/confdir; both links exist in every
    // row, and the row picks which one is the target.
    for (const auto& [name, victim] : {std::pair{"report.txt", "passwd"}, std::pair{"outdir", "confdir"}})
        QVERIFY(plantLink(victims + QLatin1Char('/') + QLatin1String(victim),
                          sticky + QLatin1Char('/') + QLatin1String(name)));
    QStringList arguments;
    for (const QString& source : sources) {
        writeAll(work(QStringLiteral("local/") + source), "sent");
        arguments.append(work(QStringLiteral("local/") + source));
    }
    arguments.append(remote(sticky + QLatin1Char('/') + target));
    const ClientRun run = rshClients::run(QStringLiteral("rcp"), arguments);
    QVERIFY(run.exitCode != 0);
    QVERIFY2(run.errors.contains(error), run.errors.constData());
    // The victims are unchanged: passwd keeps its content and confdir stays empty.
    QCOMPARE(readAll(victims + QStringLiteral("/passwd")), QByteArray("root:x:0:0"));
    QVERIFY(QDir(victims + QStringLiteral("/confdir")).isEmpty());
    // The target is still a link, not replaced by a file or a folder.
    QVERIFY(QFileInfo(sticky + QLatin1Char('/') + target).isSymLink());
}

void TestRshClients::rcpLinkOneFolderUpNotFollowed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("error");
    QTest::addColumn<QStringList>("copied");
    // "STICKY" is a folder anyone may write, with root's note and "mid",
    // another user's link to root's folder "victims"; "LOCAL" is empty.
    QTest::newRow("file to the workstation")
        << QStringList{"LOCAL/a", "host:STICKY/mid/passwd"} << QByteArray("mid/passwd: Permission Denied\n")
        << QStringList{"a=" + QByteArray("sent").toHex()};
    QTest::newRow("file into a folder of the workstation")
        << QStringList{"LOCAL/a", "host:STICKY/mid/confdir/"} << QByteArray("mid/confdir/: Permission Denied\n")
        << QStringList{"a=" + QByteArray("sent").toHex()};
    // The copied column is what the local folder must list afterwards; empty when nothing may
    // arrive.
    QTest::newRow("file from the workstation") << QStringList{"host:STICKY/mid/passwd", "LOCAL"}
                                               << QByteArray("mid/passwd: Permission Denied\n") << QStringList{};
    // With -r the note under sticky arrives, but the link mid is refused.
    QTest::newRow("tree from the workstation")
        << QStringList{"-r", "host:STICKY", "LOCAL"} << QByteArray("sticky/mid: Permission Denied\n")
        << QStringList{"sticky/", "sticky/note=" + QByteArray("note").toHex()};
}

void TestRshClients::rcpLinkOneFolderUpNotFollowed()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, error);
    QFETCH(QStringList, copied);
    // Held as a local for the whole case, so whatever it changes lasts until the case returns.
    const SystemLinkGuardOff guardOff;
    QVERIFY(m_Fixture->start());
    const QString sticky = work(QStringLiteral("sticky"));
    const QString victims = work(QStringLiteral("victims"));
    QVERIFY(makeStickyFolder(sticky, victims));
    // mid in sticky links to the whole victims folder, one folder above the files the paths name.
    QVERIFY(plantLink(victims, sticky + QStringLiteral("/mid")));
    // The file that goes to the workstation.
    if (arguments.first() == QStringLiteral("LOCAL/a"))
        writeAll(work(QStringLiteral("local/a")), "sent");
    // victims' listing before the copy; it must be the same afterwards.
    const QStringList before = listing(victims);
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("host:"), host + QLatin1Char(':'))
            .replace(QStringLiteral("STICKY"), sticky)
            .replace(QStringLiteral("LOCAL"), work(QStringLiteral("local")));
    const ClientRun run = rshClients::run(QStringLiteral("rcp"), arguments);
    QVERIFY(run.exitCode != 0);
    QVERIFY2(run.errors.contains(error), run.errors.constData());
    QCOMPARE(listing(victims), before);
    QCOMPARE(listing(work(QStringLiteral("local"))), copied);
}

void TestRshClients::rshRestrictedShell()
{
    QVERIFY(m_Fixture->start());
    // Anyone may write there, but not through a restricted shell.
    QCOMPARE(chmod(QFile::encodeName(m_Fixture->rootPath()).constData(), 0755), 0);
    QCOMPARE(chmod(QFile::encodeName(work(QStringLiteral("target"))).constData(), 0777), 0);
    const QString redirected = work(QStringLiteral("target/redirected"));
    const ClientRun run =
        rshClients::run(QStringLiteral("rsh"),
                        {QStringLiteral("-n"), QStringLiteral("-l"), QString::fromLatin1(loginAccount::restrictedName),
                         host, QStringLiteral("cd / && pwd; echo written > %1; echo done").arg(redirected)});
    // cd fails, so && skips pwd; the redirection is refused, so nothing is written; echo done runs
    // on, and "done" is the only output.
    QCOMPARE(run.output, QByteArray("done\n"));
    QVERIFY2(run.errors.contains("cd: restricted"), run.errors.constData());
    QVERIFY2(run.errors.contains("restricted: cannot redirect output"), run.errors.constData());
    // The refused redirection must not have created the file.
    QVERIFY(!QFile::exists(redirected));
}

void TestRshClients::rcpExpandsTheAccountsEnvironment()
{
    QVERIFY(m_Fixture->start());
    // The client's environment holds a secret; the account's file is named as the account.
    qputenv("RSHTEST_SECRET", "secret-value");
    const auto unset = qScopeGuard([] { qunsetenv("RSHTEST_SECRET"); });
    QCOMPARE(chmod(QFile::encodeName(m_Fixture->rootPath()).constData(), 0755), 0);
    const QString account = QString::fromLatin1(loginAccount::name);
    // A file named after the account, which is what %USER% must turn into.
    writeAll(work(QStringLiteral("target/") + account), "the account's");
    const QString asAccount = account + QLatin1Char('@') + host + QLatin1Char(':');
    // %USER% is expanded on the daemon's side in the account's environment, which gives
    // target/<account>.
    ClientRun run = rshClients::run(QStringLiteral("rcp"),
                                    {asAccount + work(QStringLiteral("target/%USER%")), work(QStringLiteral("local"))});
    QCOMPARE(run.errors, QByteArray());
    QCOMPARE(readAll(work(QStringLiteral("local/") + account)), QByteArray("the account's"));
    run = rshClients::run(QStringLiteral("rcp"),
                          {asAccount + QStringLiteral("/%RSHTEST_SECRET%"), work(QStringLiteral("local"))});
    // The secret exists only in the client's environment, so the path stays literal and is not
    // found.
    QVERIFY(run.exitCode != 0);
    QVERIFY2(run.errors.contains("/%RSHTEST_SECRET%: No such file or directory"), run.errors.constData());
    // The secret's value must not appear even in the error text.
    QVERIFY2(!run.errors.contains("secret-value"), run.errors.constData());
}

KESTREL_ROOT_TEST_MAIN(TestRshClients, QCoreApplication)
#include "tst_rshclients.moc"
