// The client's HTTP client against a scripted server on loopback: the
// bytes it writes, the answers it reads, bodies cut short or broken, logins
// and what goes to a proxy.

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "core/net/FHttp.h"
#include "core/net/HttpCredentialStore.h"
#include "core/net/LoginTemplate.h"
#include "core/settings/AppSettings.h"
#include "tests/core/net/HttpTestSupport.h"
#include "tests/support/EndlessHttpPeer.h"
#include "tests/support/FreePorts.h"
#include "tests/support/ScriptedHttpPeer.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TemporarySettings.h"

namespace {
const QByteArray ok = "HTTP/1.1 200 OK\r\ncontent-length: 5\r\n\r\nhello";

QString urlOf(quint16 port, const QString& path = QStringLiteral("/x"))
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
}

FHttpRequestHeader plainGet(quint16 port)
{
    return getRequest(QStringLiteral("/x"), urlOf(port), QStringLiteral("127.0.0.1:%1").arg(port));
}

// The request's header lines, without the request line.
QList<QByteArray> headerLines(const QByteArray& request)
{
    QList<QByteArray> lines = request.left(request.indexOf("\r\n\r\n")).split('\n');
    lines.removeFirst();
    for (QByteArray& line : lines)
        line = line.trimmed();
    return lines;
}

bool hasHeader(const QByteArray& request, const QByteArray& name)
{
    for (const QByteArray& line : headerLines(request))
        if (line.toLower().startsWith(name + ':'))
            return true;
    return false;
}

// Credentials for the proxy and for the server behind it, and a client that
// connects to that proxy.
FHttp::Target proxiedTarget(quint16 port)
{
    HttpCredentialStore::instance().remember({QStringLiteral("proxy.test"), port, false}, QStringLiteral("p"),
                                             QStringLiteral("pw"));
    HttpCredentialStore::instance().remember({QStringLiteral("server.test"), 8080, false}, QStringLiteral("s"),
                                             QStringLiteral("sw"));
    return loopbackTarget(port, QStringLiteral("server.test"), false, QStringLiteral("proxy.test"));
}
} // namespace

class TestFHttp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void requestHeaderText();
    void responseHeaders_data();
    void responseHeaders();
    void requestBytesOnTheWire();
    void postCarriesItsLength();
    void interimAnswersAreSkipped_data();
    void interimAnswersAreSkipped();
    void answersWithoutBody_data();
    void answersWithoutBody();
    void chunkedBody_data();
    void chunkedBody();
    void brokenBodies_data();
    void brokenBodies();
    void endlessAnswers_data();
    void endlessAnswers();
    void bodyLimitSetting_data();
    void bodyLimitSetting();
    void silentAndSlowServers_data();
    void silentAndSlowServers();
    void timeoutSetting_data();
    void timeoutSetting();
    void errorStatuses_data();
    void errorStatuses();
    void keepAliveAndClose_data();
    void keepAliveAndClose();
    void closedKeptAliveConnection_data();
    void closedKeptAliveConnection();
    void loginResendsUnderSameId();
    void cancelledLoginFailsTheRequest();
    void whatTheProxyGets_data();
    void whatTheProxyGets();
    void connectIsSentAgainAfterProxyLogin();
    void unauthorizedConnectFails();
    void refusedLoginIsAskedAgain_data();
    void refusedLoginIsAskedAgain();
    void answersStayWithTheirOrigin_data();
    void answersStayWithTheirOrigin();
    void proxiedLoginStaysWithItsServer();
    void connectionRefused();
    void abortFinishesWithError();
    void readBlockWithoutBuffer();

private:
    TemporarySettings m_Settings;
    ScriptedPrompter m_Prompter;
};

void TestFHttp::init()
{
    HttpCredentialStore::instance().clear();
    m_Prompter.clear();
    AppSettings::instance()->removeEntry(FHttp::bodyLimitKey());
    AppSettings::instance()->removeEntry(FHttp::timeoutKey());
}

void TestFHttp::requestHeaderText()
{
    FHttpRequestHeader header;
    QVERIFY(!header.isValid());
    header.setRequest(QStringLiteral("GET"), QStringLiteral("/a/b?c=d"), QStringLiteral("http://h/a/b?c=d"), 1, 1);
    header.setValue(QStringLiteral("User-Agent"), QStringLiteral("KESTREL:1.0"));
    header.setValue(QStringLiteral("Host"), QStringLiteral("h:80"));
    header.setValue(QStringLiteral("accept"), QStringLiteral("*/*"));
    header.setValue(QStringLiteral("HOST"), QStringLiteral("h:81"));
    QVERIFY(header.isValid());
    QCOMPARE(header.keys(),
             (QStringList{QStringLiteral("accept"), QStringLiteral("host"), QStringLiteral("user-agent")}));
    QCOMPARE(header.toString(), QStringLiteral("GET /a/b?c=d HTTP/1.1\r\naccept: */*\r\nhost: h:81\r\n"
                                               "user-agent: KESTREL:1.0\r\n\r\n"));
    const FHttpRequestHeader parsed(header.toString());
    QVERIFY(parsed.isValid());
    QCOMPARE(parsed.method(), QStringLiteral("GET"));
    QCOMPARE(parsed.path(), QStringLiteral("/a/b?c=d"));
    QCOMPARE(parsed.value(QStringLiteral("User-Agent")), QStringLiteral("KESTREL:1.0"));
}

void TestFHttp::responseHeaders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("folded");
    QTest::newRow("crlf") << QStringLiteral("HTTP/1.1 200 OK\r\nServer: x\r\nX-Long: a\r\n  b\r\n") << true << 200
                          << QStringLiteral("OK") << QStringLiteral("a b");
    QTest::newRow("lf") << QStringLiteral("HTTP/1.0 404 Not Found\nX-Long: one\n") << true << 404
                        << QStringLiteral("Not Found") << QStringLiteral("one");
    QTest::newRow("no reason") << QStringLiteral("HTTP/1.1 200\r\n") << true << 200 << QString() << QString();
    QTest::newRow("line without colon") << QStringLiteral("HTTP/1.1 200 OK\r\nbroken\r\n") << false << 200
                                        << QStringLiteral("OK") << QString();
    QTest::newRow("not http") << QStringLiteral("HTXP/1.1 200 OK\r\n") << false << 0 << QString() << QString();
    QTest::newRow("short") << QStringLiteral("HTTP/1.1 \r\n") << false << 0 << QString() << QString();
    QTest::newRow("status not a number") << QStringLiteral("HTTP/1.1 2x0 OK\r\n") << false << 0 << QString()
                                         << QString();
}

void TestFHttp::responseHeaders()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QFETCH(QString, folded);
    const FHttpResponseHeader response(text);
    QCOMPARE(response.isValid(), valid);
    if (!valid)
        return;
    QCOMPARE(response.statusCode(), status);
    QCOMPARE(response.reasonPhrase(), reason);
    QCOMPARE(response.reasonPhrase().isNull(), reason.isNull());
    QCOMPARE(response.value(QStringLiteral("x-LONG")), folded);
}

void TestFHttp::requestBytesOnTheWire()
{
    ScriptedHttpPeer peer;
    peer.answer(ok);
    FHttp http(loopbackTarget(peer.port()), FHttp::Login());
    HttpRecorder recorder(http);
    FHttpRequestHeader header = plainGet(peer.port());
    header.setValue(httpWords::accept, httpWords::acceptedTypes);
    const int id = http.request(header);
    QVERIFY(id > 0);
    QVERIFY(recorder.waitForDone());
    QCOMPARE(peer.requests().value(0),
             QByteArray("GET /x HTTP/1.1\r\naccept: text/html, image/gif, image/jpeg, *; q=.2, */*; q=.2\r\n"
                        "connection: keep-alive\r\nhost: 127.0.0.1:")
                 + QByteArray::number(peer.port()) + "\r\n\r\n");
    QCOMPARE(recorder.outcome.body, QByteArray("hello"));
    QCOMPARE(recorder.outcome.finishedIds, QList<int>{id});
    QCOMPARE(recorder.outcome.finishedErrors, QList<bool>{false});
    QVERIFY(!recorder.outcome.doneError);
}

void TestFHttp::postCarriesItsLength()
{
    ScriptedHttpPeer peer;
    peer.answer(ok);
    FHttp http(loopbackTarget(peer.port()), FHttp::Login());
    HttpRecorder recorder(http);
    FHttpRequestHeader header;
    header.setRequest(httpWords::POST, QStringLiteral("/p"), urlOf(peer.port()), 1, 1);
    http.request(header, "DAT=a+b%E9");
    QVERIFY(recorder.waitForDone());
    QCOMPARE(peer.requests().value(0), QByteArray("POST /p HTTP/1.1\r\ncontent-length: 10\r\n\r\nDAT=a+b%E9"));
}

void TestFHttp::interimAnswersAreSkipped_data()
{
    QTest::addColumn<QByteArray>("interim");
    QTest::newRow("100") << QByteArray("HTTP/1.1 100 Continue\r\n\r\n");
    QTest::newRow("103 with headers") << QByteArray("HTTP/1.1 103 Early Hints\r\nLink: </a.css>\r\n\r\n");
    QTest::newRow("several") << QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\n\r\n");
}

// Only the final answer is reported, with its own body.
void TestFHttp::interimAnswersAreSkipped()
{
    QFETCH(QByteArray, interim);
    ScriptedHttpPeer peer;
    peer.answer(interim + "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nok");
    FHttp http(loopbackTarget(peer.port()), FHttp::Login());
    HttpRecorder recorder(http);
    http.request(plainGet(peer.port()));
    QVERIFY(recorder.waitForDone());
    QVERIFY2(!recorder.outcome.doneError, qPrintable(http.errorString()));
    QCOMPARE(recorder.outcome.statuses, QList<int>{200});
    QCOMPARE(recorder.outcome.body, QByteArray("ok"));
}

void TestFHttp::answersWithoutBody_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("status");
    QTest::newRow("204") << QByteArray("HTTP/1.1 204 No Content\r\n\r\n") << 204;
    QTest::newRow("304") << QByteArray("HTTP/1.1 304 Not Modified\r\nETag: \"x\"\r\n\r\n") << 304;
}

// Such an answer is complete with its header, on a connection kept open:
// it neither waits for a close nor takes the next answer as its body.
void TestFHttp::answersWithoutBody()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, status);
    ScriptedHttpPeer peer;
    peer.answer(answer);
    peer.answer(ok);
    AppSettings::instance()->writeValue(FHttp::timeoutKey(), 5);
    FHttp http(loopbackTarget(peer.port()), FHttp::Login());
    HttpRecorder recorder(http);
    http.request(plainGet(peer.port()));
    http.request(plainGet(peer.port()));
    QVERIFY(recorder.waitForDone());
    QCOMPARE(recorder.outcome.finishedErrors, (QList<bool>{false, false}));
    QCOMPARE(recorder.outcome.statuses, (QList<int>{status, 200}));
    QCOMPARE(recorder.outcome.body, QByteArray("hello"));
    QCOMPARE(peer.connectionCount(), 1);
}

void TestFHttp::chunkedBody_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("body");
    const QByteArray head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    QTest::newRow("two chunks") << head + "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n" << QByteArray("hello world");
    QTest::newRow("extension ignored") << head + "5;name=value\r\nhello\r\n0;last\r\n\r\n" << QByteArray("hello");
    QTest::newRow("upper-case size and trailer") << head + "A\r\n0123456789\r\n0\r\nX-Trailer: t\r\n\r\n"
                                                 << QByteArray("0123456789");
    QTest::newRow("empty") << head + "0\r\n\r\n" << QByteArray();
}

void TestFHttp::chunkedBody()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, body);
    ScriptedHttpPeer peer;
    peer.answer(answer);
    peer.answer(ok);
    FHttp http(loopbackTarget(peer.port()), FHttp::Login());
    HttpRecorder recorder(http);
    http.request(plainGet(peer.port()));
    QVERIFY(recorder.waitForDone());
    QVERIFY2(!recorder.outcome.doneError, qPrintable(http.errorString()));
    QCOMPARE(recorder.outcome.body, body);
    // Complete at once: the connection is kept for the next request.
    http.request(plainGet(peer.port()));
    QVERIFY(recorder.waitForDone(2));
    QCOMPARE(recorder.outcome.body, body + "hello");
    QCOMPARE(peer.connectionCount(), 1);
}

void TestFHttp::brokenBodies_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("close");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    QTest::newRow("size not hexadecimal") << chunked + "5x\r\nhello\r\n0\r\n\r\n"
                                          << false << 6 << QStringLiteral("Invalid HTTP chunked body");
    QTest::newRow("negative size") << chunked + "-5\r\nhello\r\n0\r\n\r\n"
                                   << false << 6 << QStringLiteral("Invalid HTTP chunked body");
    QTest::newRow("chunk without its line end") << chunked + "5\r\nhelloXY0\r\n\r\n"
                                                << false << 6 << QStringLiteral("Invalid HTTP chunked body");
    QTest::newRow("size line too long") << chunked + QByteArray(2000, '0') + "5\r\nhello\r\n0\r\n\r\n"
                                        << false << 6 << QStringLiteral("Invalid HTTP chunked body");
    QTest::newRow("size line without end")
        << chunked + QByteArray(5000, 'a') << false << 6 << QStringLiteral("Invalid HTTP chunked body");
    QTest::newRow("closed in a counted body") << QByteArray("HTTP/1.1 200 OK\r\ncontent-length: 10\r\n\r\nhello")
                                              << true << 6 << QStringLiteral("Wrong content length");
    QTest::newRow("closed in a chunked body")
        << chunked + "a\r\nhello" << true << 6 << QStringLiteral("Invalid HTTP chunked body");
    QTest::newRow("closed in the header") << QByteArray("HTTP/1.1 200 OK\r\ncontent-le") << true << 4
                                          << QStringLiteral("Server closed connection unexpectedly");
    QTest::newRow("closed before answering")
        << QByteArray() << true << 4 << QStringLiteral("Server closed connection unexpectedly");
    QTest::newRow("header section too large") << QByteArray("HTTP/1.1 200 OK\r\n") + QByteArray(70000, 'h') << false
                                              << 5 << QStringLiteral("Invalid HTTP response header");
    QTest::newRow("many header lines")
        << QByteArray("HTTP/1.1 200 OK\r\n")
               + QByteArray("x-a: 0123456789012345678901234567890123456789\r\n").repeated(2000)
        << false << 5 << QStringLiteral("Invalid HTTP response header");
    QTest::newRow("interim answers without end") << QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(5000) << false
                                                 << 5 << QStringLiteral("Invalid HTTP response header");
    QTest::newRow("bad status line") << QByteArray("HTTP/1.1 OK\r\n\r\n") << false << 5
                                     << QStringLiteral("Invalid HTTP response header");
    QTest::newRow("bad length") << QByteArray("HTTP/1.1 200 OK\r\ncontent-length: 1x\r\n\r\nx") << false << 5
                                << QStringLiteral("Invalid HTTP response header");
}

void TestFHttp::brokenBodies()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, close);
    QFETCH(int, error);
    QFETCH(QString, text);
    ScriptedHttpPeer peer;
    peer.answer(answer, close ? ScriptedHttpPeer::After::Close : ScriptedHttpPeer::After::KeepOpen);
    FHttp http(loopbackTarget(peer.port()), FHttp::Login());
    HttpRecorder recorder(http);
    const int id = http.request(plainGet(peer.port()));
    QVERIFY(recorder.waitForDone());
    QVERIFY(recorder.outcome.doneError);
    QCOMPARE(recorder.outcome.finishedIds, QList<int>{id});
    QCOMPARE(recorder.outcome.finishedErrors, QList<bool>{true});
    QCOMPARE(int(http.error()), error);
    QCOMPARE(http.errorString(), text);
}

// Answers that never end, or announce more than may come: past the limit
// the request fails, with what came dropped, and the connection is closed.
// A chunk or a length beyond it fails as it is read.
void TestFHttp::endlessAnswers_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<bool>("refusedAtOnce");
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const QByteArray data(64 * 1024, 'x');
    QTest::newRow("body without length") << QByteArray("HTTP/1.1 200 OK\r\n\r\n##VERSION=1.30\n") << data << false;
    QTest::newRow("endless chunks") << chunked << "10000\r\n" + data + "\r\n" << false;
    QTest::newRow("chunk size beyond the limit") << chunked + "FFFFFFFFFFFFFF\r\n" << data << true;
    QTest::newRow("length beyond the limit")
        << QByteArray("HTTP/1.1 200 OK\r\ncontent-length: 99999999999\r\n\r\n") << data << true;
}

void TestFHttp::endlessAnswers()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, block);
    QFETCH(bool, refusedAtOnce);
    constexpr quint64 limit = 1024 * 1024;
    AppSettings::instance()->writeValue(FHttp::bodyLimitKey(), limit);
    EndlessHttpPeer peer(head, block, 64 * qint64(limit));
    FHttp http(loopbackTarget(peer.port()), FHttp::Login());
    QCOMPARE(http.bodyLimit(), limit);
    HttpRecorder recorder(http);
    qint64 delivered = 0;
    connect(&http, &FHttp::readyRead, this, [&delivered, &recorder] {
        delivered += recorder.outcome.body.size();
        recorder.outcome.body.clear();
    });
    const int id = http.request(plainGet(peer.port()));
    QVERIFY(recorder.waitForDone(1, 10000));
    QVERIFY(recorder.outcome.doneError);
    QCOMPARE(recorder.outcome.finishedIds, QList<int>{id});
    QCOMPARE(recorder.outcome.finishedErrors, QList<bool>{true});
    QCOMPARE(http.errorString(), QStringLiteral("Answer larger than 1048576 bytes"));
    QCOMPARE(http.bytesAvailable(), qint64(0));
    QVERIFY2(quint64(delivered) <= limit, qPrintable(QString::number(delivered)));
    if (refusedAtOnce)
        QCOMPARE(delivered, qint64(0));
    QTRY_COMPARE(peer.closedByClient(), 1);
    QVERIFY2(peer.bytesSent() < 8 * qint64(limit), qPrintable(QString::number(peer.bytesSent())));
}

// The limit is a setting; what is not a positive number keeps the default.
void TestFHttp::bodyLimitSetting_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<quint64>("limit");
    QTest::newRow("none") << QVariant() << FHttp::defaultBodyLimit;
    QTest::newRow("bytes") << QVariant(QStringLiteral("5000")) << quint64(5000);
    QTest::newRow("zero") << QVariant(QStringLiteral("0")) << FHttp::defaultBodyLimit;
    QTest::newRow("negative") << QVariant(QStringLiteral("-1")) << FHttp::defaultBodyLimit;
    QTest::newRow("not a number") << QVariant(QStringLiteral("lots")) << FHttp::defaultBodyLimit;
}

void TestFHttp::bodyLimitSetting()
{
    QFETCH(QVariant, value);
    QFETCH(quint64, limit);
    if (value.isValid())
        AppSettings::instance()->writeValue(FHttp::bodyLimitKey(), value);
    QCOMPARE(FHttp::configuredBodyLimit(), limit);
    FHttp http(loopbackTarget(1), FHttp::Login());
    QCOMPARE(http.bodyLimit(), limit);
    // A client may ask for less, never for more.
    http.setBodyLimit(limit / 2);
    QCOMPARE(http.bodyLimit(), limit / 2);
    http.setBodyLimit(limit * 2);
    QCOMPARE(http.bodyLimit(), limit);
}

// Every wait on the server is bounded: its silence (to connect, for a
// handshake, for the answer or its next byte), and the time its answer takes
// in all, however it trickles. Past it the request fails and the connection
// is closed. A server that may hold its answer still may not stall in it.
enum class Way { Plain, Tls, Tunnel };

void TestFHttp::silentAndSlowServers_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("trickle");
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("text");
    const QString silence = QStringLiteral("No answer from the server for 0.3 seconds");
    const QString whole = QStringLiteral("The server's answer took longer than 1.5 seconds");
    const QByteArray stopped = "HTTP/1.1 200 OK\r\ncontent-length: 10\r\n\r\nhel";
    QTest::newRow("silent before the answer") << QByteArray() << QByteArray() << Way::Plain << false << silence;
    QTest::newRow("answer stops midway") << stopped << QByteArray() << Way::Plain << false << silence;
    QTest::newRow("held answer stops midway") << stopped << QByteArray() << Way::Plain << true << silence;
    QTest::newRow("header trickles") << QByteArray("HTTP/1.1 200 OK\r\n") << QByteArray("x") << Way::Plain << false
                                     << whole;
    QTest::newRow("held body trickles") << QByteArray("HTTP/1.1 200 OK\r\n\r\n") << QByteArray("x") << Way::Plain
                                        << true << whole;
    QTest::newRow("handshake never ends") << QByteArray() << QByteArray() << Way::Tls << false << silence;
    QTest::newRow("tunnel never opened for a held answer")
        << QByteArray() << QByteArray() << Way::Tunnel << true << silence;
    QTest::newRow("tunnel opened, then silence")
        << QByteArray("HTTP/1.0 200 Connection established\r\n\r\n") << QByteArray() << Way::Tunnel << false << silence;
}

void TestFHttp::silentAndSlowServers()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, trickle);
    QFETCH(Way, way);
    QFETCH(bool, held);
    QFETCH(QString, text);
    AppSettings::instance()->writeValue(FHttp::timeoutKey(), QStringLiteral("0.3"));
    EndlessHttpPeer peer(head, trickle, 1024 * 1024);
    peer.setInterval(30);
    FHttp http(loopbackTarget(peer.port(), QStringLiteral("localhost"), way == Way::Tls,
                              way == Way::Tunnel ? QStringLiteral("proxy.test") : QString()),
               FHttp::Login());
    http.setAnswerMayBeHeld(held);
    HttpRecorder recorder(http);
    const QString url = way == Way::Tunnel ? QStringLiteral("https://localhost/x") : urlOf(peer.port());
    http.request(getRequest(QStringLiteral("/x"), url, QStringLiteral("localhost")));
    QVERIFY(recorder.waitForDone(1, 10000));
    QVERIFY(recorder.outcome.doneError);
    // The request that failed: the tunnel's own, when it was never opened.
    QCOMPARE(recorder.outcome.finishedErrors.last(), true);
    QCOMPARE(int(http.error()), int(FHttp::TimedOut));
    QCOMPARE(http.errorString(), text);
    QCOMPARE(http.bytesAvailable(), qint64(0));
    QTRY_COMPARE(peer.openConnections(), 0);
}

// The time is a setting in seconds; what is not a positive number up to a
// day keeps the default.
void TestFHttp::timeoutSetting_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("timeout");
    QTest::newRow("none") << QVariant() << FHttp::defaultTimeout;
    QTest::newRow("seconds") << QVariant(QStringLiteral("90")) << 90000;
    QTest::newRow("part of a second") << QVariant(QStringLiteral("0.25")) << 250;
    QTest::newRow("zero") << QVariant(QStringLiteral("0")) << FHttp::defaultTimeout;
    QTest::newRow("negative") << QVariant(QStringLiteral("-5")) << FHttp::defaultTimeout;
    QTest::newRow("beyond a day") << QVariant(QStringLiteral("100000")) << FHttp::defaultTimeout;
    QTest::newRow("not a number") << QVariant(QStringLiteral("long")) << FHttp::defaultTimeout;
}

void TestFHttp::timeoutSetting()
{
    QFETCH(QVariant, value);
    QFETCH(int, timeout);
    if (value.isValid())
        AppSettings::instance()->writeValue(FHttp::timeoutKey(), value);
    QCOMPARE(FHttp::configuredTimeout(), timeout);
}

void TestFHttp::errorStatuses_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    QTest::newRow("404") << QByteArray("HTTP/1.1 404 Not Found\r\ncontent-length: 0\r\n\r\n") << 1
                         << QStringLiteral("File doesn't exist");
    QTest::newRow("403") << QByteArray("HTTP/1.1 403 Forbidden\r\ncontent-length: 0\r\n\r\n") << 7
                         << QStringLiteral("Permission Denied");
    QTest::newRow("405") << QByteArray("HTTP/1.1 405 Not Allowed\r\ncontent-length: 0\r\n\r\n") << 7
                         << QStringLiteral("Permission Denied");
    QTest::newRow("500") << QByteArray("HTTP/1.1 500 Oops\r\ncontent-length: 0\r\n\r\n") << 7
                         << QStringLiteral("error 500");
    // Nothing to answer: a failure, not a success.
    QTest::newRow("401 without challenge")
        << QByteArray("HTTP/1.1 401 Unauthorized\r\ncontent-length: 0\r\n\r\n") << 7 << QStringLiteral("error 401");
    QTest::newRow("407 without challenge")
        << QByteArray("HTTP/1.1 407 Proxy Authentication Required\r\ncontent-length: 0\r\n\r\n") << 7
        << QStringLiteral("error 407");
}

void TestFHttp::errorStatuses()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, error);
    QFETCH(QString, text);
    ScriptedHttpPeer peer;
    peer.answer(answer);
    FHttp http(loopbackTarget(peer.port()), FHttp::Login());
    HttpRecorder recorder(http);
    http.request(plainGet(peer.port()));
    QVERIFY(recorder.waitForDone());
    QVERIFY(recorder.outcome.doneError);
    QCOMPARE(recorder.outcome.finishedErrors, QList<bool>{true});
    QCOMPARE(int(http.error()), error);
    QCOMPARE(http.errorString(), text);
    QVERIFY(m_Prompter.dialogs().isEmpty());
}

void TestFHttp::keepAliveAndClose_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("connections");
    QTest::newRow("1.1") << QByteArray("HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nok") << 1;
    QTest::newRow("1.1 close") << QByteArray("HTTP/1.1 200 OK\r\nConnection: Close\r\ncontent-length: 2\r\n\r\nok")
                               << 2;
    QTest::newRow("1.0") << QByteArray("HTTP/1.0 200 OK\r\ncontent-length: 2\r\n\r\nok") << 2;
    QTest::newRow("1.0 keep-alive") << QByteArray(
        "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\ncontent-length: 2\r\n\r\nok")
                                    << 1;
}

void TestFHttp::keepAliveAndClose()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, connections);
    ScriptedHttpPeer peer;
    peer.answer(answer);
    peer.answer(answer);
    FHttp http(loopbackTarget(peer.port()), FHttp::Login());
    HttpRecorder recorder(http);
    http.request(plainGet(peer.port()));
    http.request(plainGet(peer.port()));
    QVERIFY(recorder.waitForDone());
    QCOMPARE(recorder.outcome.body, QByteArray("okok"));
    QCOMPARE(recorder.outcome.finishedErrors, (QList<bool>{false, false}));
    QCOMPARE(peer.connectionCount(), connections);
}

// A server (or a proxy such as tinyproxy) that closes after its answer
// without saying so: the next request meets the closed connection. One that
// only reads goes out once more on a new connection; one that may change
// something, or that had part of an answer, fails.
void TestFHttp::closedKeptAliveConnection_data()
{
    using After = ScriptedHttpPeer::After;
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("firstAfter");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QList<bool>>("errors");
    QTest::addColumn<int>("connections");
    QTest::addColumn<QString>("errorText");
    const QString unexpected = QStringLiteral("Server closed connection unexpectedly");
    QTest::newRow("GET sent again") << QString(httpWords::GET) << int(After::Close) << ok << QList<bool>{false, false}
                                    << 2 << QString();
    QTest::newRow("POST not repeated") << QString(httpWords::POST) << int(After::Close) << ok
                                       << QList<bool>{false, true} << 1 << unexpected;
    QTest::newRow("GET closed on its new connection")
        << QString(httpWords::GET) << int(After::Close) << QByteArray() << QList<bool>{false, true} << 2 << unexpected;
    QTest::newRow("GET cut in its answer") << QString(httpWords::GET) << int(After::KeepOpen)
                                           << QByteArray("HTTP/1.1 200") << QList<bool>{false, true} << 1 << unexpected;
}

void TestFHttp::closedKeptAliveConnection()
{
    QFETCH(QString, method);
    QFETCH(int, firstAfter);
    QFETCH(QByteArray, second);
    QFETCH(QList<bool>, errors);
    QFETCH(int, connections);
    QFETCH(QString, errorText);
    ScriptedHttpPeer peer;
    peer.answer(ok, ScriptedHttpPeer::After(firstAfter));
    peer.answer(second, ScriptedHttpPeer::After::Close);
    FHttp http(loopbackTarget(peer.port()), FHttp::Login());
    HttpRecorder recorder(http);
    FHttpRequestHeader header = plainGet(peer.port());
    header.setRequest(method, QStringLiteral("/x"), urlOf(peer.port()), 1, 1);
    http.request(header);
    http.request(header);
    QVERIFY(recorder.waitForDone());
    QCOMPARE(recorder.outcome.finishedErrors, errors);
    QCOMPARE(peer.connectionCount(), connections);
    if (!errors.last())
        QCOMPARE(recorder.outcome.body, QByteArray("hellohello"));
    else
        QCOMPARE(http.errorString(), errorText);
}

// The request is sent again first, under its identifier, before what was queued behind it.
void TestFHttp::loginResendsUnderSameId()
{
    ScriptedHttpPeer peer;
    peer.answer("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"Orders\", charset=x\r\n"
                "content-length: 0\r\n\r\n");
    peer.answer(ok);
    peer.answer("HTTP/1.1 200 OK\r\ncontent-length: 4\r\n\r\nnext");
    QStringList realms;
    answerLogin(m_Prompter, QStringLiteral("anna"), QStringLiteral("open:sesame"), &realms);
    FHttp http(loopbackTarget(peer.port(), QStringLiteral("pyx.test")), FHttp::Login());
    HttpRecorder recorder(http);
    const int id = http.request(plainGet(peer.port()));
    const int next = http.request(getRequest(QStringLiteral("/next"), urlOf(peer.port()), QStringLiteral("pyx.test")));
    QVERIFY(recorder.waitForDone());
    QCOMPARE(m_Prompter.dialogs(), QStringList{QStringLiteral("LoginTemplate")});
    QCOMPARE(realms, QStringList{QStringLiteral("Orders")});
    QVERIFY(peer.waitForRequests(3));
    QVERIFY(!hasHeader(peer.requests().at(0), "authorization"));
    QVERIFY(peer.requests().at(1).startsWith("GET /x "));
    QVERIFY(headerLines(peer.requests().at(1)).contains("authorization: Basic YW5uYTpvcGVuOnNlc2FtZQ=="));
    QVERIFY(peer.requests().at(2).startsWith("GET /next "));
    QCOMPARE(recorder.outcome.finishedIds, (QList<int>{id, next}));
    QCOMPARE(recorder.outcome.finishedErrors, (QList<bool>{false, false}));
    QCOMPARE(recorder.outcome.body, QByteArray("hellonext"));
}

void TestFHttp::cancelledLoginFailsTheRequest()
{
    ScriptedHttpPeer peer;
    peer.answer("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\ncontent-length: 0\r\n\r\n");
    m_Prompter.onDialog([](QDialog*) { return int(QDialog::Rejected); });
    FHttp http(loopbackTarget(peer.port()), FHttp::Login());
    HttpRecorder recorder(http);
    const int id = http.request(plainGet(peer.port()));
    QVERIFY(recorder.waitForDone());
    QVERIFY(recorder.outcome.doneError);
    QCOMPARE(recorder.outcome.finishedIds, QList<int>{id});
    QCOMPARE(int(http.error()), int(FHttp::Aborted));
}

// A plain target is asked of the proxy by its whole URL, with the proxy's
// credentials and the server's; a TLS target is tunnelled, and the CONNECT
// carries the proxy's credentials only.
void TestFHttp::whatTheProxyGets_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("requestLine");
    QTest::addColumn<QList<QByteArray>>("headers");
    const QList<QByteArray> both{"authorization: Basic czpzdw==", "connection: keep-alive", "host: server.test",
                                 "proxy-authorization: Basic cDpwdw=="};
    QTest::newRow("http") << QStringLiteral("http://server.test:8080/app/") << QStringLiteral("/app/x")
                          << QByteArray("GET http://server.test:8080/app/x HTTP/1.1") << both;
    // Escapes go out as they are written, whatever their digits.
    QTest::newRow("http, escapes in the path")
        << QStringLiteral("http://server.test:8080/app/") << QStringLiteral("/app/a%2Fb%1?t=10%3A00&q=%3F%4%25")
        << QByteArray("GET http://server.test:8080/app/a%2Fb%1?t=10%3A00&q=%3F%4%25 HTTP/1.1") << both;
    QTest::newRow("https") << QStringLiteral("https://server.test/app/") << QStringLiteral("/app/x")
                           << QByteArray("CONNECT server.test:443 HTTP/1.0")
                           << QList<QByteArray>{"proxy-authorization: Basic cDpwdw=="};
}

void TestFHttp::whatTheProxyGets()
{
    QFETCH(QString, url);
    QFETCH(QString, path);
    QFETCH(QByteArray, requestLine);
    QFETCH(QList<QByteArray>, headers);
    ScriptedHttpPeer proxy;
    proxy.answer("HTTP/1.1 403 Forbidden\r\ncontent-length: 0\r\n\r\n");
    FHttp http(proxiedTarget(proxy.port()), FHttp::Login());
    HttpRecorder recorder(http);
    http.request(getRequest(path, url, QStringLiteral("server.test")));
    QVERIFY(recorder.waitForDone());
    const QByteArray request = proxy.requests().value(0);
    QVERIFY2(request.startsWith(requestLine + "\r\n"), request.constData());
    QCOMPARE(headerLines(request), headers);
    QCOMPARE(proxy.requests().size(), 1);
}

void TestFHttp::connectIsSentAgainAfterProxyLogin()
{
    ScriptedHttpPeer proxy;
    proxy.answer("HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"proxy\"\r\n"
                 "content-length: 0\r\n\r\n");
    proxy.answer("HTTP/1.1 403 Forbidden\r\ncontent-length: 0\r\n\r\n");
    answerLogin(m_Prompter, QStringLiteral("p"), QStringLiteral("pw"));
    HttpCredentialStore::instance().remember({QStringLiteral("server.test"), 8443, true}, QStringLiteral("s"),
                                             QStringLiteral("sw"));
    FHttp http(loopbackTarget(proxy.port(), QStringLiteral("server.test"), false, QStringLiteral("proxy.test")),
               FHttp::Login());
    HttpRecorder recorder(http);
    http.request(getRequest(QStringLiteral("/app/x"), QStringLiteral("https://server.test:8443/app/"),
                            QStringLiteral("server.test:8443")));
    QVERIFY(recorder.waitForDone());
    QVERIFY(proxy.waitForRequests(2));
    QVERIFY(proxy.requests().at(0).startsWith("CONNECT server.test:8443 HTTP/1.0\r\n"));
    QVERIFY(headerLines(proxy.requests().at(0)).isEmpty());
    QVERIFY(proxy.requests().at(1).startsWith("CONNECT server.test:8443 HTTP/1.0\r\n"));
    QCOMPARE(headerLines(proxy.requests().at(1)), QList<QByteArray>{"proxy-authorization: Basic cDpwdw=="});
}

// A proxy that answers a CONNECT with a server's 401 speaks for itself: the
// request fails at once, with no form showing the proxy's words under the
// server's name, and the CONNECT is not sent again.
void TestFHttp::unauthorizedConnectFails()
{
    ScriptedHttpPeer proxy;
    for (int i = 0; i < 20; ++i)
        proxy.answer("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"Enter your server password\"\r\n"
                     "content-length: 0\r\n\r\n");
    // What a form would be given, were one shown.
    answerLogin(m_Prompter, QStringLiteral("anna"), QStringLiteral("secret"));
    FHttp::Login login;
    login.mayRememberPassword = true;
    FHttp http(loopbackTarget(proxy.port(), QStringLiteral("server.test"), false, QStringLiteral("proxy.test")), login);
    HttpRecorder recorder(http);
    http.request(getRequest(QStringLiteral("/app/x"), QStringLiteral("https://server.test/app/"),
                            QStringLiteral("server.test")));
    QVERIFY(recorder.waitForDone());
    QVERIFY(recorder.outcome.doneError);
    QCOMPARE(http.errorString(), QStringLiteral("error 401"));
    QVERIFY(m_Prompter.dialogs().isEmpty());
    QTest::qWait(200);
    QCOMPARE(proxy.requests().size(), 1);
}

// The form names the host it asks for; what the user gave goes to that host
// with the request, and refused again it is asked for anew (here cancelled),
// never sent again unasked.
void TestFHttp::refusedLoginIsAskedAgain_data()
{
    QTest::addColumn<bool>("proxied");
    QTest::addColumn<QByteArray>("refusal");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QByteArray>("requestLine");
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("error");
    const QByteArray serverLogin = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\n"
                                   "content-length: 0\r\n\r\n";
    const QByteArray proxyLogin = "HTTP/1.1 407 Proxy Authentication Required\r\n"
                                  "Proxy-Authenticate: Basic realm=\"r\"\r\ncontent-length: 0\r\n\r\n";
    QTest::newRow("server") << false << serverLogin << QStringLiteral("Connect to pyx.test") << QByteArray("GET /x ")
                            << QByteArray("authorization") << QStringLiteral("error 401");
    QTest::newRow("proxy login asked by a server without proxy")
        << false << proxyLogin << QStringLiteral("Connect to pyx.test") << QByteArray("GET /x ")
        << QByteArray("proxy-authorization") << QStringLiteral("error 407");
    QTest::newRow("proxy, to its CONNECT")
        << true << proxyLogin << QStringLiteral("Connect to proxy.test") << QByteArray("CONNECT server.test:443 ")
        << QByteArray("proxy-authorization") << QStringLiteral("error 407");
}

void TestFHttp::refusedLoginIsAskedAgain()
{
    QFETCH(bool, proxied);
    QFETCH(QByteArray, refusal);
    QFETCH(QString, caption);
    QFETCH(QByteArray, requestLine);
    QFETCH(QByteArray, header);
    QFETCH(QString, error);
    ScriptedHttpPeer peer;
    for (int i = 0; i < 20; ++i)
        peer.answer(refusal);
    QStringList captions;
    for (const int result : {int(QDialog::Accepted), int(QDialog::Rejected)}) {
        m_Prompter.onDialog([&captions, result](QDialog* dialog) {
            captions.append(dialog->windowTitle());
            loginForm(dialog)->userField()->setText(QStringLiteral("anna"));
            loginForm(dialog)->passwordField()->setText(QStringLiteral("secret"));
            return result;
        });
    }
    FHttp::Login login;
    login.mayRememberPassword = true;
    const QString server = proxied ? QStringLiteral("server.test") : QStringLiteral("pyx.test");
    FHttp http(loopbackTarget(peer.port(), server, false, proxied ? QStringLiteral("proxy.test") : QString()), login);
    HttpRecorder recorder(http);
    http.request(proxied ? getRequest(QStringLiteral("/app/x"), QStringLiteral("https://server.test/app/"), server)
                         : plainGet(peer.port()));
    QVERIFY(recorder.waitForDone());
    QCOMPARE(captions, (QStringList{caption, caption}));
    QCOMPARE(http.errorString(), error);
    QCOMPARE(peer.requests().size(), 2);
    QVERIFY(peer.requests().at(1).startsWith(requestLine));
    QVERIFY(headerLines(peer.requests().at(1))
                .contains(header + ": Basic " + HttpCredentialStore::base64(QStringLiteral("anna:secret")).toLatin1()));
}

// A password is offered only to the server, port and kind of link it was
// given for: one given over TLS never goes out in clear, and through a
// proxy the server's port is the URL's, not the proxy's.
void TestFHttp::answersStayWithTheirOrigin_data()
{
    QTest::addColumn<bool>("proxied");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("secure");
    QTest::addColumn<bool>("sent");
    // A port of 0 stands for the loopback peer's own.
    QTest::newRow("same plain server") << false << QString() << 0 << false << true;
    QTest::newRow("given over TLS, asked in clear") << false << QString() << 0 << true << false;
    QTest::newRow("proxied, same server")
        << true << QStringLiteral("http://server.test:8080/") << 8080 << false << true;
    QTest::newRow("proxied, given over TLS")
        << true << QStringLiteral("http://server.test:8080/") << 8080 << true << false;
    QTest::newRow("proxied, other port") << true << QStringLiteral("http://server.test:8080/") << 9090 << false
                                         << false;
    QTest::newRow("proxied, the proxy's port")
        << true << QStringLiteral("http://server.test:8080/") << -1 << false << false;
}

void TestFHttp::answersStayWithTheirOrigin()
{
    QFETCH(bool, proxied);
    QFETCH(QString, url);
    QFETCH(int, port);
    QFETCH(bool, secure);
    QFETCH(bool, sent);
    ScriptedHttpPeer peer;
    peer.answer(ok);
    const QString server = proxied ? QStringLiteral("server.test") : QStringLiteral("127.0.0.1");
    const int answerPort = port > 0 ? port : int(peer.port());
    HttpCredentialStore::instance().remember({server, answerPort, secure}, QStringLiteral("s"), QStringLiteral("sw"));
    FHttp http(loopbackTarget(peer.port(), server, false, proxied ? QStringLiteral("proxy.test") : QString()),
               FHttp::Login());
    HttpRecorder recorder(http);
    http.request(proxied ? getRequest(QStringLiteral("/x"), url, QStringLiteral("server.test"))
                         : plainGet(peer.port()));
    QVERIFY(recorder.waitForDone());
    QCOMPARE(hasHeader(peer.requests().value(0), "authorization"), sent);
}

// What the user gave the server behind a proxy is kept for that server's
// port: another port of the same host through the same proxy is not offered it.
void TestFHttp::proxiedLoginStaysWithItsServer()
{
    ScriptedHttpPeer proxy;
    proxy.answer("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\ncontent-length: 0\r\n\r\n");
    proxy.answer(ok);
    proxy.answer(ok);
    answerLogin(m_Prompter, QStringLiteral("anna"), QStringLiteral("secret"));
    FHttp http(loopbackTarget(proxy.port(), QStringLiteral("server.test"), false, QStringLiteral("proxy.test")),
               FHttp::Login());
    HttpRecorder recorder(http);
    http.request(getRequest(QStringLiteral("/x"), QStringLiteral("http://server.test:8080/"),
                            QStringLiteral("server.test:8080")));
    http.request(getRequest(QStringLiteral("/x"), QStringLiteral("http://server.test:9090/"),
                            QStringLiteral("server.test:9090")));
    QVERIFY(recorder.waitForDone());
    QVERIFY(proxy.waitForRequests(3));
    QVERIFY(hasHeader(proxy.requests().at(1), "authorization"));
    QVERIFY(proxy.requests().at(2).startsWith("GET http://server.test:9090/x "));
    QVERIFY(!hasHeader(proxy.requests().at(2), "authorization"));
}

void TestFHttp::connectionRefused()
{
    const quint16 port = freePorts(1);
    FHttp http(loopbackTarget(port), FHttp::Login());
    HttpRecorder recorder(http);
    http.request(plainGet(port));
    QVERIFY(recorder.waitForDone());
    QCOMPARE(int(http.error()), int(FHttp::ConnectionRefused));
    QCOMPARE(http.errorString(), QStringLiteral("Connection refused"));
}

void TestFHttp::abortFinishesWithError()
{
    ScriptedHttpPeer peer;
    FHttp http(loopbackTarget(peer.port()), FHttp::Login());
    HttpRecorder recorder(http);
    const int id = http.request(plainGet(peer.port()));
    http.request(plainGet(peer.port()));
    QVERIFY(peer.waitForRequests(1));
    http.abort();
    QCOMPARE(recorder.outcome.finishedIds, QList<int>{id});
    QCOMPARE(recorder.outcome.doneCount, 1);
    QCOMPARE(int(http.error()), int(FHttp::Aborted));
    QCOMPARE(http.errorString(), QStringLiteral("Request aborted"));
}

void TestFHttp::readBlockWithoutBuffer()
{
    FHttp http(loopbackTarget(1), FHttp::Login());
    QTest::ignoreMessage(QtDebugMsg, "FHttp::readBlock: Null pointer error");
    QCOMPARE(http.readBlock(nullptr, 4), qint64(-1));
    QCOMPARE(http.readBlock(nullptr, 0), qint64(0));
}

QTEST_MAIN(TestFHttp)
#include "tst_fhttp.moc"
