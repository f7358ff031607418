// What a request for a local account other than the client's own reaches:
// the process that serves it is that account's alone, with no right of the
// client's left, and sees that account's environment and defaults; a copy's
// target is never a link someone planted, and a file the account may not
// write is not replaced; what a command started ends with it. Tried as a
// hostile peer and as other local users, on a daemon of a port of its own.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <grp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/modules/rshlink/CopiedFiles.h"
#include "tests/modules/rshlink/DaemonFixture.h"
#include "tests/modules/rshlink/LoginAccount.h"
#include "tests/modules/rshlink/RshPeer.h"
#include "tests/support/FileContents.h"
#include "tests/support/OrdinaryUser.h"

namespace {
const QByteArray granted(1, '\0');
const QByteArray ack(1, '\0');
// A user other than root with a login shell, and no home: its requests start in "/".
const QByteArray account(loginAccount::name);
// Another local user, who plants links and runs processes of his own.
constexpr uid_t nobody = 65534;
// A group the account is in besides its own.
constexpr char memberGroup[] = "kestrelrshteam";
const QByteArray noCapabilities = "0000000000000000";

// The lines of the process's status file, by their keys.
QMap<QByteArray, QByteArray> processStatus(const QString& process)
{
    QMap<QByteArray, QByteArray> fields;
    for (const QByteArray& line : readAll(QStringLiteral("/proc/%1/status").arg(process)).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            fields.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    return fields;
}

// The user a process runs as, from its status.
QByteArray userOf(const QMap<QByteArray, QByteArray>& status)
{
    return status.value("Uid").split('\t').value(0);
}

// When the process started, in clock ticks since the system's start.
qint64 startOf(qint64 process)
{
    const QByteArray line = readAll(QStringLiteral("/proc/%1/stat").arg(process));
    // After the name, which may hold anything, come the fields from the
    // third on; the start time is the 22nd.
    return line.mid(line.lastIndexOf(')') + 2).split(' ').value(22 - 3).toLongLong();
}

// The first process below this one (started from any of its threads) that
// runs as the user, whose parent does not: the process that serves a
// request as that user, not one of its processes that lost their parent.
// 0 when there is none.
qint64 servingProcessOf(uid_t user)
{
    QHash<qint64, QMap<QByteArray, QByteArray>> processes;
    for (const QString& process : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (process.front().isDigit())
            processes.insert(process.toLongLong(), processStatus(process));
    }
    const QByteArray uid = QByteArray::number(user);
    const qint64 self = QCoreApplication::applicationPid();
    qint64 first = 0;
    for (auto process = processes.cbegin(); process != processes.cend(); ++process) {
        const auto& status = process.value();
        const qint64 parent = status.value("PPid").toLongLong();
        if (userOf(status) != uid || status.value("State") == "Z (zombie)" || userOf(processes.value(parent)) == uid)
            continue;
        qint64 above = parent;
        while (above > 1 && above != self)
            above = processes.value(above).value("PPid").toLongLong();
        if (above == self && (first == 0 || startOf(process.key()) < startOf(first)))
            first = process.key();
    }
    return first;
}

qint64 parentOf(qint64 process)
{
    return processStatus(QString::number(process)).value("PPid").toLongLong();
}

// Gives the client the supplementary groups root and adm for the scope, as
// a desktop user has groups of his own.
class ClientGroups
{
public:
    ClientGroups()
        : m_Saved(std::size_t(std::max(getgroups(0, nullptr), 0)))
    {
        const gid_t extra[] = {0, 4};
        if (getgroups(int(m_Saved.size()), m_Saved.data()) != int(m_Saved.size()) || setgroups(2, extra) != 0)
            qFatal("cannot set the client's groups");
    }
    ~ClientGroups()
    {
        if (setgroups(m_Saved.size(), m_Saved.data()) != 0)
            qFatal("cannot restore the client's groups");
    }
    ClientGroups(const ClientGroups&) = delete;
    ClientGroups& operator=(const ClientGroups&) = delete;

private:
    std::vector<gid_t> m_Saved;
};

// Whether this process has the capability to raise its hard limits.
bool mayRaiseLimits()
{
    constexpr int systemResource = 24;
    const quint64 effective = processStatus(QStringLiteral("self")).value("CapEff").toULongLong(nullptr, 16);
    return (effective >> systemResource) & 1;
}

// Everything in the folder, hidden files too.
bool isEmptyFolder(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

// In a child of its own, as the other user: puts a link to the folder
// elsewhere in the place of the folder, and takes it away again, as fast as
// it can until it is killed (or this process ends). System calls alone: the
// child of a process with threads may make no other.
pid_t startSwapping(const QByteArray& folder, const QByteArray& elsewhere)
{
    const pid_t swapper = fork();
    if (swapper != 0)
        return swapper;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 || setresuid(nobody, nobody, nobody) != 0)
        _exit(1);
    for (;;) {
        symlink(elsewhere.constData(), folder.constData());
        unlink(folder.constData());
        // An empty folder the copy just made goes too, so that the next one is made anew.
        rmdir(folder.constData());
    }
}

// The processes of the session that have not ended.
QList<qint64> sessionMembers(qint64 session)
{
    QList<qint64> members;
    for (const QString& process : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (!process.front().isDigit())
            continue;
        const QByteArray line = readAll(QStringLiteral("/proc/%1/stat").arg(process));
        // After the name: the state, the parent, the process group, the session.
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.value(3).toLongLong() == session && fields.value(0) != "Z")
            members.append(process.toLongLong());
    }
    return members;
}

bool processGone(qint64 process)
{
    const QByteArray state = processStatus(QString::number(process)).value("State");
    return state.isEmpty() || state.startsWith('Z');
}

QByteArray withPaths(QByteArray text, const QString& open, const QString& sticky)
{
    return text.replace("OPEN", QFile::encodeName(open)).replace("STICKY", QFile::encodeName(sticky));
}
} // namespace

class TestRshAccounts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void servingProcessIsTheAccountAlone_data();
    void servingProcessIsTheAccountAlone();
    void copyCannotReachThroughProc_data();
    void copyCannotReachThroughProc();
    void copyHasOnlyTheAccountsGroups();
    void copyHasTheAccountsOwnGroups();
    void targetLinkNotFollowed_data();
    void targetLinkNotFollowed();
    void linksOnTheWayFollowed();
    void receivedFolderSwappedForLink();
    void unwritableFileNotReplaced_data();
    void unwritableFileNotReplaced();
    void pathsExpandTheAccountsEnvironment_data();
    void pathsExpandTheAccountsEnvironment();
    void requestsGetTheAccountsDefaults_data();
    void requestsGetTheAccountsDefaults();
    void detachedProcessesEnd_data();
    void detachedProcessesEnd();
    void forkingProcessesEnd_data();
    void forkingProcessesEnd();
    void unresponsiveKeeperEndedWithItsGroup();
    void stalledCopyEndsWithItsClient();

private:
    // Connects from a reserved port and sends the four strings.
    bool request(RshPeer& peer, const QByteArray& localUser, const QByteArray& command);
    QString work(const QString& name) const { return m_Fixture->workPath(name); }

    std::unique_ptr<DaemonFixture> m_Fixture;
    // A folder anyone may write, where the account's files go.
    QString m_Open;
};

void TestRshAccounts::initTestCase()
{
    if (!RshPeer::mayBindReserved())
        QSKIP("needs root: the daemon serves clients of reserved ports only, and the tests make local accounts and "
              "act as other users");
    QVERIFY(loginAccount::ensure());
    // Left by a run that was cut short, it would change the account's groups.
    loginAccount::removeGroup(memberGroup);
}

void TestRshAccounts::init()
{
    m_Fixture = std::make_unique<DaemonFixture>();
    // A tree the other users may enter.
    QCOMPARE(chmod(QFile::encodeName(m_Fixture->rootPath()).constData(), 0755), 0);
    m_Open = work(QStringLiteral("open"));
    QVERIFY(QDir().mkpath(m_Open));
    QCOMPARE(chmod(QFile::encodeName(m_Open).constData(), 0777), 0);
    m_Fixture->writeTrustFile("127.0.0.1 alice\n");
    QVERIFY(m_Fixture->start());
}

void TestRshAccounts::cleanup()
{
    m_Fixture.reset();
}

bool TestRshAccounts::request(RshPeer& peer, const QByteArray& localUser, const QByteArray& command)
{
    return peer.connect(m_Fixture->port()) && peer.sendStrings({"", "alice", localUser, command});
}

void TestRshAccounts::servingProcessIsTheAccountAlone_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("answer");
    // Each waits for the peer, or runs, once it has answered this much.
    QTest::newRow("receiving copy") << QByteArray("rcp -t OPEN") << QByteArray(granted + ack);
    QTest::newRow("sending copy") << QByteArray("rcp -f OPEN/file") << granted;
    QTest::newRow("command") << QByteArray("echo running; sleep 30") << QByteArray(granted + "running\n");
}

void TestRshAccounts::servingProcessIsTheAccountAlone()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, answer);
    writeAll(m_Open + QStringLiteral("/file"), "content");
    // The client has supplementary groups, as a desktop user has.
    const ClientGroups groups;
    RshPeer peer;
    QVERIFY(request(peer, account, withPaths(command, m_Open, QString())));
    QCOMPARE(peer.read(int(answer.size())), answer);
    qint64 serving = 0;
    QTRY_VERIFY((serving = servingProcessOf(loginAccount::uid())) != 0);
    const QMap<QByteArray, QByteArray> status = processStatus(QString::number(serving));
    const QByteArray uid = QByteArray::number(loginAccount::uid());
    const QByteArray gid = QByteArray::number(loginAccount::gid());
    QCOMPARE(status.value("Uid"), uid + '\t' + uid + '\t' + uid + '\t' + uid);
    QCOMPARE(status.value("Gid"), gid + '\t' + gid + '\t' + gid + '\t' + gid);
    QCOMPARE(status.value("Groups"), gid);
    for (const char* capabilities : {"CapInh", "CapPrm", "CapEff", "CapAmb"})
        QCOMPARE(status.value(capabilities), noCapabilities);
}

void TestRshAccounts::copyCannotReachThroughProc_data()
{
    QTest::addColumn<QString>("whose");
    QTest::newRow("another user's process") << "another user";
    QTest::newRow("the client by its number") << "client";
    QTest::newRow("the client as self") << "self";
}

void TestRshAccounts::copyCannotReachThroughProc()
{
    QFETCH(QString, whose);
    // Plans in a folder anyone may read, behind a home only its owner may enter.
    const QString home = work(QStringLiteral("home"));
    const QString plans = home + QStringLiteral("/plans");
    QVERIFY(QDir().mkpath(plans));
    writeAll(plans + QStringLiteral("/plan.txt"), "the plan");
    const bool anotherUser = whose == QStringLiteral("another user");
    const uid_t owner = anotherUser ? nobody : 0;
    for (const QString& path : {home, plans, plans + QStringLiteral("/plan.txt")})
        QCOMPARE(chown(QFile::encodeName(path).constData(), owner, owner), 0);
    QCOMPARE(chmod(QFile::encodeName(home).constData(), 0700), 0);
    QCOMPARE(chmod(QFile::encodeName(plans).constData(), 0755), 0);
    // His process works there; so does the client.
    QProcess his;
    his.setWorkingDirectory(plans);
    his.start(QStringLiteral("setpriv"),
              {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
               QStringLiteral("sleep"), QStringLiteral("60")});
    QVERIFY(his.waitForStarted());
    const auto endHis = qScopeGuard([&his] {
        his.kill();
        his.waitForFinished();
    });
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(plans));
    const auto restore = qScopeGuard([&previous] { QDir::setCurrent(previous); });
    const QString process = anotherUser                       ? QString::number(his.processId())
                            : whose == QStringLiteral("self") ? QStringLiteral("self")
                                                              : QString::number(QCoreApplication::applicationPid());
    const QString path = QStringLiteral("/proc/%1/cwd/plan.txt").arg(process);
    // The way is there, for whoever may take it.
    QTRY_COMPARE(readAll(QStringLiteral("/proc/%1/cwd/plan.txt").arg(his.processId())), QByteArray("the plan"));
    QCOMPARE(readAll(QStringLiteral("/proc/self/cwd/plan.txt")), QByteArray("the plan"));
    RshPeer peer;
    QVERIFY(request(peer, account, "rcp -f " + QFile::encodeName(path)));
    QCOMPARE(peer.read(1), granted);
    QVERIFY(peer.send(ack));
    const QByteArray answer = peer.readToEnd();
    QVERIFY2(answer.startsWith("\1rcp: ") && !answer.contains("the plan"), answer.constData());
}

void TestRshAccounts::copyHasOnlyTheAccountsGroups()
{
    // The client is in root's group; the account is not.
    const ClientGroups groups;
    const QString grouped = m_Open + QStringLiteral("/grouped");
    writeAll(grouped, "root's group");
    QCOMPARE(chmod(QFile::encodeName(grouped).constData(), 0640), 0);
    RshPeer source;
    QVERIFY(request(source, account, "rcp -f " + QFile::encodeName(grouped)));
    QCOMPARE(source.read(1), granted);
    QVERIFY(source.send(ack));
    QCOMPARE(source.readToEnd(), "\1rcp: " + QFile::encodeName(grouped) + ": Permission Denied\n");
    // What arrives is the account's, its group too.
    RshPeer sink;
    QVERIFY(request(sink, account, "rcp -t " + QFile::encodeName(m_Open)));
    QVERIFY(sink.send("C0644 3 mine\nnew" + ack));
    QCOMPARE(sink.read(4), granted + ack + ack + ack);
    struct stat status;
    QCOMPARE(stat(QFile::encodeName(m_Open + QStringLiteral("/mine")).constData(), &status), 0);
    QCOMPARE(status.st_uid, loginAccount::uid());
    QCOMPARE(status.st_gid, loginAccount::gid());
}

void TestRshAccounts::copyHasTheAccountsOwnGroups()
{
    // A file and a folder only a group the account is in besides its own may reach.
    QVERIFY(loginAccount::joinGroup(memberGroup));
    const auto leave = qScopeGuard([] { loginAccount::removeGroup(memberGroup); });
    const gid_t team = getgrnam(memberGroup)->gr_gid;
    const QString shared = m_Open + QStringLiteral("/shared");
    const QString teamFolder = work(QStringLiteral("team"));
    writeAll(shared, "team plan");
    QVERIFY(QDir().mkpath(teamFolder));
    QCOMPARE(chown(QFile::encodeName(shared).constData(), nobody, team), 0);
    QCOMPARE(chmod(QFile::encodeName(shared).constData(), 0040), 0);
    QCOMPARE(chown(QFile::encodeName(teamFolder).constData(), nobody, team), 0);
    QCOMPARE(chmod(QFile::encodeName(teamFolder).constData(), 0070), 0);
    RshPeer source;
    QVERIFY(request(source, account, "rcp -f " + QFile::encodeName(shared)));
    QCOMPARE(source.read(1), granted);
    QVERIFY(source.send(ack));
    const QByteArray header = "C0644 9 shared\n";
    QCOMPARE(source.read(int(header.size())), header);
    QVERIFY(source.send(ack));
    QCOMPARE(source.read(10), QByteArray("team plan") + '\0');
    RshPeer sink;
    QVERIFY(request(sink, account, "rcp -t " + QFile::encodeName(teamFolder)));
    QVERIFY(sink.send("C0644 3 ours\nnew" + ack));
    QCOMPARE(sink.read(4), granted + ack + ack + ack);
    QTRY_COMPARE(readAll(teamFolder + QStringLiteral("/ours")), QByteArray("new"));
}

void TestRshAccounts::targetLinkNotFollowed_data()
{
    QTest::addColumn<QByteArray>("localUser");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("answer");
    // "STICKY" is a folder anyone may write, where another user planted
    // report.txt and outdir, leading to root's files, and out.txt, leading
    // to the account's own file; "OPEN" holds that file.
    QTest::newRow("root's file target") << QByteArray("root") << QByteArray("rcp -t STICKY/report.txt")
                                        << QByteArray(granted + ack + "\1rcp: STICKY/report.txt :Cannot open file\n");
    QTest::newRow("root's folder target") << QByteArray("root") << QByteArray("rcp -d -t STICKY/outdir")
                                          << QByteArray(granted + "\1rcp:  STICKY/outdir: Not a directory\n");
    QTest::newRow("root's plain target that leads to a folder")
        << QByteArray("root") << QByteArray("rcp -t STICKY/outdir")
        << QByteArray(granted + ack + "\1rcp: STICKY/outdir :Cannot open file\n");
    QTest::newRow("the account's file target")
        << account << QByteArray("rcp -t STICKY/out.txt")
        << QByteArray(granted + ack + "\1rcp: STICKY/out.txt :Cannot open file\n");
}

void TestRshAccounts::targetLinkNotFollowed()
{
    QFETCH(QByteArray, localUser);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, answer);
    const QString sticky = work(QStringLiteral("sticky"));
    const QString victims = work(QStringLiteral("victims"));
    QVERIFY(makeStickyFolder(sticky, victims));
    const QString mine = m_Open + QStringLiteral("/mine.txt");
    writeAll(mine, "her own");
    QCOMPARE(chown(QFile::encodeName(mine).constData(), loginAccount::uid(), loginAccount::gid()), 0);
    QVERIFY(plantLink(victims + QStringLiteral("/passwd"), sticky + QStringLiteral("/report.txt")));
    QVERIFY(plantLink(victims + QStringLiteral("/confdir"), sticky + QStringLiteral("/outdir")));
    QVERIFY(plantLink(mine, sticky + QStringLiteral("/out.txt")));
    const QStringList before = listing(victims);
    RshPeer peer;
    QVERIFY(request(peer, localUser, withPaths(command, m_Open, sticky)));
    // The file follows at once, as a hasty peer sends it.
    QVERIFY(peer.send("C0644 5 sent\nhello" + ack));
    QCOMPARE(peer.readToEnd(), withPaths(answer, m_Open, sticky));
    QCOMPARE(readAll(victims + QStringLiteral("/passwd")), QByteArray("root:x:0:0"));
    QVERIFY(QDir(victims + QStringLiteral("/confdir")).isEmpty());
    QCOMPARE(readAll(mine), QByteArray("her own"));
    QVERIFY(QFileInfo(sticky + QStringLiteral("/report.txt")).isSymLink());
    QVERIFY(QFileInfo(sticky + QStringLiteral("/out.txt")).isSymLink());
}

void TestRshAccounts::linksOnTheWayFollowed()
{
    // A link before the last component is the account's to follow.
    QVERIFY(QFile::link(m_Open, work(QStringLiteral("via"))));
    RshPeer file;
    QVERIFY(request(file, account, "rcp -t " + QFile::encodeName(work(QStringLiteral("via/arrived")))));
    QVERIFY(file.send("C0644 5 sent\nhello" + ack));
    QCOMPARE(file.read(4), granted + ack + ack + ack);
    QTRY_COMPARE(readAll(m_Open + QStringLiteral("/arrived")), QByteArray("hello"));
    QVERIFY(QDir().mkpath(m_Open + QStringLiteral("/folder")));
    QCOMPARE(chmod(QFile::encodeName(m_Open + QStringLiteral("/folder")).constData(), 0777), 0);
    RshPeer folder;
    QVERIFY(request(folder, account, "rcp -d -t " + QFile::encodeName(work(QStringLiteral("via/folder")))));
    QVERIFY(folder.send("C0644 5 inner\nhello" + ack));
    QCOMPARE(folder.read(4), granted + ack + ack + ack);
    QTRY_COMPARE(readAll(m_Open + QStringLiteral("/folder/inner")), QByteArray("hello"));
}

void TestRshAccounts::receivedFolderSwappedForLink()
{
    // Another user swaps a folder a tree is copied into for a link to a
    // folder the account may also write, while the copy runs.
    const QString target = work(QStringLiteral("swapped"));
    const QString elsewhere = work(QStringLiteral("elsewhere"));
    for (const QString& folder : {target, elsewhere}) {
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(chmod(QFile::encodeName(folder).constData(), 0777), 0);
    }
    const QByteArray folder = QFile::encodeName(target + QStringLiteral("/sub"));
    const pid_t swapper = startSwapping(folder, QFile::encodeName(elsewhere));
    QVERIFY(swapper > 0);
    const auto stopSwapping = qScopeGuard([swapper] {
        kill(swapper, SIGKILL);
        waitpid(swapper, nullptr, 0);
    });
    const QByteArray metLink = "\1rcp: sub: Directory access failure " + QByteArray::number(ELOOP) + "\n";
    int linksMet = 0;
    int attempt = 0;
    QElapsedTimer time;
    time.start();
    for (; attempt < 60 && time.elapsed() < 10000 && isEmptyFolder(elsewhere); ++attempt) {
        RshPeer peer;
        QVERIFY(request(peer, account, "rcp -r -t " + QFile::encodeName(target)));
        QVERIFY(peer.send("D0755 0 sub\nC0644 4 file\nsent" + ack + "E\nE\n"));
        linksMet += peer.readToEnd().endsWith(metLink) ? 1 : 0;
        // What the round made goes out of the swapper's way.
        rename(folder.constData(), QFile::encodeName(target + QStringLiteral("/round%1").arg(attempt)).constData());
    }
    QVERIFY2(isEmptyFolder(elsewhere), qPrintable(QStringLiteral("written through the link in round %1").arg(attempt)));
    QVERIFY2(linksMet > 0, "the copy never met the link");
}

void TestRshAccounts::unwritableFileNotReplaced_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("answer");
    // "OWNED" is the account's folder, holding root's file "rootfile".
    QTest::newRow("as the target") << QByteArray("rcp -t OWNED/rootfile")
                                   << QByteArray(granted + "\1rcp: OWNED/rootfile: Permission Denied\n");
    QTest::newRow("in the target folder")
        << QByteArray("rcp -t OWNED") << QByteArray(granted + ack + "\1rcp: rootfile :Cannot open file\n");
}

void TestRshAccounts::unwritableFileNotReplaced()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, answer);
    const QString owned = work(QStringLiteral("owned"));
    QVERIFY(QDir().mkpath(owned));
    QCOMPARE(chown(QFile::encodeName(owned).constData(), loginAccount::uid(), loginAccount::gid()), 0);
    writeAll(owned + QStringLiteral("/rootfile"), "root");
    const QByteArray ownedPath = QFile::encodeName(owned);
    RshPeer peer;
    QVERIFY(request(peer, account, command.replace("OWNED", ownedPath)));
    QVERIFY(peer.send("C0644 5 rootfile\nhello" + ack));
    QCOMPARE(peer.readToEnd(), QByteArray(answer).replace("OWNED", ownedPath));
    QCOMPARE(listing(owned), QStringList{"rootfile=" + QByteArray("root").toHex()});
    struct stat status;
    QCOMPARE(stat((ownedPath + "/rootfile").constData(), &status), 0);
    QCOMPARE(status.st_uid, 0u);
}

void TestRshAccounts::pathsExpandTheAccountsEnvironment_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QByteArray>("answer");
    // The client's environment holds RSHTEST_SECRET.
    QTest::newRow("sending the account's")
        << QByteArray("rcp -f OPEN/%USER%") << ack << QByteArray(granted + "C0644 4 " + account + "\n");
    QTest::newRow("sending the client's")
        << QByteArray("rcp -f /%RSHTEST_SECRET%") << ack
        << QByteArray(granted + "\1rcp: /%RSHTEST_SECRET%: No such file or directory\n");
    QTest::newRow("receiving the account's")
        << QByteArray("rcp -t OPEN/%LOGNAME%") << QByteArray("C0644 3 x\nnew" + ack)
        << QByteArray(granted + ack + ack + ack);
    QTest::newRow("receiving the client's")
        << QByteArray("rcp -t OPEN/%RSHTEST_SECRET%") << QByteArray("C0644 3 x\nnew" + ack)
        << QByteArray(granted + ack + ack + ack);
}

void TestRshAccounts::pathsExpandTheAccountsEnvironment()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, sent);
    QFETCH(QByteArray, answer);
    qputenv("RSHTEST_SECRET", "secret-value");
    const auto unset = qScopeGuard([] { qunsetenv("RSHTEST_SECRET"); });
    // The account's own file, to send or to replace.
    const QByteArray own = QFile::encodeName(m_Open + QLatin1Char('/') + QString::fromLatin1(account));
    writeAll(QFile::decodeName(own), "mine");
    QCOMPARE(chown(own.constData(), loginAccount::uid(), loginAccount::gid()), 0);
    RshPeer peer;
    QVERIFY(request(peer, account, withPaths(command, m_Open, QString())));
    QVERIFY(peer.send(sent));
    QCOMPARE(peer.read(int(answer.size())), answer);
    peer.close();
    QVERIFY(!QFile::exists(m_Open + QStringLiteral("/secret-value")));
    if (command.contains("-t OPEN/%RSHTEST_SECRET%"))
        QTRY_COMPARE(readAll(m_Open + QStringLiteral("/%RSHTEST_SECRET%")), QByteArray("new"));
    if (command.contains("-t OPEN/%LOGNAME%"))
        QTRY_COMPARE(readAll(m_Open + QLatin1Char('/') + QString::fromLatin1(account)), QByteArray("new"));
}

void TestRshAccounts::requestsGetTheAccountsDefaults_data()
{
    QTest::addColumn<QByteArray>("localUser");
    QTest::addColumn<bool>("defaults");
    QTest::newRow("another user") << account << true;
    // The client's own user keeps the client's.
    QTest::newRow("the client's own user") << QByteArray("root") << false;
}

void TestRshAccounts::requestsGetTheAccountsDefaults()
{
    QFETCH(QByteArray, localUser);
    QFETCH(bool, defaults);
    // A client with a mask and a limit of its own.
    const mode_t mask = umask(077);
    const auto restoreMask = qScopeGuard([mask] { umask(mask); });
    rlimit limit{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const auto restoreLimit = qScopeGuard([limit] { QCOMPARE(setrlimit(RLIMIT_NOFILE, &limit), 0); });
    rlimit own = limit;
    own.rlim_cur = 1000;
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &own), 0);
    // The system's, as its first process has them, as far as the client
    // may raise its own.
    rlimit system{};
    QCOMPARE(prlimit(1, RLIMIT_NOFILE, nullptr, &system), 0);
    if (!mayRaiseLimits())
        system.rlim_cur = std::min({system.rlim_cur, system.rlim_max, limit.rlim_max});
    RshPeer command;
    QVERIFY(request(command, localUser, "umask; ulimit -n"));
    QCOMPARE(command.readToEnd(), defaults ? granted + "0022\n" + QByteArray::number(quint64(system.rlim_cur)) + "\n"
                                           : granted + "0077\n1000\n");
    RshPeer copy;
    QVERIFY(request(copy, localUser, "rcp -t " + QFile::encodeName(m_Open)));
    QVERIFY(copy.send("C0666 3 made\nnew" + ack));
    QCOMPARE(copy.read(4), granted + ack + ack + ack);
    struct stat status;
    QTRY_COMPARE(stat(QFile::encodeName(m_Open + QStringLiteral("/made")).constData(), &status), 0);
    QCOMPARE(status.st_mode & 0777, defaults ? 0644u : 0600u);
}

void TestRshAccounts::detachedProcessesEnd_data()
{
    QTest::addColumn<QByteArray>("act");
    QTest::addColumn<QString>("end");
    QTest::newRow("the client goes") << QByteArray() << "reset";
    QTest::newRow("the command ends") << QByteArray() << "command";
    QTest::newRow("the daemon stops") << QByteArray() << "stop";
    // The account turns against what stands between the daemon and its
    // processes: from within the command, or from another of its sessions.
    QTest::newRow("the command kills its parent") << QByteArray("kill -KILL $PPID") << "command";
    QTest::newRow("the command stops its parent, the client goes") << QByteArray("kill -STOP $PPID") << "reset";
    QTest::newRow("the account kills its serving process") << QByteArray() << "kill";
    QTest::newRow("the account stops its serving process, the client goes") << QByteArray() << "halt";
}

void TestRshAccounts::detachedProcessesEnd()
{
    QFETCH(QByteArray, act);
    QFETCH(QString, end);
    // A process that left the command's session and process group, and whose
    // parent has ended.
    const QByteArray pidFile = QFile::encodeName(m_Open + QStringLiteral("/detached"));
    // The command goes on once the test has seen that process.
    const QByteArray goFile = QFile::encodeName(m_Open + QStringLiteral("/go"));
    const QByteArray acted = act.isEmpty() ? "" : "; " + act + " 2> /dev/null";
    const QByteArray tail = end == QStringLiteral("command") ? "" : "; sleep 1000";
    RshPeer peer;
    QVERIFY(request(peer, account,
                    "(setsid sh -c 'echo $$ > " + pidFile + ".new; mv " + pidFile + ".new " + pidFile
                        + "; exec sleep 1000' > /dev/null 2>&1 &); while [ ! -s " + pidFile
                        + " ]; do sleep 0.1; done; echo started; while [ ! -e " + goFile + " ]; do sleep 0.05; done"
                        + acted + tail));
    QCOMPARE(peer.read(9), granted + "started\n");
    const qint64 detached = readAll(QFile::decodeName(pidFile)).trimmed().toLongLong();
    QVERIFY(detached > 0);
    QVERIFY(!processGone(detached));
    writeAll(QFile::decodeName(goFile), QByteArray());
    if (end == QStringLiteral("reset")) {
        peer.reset();
    } else if (end == QStringLiteral("command")) {
        QCOMPARE(peer.readToEnd(), QByteArray());
    } else if (end == QStringLiteral("stop")) {
        m_Fixture->daemon().stop();
    } else {
        const qint64 serving = servingProcessOf(loginAccount::uid());
        QVERIFY(serving > 0);
        QCOMPARE(kill(pid_t(serving), end == QStringLiteral("kill") ? SIGKILL : SIGSTOP), 0);
        if (end == QStringLiteral("halt"))
            peer.reset();
    }
    QTRY_VERIFY_WITH_TIMEOUT(processGone(detached), 5000);
}

void TestRshAccounts::forkingProcessesEnd_data()
{
    // What forks, in a session of its own that the request's process group
    // does not reach, while the request's processes are ended (see
    // programs/ForkingMain.cpp): loops of at most so many turns side by side.
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<int>("turns");
    QTest::addColumn<int>("loops");
    // Each process starts its successor and ends at once.
    QTest::newRow("a chain of successors") << QByteArray("chain") << 2000000 << 1;
    QTest::newRow("eight chains") << QByteArray("chain") << 500000 << 8;
    // A loop that starts processes as fast as it can, each for a second.
    QTest::newRow("a fork loop") << QByteArray("loop") << 20000 << 1;
}

void TestRshAccounts::forkingProcessesEnd()
{
    QFETCH(QByteArray, mode);
    QFETCH(int, turns);
    QFETCH(int, loops);
    // Where the account may run it from.
    const QString program = m_Open + QStringLiteral("/forking");
    QFile::remove(program);
    QVERIFY(QFile::copy(QStringLiteral(KESTREL_RSHLINK_FORKING), program));
    const QString sessionFile = m_Open + QStringLiteral("/session");
    const QString turnsFile = m_Open + QStringLiteral("/turns");
    RshPeer peer;
    QVERIFY(request(peer, account,
                    "setsid " + QFile::encodeName(program) + ' ' + QFile::encodeName(sessionFile) + ' '
                        + QFile::encodeName(turnsFile) + ' ' + mode + ' ' + QByteArray::number(turns) + ' '
                        + QByteArray::number(loops) + " > /dev/null 2>&1 & while [ ! -s " + QFile::encodeName(turnsFile)
                        + " ]; do sleep 0.05; done; echo started; sleep 1000"));
    QCOMPARE(peer.read(9), granted + "started\n");
    const qint64 session = readAll(sessionFile).trimmed().toLongLong();
    QVERIFY(session > 0);
    // What is left is ended when the test is over all the same: by its group, which reaches what forks
    // meanwhile too, and round after round, so that no chain of it outlives a failed test.
    const auto endLeft = qScopeGuard([session] {
        QElapsedTimer waited;
        waited.start();
        for (QList<qint64> left = sessionMembers(session); !left.isEmpty() && waited.elapsed() < 10000;
             left = sessionMembers(session)) {
            killpg(pid_t(session), SIGKILL);
            for (const qint64 process : std::as_const(left))
                kill(pid_t(process), SIGKILL);
            QThread::msleep(10);
        }
    });
    const auto turned = [&turnsFile] { return readAll(turnsFile).trimmed().toLongLong(); };
    peer.reset();
    // It turns no more, and nothing of it is left.
    const auto stands = [&turned] {
        const qint64 before = turned();
        QTest::qWait(300);
        return turned() == before;
    };
    QTRY_VERIFY_WITH_TIMEOUT(stands() && sessionMembers(session).isEmpty(), 10000);
    QVERIFY2(turned() < turns, qPrintable(QString::number(turned())));
}

void TestRshAccounts::unresponsiveKeeperEndedWithItsGroup()
{
    // The process between the daemon and the account's, which the account
    // cannot stop, stopped all the same: the daemon ends what stayed in its
    // process group, the command's shell and what it started there.
    const QByteArray pidFile = QFile::encodeName(m_Open + QStringLiteral("/grouped"));
    RshPeer peer;
    QVERIFY(request(peer, account,
                    "sleep 1000 & echo $! > " + pidFile + ".new; mv " + pidFile + ".new " + pidFile
                        + "; echo started; wait"));
    QCOMPARE(peer.read(9), granted + "started\n");
    const qint64 grouped = readAll(QFile::decodeName(pidFile)).trimmed().toLongLong();
    const qint64 serving = servingProcessOf(loginAccount::uid());
    QVERIFY(grouped > 0 && serving > 0);
    const qint64 keeper = parentOf(serving);
    QVERIFY(keeper != QCoreApplication::applicationPid());
    QCOMPARE(processStatus(QString::number(keeper)).value("Uid").split('\t').value(0), QByteArray("0"));
    // Held by its descriptor, so that the end below never reaches another
    // process that took its number.
    const int held = int(syscall(SYS_pidfd_open, pid_t(keeper), 0));
    QVERIFY(held >= 0);
    // Not left stopped, whatever the test finds.
    const auto release = qScopeGuard([held] {
        syscall(SYS_pidfd_send_signal, held, SIGKILL, nullptr, 0);
        ::close(held);
    });
    QCOMPARE(syscall(SYS_pidfd_send_signal, held, SIGSTOP, nullptr, 0), 0L);
    peer.reset();
    QTRY_VERIFY_WITH_TIMEOUT(processGone(keeper) && processGone(serving) && processGone(grouped), 10000);
}

void TestRshAccounts::stalledCopyEndsWithItsClient()
{
    RshPeer peer;
    QVERIFY(request(peer, account, "rcp -t " + QFile::encodeName(m_Open)));
    QCOMPARE(peer.read(2), granted + ack);
    qint64 serving = 0;
    QTRY_VERIFY((serving = servingProcessOf(loginAccount::uid())) != 0);
    // The account stops its own copy, which then sees nothing of its client.
    QCOMPARE(kill(pid_t(serving), SIGSTOP), 0);
    peer.reset();
    QTRY_VERIFY_WITH_TIMEOUT(processGone(serving), 10000);
}

KESTREL_ROOT_TEST_MAIN(TestRshAccounts, QCoreApplication)
#include "tst_rshaccounts.moc"
