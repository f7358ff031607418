// Proxy scripts are downloaded code: they run in a process of their own, a
// script too large is not run, one that never answers gives no proxy after
// its time, is stopped, and is asked nothing more; one that grabs memory
// gets none, one whose answer never ends is stopped. (Each case needs a
// process of its own: the first script loaded is the process's.)

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "platform/ProxyScript.h"
#include "tests/support/OwnProcess.h"
#include "tests/support/ProcessProbe.h"
#include "tests/support/Sanitizers.h"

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
    void scriptNeverAnswering();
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

void TestProxyScript::scriptNeverAnswering()
{
    KESTREL_SKIP_UNDER_SANITIZERS(KESTREL_PAC_RUNNER_SANITIZED);
    KESTREL_ALONE_IF(loadedAlready());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("did not answer in time")));
    QVERIFY(ProxyScript::instance().load("function FindProxyForURL(url, host) {\n"
                                         "  if (host == \"loop\") { while (true) {} }\n"
                                         "  return \"PROXY near:3128\";\n}\n"));
    // Only the first script loaded counts.
    QVERIFY(!ProxyScript::instance().load("function FindProxyForURL(url, host) { return \"PROXY other:1\"; }"));
    Lookup first;
    find(QStringLiteral("http://a/"), QStringLiteral("a"), &m_Context, first);
    QTRY_VERIFY(first.answered);
    QCOMPARE(first.answer, QStringLiteral("PROXY near:3128"));

    // The GUI thread goes on while the script loops.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
    ticker.start(20);
    Lookup looping;
    find(QStringLiteral("http://loop/"), QStringLiteral("loop"), &m_Context, looping);
    QVERIFY(QTest::qWaitFor([&looping] { return looping.answered; }, ProxyScript::answerTimeout * 4));
    QCOMPARE(looping.answer, QString());
    QVERIFY(ticks > 10);
    // The script is stopped: no thread of this process spins in it, and no
    // process of its own is left running.
    QTRY_COMPARE(runningChildren(), 0);
    const qint64 before = cpuTicks();
    QTest::qWait(500);
    QVERIFY2(cpuTicks() - before < 15, qPrintable(QString::number(cpuTicks() - before)));

    // From now on the script is asked nothing: no proxy, answered at once.
    Lookup after;
    find(QStringLiteral("http://a/"), QStringLiteral("a"), &m_Context, after);
    QTRY_VERIFY_WITH_TIMEOUT(after.answered, ProxyScript::answerTimeout / 2);
    QCOMPARE(after.answer, QString());

    // A lookup whose asker is gone is not answered.
    bool answered = false;
    {
        QObject gone;
        ProxyScript::instance().findProxy(QStringLiteral("http://a/"), QStringLiteral("a"), &gone,
                                          [&answered](const QString&) { answered = true; });
    }
    QTest::qWait(50);
    QVERIFY(!answered);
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
    QTRY_VERIFY(before.answered);
    QCOMPARE(before.answer, QStringLiteral("PROXY near:3128"));
    Lookup greedy;
    find(QStringLiteral("http://greedy/"), QStringLiteral("greedy"), &m_Context, greedy);
    QVERIFY(QTest::qWaitFor([&greedy] { return greedy.answered; }, ProxyScript::answerTimeout * 2));
    QCOMPARE(greedy.answer, QString());
    Lookup after;
    find(QStringLiteral("http://a/"), QStringLiteral("a"), &m_Context, after);
    QTRY_VERIFY(after.answered);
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
    QVERIFY(QTest::qWaitFor([&lookup] { return lookup.answered; }, ProxyScript::answerTimeout * 2));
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
    QTRY_VERIFY_WITH_TIMEOUT(lookup.answered, ProxyScript::answerTimeout / 2);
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
