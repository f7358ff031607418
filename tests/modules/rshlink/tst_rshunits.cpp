// The daemon's rules on their own: the trust file, the gate that asks one
// question at a time, the error texts, and what an rcp command and its
// control lines and paths may say.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <future>
#include <optional>
#include <thread>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "modules/rshlink/daemon/LocalAccount.h"
#include "modules/rshlink/daemon/NameLookups.h"
#include "modules/rshlink/daemon/PeerNames.h"
#include "modules/rshlink/daemon/PromptGate.h"
#include "modules/rshlink/daemon/TrustList.h"
#include "modules/rshlink/daemon/WaitingRoom.h"
#include "modules/rshlink/net/ErrorLog.h"
#include "modules/rshlink/net/OwnedDescriptor.h"
#include "modules/rshlink/net/ReservedPorts.h"
#include "modules/rshlink/rcp/PathWalk.h"
#include "modules/rshlink/rcp/RcpEntry.h"
#include "modules/rshlink/rcp/RcpPaths.h"
#include "modules/rshlink/rcp/RcpRequest.h"
#include "modules/rshlink/serve/ServeProtocol.h"
#include "tests/modules/rshlink/DaemonFixture.h"
#include "tests/modules/rshlink/ScriptedRshPrompt.h"
#include "tests/support/FileContents.h"
#include "tests/support/OrdinaryUser.h"

// Unit tests for the daemon's parts without a running daemon: trust-file reading and matching, the
// prompt gate that asks one question at a time, the waiting room's request parsing and eviction
// choice, bounded name lookups, the rationed and folded error log, and the rcp helpers for
// commands, entry lines, path expansion, the link-checking path walk and report lines. Gate tests
// block threads in PromptGate::ask and answer through a ScriptedRshPrompt by hand; an Askers
// holder stops and joins them on every exit. The metatype declarations let QFETCH carry the enums
// and the string vector. All files share one temporary directory, and m_Log gathers log lines into
// m_Logged.
Q_DECLARE_METATYPE(WaitingRoom::Progress)
Q_DECLARE_METATYPE(WaitingRoom::Refusal)
Q_DECLARE_METATYPE(std::vector<std::string>)

namespace {
using Pairs = QList<QPair<QString, QString>>;

// Keeps the order of entries() as it is, so the rows' expected lists show what load produces:
// later lines of the file come first.
Pairs pairsOf(const TrustList& list)
{
    Pairs pairs;
    for (const TrustEntry& entry : list.entries())
        pairs.append({QString::fromStdString(entry.host), QString::fromStdString(entry.user)});
    return pairs;
}

// Only the name and uid are set; the rest of LocalAccount keeps its defaults.
LocalAccount accountOf(const std::string& name, uid_t uid)
{
    LocalAccount account;
    account.name = name;
    account.uid = uid;
    return account;
}

// The local account the gate's clients ask for.
const LocalAccount someone = accountOf("someone", 1000);

// Threads that ask the gate; a test that ends early stops and joins them.
struct Askers
{
    // The stop comes before the joins because a thread blocked in gate.ask wakes only through its
    // token; a check that fails before the test answers would otherwise hang the destructor.
    ~Askers()
    {
        stop.request_stop();
        joinAll();
    }
    // Skips threads already joined, so a test may call this and the destructor calls it again.
    void joinAll()
    {
        for (std::thread& thread : threads) {
            if (thread.joinable())
                thread.join();
        }
    }
    std::stop_source stop;
    std::vector<std::thread> threads;
};

// The gate's answer when it comes without a wait for anybody; none when the
// caller was kept waiting (it is then stopped).
// The gate keys its questions by the client's address: here one per host
// name, whatever its case.
std::string addressOf(std::string host)
{
    // Converting through unsigned char keeps std::tolower defined for bytes above 127; "H" becomes
    // "h", so both spellings share one key.
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return host;
}

// The ask runs on another thread with a stop source of its own. If it is not answered within 5 s,
// the stop ends it and the wait collects the thread, and the nullopt returned then compares
// unequal to every Answer in QCOMPARE.
std::optional<PromptGate::Answer> answerAtOnce(PromptGate& gate, const std::string& host, const std::string& user,
                                               const LocalAccount& account = someone)
{
    std::stop_source stop;
    auto answer = std::async(std::launch::async,
                             [&] { return gate.ask(addressOf(host), host, user, account, stop.get_token()); });
    if (answer.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
        return answer.get();
    stop.request_stop();
    answer.wait();
    return std::nullopt;
}

// QString::remove drops every occurrence of the prefix, so a path under the temporary root
// compares as "/a.txt".
std::vector<std::string> names(const std::vector<std::string>& paths, const QString& prefix)
{
    std::vector<std::string> result;
    for (const std::string& path : paths)
        result.push_back(QString::fromStdString(path).remove(prefix).toStdString());
    return result;
}
} // namespace

class TestRshUnits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void trustFile_data();
    void trustFile();
    void trustMatching();
    void acceptedPairsForTheirAccount_data();
    void acceptedPairsForTheirAccount();
    void addedPairsGoToTheFile();
    void addedLinesEndTheFile_data();
    void addedLinesEndTheFile();
    void gateAsksOneAtATime();
    void gateWaitersTakeTheAnswer_data();
    void gateWaitersTakeTheAnswer();
    void gateOneQuestionPerHost();
    void gateWaitingBounded();
    void gateStopAnswersNo();
    void gateAnswerBindsTheAccount();
    void gateRefusalCoversTheNetwork_data();
    void gateRefusalCoversTheNetwork();
    void unsafeTrustFiles_data();
    void unsafeTrustFiles();
    void acceptableNames_data();
    void acceptableNames();
    void hostNames_data();
    void hostNames();
    void stringProgress_data();
    void stringProgress();
    void roomGivesWay_data();
    void roomGivesWay();
    void nameLookupsBounded_data();
    void nameLookupsBounded();
    void errorTexts_data();
    void errorTexts();
    void errorLines();
    void errorOutputWithoutReader();
    void errorLinesRationed();
    void errorLinesFoldedByAddress();
    void errorLinesFolded();
    void rcpRequest_data();
    void rcpRequest();
    void rcpEntry_data();
    void rcpEntry();
    void environmentReferences_data();
    void environmentReferences();
    void wildcards_data();
    void wildcards();
    void expandPath();
    void pathWalk_data();
    void pathWalk();
    void pathWalkLinkRule_data();
    void pathWalkLinkRule();
    void oneComponent_data();
    void oneComponent();
    void servingReports_data();
    void servingReports();

private:
    // How long a refused host stays refused in the gate tests: long enough for
    // the checks right after a refusal on a busy machine.
    static constexpr int quietMs = 2000;

    // One directory serves the whole object, so tests use file names of their own, some with the
    // row's tag, to keep earlier files out of sight.
    QTemporaryDir m_Directory;
    QStringList m_Logged;
    // Declared after m_Logged, which the lambda appends to; unsafeTrustFiles clears m_Logged
    // before the load it checks.
    const ErrorLog m_Log{[this](const std::string& text) { m_Logged.append(QString::fromStdString(text)); }};
};

// An empty content means no file at all. Lines starting with a blank or a tab are skipped, any run
// of blanks and tabs separates fields, fields past the second are ignored, a trailing carriage
// return is dropped, and an "#accepted" line counts as a pair.
void TestRshUnits::trustFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Pairs>("entries");
    QTest::newRow("missing") << QByteArray() << Pairs{};
    QTest::newRow("pairs, last line first")
        << QByteArray("hosta usera\nhostb\t \tuserb\n") << Pairs{{"hostb", "userb"}, {"hosta", "usera"}};
    QTest::newRow("skipped lines") << QByteArray("\n# comment\n indented user\n\tindented user\nh u\n")
                                   << Pairs{{"h", "u"}};
    QTest::newRow("host alone") << QByteArray("lonely\n") << Pairs{{"lonely", ""}};
    QTest::newRow("accepted pair") << QByteArray("h u\n#accepted h2 u2 alice\n") << Pairs{{"h2", "u2"}, {"h", "u"}};
    QTest::newRow("more fields") << QByteArray("h u extra\n") << Pairs{{"h", "u"}};
    QTest::newRow("carriage returns") << QByteArray("h u\r\nh2\r\n") << Pairs{{"h2", ""}, {"h", "u"}};
    QTest::newRow("no line end") << QByteArray("h u") << Pairs{{"h", "u"}};
    // A line of 1022 characters (h, a blank, 1020 u) is kept, while the row below, 1023
    // characters, is dropped whole.
    QTest::newRow("longest line") << QByteArray("h " + QByteArray(1020, 'u') + "\n")
                                  << Pairs{{"h", QString(1020, QLatin1Char('u'))}};
    // Read in pieces, its tail would be a line that trusts everyone.
    QTest::newRow("line too long") << QByteArray("h u\n#" + QByteArray(1021, 'x') + "+\n") << Pairs{{"h", "u"}};
}

void TestRshUnits::trustFile()
{
    QFETCH(QByteArray, content);
    QFETCH(Pairs, entries);
    const QString path = m_Directory.filePath(QStringLiteral("trust"));
    // Rows share the path, so the previous row's file goes first; for the missing row nothing is
    // written after it.
    QFile::remove(path);
    if (!content.isEmpty())
        writeAll(path, content);
    TrustList list(path.toStdString(), m_Log);
    list.load();
    QCOMPARE(pairsOf(list), entries);
}

// Host and user compare without regard to case, and a line with a host alone trusts no user of
// that host.
void TestRshUnits::trustMatching()
{
    const QString path = m_Directory.filePath(QStringLiteral("matching"));
    writeAll(path, "Host.Example Alice\nlonely\n");
    TrustList list(path.toStdString(), m_Log);
    list.load();
    QVERIFY(list.trusts("host.example", "ALICE", someone));
    QVERIFY(!list.trusts("host.example", "bob", someone));
    QVERIFY(!list.trusts("other", "alice", someone));
    QVERIFY(!list.trusts("lonely", "alice", someone));
}

// A hand-written pair trusts its host and user for any account, root included. An "#accepted" line
// needs exactly three fields and trusts only the account it names, spelled the same with case,
// never one of uid 0 whatever its name, and never with a + host. "#acceptedx" is a mere comment,
// and tabs also separate fields there.
void TestRshUnits::acceptedPairsForTheirAccount_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("account");
    QTest::addColumn<uid_t>("uid");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("by hand, an account") << QByteArray("h u\n") << "alice" << uid_t(1000) << true;
    QTest::newRow("by hand, root") << QByteArray("h u\n") << "root" << uid_t(0) << true;
    QTest::newRow("accepted, its account") << QByteArray("#accepted H U alice\n") << "alice" << uid_t(1000) << true;
    QTest::newRow("accepted, tabs") << QByteArray("#accepted\th\t u\talice") << "alice" << uid_t(1000) << true;
    QTest::newRow("accepted, another account") << QByteArray("#accepted h u alice\n") << "bob" << uid_t(1001) << false;
    QTest::newRow("accepted, the account's name in another case")
        << QByteArray("#accepted h u alice\n") << "Alice" << uid_t(1000) << false;
    QTest::newRow("accepted, root") << QByteArray("#accepted h u root\n") << "root" << uid_t(0) << false;
    QTest::newRow("accepted, another name of the superuser")
        << QByteArray("#accepted h u toor\n") << "toor" << uid_t(0) << false;
    QTest::newRow("accepted, no account") << QByteArray("#accepted h u\n") << "alice" << uid_t(1000) << false;
    QTest::newRow("accepted, a field more") << QByteArray("#accepted h u alice x\n") << "alice" << uid_t(1000) << false;
    QTest::newRow("a comment like it") << QByteArray("#acceptedx h u alice\n") << "alice" << uid_t(1000) << false;
    QTest::newRow("accepted plus") << QByteArray("#accepted + u alice\n") << "alice" << uid_t(1000) << false;
    // Accepted lines after it do not take the last line's place.
    QTest::newRow("plus by hand, then accepted")
        << QByteArray("+\n#accepted x y alice\n") << "root" << uid_t(0) << true;
}

// Every row asks for host h and user u, so only the file's content and the account differ.
void TestRshUnits::acceptedPairsForTheirAccount()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, account);
    QFETCH(uid_t, uid);
    QFETCH(bool, trusted);
    const QString path = m_Directory.filePath(QStringLiteral("accepted"));
    writeAll(path, content);
    TrustList list(path.toStdString(), m_Log);
    list.load();
    QCOMPARE(list.trusts("h", "u", accountOf(account.toStdString(), uid)), trusted);
}

// add first ends the open last line, then appends its own line, and the pair also joins the list
// at once, at the front.
void TestRshUnits::addedPairsGoToTheFile()
{
    const QString path = m_Directory.filePath(QStringLiteral("added"));
    writeAll(path, "h u");
    TrustList list(path.toStdString(), m_Log);
    list.load();
    QVERIFY(list.add("h2", "u2", "alice"));
    // A comment to any reader of the plain format, on a line of its own.
    QCOMPARE(readAll(path), QByteArray("h u\n#accepted h2 u2 alice\n"));
    QCOMPARE(pairsOf(list), (Pairs{{"h2", "u2"}, {"h", "u"}}));
    const LocalAccount alice = accountOf("alice", 1000);
    const LocalAccount root = accountOf("root", 0);
    // The first pass checks what add left in memory; the load at its end rereads the file, so the
    // second pass checks what the next run would see.
    for (int run = 0; run < 2; ++run) {
        QVERIFY(list.trusts("h2", "u2", alice));
        QVERIFY(!list.trusts("h2", "u2", someone));
        QVERIFY(!list.trusts("h2", "u2", root));
        QVERIFY(list.trusts("h", "u", root));
        // The same from the file, as the next run reads it.
        list.load();
        QCOMPARE(pairsOf(list), (Pairs{{"h2", "u2"}, {"h", "u"}}));
    }
    // A file that cannot be written: trusted for the run all the same.
    TrustList homeless(m_Directory.filePath(QStringLiteral("missing/dir/trust")).toStdString(), m_Log);
    QVERIFY(!homeless.add("h", "u", "alice"));
    QVERIFY(homeless.trusts("h", "u", alice));
    QVERIFY(!homeless.trusts("h", "u", someone));
}

// written is the file just after add; in every row it ends with a newline, whether the file was
// missing, ended or left open.
void TestRshUnits::addedLinesEndTheFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("no file") << QByteArray() << QByteArray("#accepted h2 u2 alice\n");
    QTest::newRow("last line ended") << QByteArray("h u\n") << QByteArray("h u\n#accepted h2 u2 alice\n");
    QTest::newRow("last line open") << QByteArray("h u") << QByteArray("h u\n#accepted h2 u2 alice\n");
    QTest::newRow("an accepted line before")
        << QByteArray("#accepted h1 u1 alice\n") << QByteArray("#accepted h1 u1 alice\n#accepted h2 u2 alice\n");
}

void TestRshUnits::addedLinesEndTheFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, written);
    // The data tag in the name gives each row a fresh file, so no row starts from another's
    // content.
    const QString path = m_Directory.filePath(QStringLiteral("ended-%1").arg(QTest::currentDataTag()));
    if (!content.isEmpty())
        writeAll(path, content);
    TrustList list(path.toStdString(), m_Log);
    list.load();
    // With an empty row no file exists, and add has to create it.
    QVERIFY(list.add("h2", "u2", "alice"));
    // The administrator's next line, as "echo ... >> .rhosts" appends it,
    // stands on a line of its own: both pairs are trusted after a restart.
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    QVERIFY(file.write("carolhost carol\n") > 0);
    file.close();
    list.load();
    QVERIFY(list.trusts("h2", "u2", accountOf("alice", 1000)));
    QVERIFY(list.trusts("carolhost", "carol", someone));
    QCOMPARE(readAll(path), written + "carolhost carol\n");
}

// Three different hosts ask at once. Each round expects one more question than answers given, the
// rest waiting (2, then 1, then 0), and a single open box; which host is asked first is left open.
void TestRshUnits::gateAsksOneAtATime()
{
    TrustList list(m_Directory.filePath(QStringLiteral("gate-one")).toStdString(), m_Log);
    ScriptedRshPrompt prompt;
    PromptGate gate(list, prompt.function(), quietMs);
    std::atomic<int> accepted = 0;
    Askers askers;
    for (int index = 0; index < 3; ++index) {
        askers.threads.emplace_back([&, index] {
            if (gate.ask(addressOf("h" + std::to_string(index)), "h" + std::to_string(index), "u", someone,
                         askers.stop.get_token())
                == PromptGate::Answer::Accepted)
                ++accepted;
        });
    }
    for (int answered = 0; answered < 3; ++answered) {
        QTRY_COMPARE(prompt.asked().size(), answered + 1);
        QTRY_COMPARE(gate.waiting(), 2 - answered);
        QCOMPARE(prompt.open(), 1);
        prompt.answer(true);
    }
    askers.joinAll();
    QCOMPARE(accepted.load(), 3);
    QCOMPARE(prompt.mostOpenAtOnce(), 1);
}

// Three threads ask with the same host and user, and the one answer is checked for both Yes and
// No.
void TestRshUnits::gateWaitersTakeTheAnswer_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("accepted") << true;
    QTest::newRow("refused") << false;
}

void TestRshUnits::gateWaitersTakeTheAnswer()
{
    QFETCH(bool, yes);
    // Each row gets its own file; the accepted row would otherwise leave the pair trusted for the
    // refused one.
    TrustList list(m_Directory.filePath(QStringLiteral("gate-fold-%1").arg(yes)).toStdString(), m_Log);
    ScriptedRshPrompt prompt;
    PromptGate gate(list, prompt.function(), quietMs);
    std::atomic<int> trusted = 0;
    std::atomic<int> answered = 0;
    Askers askers;
    for (int index = 0; index < 3; ++index) {
        askers.threads.emplace_back([&] {
            // Any answer but Refused counts as trust: the thread that asked gets Accepted, and the
            // waiters may get another trusting answer.
            if (gate.ask(addressOf("h"), "h", "same", someone, askers.stop.get_token()) != PromptGate::Answer::Refused)
                ++trusted;
            ++answered;
        });
    }
    QTRY_COMPARE(prompt.asked().size(), 1);
    QTRY_COMPARE(gate.waiting(), 2);
    prompt.answer(yes);
    // Nobody asks again: one answer serves all three.
    QTRY_COMPARE(answered.load(), 3);
    QCOMPARE(trusted.load(), yes ? 3 : 0);
    QCOMPARE(prompt.asked().size(), 1);
    if (yes)
        return;
    // Right after a refusal the host is refused without a question, whatever
    // user it names; once the quiet time has passed it is asked again.
    QCOMPARE(answerAtOnce(gate, "h", "same"), PromptGate::Answer::Refused);
    QCOMPARE(answerAtOnce(gate, "h", "other"), PromptGate::Answer::Refused);
    QCOMPARE(prompt.asked().size(), 1);
    QTest::qWait(quietMs);
    // The answer that follows lets this thread end before joinAll.
    askers.threads.emplace_back([&] { gate.ask(addressOf("h"), "h", "other", someone, askers.stop.get_token()); });
    QTRY_COMPARE(prompt.asked().size(), 2);
    prompt.answer(false);
    askers.joinAll();
}

// One host asks under two spellings: the second ask, as "H" and "U", shares the lower-cased key
// and waits; after the Yes it must come back Trusted, since matching ignores case.
void TestRshUnits::gateOneQuestionPerHost()
{
    TrustList list(m_Directory.filePath(QStringLiteral("gate-host")).toStdString(), m_Log);
    ScriptedRshPrompt prompt;
    PromptGate gate(list, prompt.function(), quietMs);
    std::atomic<bool> firstTrusted = false;
    std::atomic<bool> sameTrusted = false;
    Askers askers;
    askers.threads.emplace_back([&] {
        firstTrusted =
            gate.ask(addressOf("h"), "h", "u", someone, askers.stop.get_token()) == PromptGate::Answer::Accepted;
    });
    QTRY_COMPARE(prompt.open(), 1);
    askers.threads.emplace_back([&] {
        sameTrusted =
            gate.ask(addressOf("H"), "H", "U", someone, askers.stop.get_token()) == PromptGate::Answer::Trusted;
    });
    QTRY_COMPARE(gate.waiting(), 1);
    // Made-up names of the same host are turned away at once, without a box,
    // as too many of its host.
    for (int index = 0; index < 40; ++index)
        QCOMPARE(answerAtOnce(gate, "h", "made-up" + std::to_string(index)), PromptGate::Answer::HostBusy);
    // Another host still gets its turn.
    askers.threads.emplace_back([&] { gate.ask(addressOf("other"), "other", "u", someone, askers.stop.get_token()); });
    QTRY_COMPARE(gate.waiting(), 2);
    prompt.answer(true);
    QTRY_COMPARE(prompt.asked().size(), 2);
    prompt.answer(false);
    askers.joinAll();
    QVERIFY(firstTrusted);
    QVERIFY(sameTrusted);
    // Only the first spelling and the other host were ever shown; the made-up names and "H"/"U"
    // never became questions.
    QCOMPARE(prompt.asked(), (Pairs{{"h", "u"}, {"other", "u"}}));
    QCOMPARE(prompt.mostOpenAtOnce(), 1);
}

void TestRshUnits::gateWaitingBounded()
{
    TrustList list(m_Directory.filePath(QStringLiteral("gate-bounded")).toStdString(), m_Log);
    ScriptedRshPrompt prompt;
    PromptGate gate(list, prompt.function(), quietMs);
    std::atomic<int> refused = 0;
    Askers askers;
    // One question open, and as many as may wait, each of an address of its
    // own in one network.
    for (int index = 0; index <= PromptGate::mostWaiting; ++index) {
        askers.threads.emplace_back([&, host = "10.1.1." + std::to_string(index + 1)] {
            if (gate.ask(host, host, "u", someone, askers.stop.get_token()) == PromptGate::Answer::Refused)
                ++refused;
        });
        QTRY_COMPARE(gate.waiting(), index);
    }
    // A further address is turned away for the others' load; one whose own
    // question waits, for its own.
    QCOMPARE(answerAtOnce(gate, "10.2.2.2", "u"), PromptGate::Answer::Busy);
    QCOMPARE(answerAtOnce(gate, "10.1.1.3", "u"), PromptGate::Answer::HostBusy);
    QCOMPARE(prompt.asked().size(), 1);
    // A No refuses the open one, and those of its network that waited.
    prompt.answer(false);
    // Every thread in the loop shares the 10.1.1.x network, so the one No refuses all mostWaiting
    // + 1 of them without another question.
    QTRY_COMPARE(refused.load(), PromptGate::mostWaiting + 1);
    askers.joinAll();
    QCOMPARE(prompt.asked().size(), 1);
}

// The stop comes while one question is open and another waits; both threads must end Refused, and
// nothing is added to the list.
void TestRshUnits::gateStopAnswersNo()
{
    TrustList list(m_Directory.filePath(QStringLiteral("gate-stop")).toStdString(), m_Log);
    ScriptedRshPrompt prompt;
    PromptGate gate(list, prompt.function(), quietMs);
    std::atomic<int> refused = 0;
    Askers askers;
    for (int index = 0; index < 2; ++index) {
        askers.threads.emplace_back([&, index] {
            if (gate.ask(addressOf("h" + std::to_string(index)), "h" + std::to_string(index), "u", someone,
                         askers.stop.get_token())
                == PromptGate::Answer::Refused)
                ++refused;
        });
    }
    QTRY_COMPARE(prompt.open(), 1);
    QTRY_COMPARE(gate.waiting(), 1);
    askers.stop.request_stop();
    askers.joinAll();
    QCOMPARE(refused.load(), 2);
    QVERIFY(list.entries().empty());
}

void TestRshUnits::gateAnswerBindsTheAccount()
{
    TrustList list(m_Directory.filePath(QStringLiteral("gate-account")).toStdString(), m_Log);
    ScriptedRshPrompt prompt;
    PromptGate gate(list, prompt.function(), quietMs);
    const LocalAccount other = accountOf("other", 1001);
    // Each starts at the answer the test does not expect, so a thread that never stores its result
    // fails the check.
    std::atomic<PromptGate::Answer> first = PromptGate::Answer::Refused;
    Askers askers;
    askers.threads.emplace_back([&] { first = gate.ask(addressOf("h"), "h", "u", someone, askers.stop.get_token()); });
    QTRY_COMPARE(prompt.open(), 1);
    // The same pair for another account takes no part in the open question.
    QCOMPARE(answerAtOnce(gate, "h", "u", other), PromptGate::Answer::HostBusy);
    prompt.answer(true);
    askers.joinAll();
    QCOMPARE(first.load(), PromptGate::Answer::Accepted);
    // accounts() records the account of each question shown, in order, so this checks that only
    // the first account was ever put to the prompt.
    QCOMPARE(prompt.accounts(), QStringList{QStringLiteral("someone")});
    QCOMPARE(answerAtOnce(gate, "h", "u"), PromptGate::Answer::Trusted);
    // Another account is a question of its own.
    std::atomic<PromptGate::Answer> second = PromptGate::Answer::Trusted;
    askers.threads.emplace_back([&] { second = gate.ask(addressOf("h"), "h", "u", other, askers.stop.get_token()); });
    QTRY_COMPARE(prompt.asked().size(), 2);
    QCOMPARE(prompt.accounts(), (QStringList{QStringLiteral("someone"), QStringLiteral("other")}));
    prompt.answer(false);
    askers.joinAll();
    QCOMPARE(second.load(), PromptGate::Answer::Refused);
}

void TestRshUnits::gateRefusalCoversTheNetwork_data()
{
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("later");
    QTest::addColumn<bool>("whileOpen");
    QTest::addColumn<bool>("asked");
    for (const bool whileOpen : {false, true}) {
        const char* when = whileOpen ? "waiting" : "after";
        QTest::addRow("%s, same /24", when) << "10.1.2.3"
                                            << "10.1.2.200" << whileOpen << false;
        QTest::addRow("%s, another /24", when) << "10.1.2.3"
                                               << "10.1.3.3" << whileOpen << true;
        QTest::addRow("%s, loopback", when) << "127.0.0.2"
                                            << "127.1.2.3" << whileOpen << false;
        QTest::addRow("%s, names", when) << "hosta"
                                         << "hostb" << whileOpen << true;
    }
}

void TestRshUnits::gateRefusalCoversTheNetwork()
{
    QFETCH(QString, refused);
    QFETCH(QString, later);
    QFETCH(bool, whileOpen);
    QFETCH(bool, asked);
    TrustList list(m_Directory.filePath(QStringLiteral("gate-network")).toStdString(), m_Log);
    ScriptedRshPrompt prompt;
    // Long enough to outlast the test.
    PromptGate gate(list, prompt.function(), 60000);
    std::atomic<int> answered = 0;
    Askers askers;
    // The address is copied into the thread as a std::string, so the thread owns its own text.
    const auto askAs = [&](const QString& address) {
        askers.threads.emplace_back([&gate, &askers, &answered, host = address.toStdString()] {
            gate.ask(host, host, "u", someone, askers.stop.get_token());
            ++answered;
        });
    };
    askAs(refused);
    QTRY_COMPARE(prompt.open(), 1);
    if (whileOpen) {
        askAs(later);
        QTRY_COMPARE(gate.waiting(), 1);
    }
    prompt.answer(false);
    if (!whileOpen)
        askAs(later);
    if (asked) {
        QTRY_COMPARE(prompt.asked().size(), 2);
        prompt.answer(false);
    }
    // Both answered, or a question the test did not expect; the stop
    // answers that one No.
    QTRY_VERIFY(answered == 2 || prompt.asked().size() > (asked ? 2 : 1));
    // Fails when the QTRY above ended on an extra question rather than on both threads finishing.
    QCOMPARE(prompt.asked().size(), asked ? 2 : 1);
}

// 0666 and 0620 are both writable by others than the owner and give the same reason; the owner row
// gives the file to the nobody uid used below.
void TestRshUnits::unsafeTrustFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("everyone may write") << "0666"
                                        << "its group or others may write it.";
    QTest::newRow("group may write") << "0620"
                                     << "its group or others may write it.";
    QTest::newRow("another user's") << "nobody"
                                    << "it belongs to another user.";
    QTest::newRow("link") << "link"
                          << "it is a symbolic link.";
    QTest::newRow("FIFO") << "fifo"
                          << "it is not a regular file.";
}

void TestRshUnits::unsafeTrustFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // Only changing the owner needs root; the other rows also run as an ordinary user.
    if (kind == QStringLiteral("nobody"))
        KESTREL_NEEDS_ROOT("to give a file to another user");
    const QString path = m_Directory.filePath(QStringLiteral("unsafe-") + kind);
    const QString pointee = m_Directory.filePath(QStringLiteral("pointee-") + kind);
    const QByteArray encoded = QFile::encodeName(path);
    // A lone + is the line that trusts everyone, so any row where the file were believed would
    // trust the pair checked below.
    const QByteArray everyone("+\n");
    if (kind == QStringLiteral("link")) {
        writeAll(pointee, everyone);
        QVERIFY(QFile::link(pointee, path));
    } else if (kind == QStringLiteral("fifo")) {
        QCOMPARE(mkfifo(encoded.constData(), 0600), 0);
    } else {
        writeAll(path, everyone);
        if (kind == QStringLiteral("nobody"))
            QCOMPARE(chown(encoded.constData(), 65534, 65534), 0);
        else
            QCOMPARE(chmod(encoded.constData(), mode_t(kind.toUInt(nullptr, 8))), 0);
    }
    m_Logged.clear();
    TrustList list(path.toStdString(), m_Log);
    list.load();
    // Not believed, and not written: an accepted pair is trusted for the run only.
    QVERIFY(!list.trusts("anyone", "anyone", someone));
    QVERIFY(!list.add("h", "u", someone.name));
    QVERIFY(list.trusts("h", "u", someone));
    list.load();
    // Two loads and an add, yet exactly one log line with the path and the row's reason is
    // expected.
    QCOMPARE(m_Logged, QStringList{QStringLiteral("The trust file %1 is not used: %2\n").arg(path, reason)});
    // A FIFO is not read back, since reading it with no writer would block.
    if (kind == QStringLiteral("link"))
        QCOMPARE(readAll(pointee), everyone);
    else if (kind != QStringLiteral("fifo"))
        QCOMPARE(readAll(path), everyone);
}

// Letters of several scripts pass. Emoji, combining marks, Hebrew and Arabic letters, blanks and
// invisible or format characters, controls, private use, tags, and malformed UTF-8 (a lone
// continuation byte, an overlong form, a surrogate, a cut sequence, a value past the range) fail.
void TestRshUnits::acceptableNames_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("plain") << QByteArray("alice") << true;
    QTest::newRow("accented") << QByteArray("jos\xc3\xa9") << true;
    QTest::newRow("CJK") << QByteArray("\xe7\x94\xb0\xe4\xb8\xad") << true;
    QTest::newRow("Greek") << QByteArray("\xce\xb1\xce\xb2") << true;
    QTest::newRow("Cyrillic") << QByteArray("\xd0\x98\xd0\xb2\xd0\xb0\xd0\xbd") << true;
    QTest::newRow("kana") << QByteArray("\xe3\x81\x9f\xe3\x82\xab") << true;
    QTest::newRow("Hangul") << QByteArray("\xea\xb9\x80") << true;
    QTest::newRow("emoji") << QByteArray("\xf0\x9f\x98\x80") << false;
    QTest::newRow("combining acute") << QByteArray("e\xcc\x81") << false;
    // The literal is split because b is a hex digit: written together, the escape would take it in
    // and change the bytes.
    QTest::newRow("U+034F combining grapheme joiner") << QByteArray("a\xcd\x8f"
                                                                    "b")
                                                      << false;
    QTest::newRow("U+FE0F variation selector") << QByteArray("a\xef\xb8\x8f") << false;
    QTest::newRow("Cyrillic combining mark") << QByteArray("\xd0\xb0\xd2\x83") << false;
    QTest::newRow("kana voicing mark") << QByteArray("\xe3\x81\x9f\xe3\x82\x99") << false;
    QTest::newRow("Hebrew") << QByteArray("\xd7\x90") << false;
    QTest::newRow("Arabic") << QByteArray("\xd8\xa7") << false;
    QTest::newRow("U+2800 braille blank") << QByteArray("a\xe2\xa0\x80"
                                                        "b")
                                          << false;
    QTest::newRow("U+3164 Hangul filler") << QByteArray("a\xe3\x85\xa4"
                                                        "b")
                                          << false;
    QTest::newRow("U+E000 private use") << QByteArray("a\xee\x80\x80") << false;
    QTest::newRow("blank") << QByteArray("a b") << false;
    QTest::newRow("line feed") << QByteArray("a\nb") << false;
    QTest::newRow("delete") << QByteArray("a\x7f") << false;
    QTest::newRow("U+0085 next line") << QByteArray("a\xc2\x85"
                                                    "b")
                                      << false;
    QTest::newRow("U+00A0 no-break space") << QByteArray("a\xc2\xa0"
                                                         "b")
                                           << false;
    QTest::newRow("U+00AD soft hyphen") << QByteArray("a\xc2\xad"
                                                      "b")
                                        << false;
    QTest::newRow("U+200B zero width space") << QByteArray("a\xe2\x80\x8b"
                                                           "b")
                                             << false;
    QTest::newRow("U+2028 line separator") << QByteArray("a\xe2\x80\xa8"
                                                         "b")
                                           << false;
    QTest::newRow("U+2029 paragraph separator") << QByteArray("a\xe2\x80\xa9"
                                                              "b")
                                                << false;
    QTest::newRow("U+202E right-to-left override") << QByteArray("a\xe2\x80\xae"
                                                                 "b")
                                                   << false;
    QTest::newRow("U+2066 isolate") << QByteArray("a\xe2\x81\xa6"
                                                  "b")
                                    << false;
    QTest::newRow("U+3000 ideographic space") << QByteArray("a\xe3\x80\x80"
                                                            "b")
                                              << false;
    QTest::newRow("U+FEFF byte order mark") << QByteArray("\xef\xbb\xbf"
                                                          "a")
                                            << false;
    QTest::newRow("U+E0041 tag") << QByteArray("a\xf3\xa0\x81\x81") << false;
    QTest::newRow("lone continuation byte") << QByteArray("a\x85") << false;
    QTest::newRow("overlong line feed") << QByteArray("a\xc0\x8a") << false;
    QTest::newRow("surrogate") << QByteArray("a\xed\xa0\x80") << false;
    QTest::newRow("cut sequence") << QByteArray("a\xe2\x80") << false;
    QTest::newRow("past U+10FFFF") << QByteArray("a\xf4\x90\x80\x80") << false;
}

// The row's raw bytes go in unchanged; nothing on the test side decodes them.
void TestRshUnits::acceptableNames()
{
    QFETCH(QByteArray, name);
    QTEST(peerNames::isAcceptable(name.toStdString()), "acceptable");
}

// A reverse name counts only when looking it up forward gives the peer's own address back, among
// any others; otherwise the result is empty, and so is a missing name.
void TestRshUnits::hostNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("confirmed");
    QTest::newRow("leads back") << "peer.example" << QStringList{"10.1.1.1", "192.0.2.7"} << "peer.example";
    // Whoever controls the reverse name of an address cannot claim a trusted host's name.
    QTest::newRow("leads elsewhere") << "trusted.example" << QStringList{"10.1.1.1"} << "";
    QTest::newRow("leads nowhere") << "trusted.example" << QStringList{} << "";
    QTest::newRow("no name") << "" << QStringList{"192.0.2.7"} << "";
}

void TestRshUnits::hostNames()
{
    QFETCH(QString, name);
    QFETCH(QStringList, addresses);
    // The peer's fixed address is the second one in the row that leads back.
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    inet_pton(AF_INET, "192.0.2.7", &peer.sin_addr);
    // The reverse lookup returns the row's name for any address; the forward one turns the row's
    // addresses into s_addr values in network order, the form the peer's address takes.
    const peerNames::Resolver resolver{[&name](const sockaddr_in&) { return name.toStdString(); },
                                       [&addresses](const std::string&) {
                                           std::vector<in_addr_t> found;
                                           for (const QString& address : addresses) {
                                               in_addr value{};
                                               inet_pton(AF_INET, address.toLatin1().constData(), &value);
                                               found.push_back(value.s_addr);
                                           }
                                           return found;
                                       }};
    QTEST(QString::fromStdString(peerNames::confirmedName(peer, resolver)), "confirmed");
}

// A request is four NUL-ended strings: the error channel's port, possibly empty, the client user,
// the local user and the command. Nothing received is Silent, any part is Speaking, four strings
// are Complete whatever follows, and any string reaching 4096 bytes without its NUL is TooLong;
// 4095 still counts as Speaking.
void TestRshUnits::stringProgress_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<WaitingRoom::Progress>("progress");
    // The first string once it is whole, or "-" while it is not.
    QTest::addColumn<QByteArray>("firstString");
    using Progress = WaitingRoom::Progress;
    QTest::newRow("nothing") << QByteArray() << Progress::Silent << QByteArray("-");
    QTest::newRow("part of the port") << QByteArray("60") << Progress::Speaking << QByteArray("-");
    // An empty QByteArray here means the first string is whole but empty; "-" means it has not
    // ended yet.
    QTest::newRow("no channel, two strings") << QByteArray("\0alice\0", 7) << Progress::Speaking << QByteArray();
    QTest::newRow("no channel, three strings and a half")
        << QByteArray("\0alice\0root\0ech", 15) << Progress::Speaking << QByteArray();
    // The room connects the channel; the rest comes after.
    QTest::newRow("its channel") << QByteArray("600\0", 4) << Progress::Speaking << QByteArray("600");
    QTest::newRow("its channel and more") << QByteArray("600\0ali", 7) << Progress::Speaking << QByteArray("600");
    QTest::newRow("four strings") << QByteArray("\0alice\0root\0echo hi\0", 20) << Progress::Complete << QByteArray();
    QTest::newRow("four strings with a channel")
        << QByteArray("600\0a\0b\0c\0", 10) << Progress::Complete << QByteArray("600");
    QTest::newRow("four strings and input") << QByteArray("\0a\0b\0c\0input", 12) << Progress::Complete << QByteArray();
    QTest::newRow("4095 bytes of a string")
        << QByteArray("\0") + QByteArray(4095, 'x') << Progress::Speaking << QByteArray("-");
    // Its thread refuses it whole.
    QTest::newRow("4096 bytes of a string")
        << QByteArray("\0") + QByteArray(4096, 'x') << Progress::TooLong << QByteArray("-");
    // The limit holds for each string, not just the first: the first three are short, and the
    // command alone reaches 4096.
    QTest::newRow("4096 bytes of the command")
        << QByteArray("\0a\0b\0", 5) + QByteArray(4096, 'x') << Progress::TooLong << QByteArray();
    QTest::newRow("4096 bytes of the port") << QByteArray(4096, '6') << Progress::TooLong << QByteArray("-");
}

void TestRshUnits::stringProgress()
{
    QFETCH(QByteArray, sent);
    QFETCH(WaitingRoom::Progress, progress);
    QFETCH(QByteArray, firstString);
    const WaitingRoom::Sent parsed = WaitingRoom::parse(std::string_view(sent.constData(), std::size_t(sent.size())));
    QCOMPARE(parsed.progress, progress);
    // An absent first string maps to "-", so an empty port and no port yet stay apart in the
    // comparison.
    QCOMPARE(parsed.firstString ? QByteArray(parsed.firstString->data(), qsizetype(parsed.firstString->size()))
                                : QByteArray("-"),
             firstString);
}

void TestRshUnits::roomGivesWay_data()
{
    // A full room: the address and what each sent, oldest first, and
    // how many of the newest are still in their first moment; a newcomer's
    // address; the number (index) of the one that gives way, or -1, and the
    // refusal.
    QTest::addColumn<QList<int>>("addresses");
    QTest::addColumn<QList<QByteArray>>("sent");
    QTest::addColumn<int>("settling");
    QTest::addColumn<int>("newcomer");
    QTest::addColumn<int>("givesWay");
    QTest::addColumn<WaitingRoom::Refusal>("refusal");
    using Refusal = WaitingRoom::Refusal;
    const QByteArray whole("\0a\0b\0c\0", 8);
    // Address 2 holds three of four places; its oldest unfinished request, "5" at index 1, gives
    // way ahead of the newer silent one and the channel-only one.
    QTest::newRow("the oldest unfinished of the biggest holder")
        << QList<int>{1, 2, 2, 2} << QList<QByteArray>{"", "5", "", QByteArray("600\0", 4)} << 0 << 3 << 1
        << Refusal::None;
    // The complete request at index 1 keeps its place, so the next unfinished one of address 2, at
    // index 2, goes.
    QTest::newRow("a complete request keeps its place")
        << QList<int>{1, 2, 2, 2} << QList<QByteArray>{"", whole, "5", ""} << 0 << 3 << 2 << Refusal::None;
    // Both addresses hold two, so neither holds the most; the newcomer's address gives up its own
    // silent request at index 3.
    QTest::newRow("the newcomer's own silent one")
        << QList<int>{1, 1, 2, 2} << QList<QByteArray>{"5", "5", "5", ""} << 0 << 2 << 3 << Refusal::None;
    // Here the newcomer's own two have both spoken, so nothing may go and it is refused for
    // holding its share.
    QTest::newRow("no bigger holder, nothing silent of its own")
        << QList<int>{1, 1, 2, 2} << QList<QByteArray>{"", "", "5", "5"} << 0 << 2 << -1 << Refusal::HostHoldsShare;
    QTest::newRow("a busy host's burst") << QList<int>{1, 1, 1, 1} << QList<QByteArray>(4, whole) << 0 << 1 << -1
                                         << Refusal::HostHoldsShare;
    // Below its share, a newcomer takes the place of the newest of the
    // address holding the most, complete or not.
    QTest::newRow("complete requests of others")
        << QList<int>{1, 1, 2, 2} << QList<QByteArray>(4, whole) << 0 << 3 << 1 << Refusal::None;
    // Address 1 holds three of four, so its newest, at index 3, goes even though it is complete.
    QTest::newRow("complete requests of the biggest holder")
        << QList<int>{1, 1, 2, 1} << QList<QByteArray>(4, whole) << 0 << 2 << 3 << Refusal::None;
    // An address's only place is never taken, the newcomer's address holding
    // none or one.
    QTest::newRow("only places, silent") << QList<int>{1, 2, 3, 4} << QList<QByteArray>(4, QByteArray()) << 0 << 5 << -1
                                         << Refusal::Full;
    QTest::newRow("only places, complete")
        << QList<int>{1, 2, 3, 4} << QList<QByteArray>(4, whole) << 0 << 4 << -1 << Refusal::HostHoldsShare;
    // A client that has just connected has not had the time to send: the
    // next holder's unfinished one gives way.
    QTest::newRow("unfinished in their first moment")
        << QList<int>{4, 4, 4, 2, 2, 2, 2} << QList<QByteArray>{"", "", whole, "", "", "", ""} << 4 << 5 << 0
        << Refusal::None;
}

void TestRshUnits::roomGivesWay()
{
    QFETCH(QList<int>, addresses);
    QFETCH(QList<QByteArray>, sent);
    QFETCH(int, settling);
    QFETCH(int, newcomer);
    QFETCH(int, givesWay);
    QFETCH(WaitingRoom::Refusal, refusal);
    constexpr int settleMs = 200;
    ReservedPorts ports;
    // The first field sizes the room to the row's list, so the newcomer always finds it full, and
    // settleMs sets the first moment; the callback does nothing.
    WaitingRoom room({int(addresses.size()), 60000, settleMs, 32, 8, 1000}, ports,
                     [](const WaitingRoom::Connection&, const std::string&, int) {});
    QVERIFY(room.isValid());
    // The room's end of each connection is the room's to close; the peers' ends are the test's.
    std::vector<int> peers;
    const auto closePeers = qScopeGuard([&peers] {
        for (const int peer : peers)
            ::close(peer);
    });
    const auto connection = [&peers] {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            return -1;
        peers.push_back(ends[1]);
        return ends[0];
    };
    // The wait falls just before the first settling connection, so older ones are past settleMs
    // and the rest still inside it.
    for (int index = 0; index < addresses.size(); ++index) {
        // Those before the settling ones are past their first moment.
        if (index == addresses.size() - settling)
            QTest::qWait(settleMs + 50);
        const int descriptor = connection();
        QVERIFY(descriptor >= 0);
        // Each request's bytes are sent before admission, so they are already there to be read.
        QCOMPARE(::send(peers.back(), sent[index].constData(), std::size_t(sent[index].size()), 0), sent[index].size());
        // Every admission while filling must succeed; the index passed is the number an eviction
        // reports back.
        QCOMPARE(room.admit(descriptor, in_addr_t(addresses[index]), index).refusal, WaitingRoom::Refusal::None);
    }
    if (settling == 0)
        QTest::qWait(settleMs + 50);
    room.look();
    const int descriptor = connection();
    QVERIFY(descriptor >= 0);
    // 99 matches no index, so an eviction of the newcomer itself would show as a wrong number.
    const WaitingRoom::Admission admission = room.admit(descriptor, in_addr_t(newcomer), 99);
    QCOMPARE(admission.refusal, refusal);
    QCOMPARE(admission.evicted ? admission.evicted->number : -1, givesWay);
    // A place that gave way and a refused newcomer are handed back, so the test closes their
    // descriptors.
    if (admission.evicted)
        ::close(admission.evicted->descriptor);
    if (admission.refusal != WaitingRoom::Refusal::None)
        ::close(descriptor);
}

void TestRshUnits::nameLookupsBounded_data()
{
    // The program in place of the lookups, how long before the name is
    // waited for it was asked for, the name the wait gives, and whether it
    // comes at once or at the end of the wait.
    QTest::addColumn<std::vector<std::string>>("program");
    QTest::addColumn<int>("askedBeforeMs");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("atOnce");
    const auto named = DaemonFixture::namesAnswering("peer.example");
    const auto never = DaemonFixture::namesNeverAnswering();
    QTest::newRow("a name") << named << 0 << "peer.example" << true;
    QTest::newRow("no name") << DaemonFixture::namesAnswering(QByteArray()) << 0 << "" << true;
    QTest::newRow("no answer") << never << 0 << "" << false;
    // The wait counts from when the name was asked for, as the connection
    // arrived: a request that came later waits no longer.
    QTest::newRow("no answer, asked a while ago") << never << 400 << "" << true;
    QTest::newRow("no program") << std::vector<std::string>{"/nonexistent/names"} << 0 << "" << true;
}

// The taker thread stands in for the daemon's loop: it polls the lookups' descriptor every 10 ms
// and collects answers until the guard stops and joins it.
void TestRshUnits::nameLookupsBounded()
{
    QFETCH(std::vector<std::string>, program);
    QFETCH(int, askedBeforeMs);
    QFETCH(QString, name);
    QFETCH(bool, atOnce);
    constexpr int waitMs = 400;
    QStringList written;
    const ErrorLog log([&written](const std::string& text) { written.append(QString::fromStdString(text)); });
    NameLookups lookups(program, {waitMs, 60000}, log);
    // The daemon's thread: it takes the answers.
    std::atomic<bool> done = false;
    std::thread taker([&lookups, &done] {
        while (!done) {
            pollfd answers{lookups.descriptor(), POLLIN, 0};
            if (poll(&answers, 1, 10) > 0)
                lookups.takeAnswers();
        }
    });
    const auto endTaker = qScopeGuard([&done, &taker] {
        done = true;
        taker.join();
    });
    const in_addr_t address = htonl(0xc0000207);
    // The name is asked for first and waited for later, as a connection's arrival and its request
    // would do.
    lookups.prepare(address);
    QTest::qWait(askedBeforeMs);
    QElapsedTimer elapsed;
    elapsed.start();
    std::stop_source stop;
    QCOMPARE(QString::fromStdString(lookups.nameOf(address, stop.get_token())), name);
    // At once: well within the wait, also on a busy machine.
    if (atOnce)
        QVERIFY2(elapsed.elapsed() < waitMs / 2, qPrintable(QString::number(elapsed.elapsed())));
    else
        QVERIFY2(elapsed.elapsed() >= waitMs - 50 && elapsed.elapsed() < waitMs + 2000,
                 qPrintable(QString::number(elapsed.elapsed())));
    // A program that cannot run is said once.
    QCOMPARE(written.size(), program.front() == "/nonexistent/names" ? 1 : 0);
}

// Known numbers map to fixed texts; anything else, 0 included, gets "Error number = N." with the
// number.
void TestRshUnits::errorTexts_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("interrupted") << int(EINTR)
                                 << QStringLiteral("A blocking call was cancelled.  This can be caused by\n1) a short "
                                                   "response time, or\n2) User interrupts the process.\n");
    QTest::newRow("access") << int(EACCES) << QStringLiteral("The requested address is a broadcast address.\n");
    QTest::newRow("in use") << int(EADDRINUSE) << QStringLiteral("The specified address is already in use.\n");
    QTest::newRow("not available") << int(
        EADDRNOTAVAIL) << QStringLiteral("The specified address is not available\nfrom the local machine.\n");
    QTest::newRow("reset") << int(ECONNRESET) << QStringLiteral("The virtual circuit was reset by the remote side.\n");
    QTest::newRow("refused") << int(ECONNREFUSED) << QStringLiteral("The connection attempt was refused.\n");
    QTest::newRow("timed out") << int(ETIMEDOUT)
                               << QStringLiteral("Attempt to connect timed out without establishing a connection.\n");
    QTest::newRow("none") << 0 << QStringLiteral("Error number = 0.\n");
    QTest::newRow("other") << int(EMSGSIZE) << QStringLiteral("Error number = %1.\n").arg(EMSGSIZE);
}

void TestRshUnits::errorTexts()
{
    QFETCH(int, error);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(ErrorLog::socketErrorText(error)), text);
}

// Each call writes one string of two lines: a starred ERROR line with the bracketed number, then
// the socket text for error() or strerror's text for systemError(), again with the number.
void TestRshUnits::errorLines()
{
    QStringList written;
    const ErrorLog log([&written](const std::string& text) { written.append(QString::fromStdString(text)); });
    log.error(7, "Cannot create stderr socket!", ECONNREFUSED);
    // An error of the system with the system's own text.
    log.systemError(8, "Cannot run the command as local user alice.", EACCES);
    QCOMPARE(written, (QStringList{QStringLiteral("*** [7] ERROR: Cannot create stderr socket!\n"
                                                  "[7] Winsock error: The connection attempt was refused.\n"),
                                   QStringLiteral("*** [8] ERROR: Cannot run the command as local user alice.\n"
                                                  "[8] System error: ")
                                       + QString::fromLocal8Bit(std::strerror(EACCES)) + QLatin1Char('\n')}));
}

void TestRshUnits::errorOutputWithoutReader()
{
    // The client as it runs under a log pipe whose reader has ended: a
    // peer that makes the daemon log a line must not take the process down.
    int ends[2];
    // The read end is closed before the fork, so every write to the pipe fails with EPIPE and
    // raises SIGPIPE.
    QCOMPARE(pipe(ends), 0);
    close(ends[0]);
    const pid_t child = fork();
    if (child == 0) {
        // The child restores SIGPIPE's default action and unblocks every signal, so a SIGPIPE
        // delivered while writing would end it.
        struct sigaction defaults = {};
        defaults.sa_handler = SIG_DFL;
        sigaction(SIGPIPE, &defaults, nullptr);
        sigset_t none;
        sigemptyset(&none);
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
        dup2(ends[1], STDERR_FILENO);
        const ErrorLog log;
        log.write("[1] Client port outside the 512-1023 range!\n");
        log.error(2, "Cannot receive client data.", ECONNRESET);
        // Neither left waiting for later nor blocked from now on.
        sigset_t pending;
        sigset_t mask;
        sigpending(&pending);
        pthread_sigmask(SIG_SETMASK, nullptr, &mask);
        // Exit 3 if SIGPIPE was left pending or blocked by the log; _exit skips handlers the test
        // process registered.
        _exit(sigismember(&pending, SIGPIPE) || sigismember(&mask, SIGPIPE) ? 3 : 0);
    }
    close(ends[1]);
    QVERIFY(child > 0);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    // Not exiting normally means a signal ended the child; the message names it.
    QVERIFY2(WIFEXITED(status), qPrintable(QStringLiteral("ended by signal %1").arg(WTERMSIG(status))));
    QCOMPARE(WEXITSTATUS(status), 0);
}

// flood is mostFolded + burstLines + 100 lines, all different and naming no client, so folding
// alone cannot absorb them.
void TestRshUnits::errorLinesRationed()
{
    QStringList written;
    const ErrorLog log([&written](const std::string& text) { written.append(QString::fromStdString(text)); });
    // Lines that differ from each other, about no client, more than are
    // folded at once: those beyond are rationed.
    constexpr int flood = int(ErrorLog::mostFolded) + ErrorLog::burstLines + 100;
    for (int index = 0; index < flood; ++index)
        log.write("[" + std::to_string(index) + "] No local user u" + std::to_string(index)
                  + " for host 127.0.0.2...\n");
    // Every first line of its moment, and the burst; a line more or two
    // should the machine pause the loop.
    const int shown = int(ErrorLog::mostFolded) + ErrorLog::burstLines;
    QVERIFY2(written.size() >= shown && written.size() <= shown + 2, qPrintable(QString::number(written.size())));
    // Counted from what was really written, so a line or two let through by a pause still gives
    // the right total.
    const qsizetype leftOut = flood - written.size();
    // The count comes once the ration allows, without another line.
    QVERIFY(log.nextDueMs() >= 0 && log.nextDueMs() <= 1000 / ErrorLog::linesPerSecond + 1);
    QTest::qWait(2 * 1000 / ErrorLog::linesPerSecond);
    log.writeDue();
    QCOMPARE(written.last(), QStringLiteral("*** %1 more error lines were left out.\n").arg(leftOut));
}

void TestRshUnits::errorLinesFoldedByAddress()
{
    QStringList written;
    constexpr int foldMs = 300;
    const ErrorLog log([&written](const std::string& text) { written.append(QString::fromStdString(text)); }, foldMs);
    using Kind = ErrorLog::Source::Kind;
    const auto forRoot = [](const std::string& address, const std::string& user) {
        return "[1] Commands as root only for pairs of the trust file: access denied to host " + address + " and user "
               + user + "...\n";
    };
    // Four addresses flood requests for root, each with a new user, and
    // among them real attempts from three other addresses.
    constexpr int flood = 2000;
    for (int index = 0; index < flood; ++index) {
        const std::string address = "127.0.0." + std::to_string(2 + index % 4);
        const std::string user = "mallory" + std::to_string(index);
        // The source gives the log its kind, address, user and target account, which the folding
        // and count text use.
        log.write(forRoot(address, user), {Kind::Root, address, user, "root"});
        if (index % 600 == 300) {
            const std::string real = "127.0.1." + std::to_string(index / 600);
            log.write(forRoot(real, "carol"), {Kind::Root, real, "carol", "root"});
        }
    }
    // Each address's first line, and every real attempt.
    QCOMPARE(written.size(), 4 + 3);
    for (int index = 0; index < 3; ++index)
        QVERIFY(written.contains(QString::fromStdString(forRoot("127.0.1." + std::to_string(index), "carol"))));
    // When the moment is over, each flooding address's count, the last user
    // named, without another line.
    QTest::qWait(foldMs + 50);
    log.writeDue();
    QCOMPARE(written.size(), 4 + 3 + 4);
    for (int address = 0; address < 4; ++address) {
        // Each count names 500 requests, the 0.3 s fold time, and the last user of that address:
        // index 1996 + k for address 127.0.0.(2 + k), the highest index with that remainder modulo
        // 4.
        const QString count =
            QStringLiteral("*** %1 requests for root from 127.0.0.%2 in 0.3 s, the last as mallory%3\n")
                .arg(flood / 4)
                .arg(2 + address)
                .arg(flood - 4 + address);
        QVERIFY2(written.contains(count), qPrintable(written.join(QString())));
    }
    // The next moment of an address begins with its line.
    log.write(forRoot("127.0.0.2", "again"), {Kind::Root, "127.0.0.2", "again", "root"});
    QCOMPARE(written.last(), QString::fromStdString(forRoot("127.0.0.2", "again")));
}

// Three kinds of line: a port error every round, access denied alternating between two hosts, and
// one root refusal half-way; the bracketed numbers differ on every line.
void TestRshUnits::errorLinesFolded()
{
    QStringList written;
    constexpr int foldMs = 300;
    const ErrorLog log([&written](const std::string& text) { written.append(QString::fromStdString(text)); }, foldMs);
    // A flood of refused connections and of two hosts that keep trying, and
    // among them one request for root: as many lines as a second of them brings.
    constexpr int flood = 16000;
    QElapsedTimer elapsed;
    elapsed.start();
    const std::string rootRefused =
        "Commands as root only for pairs of the trust file: access denied to host 127.0.0.3 and user mallory...\n";
    for (int index = 0; index < flood; ++index) {
        const std::string number = "[" + std::to_string(index) + "] ";
        log.write(number + "Client port outside the 512-1023 range!\n");
        log.write(number + "Access denied to host 127.0.0." + std::to_string(2 + index % 2) + "...\n");
        if (index == flood / 2)
            log.write(number + rootRefused);
    }
    const qint64 moments = elapsed.elapsed() / foldMs + 1;
    // After two fold times have passed, the final write brings out the counts still held back.
    QTest::qWait(2 * foldMs);
    log.write("[0] after\n");
    // Every line was written, or counted in the line before the last of its kind.
    QHash<QString, qint64> lines;
    static const QRegularExpression counted(
        QStringLiteral("^\\*\\*\\* (\\d+) more like the next line were left out\\.$"));
    // Strips the bracketed number, so lines of one kind count under a single key.
    static const QRegularExpression number(QStringLiteral("^\\[\\d+\\] "));
    qint64 more = 0;
    for (const QString& text : written) {
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (const QRegularExpressionMatch match = counted.match(line); match.hasMatch()) {
                more = match.captured(1).toLongLong();
                continue;
            }
            // A count line adds its number to the line that follows it: "*** 5 more like the next
            // line were left out." then a port line counts as 6.
            lines[QString(line).remove(number)] += 1 + std::exchange(more, 0);
        }
    }
    QCOMPARE(lines.value(QString::fromStdString(rootRefused).trimmed()), 1);
    QCOMPARE(lines.value(QStringLiteral("Client port outside the 512-1023 range!")), flood);
    QCOMPARE(lines.value(QStringLiteral("Access denied to host 127.0.0.2...")), flood / 2);
    QCOMPARE(lines.value(QStringLiteral("Access denied to host 127.0.0.3...")), flood / 2);
    QCOMPARE(lines.value(QStringLiteral("after")), 1);
    // At most the first and the count of each of the three kinds a moment.
    QVERIFY2(written.size() <= 3 * 2 * (moments + 1) + 2, qPrintable(written.join(QString())));
}

// Options stand as separate words: -t wins over -f, -r and -d set their flags, -p is taken, and
// the rest of the command, blanks and all, is the path, possibly empty. Combined letters, an
// unknown letter, or neither -t nor -f yield no request.
void TestRshUnits::rcpRequest_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("copies");
    QTest::addColumn<bool>("sink");
    QTest::addColumn<bool>("directory");
    QTest::addColumn<bool>("recursive");
    QTest::addColumn<QString>("path");
    QTest::newRow("sink") << "rcp -t /tmp/x" << true << true << false << false << "/tmp/x";
    QTest::newRow("source") << "rcp -f a b" << true << false << false << false << "a b";
    QTest::newRow("all options") << "rcp -r -p -d -t dir" << true << true << true << true << "dir";
    QTest::newRow("both: a sink") << "rcp -f -t x" << true << true << false << false << "x";
    QTest::newRow("no path") << "rcp -t" << true << true << false << false << "";
    QTest::newRow("combined letters") << "rcp -rf dir" << false << false << false << false << "";
    QTest::newRow("other letter") << "rcp -x -t dir" << false << false << false << false << "";
    QTest::newRow("neither -t nor -f") << "rcp -r dir" << false << false << false << false << "";
}

void TestRshUnits::rcpRequest()
{
    QFETCH(QString, command);
    QFETCH(bool, copies);
    const std::optional<RcpRequest> request = RcpRequest::parse(command.toStdString());
    QCOMPARE(request.has_value(), copies);
    if (!copies)
        return;
    QTEST(request->sink, "sink");
    QTEST(request->directoryRequired, "directory");
    QTEST(request->recursive, "recursive");
    QTEST(QString::fromStdString(request->path), "path");
}

// A line is a type letter, an octal mode, a size and a name ending in a newline. The largest row
// size is accepted and one more is refused, as are signs, letters, an empty size and 20 digits. An
// empty name after the blank is fine, but a missing blank, a non-octal mode, no newline, or a NUL
// before it is a bad line.
void TestRshUnits::rcpEntry_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("error");
    QTest::addColumn<quint64>("size");
    QTest::addColumn<QByteArray>("name");
    const int none = int(RcpEntry::Error::None);
    const int badLine = int(RcpEntry::Error::Line);
    const int badSize = int(RcpEntry::Error::Size);
    QTest::newRow("file") << QByteArray("C0644 5 a b\n") << none << quint64(5) << QByteArray("a b");
    QTest::newRow("directory") << QByteArray("D0755 0 dir\n") << none << quint64(0) << QByteArray("dir");
    QTest::newRow("empty name") << QByteArray("C0644 5 \n") << none << quint64(5) << QByteArray();
    QTest::newRow("largest size") << QByteArray("C0644 4611686018427387904 a\n") << none
                                  << quint64(4611686018427387904ULL) << QByteArray("a");
    QTest::newRow("negative size") << QByteArray("C0644 -1 a\n") << badSize << quint64(0) << QByteArray();
    QTest::newRow("size in letters") << QByteArray("C0644 abc a\n") << badSize << quint64(0) << QByteArray();
    QTest::newRow("size too large") << QByteArray("C0644 4611686018427387905 a\n") << badSize << quint64(0)
                                    << QByteArray();
    QTest::newRow("size of 20 digits") << QByteArray("C0644 18446744073709551617 a\n") << badSize << quint64(0)
                                       << QByteArray();
    QTest::newRow("empty size") << QByteArray("C0644  a\n") << badSize << quint64(0) << QByteArray();
    QTest::newRow("no name") << QByteArray("C0644 5\n") << badLine << quint64(0) << QByteArray();
    QTest::newRow("mode not octal") << QByteArray("C0x44 5 a\n") << badLine << quint64(0) << QByteArray();
    QTest::newRow("no line end") << QByteArray("C0644 5 a", 9) << badLine << quint64(0) << QByteArray();
    QTest::newRow("ends in NUL") << QByteArray("C0644 5 a\0", 10) << badLine << quint64(0) << QByteArray();
}

void TestRshUnits::rcpEntry()
{
    QFETCH(QByteArray, line);
    QFETCH(int, error);
    RcpEntry entry;
    QCOMPARE(int(RcpEntry::parse(line.toStdString(), entry)), error);
    if (error != int(RcpEntry::Error::None))
        return;
    QTEST(quint64(entry.size), "size");
    QTEST(QByteArray::fromStdString(entry.name), "name");
}

// A set variable between percent signs is replaced; an unset one is left as written, and its
// closing sign may open the next reference: "%RSHTEST_UNSET%RSHTEST_NAME%" keeps its first part
// and ends in "file". A lone sign and an empty name stay.
void TestRshUnits::environmentReferences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expanded");
    QTest::newRow("none") << "/tmp/a"
                          << "/tmp/a";
    QTest::newRow("one") << "%RSHTEST_DIR%/a"
                         << "/data/dir/a";
    QTest::newRow("two") << "%RSHTEST_DIR%/%RSHTEST_NAME%"
                         << "/data/dir/file";
    QTest::newRow("unknown stays") << "%RSHTEST_UNSET%/a"
                                   << "%RSHTEST_UNSET%/a";
    QTest::newRow("unknown, then known") << "%RSHTEST_UNSET%RSHTEST_NAME%"
                                         << "%RSHTEST_UNSETfile";
    QTest::newRow("lone mark") << "50%"
                               << "50%";
    QTest::newRow("empty name") << "a%%b"
                                << "a%%b";
}

void TestRshUnits::environmentReferences()
{
    QFETCH(QString, text);
    // Set and unset on every row, so no row depends on the environment the test started with.
    qputenv("RSHTEST_DIR", "/data/dir");
    qputenv("RSHTEST_NAME", "file");
    qunsetenv("RSHTEST_UNSET");
    QTEST(QString::fromStdString(rcpPaths::expandEnvironment(text.toStdString())), "expanded");
}

// A star matches any run, a leading dot included, and backtracks across several stars; a question
// mark needs exactly one character; brackets are literal; case counts.
void TestRshUnits::wildcards_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    QTest::newRow("star") << "*.txt"
                          << "a.txt" << true;
    QTest::newRow("star, other suffix") << "*.txt"
                                        << "a.txt.bak" << false;
    QTest::newRow("star matches dots") << "*"
                                       << ".hidden" << true;
    QTest::newRow("question") << "a?c"
                              << "abc" << true;
    QTest::newRow("question needs one") << "a?c"
                                        << "ac" << false;
    QTest::newRow("stars backing up") << "*a*b*"
                                      << "xxaxxbxx" << true;
    QTest::newRow("brackets are plain") << "[ab]*"
                                        << "a1" << false;
    QTest::newRow("brackets match themselves") << "[ab]*"
                                               << "[ab]1" << true;
    QTest::newRow("case counts") << "A*"
                                 << "abc" << false;
}

void TestRshUnits::wildcards()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QTEST(rcpPaths::matches(pattern.toStdString(), name.toStdString()), "matches");
}

// Files are created in the order b, a, c, yet the results come sorted by name, with the subfolder
// among the plain files.
void TestRshUnits::expandPath()
{
    const QString root = m_Directory.filePath(QStringLiteral("expand"));
    QDir().mkpath(root + QStringLiteral("/sub"));
    for (const char* name : {"b.txt", "a.txt", "c.dat"})
        writeAll(root + QLatin1Char('/') + QLatin1String(name), "x");
    const std::string base = root.toStdString();
    const PathWalk walk(geteuid());
    QCOMPARE(names(rcpPaths::expandPath(base + "/*.txt", "/", walk), root),
             (std::vector<std::string>{"/a.txt", "/b.txt"}));
    QCOMPARE(names(rcpPaths::expandPath(base + "/*", "/", walk), root),
             (std::vector<std::string>{"/a.txt", "/b.txt", "/c.dat", "/sub"}));
    QVERIFY(rcpPaths::expandPath(base + "/*.none", "/", walk).empty());
    // Without wildcards the path stands, whether it exists or not.
    QCOMPARE(rcpPaths::expandPath(base + "/missing", "/", walk), std::vector<std::string>{base + "/missing"});
    // Wildcards count in the last component only.
    QCOMPARE(rcpPaths::expandPath(base + "/s*/x", "/", walk), std::vector<std::string>{base + "/s*/x"});
    // References expand before matching, and an absolute result ignores the base, here
    // "/elsewhere".
    qputenv("RSHTEST_ROOT", root.toLocal8Bit());
    QCOMPARE(names(rcpPaths::expandPath("%RSHTEST_ROOT%/c*", "/elsewhere", walk), root),
             std::vector<std::string>{"/c.dat"});
    // A relative path starts from the base, with or without wildcards.
    QCOMPARE(names(rcpPaths::expandPath("*.txt", base, walk), root), (std::vector<std::string>{"/a.txt", "/b.txt"}));
    QCOMPARE(rcpPaths::expandPath("sub/x", base, walk), std::vector<std::string>{base + "/sub/x"});
    // With a base that ends in a slash the result has no doubled slash.
    QCOMPARE(rcpPaths::expandPath(".", base + "/", walk), std::vector<std::string>{base + "/."});
}

// deep0 points to dir and every deepN to deep(N-1), so deep39/file crosses 40 links and is read,
// while deep40/file crosses 41 and fails with ELOOP. up points to dir/.., the root, so up/dir/file
// works; ABSOLUTE is replaced by the root's path.
void TestRshUnits::pathWalk_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("error");
    // "dir/file" holds "content"; the links lead there in all the ways a
    // link can, "deepN" through N + 1 links.
    QTest::newRow("plain") << "dir/file" << QByteArray("content") << 0;
    QTest::newRow("relative link") << "rel/file" << QByteArray("content") << 0;
    QTest::newRow("absolute link") << "abs/file" << QByteArray("content") << 0;
    QTest::newRow("link to a link") << "chain/file" << QByteArray("content") << 0;
    QTest::newRow("link as the last component") << "filelink" << QByteArray("content") << 0;
    QTest::newRow("link that climbs") << "up/dir/file" << QByteArray("content") << 0;
    QTest::newRow("dot dot after a link") << "rel/../dir/./file" << QByteArray("content") << 0;
    QTest::newRow("absolute path") << "ABSOLUTE/dir/file" << QByteArray("content") << 0;
    QTest::newRow("40 links") << "deep39/file" << QByteArray("content") << 0;
    QTest::newRow("41 links") << "deep40/file" << QByteArray() << ELOOP;
    QTest::newRow("loop") << "loop1/file" << QByteArray() << ELOOP;
    QTest::newRow("dangling link") << "dangling/file" << QByteArray() << ENOENT;
    QTest::newRow("file as a folder") << "dir/file/" << QByteArray() << ENOTDIR;
    QTest::newRow("empty") << "" << QByteArray() << ENOENT;
}

void TestRshUnits::pathWalk()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, content);
    QFETCH(int, error);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir at(root.path());
    QVERIFY(at.mkdir(QStringLiteral("dir")));
    writeAll(at.filePath(QStringLiteral("dir/file")), "content");
    const QList<QPair<QString, QString>> links = {{"rel", "dir"},     {"abs", at.filePath(QStringLiteral("dir"))},
                                                  {"chain", "rel"},   {"filelink", "dir/file"},
                                                  {"up", "dir/.."},   {"loop1", "loop2"},
                                                  {"loop2", "loop1"}, {"dangling", "missing"},
                                                  {"deep0", "dir"}};
    for (const auto& [name, target] : links)
        QVERIFY(QFile::link(target, at.filePath(name)));
    for (int depth = 1; depth <= PathWalk::mostLinks; ++depth)
        QVERIFY(QFile::link(QStringLiteral("deep%1").arg(depth - 1), at.filePath(QStringLiteral("deep%1").arg(depth))));
    // An O_PATH directory descriptor is the start of each relative walk; absolute paths do not use
    // it.
    const OwnedDescriptor start(::open(QFile::encodeName(root.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const std::string walked = path.replace(QStringLiteral("ABSOLUTE"), root.path()).toStdString();
    // Cleared first, so a failure that sets no errno shows as 0 and fails the comparison.
    errno = 0;
    const OwnedDescriptor file(PathWalk(geteuid()).open(start.get(), walked, O_RDONLY));
    QCOMPARE(file.isValid() ? 0 : errno, error);
    if (file.isValid()) {
        char read[64];
        QCOMPARE(QByteArray(read, int(::read(file.get(), read, sizeof read))), content);
    }
}

// Each row sets the shared folder's mode and owner, the link's owner, and the user the walk acts
// for; in a sticky folder others may write, the link must belong to that user or to the folder's
// owner.
void TestRshUnits::pathWalkLinkRule_data()
{
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<uint>("folderOwner");
    QTest::addColumn<uint>("linkOwner");
    QTest::addColumn<uint>("follower");
    QTest::addColumn<bool>("followed");
    constexpr uint root = 0;
    constexpr uint other = OrdinaryUser::nobody;
    constexpr uint third = OrdinaryUser::nobody - 1;
    // "shared/way" leads to "victims": in a sticky folder others may write,
    // a link is followed only when it is the follower's or the folder owner's.
    QTest::newRow("another user's, in a sticky folder others write") << 01777 << root << other << root << false;
    // The system, following as this process (root), would take it: the walk alone refuses it.
    QTest::newRow("root's, for a third user, in another's sticky folder") << 01777 << other << root << third << false;
    QTest::newRow("the follower's own") << 01777 << root << other << other << true;
    QTest::newRow("the folder owner's") << 01777 << other << other << root << true;
    QTest::newRow("folder not sticky") << 0777 << root << other << root << true;
    QTest::newRow("sticky, others may not write") << 01775 << root << other << root << true;
}

void TestRshUnits::pathWalkLinkRule()
{
    QFETCH(int, folderMode);
    QFETCH(uint, folderOwner);
    QFETCH(uint, linkOwner);
    QFETCH(uint, follower);
    QFETCH(bool, followed);
    // Giving folders and links to other users needs root.
    KESTREL_NEEDS_ROOT("to give folders and links to other users");
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir at(root.path());
    QVERIFY(at.mkpath(QStringLiteral("victims")));
    QVERIFY(at.mkpath(QStringLiteral("shared")));
    writeAll(at.filePath(QStringLiteral("victims/passwd")), "root:x:0:0");
    const QByteArray shared = QFile::encodeName(at.filePath(QStringLiteral("shared")));
    const QByteArray link = shared + "/way";
    QCOMPARE(chown(shared.constData(), folderOwner, folderOwner), 0);
    QCOMPARE(chmod(shared.constData(), mode_t(folderMode)), 0);
    QCOMPARE(symlink(QFile::encodeName(at.filePath(QStringLiteral("victims"))).constData(), link.constData()), 0);
    // lchown changes the link itself, not the folder it points to.
    QCOMPARE(lchown(link.constData(), linkOwner, linkOwner), 0);
    const PathWalk walk(follower);
    // Whether the link is on the way or the last component.
    for (const QByteArray& path : {link + "/passwd", link}) {
        errno = 0;
        const OwnedDescriptor entry(walk.open(AT_FDCWD, path.toStdString(), O_PATH));
        QCOMPARE(entry.isValid() ? 0 : errno, followed ? 0 : EACCES);
    }
}

// A name that is one component holds no slash or NUL, is not empty, and is neither "." nor "..";
// blanks and dots inside are allowed.
void TestRshUnits::oneComponent_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("one");
    QTest::newRow("plain") << QByteArray("file.txt") << true;
    QTest::newRow("blank inside") << QByteArray("a b") << true;
    QTest::newRow("dots inside") << QByteArray("..a") << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("dot") << QByteArray(".") << false;
    QTest::newRow("dot dot") << QByteArray("..") << false;
    QTest::newRow("slash") << QByteArray("/") << false;
    QTest::newRow("climbing") << QByteArray("../x") << false;
    QTest::newRow("absolute") << QByteArray("/etc/x") << false;
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << false;
}

void TestRshUnits::oneComponent()
{
    QFETCH(QByteArray, name);
    QTEST(rcpPaths::isOneComponent(name.toStdString()), "one");
}

// A report line is an optional s for a system error, a number and the text. A line whose start is
// not such a number, like "s 3" or eleven digits, is kept whole with 0. Control bytes become "?".
// An overlong line is dropped while the next still counts, an unfinished last line is never
// reported, and a flood stops at mostReports.
void TestRshUnits::servingReports_data()
{
    using Reports = QList<QPair<QByteArray, int>>;
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<Reports>("reports");
    QTest::newRow("two") << QByteArray("110 Cannot receive client data.\n0 Remote system Failed.\n")
                         << Reports{{"Cannot receive client data.", 110}, {"Remote system Failed.", 0}};
    QTest::newRow("unfinished line") << QByteArray("5 whole\n5 half") << Reports{{"whole", 5}};
    QTest::newRow("no errno") << QByteArray("text only\nx\n") << Reports{{"text only", 0}, {"x", 0}};
    QTest::newRow("system error") << QByteArray("s2 Cannot run the command.\ns 3\n")
                                  << Reports{{"system: Cannot run the command.", 2}, {"s 3", 0}};
    QTest::newRow("huge errno") << QByteArray("99999999999 big\n") << Reports{{"99999999999 big", 0}};
    // The account's process may write anything there: nothing of it starts
    // a line of its own in the error output or moves its terminal.
    QTest::newRow("control bytes") << QByteArray("1 a\rb\x1b[2Jc\n") << Reports{{"a?b?[2Jc", 1}};
    QTest::newRow("too long") << "1 " + QByteArray(100000, 'x') + "\n2 next\n" << Reports{{"next", 2}};
    Reports most;
    for (int index = 0; index < serveProtocol::ReportReader::mostReports; ++index)
        most.append({"flood", 1});
    QTest::newRow("flood") << QByteArray("1 flood\n").repeated(1000) << most;
}

void TestRshUnits::servingReports()
{
    using Reports = QList<QPair<QByteArray, int>>;
    QFETCH(QByteArray, written);
    int ends[2];
    // Non-blocking, so a write the pipe could not hold would fail rather than hang the test.
    QCOMPARE(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    const auto closeEnds = qScopeGuard([&ends] {
        ::close(ends[0]);
        if (ends[1] >= 0)
            ::close(ends[1]);
    });
    serveProtocol::ReportReader reader;
    Reports reports;
    // An error of the system is listed with its kind.
    const auto take = [&reports](const std::string& text, int error, serveProtocol::ErrorKind kind) {
        const QByteArray shown = QByteArray::fromStdString(text);
        reports.append({kind == serveProtocol::ErrorKind::System ? "system: " + shown : shown, error});
    };
    // Written in pieces the pipe can hold, read as they come.
    for (qsizetype at = 0; at < written.size(); at += 4096) {
        const QByteArray piece = written.mid(at, 4096);
        QCOMPARE(::write(ends[1], piece.constData(), std::size_t(piece.size())), ssize_t(piece.size()));
        // read keeps returning true while the writer is open, also after taking only part of a
        // line.
        QVERIFY(reader.read(ends[0], take));
    }
    ::close(ends[1]);
    // Marked closed so the guard does not close it a second time.
    ends[1] = -1;
    // With the writer gone the read reaches end of file and returns false.
    QVERIFY(!reader.read(ends[0], take));
    QTEST(reports, "reports");
}

QTEST_GUILESS_MAIN(TestRshUnits)
#include "tst_rshunits.moc"
