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
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "core/net/ControllerAS.h"
#include "core/net/SystemProxy.h"
#include "core/tree/View.h"
#include "platform/ProxyScript.h"
#include "platform/ProxySettings.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/EndlessHttpPeer.h"
#include "tests/support/ImageTools.h"
#include "tests/support/OwnProcess.h"
#include "tests/support/ProcessProbe.h"
#include "tests/support/PyxServer.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/ScriptedHttpPeer.h"
#include "tests/support/TemporarySettings.h"
#include "tests/support/TestNodes.h"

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

// An application of the server with the system's proxy, once it is registered; null when it was not in time.
ControllerAS* reachedWithSystemProxy(ClientHarness& client, PyxServer& pyx, int timeout)
{
    pyx.send(task, FakeZre::metaCommand(FakeZre::Meta()).toLatin1());
    QPointer<ControllerAS> controller =
        new ControllerAS(&client.monitor(), QStringLiteral("http://127.0.0.1:%1/").arg(pyx.port()),
                         QStringLiteral("orders"), false, int(ProxyType::System), QString());
    return QTest::qWaitFor([&controller] { return controller && controller->isRegistered(); }, timeout)
               ? controller.data()
               : nullptr;
}

// The proxy for the target through the system's settings, waited for.
QString systemProxy(const QString& target)
{
    QObject context;
    QString answer = QStringLiteral("unanswered");
    systemProxyFor(int(ProxyType::System), QString(), target, &context,
                   [&answer](const QString& proxy) { answer = proxy; });
    if (!QTest::qWaitFor([&answer] { return answer != QLatin1String("unanswered"); }, 20000))
        qWarning("no proxy answer");
    return answer;
}

// The comments of the monitor window's console that hold the text.
int toldInConsole(ClientHarness& client, const QString& text)
{
    return int(std::count_if(client.view().log().cbegin(), client.view().log().cend(), [&text](const LogLine& line) {
        return line.type == TvlMessageType::Comment && line.text.contains(text);
    }));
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
    void picturesOfSlowHost();
    void failedFetchTriedAgain();

private:
    TemporarySettings m_Settings;
};

void TestProxyScriptFetch::initTestCase()
{
    platform::ProxyScript::setRunnerDirectory(QStringLiteral(KESTREL_PAC_DIR));
    PictureNode::registerTag();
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
    QVERIFY(reachedWithSystemProxy(client, pyx, platform::ProxyScript::answerTimeout() * 3));
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(pyx.requests().first().path, QStringLiteral("/ja/r/orders"));
    QTRY_COMPARE(runningChildren(), 0);
    const qint64 before = cpuTicks();
    QTest::qWait(500);
    QVERIFY2(cpuTicks() - before < 15, qPrintable(QString::number(cpuTicks() - before)));
}

// A form of pictures of one host that the script is slow for (a slow name
// lookup in it), more than the failures that switch a script off: the
// first lookup of the host gives no proxy once its time is up, the others
// at once; every picture comes, the console names the host once, and the
// script still sends other hosts through their proxy.
void TestProxyScriptFetch::picturesOfSlowHost()
{
    KESTREL_SKIP_UNDER_SANITIZERS(KESTREL_PAC_RUNNER_SANITIZED);
    KESTREL_ALONE_IF(g_ScriptNamed);
    constexpr int timeout = 1000;
    platform::ProxyScript::setTimes(timeout, platform::ProxyScript::defaultPause);
    QTemporaryDir directory;
    QFile script(directory.filePath(QStringLiteral("proxy.pac")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("function FindProxyForURL(url, host) {\n"
                 "  if (host == \"localhost\") {\n"
                 "    var end = new Date().getTime() + 60000;\n"
                 "    while (new Date().getTime() < end) {}\n"
                 "  }\n"
                 "  if (host == \"127.0.0.1\" || host == \"localhost\") return \"DIRECT\";\n"
                 "  return \"PROXY near:3128\";\n}\n");
    script.close();
    nameDesktopScript(QUrl::fromLocalFile(script.fileName()).toString());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("the lookup of localhost gets no proxy")));

    ClientHarness client;
    PyxServer pyx;
    const QPointer<ControllerAS> application = reachedWithSystemProxy(client, pyx, timeout * 10);
    QVERIFY(application);
    QStringList urls;
    for (int i = 1; i <= 2 * platform::ProxyScript::maximumFailures; ++i) {
        pyx.serveFile(QStringLiteral("/img/p%1.png").arg(i), pngOf(qRgb(200, 0, 0)));
        urls.append(QStringLiteral("http://localhost:%1/img/p%2.png").arg(pyx.port()).arg(i));
    }
    QElapsedTimer clock;
    clock.start();
    pyx.send(task, PictureNode::formCommand(urls));
    const auto picture = [&application](int id) {
        return application ? dynamic_cast<PictureNode*>(application->view().nodeById(id)) : nullptr;
    };
    // Each shows its own image, not the one shown while it is fetched.
    for (int id = 1; id <= urls.size(); ++id)
        QTRY_VERIFY_WITH_TIMEOUT(picture(id) && picture(id)->imageName() == urls.at(id - 1), timeout * 10);
    QVERIFY(!picture(urls.size())->pixmap().isNull());
    qInfo("%lld pictures of the slow host came in %lld ms", qlonglong(urls.size()), clock.elapsed());
    QVERIFY2(clock.elapsed() < 3 * timeout, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(toldInConsole(client, QStringLiteral("the lookup of localhost gets no proxy")), 1);
    // The script is on: another host still goes through its proxy.
    QCOMPARE(systemProxy(QStringLiteral("http://elsewhere.example/")), QStringLiteral("http://near:3128"));
}

// The server of the proxy script is slow at the first lookup: that lookup,
// and those during a pause after it, go without a proxy, at once once the
// fetch failed; a lookup after the pause fetches the script again, and gets
// its proxy. The console says so.
void TestProxyScriptFetch::failedFetchTriedAgain()
{
    KESTREL_SKIP_UNDER_SANITIZERS(KESTREL_PAC_RUNNER_SANITIZED);
    KESTREL_ALONE_IF(g_ScriptNamed);
    constexpr int timeout = 500;
    constexpr int pause = 1500;
    setProxyScriptFetchTimes(timeout, pause);
    ScriptedHttpPeer server;
    nameDesktopScript(QStringLiteral("http://127.0.0.1:%1/proxy.pac").arg(server.port()));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be had within 1 seconds")));
    ClientHarness client;
    const QString target = QStringLiteral("http://app.example/");

    // The first fetch gets no answer in its time.
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(systemProxy(target), QString());
    QVERIFY(clock.elapsed() >= timeout - 100);
    QCOMPARE(server.requests().size(), 1);
    QCOMPARE(toldInConsole(client, QStringLiteral("could not be had within 1 seconds")), 1);

    // During the pause: no proxy, at once, and no fetch.
    const QByteArray script = "function FindProxyForURL(url, host) { return \"PROXY near:3128\"; }\n";
    server.answer("HTTP/1.1 200 OK\r\ncontent-length: " + QByteArray::number(script.size()) + "\r\n\r\n" + script);
    clock.restart();
    QCOMPARE(systemProxy(target), QString());
    QVERIFY2(clock.elapsed() < timeout, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(server.requests().size(), 1);

    // After it, the script is fetched again.
    QTest::qWait(pause);
    QCOMPARE(systemProxy(target), QStringLiteral("http://near:3128"));
    QCOMPARE(server.requests().size(), 2);
    QCOMPARE(systemProxy(QStringLiteral("http://other.example/")), QStringLiteral("http://near:3128"));
    QCOMPARE(server.requests().size(), 2);
}

QTEST_MAIN(TestProxyScriptFetch)
#include "tst_proxyscriptfetch.moc"
