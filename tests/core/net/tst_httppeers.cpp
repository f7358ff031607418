// The client's HTTP client against real servers on loopback: nginx (plain
// and with TLS from a certificate authority made in the run), tinyproxy in
// front of it, and openssl's test server with a self-signed certificate.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "core/net/FHttp.h"
#include "core/net/HttpCredentialStore.h"
#include "core/net/LoginTemplate.h"
#include "core/net/ServerCertificates.h"
#include "core/settings/AppSettings.h"
#include "tests/core/net/HttpTestSupport.h"
#include "tests/support/FreePorts.h"
#include "tests/support/OutsidePrograms.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TemporarySettings.h"

namespace {
// Ports of the servers: plain nginx, nginx with TLS, tinyproxy, tinyproxy
// with a login, two openssl servers.
enum Port { Plain, Tls, Proxy, LoginProxy, SelfSigned, OtherSelfSigned, PortCount };

// Ports lie in one run that starts at first, each at its offset in Port. For example, with first
// 40000, LoginProxy (3) gives 40003. The cast wraps above 65535.
quint16 port(quint16 first, Port which)
{
    return quint16(first + int(which));
}

// Bytes of every value, in a body large enough to come in many chunks.
QByteArray sampleBody()
{
    // Because 7 is odd, i*7 mod 256 passes through all 256 byte values in any 256 steps. The i/251
    // term shifts the pattern every 251 bytes, so it does not repeat every 256 bytes. The body is
    // rebuilt the same way on each call, so later calls can be compared with what was served.
    QByteArray body;
    for (int i = 0; i < 300000; ++i)
        body.append(char((i * 7 + i / 251) & 0xFF));
    // The filter that makes nginx answer in chunks looks for this word; it must not occur.
    body.replace("NEVER", "never");
    return body;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only if the file opens and every byte is written, so a short write also fails. An empty
    // array writes 0 bytes and counts as success.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Answers the next certificate box and keeps its text.
void answerCertificate(ScriptedPrompter& prompter, QMessageBox::StandardButton button, QString* caption, QString* text)
{
    // Both strings are filled through pointers when the dialog appears, so they must outlive the
    // request. A dialog that is not a QMessageBox leaves them empty but is still answered with the
    // button.
    prompter.onDialog([button, caption, text](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        *caption = box ? box->windowTitle() : QString();
        *text = box ? box->text() : QString();
        return int(button);
    });
}
} // namespace

// The servers start once for the whole run and are shared by every test. Tests that read the nginx
// access log first note its length and then look only at the lines added after it.
class TestHttpPeers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void manyRequestsOnOneConnection();
    void chunkedBodyIsByteIdentical();
    void errorTexts_data();
    void errorTexts();
    void basicLoginResendsSameId();
    void authorityCertificateAsksNothing();
    void unknownCertificateRefused();
    void unknownCertificateAcceptedPerHostAndCertificate();
    void proxyForwardsPlainRequest();
    void tunnelThroughProxyWithLogins();
    void tunnelToSilentServerTimesOut();
    void proxyLoginInsideTunnelFails();

private:
    QString nginxServers() const;
    FHttp::Target target(Port port, const QString& serverHost, bool tls = false,
                         const QString& proxyHost = QString()) const;
    QString url(const QString& scheme, Port port, const QString& path) const;
    QString hostHeader(Port port) const;
    QStringList accessLogSince(int line) const;

    TemporarySettings m_Settings;
    ScriptedPrompter m_Prompter;
    // Holds a certificate authority, a server certificate it signed for nginx, and two self-signed
    // pairs named "self" and "other" for the openssl servers.
    TestCertificates m_Certificates;
    // The directory that nginx serves through its aliases. It holds data.txt, sample.bin and
    // htpasswd.
    QTemporaryDir m_Files;
    NginxServer m_Nginx;
    TinyProxy m_Proxy;
    // The same program as m_Proxy, started on its own port with a required login.
    TinyProxy m_LoginProxy;
    OpensslServer m_SelfSigned;
    OpensslServer m_OtherSelfSigned;
    // The base of the run of PortCount ports that port() offsets into.
    quint16 m_FirstPort = 0;
    QString m_Skip;
};

void TestHttpPeers::initTestCase()
{
    for (const auto& [program, package] : {std::pair{QStringLiteral("nginx"), QStringLiteral("nginx-light")},
                                           std::pair{QStringLiteral("tinyproxy"), QStringLiteral("tinyproxy")},
                                           std::pair{QStringLiteral("openssl"), QStringLiteral("openssl")}}) {
        if (const QString missing = missingProgram(program, package); !missing.isEmpty())
            QSKIP(qPrintable(missing));
    }
    // Any failure here stops the whole test case. Every later test depends on these certificates
    // and servers.
    QVERIFY2(m_Certificates.make(), qPrintable(m_Certificates.error()));
    // The organisation field of this subject carries markup characters. unknownCertificateRefused
    // checks that the certificate box shows them as text.
    QVERIFY2(m_Certificates.makeSelfSigned(QStringLiteral("self"), QStringLiteral("/O=<b>x<\\/b>/CN=localhost")),
             qPrintable(m_Certificates.error()));
    QVERIFY2(m_Certificates.makeSelfSigned(QStringLiteral("other"), QStringLiteral("/O=Other/CN=localhost")),
             qPrintable(m_Certificates.error()));
    // After this, the authority-signed nginx certificate verifies without a prompt, while the two
    // self-signed ones still raise the certificate box.
    m_Certificates.trustAuthority();
    QVERIFY(writeFile(m_Files.filePath(QStringLiteral("data.txt")), "data of the file\n"));
    QVERIFY(writeFile(m_Files.filePath(QStringLiteral("sample.bin")), sampleBody()));
    // The password contains a colon, so the Basic value checked later, "user:password", holds two
    // colons.
    QVERIFY(writeFile(m_Files.filePath(QStringLiteral("htpasswd")),
                      htpasswdLine(QStringLiteral("anna"), QStringLiteral("open:sesame")).toLatin1() + '\n'));
    // The ports are chosen before any server starts, and all six servers take their ports from
    // this one base.
    m_FirstPort = freePorts(PortCount);
    QVERIFY(m_Nginx.start(nginxServers(), port(m_FirstPort, Plain)));
    // The TLS listener is polled until it accepts a connection, up to 200 ms per attempt. Without
    // this wait, the first TLS test could run before nginx is listening there.
    QVERIFY(QTest::qWaitFor([this] {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port(m_FirstPort, Tls));
        return probe.waitForConnected(200);
    }));
    QVERIFY(m_Proxy.start(port(m_FirstPort, Proxy)));
    QVERIFY(m_LoginProxy.start(port(m_FirstPort, LoginProxy), QStringLiteral("proxy"), QStringLiteral("pw")));
    QVERIFY(m_SelfSigned.start(port(m_FirstPort, SelfSigned), m_Certificates.path(QStringLiteral("self.pem")),
                               m_Certificates.path(QStringLiteral("self.key"))));
    QVERIFY(m_OtherSelfSigned.start(port(m_FirstPort, OtherSelfSigned),
                                    m_Certificates.path(QStringLiteral("other.pem")),
                                    m_Certificates.path(QStringLiteral("other.key"))));
}

// Qt Test runs this before every test function. It stops a login remembered in one test from
// answering another test's prompt, and drops leftover dialog handlers and recorded dialogs.
void TestHttpPeers::init()
{
    HttpCredentialStore::instance().clear();
    m_Prompter.clear();
}

QString TestHttpPeers::nginxServers() const
{
    // Both servers get these same locations. /chunked/ serves the same files through sub_filter,
    // and because sample.bin has no "NEVER", its bytes stay unchanged. /proxylogin makes the
    // origin server itself send a 407 with a Proxy-Authenticate header.
    const QString locations =
        QStringLiteral("  keepalive_requests 1000;\n"
                       "  location /files/ { alias %1/; }\n"
                       "  location /chunked/ { alias %1/; sub_filter 'NEVER' 'never'; sub_filter_types *; }\n"
                       "  location /forbidden { return 403; }\n"
                       "  location /broken { return 500; }\n"
                       "  location /proxylogin { add_header Proxy-Authenticate 'Basic realm=\"inside\"' always;"
                       " return 407; }\n"
                       "  location /private/ { alias %1/; auth_basic \"Kestrel Orders\";"
                       " auth_basic_user_file %1/htpasswd; }\n")
            .arg(m_Files.path());
    // The two single-argument arg calls fill %1 and then %2, which is the lowest marker left. The
    // three-argument call then fills %3, %4 and %5 in one pass, so percent signs inside the
    // inserted locations or paths are not read as markers.
    return QStringLiteral(
               "server {\n  listen 127.0.0.1:%1;\n%3}\n"
               "server {\n  listen 127.0.0.1:%2 ssl;\n  ssl_certificate %4;\n  ssl_certificate_key %5;\n%3}\n")
        .arg(port(m_FirstPort, Plain))
        .arg(port(m_FirstPort, Tls))
        .arg(locations, m_Certificates.serverCertificate(), m_Certificates.serverKey());
}

FHttp::Target TestHttpPeers::target(Port which, const QString& serverHost, bool tls, const QString& proxyHost) const
{
    return loopbackTarget(port(m_FirstPort, which), serverHost, tls, proxyHost);
}

QString TestHttpPeers::url(const QString& scheme, Port which, const QString& path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port(m_FirstPort, which)).arg(path);
}

QString TestHttpPeers::hostHeader(Port which) const
{
    return QStringLiteral("127.0.0.1:%1").arg(port(m_FirstPort, which));
}

// mid returns an empty list when line is at or past the end. The tests read fields split by '|' as
// follows: 0 is the request line, 1 and 2 identify the connection and the request's number on it,
// 3 is the Authorization value and 4 is the proxy's, with "-" when absent.
QStringList TestHttpPeers::accessLogSince(int line) const
{
    return m_Nginx.accessLog().mid(line);
}

// All five requests are queued before any answer comes. The recorder's body is their answers
// joined, 5 × 17 = 85 bytes.
void TestHttpPeers::manyRequestsOnOneConnection()
{
    const int before = int(m_Nginx.accessLog().size());
    FHttp http(target(Plain, QStringLiteral("127.0.0.1")), FHttp::Login());
    HttpRecorder recorder(http);
    constexpr int count = 5;
    for (int i = 0; i < count; ++i)
        http.request(getRequest(QStringLiteral("/files/data.txt"), url(QStringLiteral("http"), Plain, QString()),
                                hostHeader(Plain)));
    QVERIFY(recorder.waitForDone());
    QVERIFY(!recorder.outcome.doneError);
    QCOMPARE(recorder.outcome.body, QByteArray("data of the file\n").repeated(count));
    // QTRY_COMPARE retries, because nginx may write its log lines after the response has already
    // reached the client.
    QTRY_COMPARE(accessLogSince(before).size(), count);
    const QStringList lines = accessLogSince(before);
    // Every line must share field 1 with the first, and field 2 must run from "1" to "5". Together
    // they prove one connection was kept open and used in order.
    const QString connection = lines.first().section(QLatin1Char('|'), 1, 1);
    for (int i = 0; i < count; ++i) {
        QCOMPARE(lines.at(i).section(QLatin1Char('|'), 1, 1), connection);
        QCOMPARE(lines.at(i).section(QLatin1Char('|'), 2, 2), QString::number(i + 1));
    }
}

void TestHttpPeers::chunkedBodyIsByteIdentical()
{
    FHttp http(target(Plain, QStringLiteral("127.0.0.1")), FHttp::Login());
    HttpRecorder recorder(http);
    QString encoding;
    // Records the transfer-encoding header of the response, so the test can prove that nginx
    // really chunked the body.
    connect(&http, &FHttp::responseHeaderReceived, this, [&encoding](const FHttpResponseHeader& response) {
        encoding = response.value(QStringLiteral("transfer-encoding"));
    });
    http.request(getRequest(QStringLiteral("/chunked/sample.bin"), url(QStringLiteral("http"), Plain, QString()),
                            hostHeader(Plain)));
    QVERIFY(recorder.waitForDone());
    QVERIFY(!recorder.outcome.doneError);
    QCOMPARE(encoding, QStringLiteral("chunked"));
    // Comparing sizes first reports a length mismatch as two numbers, before the full 300000-byte
    // comparison.
    QCOMPARE(recorder.outcome.body.size(), sampleBody().size());
    QVERIFY(recorder.outcome.body == sampleBody());
}

// The error columns are FHttp error numbers as ints. 404 gets its own code and text. 403 and 500
// share code 7, where 403 has a fixed text and 500 falls back to a text built from its status.
void TestHttpPeers::errorTexts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("404") << QStringLiteral("/files/missing.txt") << 1 << QStringLiteral("File doesn't exist");
    QTest::newRow("403") << QStringLiteral("/forbidden") << 7 << QStringLiteral("Permission Denied");
    QTest::newRow("500") << QStringLiteral("/broken") << 7 << QStringLiteral("error 500");
}

void TestHttpPeers::errorTexts()
{
    QFETCH(QString, path);
    QFETCH(int, error);
    QFETCH(QString, text);
    FHttp http(target(Plain, QStringLiteral("127.0.0.1")), FHttp::Login());
    HttpRecorder recorder(http);
    http.request(getRequest(path, url(QStringLiteral("http"), Plain, QString()), hostHeader(Plain)));
    QVERIFY(recorder.waitForDone());
    QVERIFY(recorder.outcome.doneError);
    QCOMPARE(int(http.error()), error);
    QCOMPARE(http.errorString(), text);
}

// The first request goes out without credentials, nginx answers 401 with its realm, the prompter
// supplies the login, and the request is sent again.
void TestHttpPeers::basicLoginResendsSameId()
{
    const int before = int(m_Nginx.accessLog().size());
    QStringList realms;
    answerLogin(m_Prompter, QStringLiteral("anna"), QStringLiteral("open:sesame"), &realms);
    FHttp http(target(Plain, QStringLiteral("127.0.0.1")), FHttp::Login());
    HttpRecorder recorder(http);
    const int id = http.request(getRequest(QStringLiteral("/private/data.txt"),
                                           url(QStringLiteral("http"), Plain, QString()), hostHeader(Plain)));
    QVERIFY(recorder.waitForDone());
    QVERIFY(!recorder.outcome.doneError);
    QCOMPARE(realms, QStringList{QStringLiteral("Kestrel Orders")});
    // The resent request keeps the caller's id, and finishedIds holds that id exactly once.
    QCOMPARE(recorder.outcome.finishedIds, QList<int>{id});
    QCOMPARE(recorder.outcome.body, QByteArray("data of the file\n"));
    QTRY_COMPARE(accessLogSince(before).size(), 2);
    // Field 3 is "-" on the first try and carries Basic credentials only on the resend.
    QCOMPARE(accessLogSince(before).at(0).section(QLatin1Char('|'), 3, 3), QStringLiteral("-"));
    QCOMPARE(accessLogSince(before).at(1).section(QLatin1Char('|'), 3, 3),
             QStringLiteral("Basic ") + HttpCredentialStore::base64(QStringLiteral("anna:open:sesame")));
}

void TestHttpPeers::authorityCertificateAsksNothing()
{
    // The host name localhost is the one the client checks against the authority-signed
    // certificate. The recorder must see no dialog at all.
    FHttp http(target(Tls, QStringLiteral("localhost"), true), FHttp::Login());
    HttpRecorder recorder(http);
    http.request(getRequest(QStringLiteral("/files/data.txt"), url(QStringLiteral("https"), Tls, QString()),
                            QStringLiteral("localhost")));
    QVERIFY(recorder.waitForDone());
    QVERIFY2(!recorder.outcome.doneError, qPrintable(http.errorString()));
    QCOMPARE(recorder.outcome.body, QByteArray("data of the file\n"));
    QVERIFY(m_Prompter.dialogs().isEmpty());
}

void TestHttpPeers::unknownCertificateRefused()
{
    // Forgets any certificates accepted earlier in the run, so the box is sure to appear.
    serverCertificates::clear();
    QString caption;
    QString text;
    answerCertificate(m_Prompter, QMessageBox::No, &caption, &text);
    FHttp http(target(SelfSigned, QStringLiteral("localhost"), true), FHttp::Login());
    HttpRecorder recorder(http);
    http.request(getRequest(QStringLiteral("/"), url(QStringLiteral("https"), SelfSigned, QString()),
                            QStringLiteral("localhost")));
    QVERIFY(recorder.waitForDone());
    QVERIFY(recorder.outcome.doneError);
    // Refusing in the box is its own error with an empty error string, so no further message is
    // shown.
    QCOMPARE(int(http.error()), int(FHttp::CertificateRefused));
    QCOMPARE(http.errorString(), QString());
    QCOMPARE(caption, QStringLiteral("Unknown server"));
    // The certificate's fields are text in the box's table, never markup.
    QVERIFY2(text.contains(QLatin1String("<td>Organization</td><td>&lt;b&gt;x&lt;/b&gt;</td>")), qPrintable(text));
    QVERIFY(!text.contains(QLatin1String("<b>x</b>")));
    QVERIFY(text.startsWith(QLatin1String("<p>Could not confirm the identity of the host \"localhost\": ")));
    QVERIFY(text.endsWith(QLatin1String("<p><center>Continue connecting to this server?</center></p>")));
}

// Acceptance is remembered per host name and certificate, and the dialog count traces it: 1 after
// the first fetch, still 1 after the repeat, 2 for the other certificate, and 3 for the same
// certificate under 127.0.0.1.
void TestHttpPeers::unknownCertificateAcceptedPerHostAndCertificate()
{
    serverCertificates::clear();
    QString caption;
    QString text;
    answerCertificate(m_Prompter, QMessageBox::Yes, &caption, &text);
    // Each fetch builds a new FHttp, so what skips the second prompt lives in the store that
    // serverCertificates::clear empties, not in the FHttp object. A fetch succeeds only when the
    // request finishes without error and with the single status 200.
    const auto fetch = [this](Port which, const QString& host) {
        FHttp http(target(which, host, true), FHttp::Login());
        HttpRecorder recorder(http);
        http.request(getRequest(QStringLiteral("/"), url(QStringLiteral("https"), which, QString()), host));
        const bool done = recorder.waitForDone();
        return done && !recorder.outcome.doneError && recorder.outcome.statuses == QList<int>{200};
    };
    QVERIFY(fetch(SelfSigned, QStringLiteral("localhost")));
    QCOMPARE(m_Prompter.dialogs().size(), 1);
    // The same certificate of the same host: not asked again.
    QVERIFY(fetch(SelfSigned, QStringLiteral("localhost")));
    QCOMPARE(m_Prompter.dialogs().size(), 1);
    // Another certificate of that host is asked for.
    answerCertificate(m_Prompter, QMessageBox::Yes, &caption, &text);
    QVERIFY(fetch(OtherSelfSigned, QStringLiteral("localhost")));
    QCOMPARE(m_Prompter.dialogs().size(), 2);
    QVERIFY(text.contains(QLatin1String("<td>Organization</td><td>Other</td>")));
    // The same certificate under another host name is asked for too.
    answerCertificate(m_Prompter, QMessageBox::No, &caption, &text);
    // This box is answered No, so the fetch fails while the count still rises to 3.
    QVERIFY(!fetch(SelfSigned, QStringLiteral("127.0.0.1")));
    QCOMPARE(m_Prompter.dialogs().size(), 3);
}

// The login for the Plain server is stored up front, so the private file is fetched through the
// proxy without any prompt.
void TestHttpPeers::proxyForwardsPlainRequest()
{
    const int before = int(m_Nginx.accessLog().size());
    HttpCredentialStore::instance().remember({QStringLiteral("127.0.0.1"), port(m_FirstPort, Plain), false},
                                             QStringLiteral("anna"), QStringLiteral("open:sesame"));
    FHttp http(target(Proxy, QStringLiteral("127.0.0.1"), false, QStringLiteral("127.0.0.1")), FHttp::Login());
    HttpRecorder recorder(http);
    http.request(getRequest(QStringLiteral("/private/data.txt"), url(QStringLiteral("http"), Plain, QString()),
                            hostHeader(Plain)));
    QVERIFY(recorder.waitForDone());
    QVERIFY2(!recorder.outcome.doneError, qPrintable(http.errorString()));
    QCOMPARE(recorder.outcome.body, QByteArray("data of the file\n"));
    // The proxy must receive the absolute URL in its request line, while nginx logs only the path.
    // The single log line shows that the credentials were sent on the first try.
    QVERIFY(m_Proxy.log().contains(
        QStringLiteral("GET http://127.0.0.1:%1/private/data.txt HTTP/1.1").arg(port(m_FirstPort, Plain))));
    QTRY_COMPARE(accessLogSince(before).size(), 1);
    QCOMPARE(accessLogSince(before).at(0).section(QLatin1Char('|'), 0, 0),
             QStringLiteral("GET /private/data.txt HTTP/1.1"));
}

void TestHttpPeers::tunnelThroughProxyWithLogins()
{
    const int before = int(m_Nginx.accessLog().size());
    QStringList realms;
    // The handlers are used in the order the prompts arrive: the proxy asks first during CONNECT,
    // then the server asks inside the tunnel.
    answerLogin(m_Prompter, QStringLiteral("proxy"), QStringLiteral("pw"), &realms);
    answerLogin(m_Prompter, QStringLiteral("anna"), QStringLiteral("open:sesame"), &realms);
    FHttp http(target(LoginProxy, QStringLiteral("localhost"), false, QStringLiteral("127.0.0.1")), FHttp::Login());
    HttpRecorder recorder(http);
    const int id = http.request(getRequest(QStringLiteral("/private/data.txt"),
                                           QStringLiteral("https://localhost:%1/").arg(port(m_FirstPort, Tls)),
                                           QStringLiteral("localhost")));
    QVERIFY(recorder.waitForDone());
    QVERIFY2(!recorder.outcome.doneError, qPrintable(http.errorString()));
    QCOMPARE(recorder.outcome.body, QByteArray("data of the file\n"));
    // Each prompt records its realm, so this order proves that the proxy's login was asked before
    // the server's.
    QCOMPARE(realms, (QStringList{QStringLiteral("Tinyproxy"), QStringLiteral("Kestrel Orders")}));
    QVERIFY(recorder.outcome.finishedIds.contains(id));
    // The proxy must see a CONNECT for the TLS port. nginx then logs the 401 try and the
    // authorised resend, and neither carries proxy credentials.
    QVERIFY(m_LoginProxy.log().contains(QStringLiteral("CONNECT localhost:%1 HTTP/1.0").arg(port(m_FirstPort, Tls))));
    // The server never sees what was meant for the proxy.
    QTRY_COMPARE(accessLogSince(before).size(), 2);
    for (const QString& line : accessLogSince(before))
        QCOMPARE(line.section(QLatin1Char('|'), 4, 4), QStringLiteral("-"));
    QCOMPARE(accessLogSince(before).at(1).section(QLatin1Char('|'), 3, 3),
             QStringLiteral("Basic ") + HttpCredentialStore::base64(QStringLiteral("anna:open:sesame")));
}

// tinyproxy opens the tunnel to a server that takes the connection and never
// says a word: the handshake is waited for only so long.
void TestHttpPeers::tunnelToSilentServerTimesOut()
{
    // Sets a half-second timeout. The listener never accepts a connection, so the TLS handshake
    // inside the tunnel never gets an answer.
    AppSettings::instance()->writeValue(FHttp::timeoutKey(), QStringLiteral("0.5"));
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    FHttp http(target(Proxy, QStringLiteral("localhost"), false, QStringLiteral("127.0.0.1")), FHttp::Login());
    HttpRecorder recorder(http);
    http.request(getRequest(QStringLiteral("/files/data.txt"),
                            QStringLiteral("https://localhost:%1/").arg(silent.serverPort()),
                            QStringLiteral("localhost")));
    QVERIFY(recorder.waitForDone());
    // Removed before the checks, so a failing comparison below does not leave the short timeout
    // behind.
    AppSettings::instance()->removeEntry(FHttp::timeoutKey());
    QVERIFY(recorder.outcome.doneError);
    QCOMPARE(int(http.error()), int(FHttp::TimedOut));
    QCOMPARE(http.errorString(), QStringLiteral("No answer from the server for 0.5 seconds"));
    QVERIFY(m_Proxy.log().contains(QStringLiteral("CONNECT localhost:%1 HTTP/1.0").arg(silent.serverPort())));
    // A pending connection proves that the proxy did reach the silent server, so the timeout came
    // from the handshake, not from the proxy.
    QVERIFY(silent.hasPendingConnections());
}

// Inside a tunnel only the server speaks: a 407 of its own is no proxy's
// login, and fails the request without a form.
void TestHttpPeers::proxyLoginInsideTunnelFails()
{
    // What a form would be given, were one shown.
    answerLogin(m_Prompter, QStringLiteral("proxy"), QStringLiteral("pw"));
    FHttp::Login login;
    // Even with remembering allowed, no form may appear. The handler queued above must stay
    // unused.
    login.mayRememberPassword = true;
    FHttp http(target(Proxy, QStringLiteral("localhost"), false, QStringLiteral("127.0.0.1")), login);
    HttpRecorder recorder(http);
    http.request(getRequest(QStringLiteral("/proxylogin"),
                            QStringLiteral("https://localhost:%1/").arg(port(m_FirstPort, Tls)),
                            QStringLiteral("localhost")));
    QVERIFY(recorder.waitForDone());
    QVERIFY(recorder.outcome.doneError);
    QCOMPARE(http.errorString(), QStringLiteral("error 407"));
    // No dialog was recorded, so the 407 from inside the tunnel was reported as a plain status
    // error.
    QVERIFY(m_Prompter.dialogs().isEmpty());
}

QTEST_MAIN(TestHttpPeers)
#include "tst_httppeers.moc"
