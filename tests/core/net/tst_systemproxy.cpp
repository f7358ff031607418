// The proxy of an HTTP connection: none, the one given, or the system's:
// the environment's variables, or the desktop's proxy script, which nginx
// serves here and which sends the application through tinyproxy.

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTest>

#include "core/net/ControllerAS.h"
#include "core/net/SystemProxy.h"
#include "platform/ProxyScript.h"
#include "platform/ProxySettings.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/FreePorts.h"
#include "tests/support/OutsidePrograms.h"
#include "tests/support/PyxServer.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TemporarySettings.h"

namespace {
const QString task = QStringLiteral("10.20");

// The answer of systemProxyFor, waited for.
QString proxyFor(int type, const QString& proxyUrl, const QString& target)
{
    QObject context;
    QString answer = QStringLiteral("unanswered");
    systemProxyFor(type, proxyUrl, target, &context, [&answer](const QString& proxy) { answer = proxy; });
    if (!QTest::qWaitFor([&answer] { return answer != QLatin1String("unanswered"); }, 20000))
        qWarning("no proxy answer");
    return answer;
}
} // namespace

class TestSystemProxy : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void givenOrNone_data();
    void givenOrNone();
    void environment_data();
    void environment();
    void scriptAnswers_data();
    void scriptAnswers();
    void desktopScriptSendsApplicationThroughProxy();

private:
    TemporarySettings m_Settings;
    QTemporaryDir m_Files;
    NginxServer m_Nginx;
    TinyProxy m_Proxy;
    PyxServer m_Pyx;
    quint16 m_NginxPort = 0;
    quint16 m_ProxyPort = 0;
    QString m_Skip;
};

void TestSystemProxy::initTestCase()
{
    platform::ProxyScript::setRunnerDirectory(QStringLiteral(KESTREL_PAC_DIR));
    m_Skip = missingProgram(QStringLiteral("nginx"), QStringLiteral("nginx-light"));
    if (m_Skip.isEmpty())
        m_Skip = missingProgram(QStringLiteral("tinyproxy"), QStringLiteral("tinyproxy"));
    m_NginxPort = freePorts(2);
    m_ProxyPort = quint16(m_NginxPort + 1);
    // The desktop names a proxy script (read once, at the first lookup).
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    QFile kde(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("kioslaverc")));
    QVERIFY(kde.open(QIODevice::WriteOnly));
    kde.write(QStringLiteral("[Proxy Settings]\nProxyType=2\nProxy Config Script=http://127.0.0.1:%1/proxy.pac\n")
                  .arg(m_NginxPort)
                  .toLatin1());
    kde.close();
    QFile script(m_Files.filePath(QStringLiteral("proxy.pac")));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("function FindProxyForURL(url, host) {\n"
                                "  if (host == \"127.0.0.1\" && url.indexOf(\"secret\") < 0)\n"
                                "    return \"PROXY 127.0.0.1:%1; DIRECT\";\n"
                                "  return \"DIRECT\";\n}\n")
                     .arg(m_ProxyPort)
                     .toLatin1());
    script.close();
    if (!m_Skip.isEmpty())
        return;
    QVERIFY(m_Nginx.start(QStringLiteral("server {\n  listen 127.0.0.1:%1;\n  location / { root %2; }\n}\n")
                              .arg(m_NginxPort)
                              .arg(m_Files.path()),
                          m_NginxPort));
    QVERIFY(m_Proxy.start(m_ProxyPort));
}

void TestSystemProxy::givenOrNone_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << 0 << QString();
    QTest::newRow("given") << 2 << QStringLiteral("http://proxy.example:3128");
    QTest::newRow("unknown type") << 7 << QString();
}

void TestSystemProxy::givenOrNone()
{
    QFETCH(int, type);
    QFETCH(QString, expected);
    QCOMPARE(proxyFor(type, QStringLiteral("http://proxy.example:3128"), QStringLiteral("http://pyx.example/")),
             expected);
}

void TestSystemProxy::environment_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected");
    QTest::newRow("http") << QStringLiteral("http://pyx.example/app") << QStringLiteral("http://web-proxy:3128");
    QTest::newRow("https, without scheme")
        << QStringLiteral("https://pyx.example/app") << QStringLiteral("http://tls-proxy:8080");
    QTest::newRow("bypassed host") << QStringLiteral("http://intranet/app") << QString();
    QTest::newRow("bypassed domain") << QStringLiteral("http://a.corp.example/app") << QString();
    QTest::newRow("domain is not a suffix of the name")
        << QStringLiteral("http://xcorp.example/app") << QStringLiteral("http://web-proxy:3128");
}

void TestSystemProxy::environment()
{
    QFETCH(QString, target);
    QFETCH(QString, expected);
    platform::ProxySettings settings;
    settings.httpProxy = QStringLiteral("http://web-proxy:3128");
    settings.httpsProxy = QStringLiteral("tls-proxy:8080");
    settings.noProxy = {QStringLiteral("intranet"), QStringLiteral(".corp.example")};
    QCOMPARE(platform::environmentProxyFor(settings, target), expected);
}

void TestSystemProxy::scriptAnswers_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("proxy");
    QTest::newRow("proxy, then direct") << QStringLiteral("PROXY gate.example:8080; DIRECT")
                                        << QStringLiteral("http://gate.example:8080");
    QTest::newRow("direct alone") << QStringLiteral("DIRECT") << QString();
    QTest::newRow("first proxy") << QStringLiteral("DIRECT; PROXY a:1 ; PROXY b:2") << QStringLiteral("http://a:1");
    QTest::newRow("with scheme") << QStringLiteral("PROXY http://a:1") << QStringLiteral("http://a:1");
    QTest::newRow("nothing") << QString() << QString();
}

void TestSystemProxy::scriptAnswers()
{
    QFETCH(QString, answer);
    QFETCH(QString, proxy);
    QCOMPARE(platform::firstProxyOf(answer), proxy);
}

void TestSystemProxy::desktopScriptSendsApplicationThroughProxy()
{
    KESTREL_SKIP_UNDER_SANITIZERS(KESTREL_PAC_RUNNER_SANITIZED);
    if (!m_Skip.isEmpty())
        QSKIP(qPrintable(m_Skip));
    QCOMPARE(platform::systemProxySettings().scriptUrl,
             QStringLiteral("http://127.0.0.1:%1/proxy.pac").arg(m_NginxPort));
    // The script's answers, for a target it proxies and one it does not.
    QCOMPARE(proxyFor(1, QString(), QStringLiteral("http://127.0.0.1:%1/pyx/").arg(m_Pyx.port())),
             QStringLiteral("http://127.0.0.1:%1").arg(m_ProxyPort));
    QCOMPARE(proxyFor(1, QString(), QStringLiteral("http://localhost:%1/").arg(m_Pyx.port())), QString());
    // The script is told no password of the URL.
    QCOMPARE(proxyFor(1, QString(), QStringLiteral("http://anna:secret@127.0.0.1:%1/").arg(m_Pyx.port())),
             QStringLiteral("http://127.0.0.1:%1").arg(m_ProxyPort));

    ClientHarness client;
    FakeZre::Meta meta;
    m_Pyx.send(task, FakeZre::metaCommand(meta).toLatin1());
    QPointer<ControllerAS> controller =
        new ControllerAS(&client.monitor(), QStringLiteral("http://127.0.0.1:%1/pyx/").arg(m_Pyx.port()),
                         QStringLiteral("orders"), false, 1, QString());
    QVERIFY(QTest::qWaitFor([&controller] { return controller && controller->isRegistered(); }, 30000));
    QVERIFY(m_Proxy.log().contains(QStringLiteral("GET http://127.0.0.1:%1/pyx/ja/r/orders").arg(m_Pyx.port())));
    QCOMPARE(m_Nginx.accessLog().size(), 1);
}

QTEST_MAIN(TestSystemProxy)
#include "tst_systemproxy.moc"
