// The system's proxy script is fetched within a bounded time: a server that
// takes the connection and never answers, or answers a byte at a time, gives
// no proxy once the time is up, and applications go on without one.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include "core/net/ControllerAS.h"
#include "core/net/SystemProxy.h"
#include "platform/ProxySettings.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/PyxServer.h"
#include "tests/support/ScriptedHttpPeer.h"
#include "tests/support/TemporarySettings.h"

namespace {
const QString task = QStringLiteral("10.20");

// Answers every request with a header announcing a script, then one byte of
// it now and then, for as long as the connection lasts.
class TricklingHttpPeer : public LoopbackHttpServer
{
public:
    explicit TricklingHttpPeer(int interval)
    {
        connect(&m_Timer, &QTimer::timeout, this, [this] {
            for (const QPointer<QTcpSocket>& socket : std::as_const(m_Sockets))
                if (socket)
                    socket->write("/");
        });
        m_Timer.start(interval);
    }

protected:
    void take(QTcpSocket* socket, const QByteArray&) override
    {
        socket->write("HTTP/1.1 200 OK\r\ncontent-length: 100000\r\n\r\nfunction");
        m_Sockets.append(socket);
    }

private:
    QTimer m_Timer;
    QList<QPointer<QTcpSocket>> m_Sockets;
};
} // namespace

class TestProxyScriptFetch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void silentScriptServerGivesNoProxy();
    void tricklingScriptIsGivenUp();

private:
    TemporarySettings m_Settings;
};

// The first lookup of the process: the desktop names a script on a server
// that never answers.
void TestProxyScriptFetch::silentScriptServerGivesNoProxy()
{
    ScriptedHttpPeer silent;
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    QFile kde(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("kioslaverc")));
    QVERIFY(kde.open(QIODevice::WriteOnly));
    kde.write(QStringLiteral("[Proxy Settings]\nProxyType=2\nProxy Config Script=http://127.0.0.1:%1/proxy.pac\n")
                  .arg(silent.port())
                  .toLatin1());
    kde.close();
    QCOMPARE(platform::systemProxySettings().scriptUrl,
             QStringLiteral("http://127.0.0.1:%1/proxy.pac").arg(silent.port()));

    ClientHarness client;
    PyxServer pyx;
    pyx.send(task, FakeZre::metaCommand(FakeZre::Meta()).toLatin1());
    QElapsedTimer clock;
    clock.start();
    QPointer<ControllerAS> controller =
        new ControllerAS(&client.monitor(), QStringLiteral("http://127.0.0.1:%1/").arg(pyx.port()),
                         QStringLiteral("orders"), false, int(ProxyType::System), QString());
    QVERIFY(silent.waitForRequests(1));
    QVERIFY(QTest::qWaitFor([&controller] { return controller && controller->isRegistered(); },
                            proxyScriptFetchTimeout * 3));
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
    TricklingHttpPeer trickling(50);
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

QTEST_MAIN(TestProxyScriptFetch)
#include "tst_proxyscriptfetch.moc"
