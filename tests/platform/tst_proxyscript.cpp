// Proxy scripts are downloaded code: they run in a process of their own, a
// script too large is not run, and one that never answers gives no proxy
// after its time, is stopped, and is asked nothing more. (Each case needs a
// process of its own: the first script loaded is the process's.)

#include <QTest>
#include <QTimer>

#include "platform/ProxyScript.h"
#include "tests/support/ProcessProbe.h"

using platform::ProxyScript;

namespace {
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

QTEST_GUILESS_MAIN(TestProxyScript)
#include "tst_proxyscript.moc"
