// The system's proxy script is fetched and run within bounded times: a
// server that takes the connection and never answers, or answers a byte at
// a time, or a script that never returns, gives no proxy once the time is
// up, and applications go on without one. The script is the process's: the
// case of the endless script runs in a process of its own where another case
// came first.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTest>

#include "core/net/ControllerAS.h"
#include "core/net/SystemProxy.h"
#include "platform/ProxyScript.h"
#include "platform/ProxySettings.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/EndlessHttpPeer.h"
#include "tests/support/OwnProcess.h"
#include "tests/support/ProcessProbe.h"
#include "tests/support/PyxServer.h"
#include "tests/support/ScriptedHttpPeer.h"
#include "tests/support/TemporarySettings.h"

namespace {
const QString task = QStringLiteral("10.20");
// A case has named the desktop's proxy script of this process.
bool g_ScriptNamed = false;

// The desktop names this proxy script (read once per process, at the first lookup).
void nameDesktopScript(const QString& url)
{
    g_ScriptNamed = true;
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    QFile kde(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("kioslaverc")));
    if (!kde.open(QIODevice::WriteOnly))
        qFatal("kioslaverc not written");
    kde.write(QStringLiteral("[Proxy Settings]\nProxyType=2\nProxy Config Script=%1\n").arg(url).toLatin1());
}

// An application of the server with the system's proxy; true once it is registered.
bool reachedWithSystemProxy(ClientHarness& client, PyxServer& pyx, int timeout)
{
    pyx.send(task, FakeZre::metaCommand(FakeZre::Meta()).toLatin1());
    QPointer<ControllerAS> controller =
        new ControllerAS(&client.monitor(), QStringLiteral("http://127.0.0.1:%1/").arg(pyx.port()),
                         QStringLiteral("orders"), false, int(ProxyType::System), QString());
    return QTest::qWaitFor([&controller] { return controller && controller->isRegistered(); }, timeout);
}

} // namespace

class TestProxyScriptFetch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void silentScriptServerGivesNoProxy();
    void tricklingScriptIsGivenUp();
    void endlessScriptIsStopped();

private:
    TemporarySettings m_Settings;
};

void TestProxyScriptFetch::initTestCase()
{
    platform::ProxyScript::setRunnerDirectory(QStringLiteral(KESTREL_PAC_DIR));
}

// The first lookup of the process: the desktop names a script on a server
// that never answers.
void TestProxyScriptFetch::silentScriptServerGivesNoProxy()
{
    ScriptedHttpPeer silent;
    nameDesktopScript(QStringLiteral("http://127.0.0.1:%1/proxy.pac").arg(silent.port()));
    QCOMPARE(platform::systemProxySettings().scriptUrl,
             QStringLiteral("http://127.0.0.1:%1/proxy.pac").arg(silent.port()));

    ClientHarness client;
    PyxServer pyx;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(reachedWithSystemProxy(client, pyx, proxyScriptFetchTimeout * 3));
    QCOMPARE(silent.requests().size(), 1);
    QVERIFY(clock.elapsed() >= proxyScriptFetchTimeout / 2);
    // Reached without a proxy, and nothing was shown.
    QCOMPARE(pyx.requests().first().path, QStringLiteral("/ja/r/orders"));
    QVERIFY(client.prompter().asked().isEmpty());
    // Given up: its connection is closed.
    QTRY_COMPARE(silent.openConnections(), 0);
}

// However slowly a script comes, the time counts from the start.
void TestProxyScriptFetch::tricklingScriptIsGivenUp()
{
    // A header announcing a script, then one byte of it now and then.
    EndlessHttpPeer trickling("HTTP/1.1 200 OK\r\ncontent-length: 100000\r\n\r\nfunction", "/", 100000);
    trickling.setInterval(50);
    constexpr int timeout = 1000;
    QObject context;
    bool answered = false;
    QByteArray script = "unanswered";
    QElapsedTimer clock;
    clock.start();
    fetchProxyScript(
        QStringLiteral("http://127.0.0.1:%1/proxy.pac").arg(trickling.port()), &context,
        [&answered, &script](const QByteArray& fetched) {
            answered = true;
            script = fetched;
        },
        timeout);
    QVERIFY(QTest::qWaitFor([&answered] { return answered; }, timeout * 5));
    QVERIFY(clock.elapsed() >= timeout / 2);
    QCOMPARE(script, QByteArray());
    QTRY_COMPARE(trickling.openConnections(), 0);
}

// A script served whole that loops for ever: the application goes on
// without a proxy, and the script is stopped, not left running.
void TestProxyScriptFetch::endlessScriptIsStopped()
{
    KESTREL_ALONE_IF(g_ScriptNamed);
    const QByteArray script = "function FindProxyForURL(url, host) { while (true) {} }\n";
    ScriptedHttpPeer server;
    server.answer("HTTP/1.1 200 OK\r\ncontent-length: " + QByteArray::number(script.size()) + "\r\n\r\n" + script);
    nameDesktopScript(QStringLiteral("http://127.0.0.1:%1/proxy.pac").arg(server.port()));

    ClientHarness client;
    PyxServer pyx;
    QVERIFY(reachedWithSystemProxy(client, pyx, platform::ProxyScript::answerTimeout * 3));
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(pyx.requests().first().path, QStringLiteral("/ja/r/orders"));
    QTRY_COMPARE(runningChildren(), 0);
    const qint64 before = cpuTicks();
    QTest::qWait(500);
    QVERIFY2(cpuTicks() - before < 15, qPrintable(QString::number(cpuTicks() - before)));
}

QTEST_MAIN(TestProxyScriptFetch)
#include "tst_proxyscriptfetch.moc"
