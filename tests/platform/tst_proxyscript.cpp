// Proxy scripts are downloaded code: they run in a process of their own, a
// script too large is not run, one that never answers gives no proxy after
// its time, is stopped, and is asked nothing more; one that grabs memory
// gets none, one whose answer never ends is stopped. (Each case needs a
// process of its own: the first script loaded is the process's.)

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/ProxyScript.h"
#include "tests/support/OwnProcess.h"
#include "tests/support/ProcessProbe.h"
#include "tests/support/Sanitizers.h"

#include <array>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::ProxyScript;

namespace {
bool g_Loaded = false;

// Whether a script was loaded in this process already; from now on one is.
bool loadedAlready()
{
    return std::exchange(g_Loaded, true);
}

struct Lookup
{
    bool answered = false;
    QString answer;
};

// Whether the lookup was answered within a while, long on a busy machine.
bool answeredInTime(const Lookup& lookup)
{
    return QTest::qWaitFor([&lookup] { return lookup.answered; }, ProxyScript::answerTimeout() * 4);
}

// Times of the script for one test function; the usual ones again after it.
class ShorterTimes
{
public:
    ShorterTimes(int answerTimeout, int pause) { ProxyScript::setTimes(answerTimeout, pause); }
    ~ShorterTimes() { ProxyScript::setTimes(ProxyScript::defaultAnswerTimeout, ProxyScript::defaultPause); }
    ShorterTimes(const ShorterTimes&) = delete;
    ShorterTimes& operator=(const ShorterTimes&) = delete;
};

// A script that takes a minute for hosts beginning so, and names a proxy.
QByteArray slowFor(const QByteArray& hosts)
{
    return "function FindProxyForURL(url, host) {\n"
           "  if (host.indexOf(\""
           + hosts
           + "\") == 0) {\n"
             "    var end = new Date().getTime() + 60000;\n"
             "    while (new Date().getTime() < end) {}\n"
             "  }\n"
             "  return \"PROXY near:3128\";\n}\n";
}

void find(const QString& url, const QString& host, QObject* context, Lookup& lookup)
{
    ProxyScript::instance().findProxy(url, host, context, [&lookup](const QString& answer) {
        lookup.answered = true;
        lookup.answer = answer;
    });
}
} // namespace

class TestProxyScript : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void tooLargeIsNotRun();
    void slowLookupGivesNoProxyToItselfOnly();
    void manyQuickLookupsAllAnswered();
    void failingRunnersSwitchTheScriptOff();
    void timeOutsInARow();
    void slowHostRememberedForAWhile();
    void greedyScriptGetsNoMemory();
    void endlessAnswerStopsTheScript();
    void runnerThatCannotRun();
    void runnerEndsWithItsStarter();

private:
    QObject m_Context;
};

void TestProxyScript::initTestCase()
{
    ProxyScript::setRunnerDirectory(QStringLiteral(KESTREL_PAC_DIR));
}

void TestProxyScript::tooLargeIsNotRun()
{
    QByteArray script = "function FindProxyForURL(url, host) { return \"PROXY big:1\"; }\n";
    script += QByteArray(ProxyScript::maximumSize, ' ');
    QVERIFY(!ProxyScript::instance().load(script));
    QVERIFY(!ProxyScript::instance().load(QByteArray()));
    Lookup lookup;
    find(QStringLiteral("http://a/"), QStringLiteral("a"), &m_Context, lookup);
    QTRY_VERIFY(lookup.answered);
    QCOMPARE(lookup.answer, QString());
}

// A lookup that takes longer than its time (a slow name lookup in the
// script) gives no proxy, that lookup only: its runner is stopped, and the
// lookups after it, asked meanwhile or later, get their proxy from a fresh one.
void TestProxyScript::slowLookupGivesNoProxyToItselfOnly()
{
    KESTREL_SKIP_UNDER_SANITIZERS(KESTREL_PAC_RUNNER_SANITIZED);
    KESTREL_ALONE_IF(loadedAlready());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not answer in time")));
    QVERIFY(ProxyScript::instance().load("function FindProxyForURL(url, host) {\n"
                                         "  if (host == \"slow\") {\n"
                                         "    var end = new Date().getTime() + 60000;\n"
                                         "    while (new Date().getTime() < end) {}\n"
                                         "  }\n"
                                         "  return \"PROXY near:3128\";\n}\n"));
    // Only the first script loaded counts.
    QVERIFY(!ProxyScript::instance().load("function FindProxyForURL(url, host) { return \"PROXY other:1\"; }"));
    Lookup first;
    find(QStringLiteral("http://a/"), QStringLiteral("a"), &m_Context, first);
    QVERIFY(answeredInTime(first));
    QCOMPARE(first.answer, QStringLiteral("PROXY near:3128"));

    // The GUI thread goes on while the script is slow.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(20);
    Lookup slow;
    Lookup behind;
    find(QStringLiteral("http://slow/"), QStringLiteral("slow"), &m_Context, slow);
    find(QStringLiteral("http://b/"), QStringLiteral("b"), &m_Context, behind);
    QVERIFY(answeredInTime(slow));
    QCOMPARE(slow.answer, QString());
    QVERIFY(ticks > 10);
    QVERIFY(answeredInTime(behind));
    QCOMPARE(behind.answer, QStringLiteral("PROXY near:3128"));
    // The slow runner is stopped: only the fresh one is left, waiting, and
    // no thread of this process spins.
    QTRY_COMPARE(runningChildren(), 1);
    const qint64 before = cpuTicks();
    QTest::qWait(500);
    QVERIFY2(cpuTicks() - before < 15, qPrintable(QString::number(cpuTicks() - before)));

    Lookup later;
    find(QStringLiteral("http://c/"), QStringLiteral("c"), &m_Context, later);
    QVERIFY(answeredInTime(later));
    QCOMPARE(later.answer, QStringLiteral("PROXY near:3128"));

    // A lookup whose asker is gone is not answered.
    bool answered = false;
    {
        QObject gone;
        ProxyScript::instance().findProxy(QStringLiteral("http://a/"), QStringLiteral("a"), &gone,
                                          [&answered](const QString&) { answered = true; });
    }
    QTest::qWait(200);
    QVERIFY(!answered);
}

// A heavy page asks many lookups at once, each quick, all together longer
// than a lookup's time: each lookup's time starts when the runner takes it
// up, so all get their proxy, and nothing is stopped.
void TestProxyScript::manyQuickLookupsAllAnswered()
{
    KESTREL_SKIP_UNDER_SANITIZERS(KESTREL_PAC_RUNNER_SANITIZED);
    KESTREL_ALONE_IF(loadedAlready());
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    QVERIFY(ProxyScript::instance().load("function FindProxyForURL(url, host) {\n"
                                         "  var end = new Date().getTime() + 200;\n"
                                         "  while (new Date().getTime() < end) {}\n"
                                         "  return \"PROXY near:3128\";\n}\n"));
    constexpr int count = ProxyScript::defaultAnswerTimeout / 200 + 5;
    std::array<Lookup, count> lookups;
    for (int i = 0; i < count; ++i)
        find(QStringLiteral("http://host%1/").arg(i), QStringLiteral("host%1").arg(i), &m_Context, lookups[i]);
    for (const Lookup& lookup : lookups) {
        QVERIFY(answeredInTime(lookup));
        QCOMPARE(lookup.answer, QStringLiteral("PROXY near:3128"));
    }
}

// Runners that fail for one host after another (here: answers without end)
// are restarted a few times; a lookup answered in between starts the count
// anew. Past the bound the script is off for a while, said once: meanwhile
// every lookup gets no proxy at once, and no runner is left; after it the
// script is asked again.
void TestProxyScript::failingRunnersSwitchTheScriptOff()
{
    KESTREL_SKIP_UNDER_SANITIZERS(KESTREL_PAC_RUNNER_SANITIZED);
    KESTREL_ALONE_IF(loadedAlready());
    constexpr int pause = 2000;
    const ShorterTimes times(ProxyScript::defaultAnswerTimeout, pause);
    const QRegularExpression restarted(
        QStringLiteral("gave too long an answer: the lookup of long\\d+ gets no proxy, as do those of long\\d+ for "
                       "the next 2 seconds; the next lookup goes to a new runner"));
    const QRegularExpression off(QStringLiteral("gave too long an answer, the last of %1 in a row that failed: .*the "
                                                "proxy script is off, no proxy is used for the next 2 seconds")
                                     .arg(ProxyScript::maximumFailures));
    QVERIFY(ProxyScript::instance().load("function FindProxyForURL(url, host) {\n"
                                         "  if (host.indexOf(\"long\") != 0) return \"PROXY near:3128\";\n"
                                         "  var t = \"PROXY aaaaaaaaaaaaaaaa\";\n"
                                         "  for (var i = 0; i < 17; i++) t = t + t;\n"
                                         "  return t;\n}\n"));
    int hosts = 0;
    // Each failure is of a host of its own: one that failed is not asked again for a while.
    const auto failing = [this, &hosts](int count) {
        for (int i = 0; i < count; ++i) {
            const QString host = QStringLiteral("long%1").arg(++hosts);
            Lookup lookup;
            find(QStringLiteral("http://%1/").arg(host), host, &m_Context, lookup);
            if (!answeredInTime(lookup) || !lookup.answer.isEmpty())
                return false;
        }
        return true;
    };
    for (int i = 0; i < 2 * ProxyScript::maximumFailures - 2; ++i)
        QTest::ignoreMessage(QtWarningMsg, restarted);
    QTest::ignoreMessage(QtWarningMsg, off);
    QTest::failOnWarning(off);
    QVERIFY(failing(ProxyScript::maximumFailures - 1));
    Lookup between;
    find(QStringLiteral("http://a/"), QStringLiteral("a"), &m_Context, between);
    QVERIFY(answeredInTime(between));
    QCOMPARE(between.answer, QStringLiteral("PROXY near:3128"));
    QElapsedTimer offFor;
    QVERIFY(failing(ProxyScript::maximumFailures));
    offFor.start();

    for (const QString& host : {QStringLiteral("a"), QStringLiteral("long1"), QStringLiteral("b")}) {
        Lookup after;
        find(QStringLiteral("http://%1/").arg(host), host, &m_Context, after);
        QTRY_VERIFY_WITH_TIMEOUT(after.answered, 1000);
        QCOMPARE(after.answer, QString());
    }
    QTRY_COMPARE(runningChildren(), 0);
    QVERIFY(offFor.elapsed() < pause);
    QTest::qWait(int(pause - offFor.elapsed()) + 100);
    Lookup again;
    find(QStringLiteral("http://a/"), QStringLiteral("a"), &m_Context, again);
    QVERIFY(answeredInTime(again));
    QCOMPARE(again.answer, QStringLiteral("PROXY near:3128"));
}

// Two lookups in a row that take longer than their time: each gives no
// proxy once its time is up (the second asked of the runner that replaced
// the first's), and the lookup after them gets its proxy.
void TestProxyScript::timeOutsInARow()
{
    KESTREL_SKIP_UNDER_SANITIZERS(KESTREL_PAC_RUNNER_SANITIZED);
    KESTREL_ALONE_IF(loadedAlready());
    const ShorterTimes times(1000, ProxyScript::defaultPause);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("did not answer in time: the lookup of slow1")));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("did not answer in time: the lookup of slow2")));
    QVERIFY(ProxyScript::instance().load(slowFor("slow")));
    Lookup first;
    find(QStringLiteral("http://a/"), QStringLiteral("a"), &m_Context, first);
    QVERIFY(answeredInTime(first));
    QCOMPARE(first.answer, QStringLiteral("PROXY near:3128"));
    Lookup slow1;
    Lookup slow2;
    Lookup behind;
    find(QStringLiteral("http://slow1/"), QStringLiteral("slow1"), &m_Context, slow1);
    find(QStringLiteral("http://slow2/"), QStringLiteral("slow2"), &m_Context, slow2);
    find(QStringLiteral("http://b/"), QStringLiteral("b"), &m_Context, behind);
    for (const Lookup* lookup : {&slow1, &slow2}) {
        QVERIFY(answeredInTime(*lookup));
        QCOMPARE(lookup->answer, QString());
    }
    QVERIFY(answeredInTime(behind));
    QCOMPARE(behind.answer, QStringLiteral("PROXY near:3128"));
}

// Pictures of one host that the script is slow for (a slow name lookup in
// it): the first lookup of the host gives no proxy once its time is up, the
// others of that host at once, and the user is told once, naming the host.
// The script stays on for the other hosts; after a while the host is asked
// again.
void TestProxyScript::slowHostRememberedForAWhile()
{
    KESTREL_SKIP_UNDER_SANITIZERS(KESTREL_PAC_RUNNER_SANITIZED);
    KESTREL_ALONE_IF(loadedAlready());
    constexpr int timeout = 1000;
    constexpr int pause = 2500;
    const ShorterTimes times(timeout, pause);
    const QRegularExpression told(
        QStringLiteral("did not answer in time: the lookup of slow.example gets no proxy, as do those of "
                       "slow.example for the next 3 seconds; the next lookup goes to a new runner"));
    QTest::ignoreMessage(QtWarningMsg, told);
    QTest::ignoreMessage(QtWarningMsg, told);
    QSignalSpy notices(&ProxyScript::instance(), &ProxyScript::notice);
    QVERIFY(ProxyScript::instance().load(slowFor("slow.example")));
    Lookup first;
    find(QStringLiteral("http://a/"), QStringLiteral("a"), &m_Context, first);
    QVERIFY(answeredInTime(first));

    // More than the failures that would switch a script off.
    std::array<Lookup, 2 * ProxyScript::maximumFailures> pictures;
    QElapsedTimer clock;
    clock.start();
    for (Lookup& picture : pictures)
        find(QStringLiteral("http://slow.example/p.png"), QStringLiteral("slow.example"), &m_Context, picture);
    Lookup other;
    find(QStringLiteral("http://b/"), QStringLiteral("b"), &m_Context, other);
    for (const Lookup& picture : pictures) {
        QVERIFY(answeredInTime(picture));
        QCOMPARE(picture.answer, QString());
    }
    const qint64 allAnswered = clock.elapsed();
    QVERIFY(answeredInTime(other));
    QCOMPARE(other.answer, QStringLiteral("PROXY near:3128"));
    qInfo("%d lookups of the slow host answered in %lld ms", int(pictures.size()), allAnswered);
    // One time-out, not one for each.
    QVERIFY2(allAnswered < 2 * timeout + 500, qPrintable(QString::number(allAnswered)));
    QCOMPARE(notices.size(), 1);

    // Remembered: answered at once, without a runner's time.
    Lookup remembered;
    clock.restart();
    find(QStringLiteral("http://slow.example/q.png"), QStringLiteral("slow.example"), &m_Context, remembered);
    QTRY_VERIFY_WITH_TIMEOUT(remembered.answered, timeout / 2);
    QCOMPARE(remembered.answer, QString());
    QCOMPARE(notices.size(), 1);

    // After a while it is asked again, and takes its time again.
    QTest::qWait(pause);
    Lookup again;
    clock.restart();
    find(QStringLiteral("http://slow.example/r.png"), QStringLiteral("slow.example"), &m_Context, again);
    QVERIFY(answeredInTime(again));
    QVERIFY2(clock.elapsed() >= timeout - 100, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(notices.size(), 2);
    QVERIFY(notices.constLast().constFirst().toString().contains(QStringLiteral("slow.example")));
}

// A lookup that asks for memory without end gets none: it gives no proxy,
// soon, and the script goes on answering the others.
void TestProxyScript::greedyScriptGetsNoMemory()
{
    KESTREL_SKIP_UNDER_SANITIZERS(KESTREL_PAC_RUNNER_SANITIZED);
    KESTREL_ALONE_IF(loadedAlready());
    QVERIFY(ProxyScript::instance().load("function FindProxyForURL(url, host) {\n"
                                         "  if (host == \"greedy\") {\n"
                                         "    var s = \"xxxxxxxxxxxxxxxx\";\n"
                                         "    while (s.length < 400000000) s = s + s;\n"
                                         "    s.indexOf(\"z\");\n"
                                         "  }\n"
                                         "  return \"PROXY near:3128\";\n}\n"));
    // The runner has started: the greedy lookup's time is its own.
    Lookup before;
    find(QStringLiteral("http://a/"), QStringLiteral("a"), &m_Context, before);
    QVERIFY(answeredInTime(before));
    QCOMPARE(before.answer, QStringLiteral("PROXY near:3128"));
    Lookup greedy;
    find(QStringLiteral("http://greedy/"), QStringLiteral("greedy"), &m_Context, greedy);
    QVERIFY(answeredInTime(greedy));
    QCOMPARE(greedy.answer, QString());
    Lookup after;
    find(QStringLiteral("http://a/"), QStringLiteral("a"), &m_Context, after);
    QVERIFY(answeredInTime(after));
    QCOMPARE(after.answer, QStringLiteral("PROXY near:3128"));
}

// An answer longer than any proxy list is not read to its end: the script
// is stopped.
void TestProxyScript::endlessAnswerStopsTheScript()
{
    KESTREL_SKIP_UNDER_SANITIZERS(KESTREL_PAC_RUNNER_SANITIZED);
    KESTREL_ALONE_IF(loadedAlready());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("gave too long an answer")));
    QVERIFY(ProxyScript::instance().load("function FindProxyForURL(url, host) {\n"
                                         "  var t = \"PROXY aaaaaaaaaaaaaaaa\";\n"
                                         "  for (var i = 0; i < 17; i++) t = t + t;\n"
                                         "  return t;\n}\n"));
    Lookup lookup;
    find(QStringLiteral("http://a/"), QStringLiteral("a"), &m_Context, lookup);
    QVERIFY(QTest::qWaitFor([&lookup] { return lookup.answered; }, ProxyScript::answerTimeout() * 2));
    QCOMPARE(lookup.answer, QString());
    QTRY_COMPARE(runningChildren(), 0);
}

// A runner that cannot be run gives no proxy at once, and says why.
void TestProxyScript::runnerThatCannotRun()
{
    KESTREL_ALONE_IF(loadedAlready());
    QTemporaryDir directory;
    QFile runner(directory.filePath(QStringLiteral("kestrel-pac")));
    QVERIFY(runner.open(QIODevice::WriteOnly));
    runner.write("#!/bin/sh\n");
    runner.close();
    ProxyScript::setRunnerDirectory(directory.path());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kestrel-pac could not be started")));
    QVERIFY(ProxyScript::instance().load("function FindProxyForURL(url, host) { return \"PROXY near:3128\"; }"));
    Lookup lookup;
    find(QStringLiteral("http://a/"), QStringLiteral("a"), &m_Context, lookup);
    QTRY_VERIFY_WITH_TIMEOUT(lookup.answered, ProxyScript::answerTimeout() / 2);
    QCOMPARE(lookup.answer, QString());
    ProxyScript::setRunnerDirectory(QStringLiteral(KESTREL_PAC_DIR));
}

// The runner ends with the process that started it, however that ends,
// even while it waits for a script that never comes (its input, a pipe that
// this test holds, stays open).
void TestProxyScript::runnerEndsWithItsStarter()
{
    KESTREL_SKIP_UNDER_SANITIZERS(KESTREL_PAC_RUNNER_SANITIZED);
    QTemporaryDir directory;
    const QByteArray pipe = QFile::encodeName(directory.filePath(QStringLiteral("input")));
    QVERIFY(::mkfifo(pipe.constData(), 0600) == 0);
    const int input = ::open(pipe.constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(input >= 0);
    QProcess starter;
    starter.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("\"$0\" < \"$1\" & echo $!; exec sleep 30"),
                   ProxyScript::runnerProgram(), QFile::decodeName(pipe)});
    QVERIFY(starter.waitForReadyRead(5000));
    const qint64 runner = starter.readLine().trimmed().toLongLong();
    QVERIFY(runner > 0);
    QTest::qWait(200);
    QVERIFY(isRunning(runner));
    starter.kill();
    QVERIFY(starter.waitForFinished(5000));
    const bool ended = QTest::qWaitFor([runner] { return !isRunning(runner); }, 2000);
    if (!ended)
        ::kill(pid_t(runner), SIGKILL);
    ::close(input);
    QVERIFY(ended);
}

QTEST_GUILESS_MAIN(TestProxyScript)
#include "tst_proxyscript.moc"
