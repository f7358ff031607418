// Applications behind the application server: a scripted PYX on loopback
// answers the client's GET and POST requests; the application's windows,
// events and child tasks go through it.

#include <QLineEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "core/monitor/Monitor.h"
#include "core/net/ControllerAS.h"
#include "core/net/FHttp.h"
#include "core/net/FileTransfer.h"
#include "core/net/PyxCoding.h"
#include "core/net/TaskBudget.h"
#include "core/settings/AppSettings.h"
#include "core/tree/Node.h"
#include "core/tree/View.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/EndlessHttpPeer.h"
#include "tests/support/PacketWriter.h"
#include "tests/support/PyxServer.h"
#include "tests/support/ScriptedChooser.h"
#include "tests/support/ScriptedHttpPeer.h"
#include "tests/support/TemporarySettings.h"

namespace {
// Drives ControllerAS applications against servers on loopback and checks what reaches those
// servers and what the user is shown. Each test queues answers on a PyxServer, or raw HTTP on a
// ScriptedHttpPeer or EndlessHttpPeer, usually before building the controller, because the
// constructor's first GET must find its answer waiting. The test then waits on the server's
// recorded requests, posts and held GETs, and on the harness's prompter, view and registry. init
// gives each test a fresh ClientHarness and clears the timeout and body-limit settings, so a test
// that writes them does not affect the next one. Controllers are held through QPointer: an
// application that ends is deleted, and tests detect that by the pointer turning null.
const QString task = QStringLiteral("10.20");
// One data line holding a UserInterface node with a Form child. Tests send it after registration
// and treat a non-null rootNode as proof that the application read and built a later answer.
const QByteArray tree = "om 0 {{an 0 UserInterface 0 {{name \"orders\"} {runtimeStatus \"interactive\"}} "
                        "{{Form 1 {} {}}}}}\n";

// Builds the handshake with FakeZre. The flag only decides whether the handshake asks for
// encapsulation; encapsulationByServerVersion shows that the server's version still decides
// whether it is granted. The result is Latin-1 bytes because the server queues raw bytes.
QByteArray metaCommand(bool encapsulation = false)
{
    FakeZre::Meta meta;
    meta.encapsulation = encapsulation;
    return FakeZre::metaCommand(meta).toLatin1();
}

QString serverUrl(const PyxServer& pyx, const QString& path = QString())
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(pyx.port()).arg(path);
}

// Four bytes, most significant first, as the GetFile request in fileGetWaitsForSlowServer lays out
// its fields; 12 gives the bytes 00 00 00 0C.
QByteArray bigEndian(qint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The file-transfer packets that the client posted, their payloads in order.
QList<QByteArray> postedTransfers(const PyxServer& pyx, const QString& taskId)
{
    // The payload starts at offset 9. The first four bytes are read as a big-endian payload
    // length, and byte 8 holds the packet kind, so with a length of 20 the payload is bytes 9
    // through 28.
    constexpr qsizetype headerSize = 9;
    QList<QByteArray> payloads;
    for (const PyxServer::Post& post : pyx.posts(taskId)) {
        const QByteArray& packet = post.data;
        // Posts shorter than the header, or of any other kind, are skipped, so events posted on
        // the same task do not count as transfers.
        if (packet.size() >= headerSize && quint8(packet.at(8)) == PacketCodec::Transfer)
            payloads.append(packet.mid(headerSize, qFromBigEndian<qint32>(packet.constData())));
    }
    return payloads;
}

// The GET requests the server was asked, so far.
int getCount(const PyxServer& pyx)
{
    // Counts every GET the server has recorded, the first request of each application included;
    // tests compare differences of this count, not its absolute value.
    const QList<PyxServer::Request>& requests = pyx.requests();
    return int(std::count_if(requests.cbegin(), requests.cend(),
                             [](const PyxServer::Request& request) { return request.method == QLatin1String("GET"); }));
}

// The POSTed events of the task, as text.
QStringList postedData(const PyxServer& pyx, const QString& taskId = task)
{
    // Bodies are decoded as Latin-1, one byte per character, so bytes such as 0xE9 stay comparable
    // with the QString literals in the tests.
    QStringList texts;
    for (const PyxServer::Post& post : pyx.posts(taskId))
        texts.append(QString::fromLatin1(post.data));
    return texts;
}
} // namespace

// QTest runs each private slot as a test, calling init before and cleanup after each one; a slot
// ending in _data supplies the rows of the slot of the same name.
class TestControllerAS : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void decodingDataLines_data();
    void decodingDataLines();
    void formEncoding();
    void firstRequestPath_data();
    void firstRequestPath();
    void requestHeaders();
    void escapesReachServerAsWritten_data();
    void escapesReachServerAsWritten();
    void registeredOnFirstAnswer();
    void pollingSequence();
    void emptyAnswerAsksAgain();
    void emptyAnswersInARowWaitLonger();
    void onlyLastDataLineCounts();
    void encapsulationByServerVersion_data();
    void encapsulationByServerVersion();
    void interruptPostsAction();
    void eventBytesFormEncoded();
    void controlLines_data();
    void controlLines();
    void failuresAreShown_data();
    void failuresAreShown();
    void proxyAskingServerLoginFails();
    void heldPollWaitsForTheApplication();
    void windowShowsAndTypedValueReachesServer();
    void childTaskIsListed();
    void tasksOpenedAtOnceAreBounded();
    void taskBudgetIsPerApplication();
    void taskSequences_data();
    void taskSequences();
    void serverTextsArePlain();
    void endlessAnswerFails_data();
    void endlessAnswerFails();
    void postAnswersKeptWhileBoxIsOpenAreCapped();
    void longAnswerWithoutVersionIsCut();
    void longTextCutBetweenCharacters_data();
    void longTextCutBetweenCharacters();
    void emptyFirstAnswerAsksFirstAgain();
    void passwordStaysOutOfUrls();
    void failedPostNamesItsUrl();
    void unknownHostNamed();
    void fileGetWaitsForSlowServer();
    void noPollingWhileDialogOpen();

private:
    // Starts an application of the server; its first answer carries the handshake.
    ControllerAS* start(PyxServer& pyx, const QString& url, bool encapsulation = false);
    // Starts an application of whatever server listens on the port.
    ControllerAS* applicationAt(quint16 port);
    // Waits up to ten seconds. It returns false at once if the controller has been deleted,
    // because the lambda tests the QPointer before dereferencing it.
    bool waitForRegistration(QPointer<ControllerAS> controller);

    TemporarySettings m_Settings;
    // Recreated for every test, so the ids "1" and "2", the registry count and the prompter's
    // asked boxes always start from an empty harness.
    std::unique_ptr<ClientHarness> m_Client;
};

void TestControllerAS::init()
{
    m_Client = std::make_unique<ClientHarness>();
    // Tests such as failuresAreShown and endlessAnswerFails write these keys; clearing them here
    // restores the defaults even when such a test fails before removing its own entry.
    AppSettings::instance()->removeEntry(FHttp::timeoutKey());
    AppSettings::instance()->removeEntry(FHttp::bodyLimitKey());
}

void TestControllerAS::cleanup()
{
    // Destroys the harness after the test, taking down the monitor the test's controllers were
    // built on.
    m_Client.reset();
}

ControllerAS* TestControllerAS::start(PyxServer& pyx, const QString& url, bool encapsulation)
{
    // The handshake is queued for the default task before the controller exists, so its first GET
    // to ja/r/orders is answered at once.
    pyx.send(task, metaCommand(encapsulation));
    return new ControllerAS(&m_Client->monitor(), url, QStringLiteral("orders"), false, 0, QString());
}

ControllerAS* TestControllerAS::applicationAt(quint16 port)
{
    // No handshake is queued here; it is meant for peers that answer with scripted raw HTTP or not
    // at all.
    return new ControllerAS(&m_Client->monitor(), QStringLiteral("http://127.0.0.1:%1/").arg(port),
                            QStringLiteral("orders"), false, 0, QString());
}

bool TestControllerAS::waitForRegistration(QPointer<ControllerAS> controller)
{
    // The lambda captures the QPointer by reference and checks it before calling isRegistered, so
    // a controller that ends while the test waits is never dereferenced.
    return QTest::qWaitFor([&controller] { return controller && controller->isRegistered(); }, 10000);
}

void TestControllerAS::decodingDataLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QByteArray>("bytes");
    // Each row maps a data line to the bytes it decodes to: backslash and three octal digits give
    // one byte, and a Latin-1 character gives its own code.
    QTest::newRow("newline") << QStringLiteral("a\\012b") << QByteArray("a\nb");
    QTest::newRow("letter") << QStringLiteral("\\101") << QByteArray("A");
    QTest::newRow("backslash") << QStringLiteral("\\134n") << QByteArray("\\n");
    // Octal 777 is 511; the row expects 0xFF, which is 511 minus 256, so the value wraps to one
    // byte.
    QTest::newRow("wraps at 256") << QStringLiteral("\\777") << QByteArray("\xff");
    QTest::newRow("latin-1") << QStringLiteral("\u00e9") << QByteArray("\xe9");
    // The euro sign lies outside Latin-1, and the row expects it to become a single zero byte
    // between x and y.
    QTest::newRow("wide character") << QStringLiteral("x\u20acy") << QByteArray("x\0y", 3);
    // Cut by the line's end: copied as it is.
    QTest::newRow("escape cut short") << QStringLiteral("ab\\01") << QByteArray("ab\\01");
    // A lone trailing backslash has no digits to read and is kept as it is, like the shortened
    // escape in the previous row.
    QTest::newRow("backslash last") << QStringLiteral("ab\\") << QByteArray("ab\\");
}

void TestControllerAS::decodingDataLines()
{
    QFETCH(QString, line);
    QFETCH(QByteArray, bytes);
    QCOMPARE(pyxCoding::decodeDataLine(line), bytes);
}

void TestControllerAS::formEncoding()
{
    // Letters, digits, "-", "." and "_" pass through, a space becomes "+", and every other byte
    // becomes "%" with two uppercase hex digits: 0xE9 gives %E9, "+" gives %2B and "%" gives %25.
    QCOMPARE(pyxCoding::formEncode("Az09-._ \xe9{}\n+%"), QByteArray("Az09-._+%E9%7B%7D%0A%2B%25"));
}

void TestControllerAS::firstRequestPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("query");
    // Rows show how the first GET's path is formed: "ja/r/" and the application name are joined to
    // the server path with a single slash, and any query is kept apart from the path.
    QTest::newRow("empty path") << QString() << QStringLiteral("/ja/r/orders") << QString();
    QTest::newRow("path") << QStringLiteral("/pyx") << QStringLiteral("/pyx/ja/r/orders") << QString();
    QTest::newRow("path ending with /") << QStringLiteral("/pyx/") << QStringLiteral("/pyx/ja/r/orders") << QString();
    QTest::newRow("query") << QStringLiteral("/pyx/?lang=de&x=1") << QStringLiteral("/pyx/ja/r/orders")
                           << QStringLiteral("lang=de&x=1");
}

void TestControllerAS::firstRequestPath()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QFETCH(QString, query);
    PyxServer pyx;
    QPointer<ControllerAS> controller = start(pyx, serverUrl(pyx, path));
    QVERIFY(waitForRegistration(controller));
    QCOMPARE(pyx.requests().first().path, expected);
    QCOMPARE(pyx.requests().first().query, query);
    // Events carry the query too; polling does not.
    QVERIFY(pyx.waitForPosts(task, 1));
    QVERIFY(pyx.waitForRequests(3));
    for (const PyxServer::Request& request : pyx.requests().mid(1)) {
        // The server URL's query goes out again on every POST but on none of the later GETs.
        QCOMPARE(request.query, request.method == QLatin1String("POST") ? query : QString());
        // The expected prefix drops "ja/r/orders" from the first path and adds "ja/sua/10/20/".
        // For example, "/pyx/ja/r/orders" becomes "/pyx/ja/sua/10/20/", the task "10.20" written
        // with slashes.
        QVERIFY(request.path.startsWith(expected.chopped(QStringLiteral("ja/r/orders").size())
                                        + QLatin1String("ja/sua/10/20/")));
    }
}

void TestControllerAS::requestHeaders()
{
    PyxServer pyx;
    QPointer<ControllerAS> controller = start(pyx, serverUrl(pyx));
    QVERIFY(waitForRegistration(controller));
    QVERIFY(pyx.waitForPosts(task, 1));
    // Every request is checked, GETs and POSTs alike; only POSTs may carry a content-type.
    for (const PyxServer::Request& request : pyx.requests()) {
        // The host header carries the loopback address and the port, matching the URL the
        // controller was given.
        QCOMPARE(request.headers.value(QStringLiteral("host")), QStringLiteral("127.0.0.1:%1").arg(pyx.port()));
        QCOMPARE(request.headers.value(QStringLiteral("user-agent")), QLatin1String("KESTREL:") + Monitor::version());
        QCOMPARE(request.headers.value(QStringLiteral("accept")),
                 QStringLiteral("text/html, image/gif, image/jpeg, *; q=.2, */*; q=.2"));
        QCOMPARE(request.headers.value(QStringLiteral("connection")), QStringLiteral("keep-alive"));
        QCOMPARE(request.headers.value(QStringLiteral("content-type")),
                 request.method == QLatin1String("POST") ? QStringLiteral("application/x-www-form-urlencoded")
                                                         : QString());
    }
}

void TestControllerAS::escapesReachServerAsWritten_data()
{
    QTest::addColumn<QString>("application");
    // After the server's address.
    QTest::addColumn<QString>("urlPath");
    QTest::addColumn<QString>("taskId");
    QTest::addColumn<QString>("childTaskId");
    // The first GET's expected path and query; query is what later POSTs must carry.
    QTest::addColumn<QString>("firstPath");
    QTest::addColumn<QString>("firstQuery");
    QTest::addColumn<QString>("query");
    // An HTTP shortcut's application "app?dir=a%2Fb" comes as the query of the server's URL.
    QTest::newRow("application's query") << QStringLiteral("app") << QStringLiteral("/?dir=a%2Fb") << task << QString()
                                         << QStringLiteral("/ja/r/app") << QStringLiteral("dir=a%2Fb")
                                         << QStringLiteral("dir=a%2Fb");
    // %2F and %3A in the server path must not be decoded to "/" and ":" anywhere in the requests'
    // paths.
    QTest::newRow("server path") << QStringLiteral("orders") << QStringLiteral("/p%2Fyx%3A/") << task << QString()
                                 << QStringLiteral("/p%2Fyx%3A/ja/r/orders") << QString() << QString();
    QTest::newRow("server query") << QStringLiteral("orders") << QStringLiteral("/pyx/?from=2024-01-01T10%3A00&p=%2B")
                                  << task << QString() << QStringLiteral("/pyx/ja/r/orders")
                                  << QStringLiteral("from=2024-01-01T10%3A00&p=%2B")
                                  << QStringLiteral("from=2024-01-01T10%3A00&p=%2B");
    // Identifiers of the server's answers, escaped in the path as the server decodes them.
    QTest::newRow("task identifiers") << QStringLiteral("orders") << QStringLiteral("/")
                                      << QStringLiteral("1%2F0.2%3A0%1") << QString() << QStringLiteral("/ja/r/orders")
                                      << QString() << QString();
    QTest::newRow("child task identifiers")
        << QStringLiteral("orders") << QStringLiteral("/") << task << QStringLiteral("3%2F0.4%3F0%3A")
        << QStringLiteral("/ja/r/orders") << QString() << QString();
}

void TestControllerAS::escapesReachServerAsWritten()
{
    // Percent escapes in what makes a request's path (the application,
    // the server's URL, the task identifiers of the server's own answers)
    // reach the server as they were written: the requests of each task
    // arrive, with their query.
    QFETCH(QString, application);
    QFETCH(QString, urlPath);
    QFETCH(QString, taskId);
    QFETCH(QString, childTaskId);
    QFETCH(QString, firstPath);
    QFETCH(QString, firstQuery);
    QFETCH(QString, query);
    PyxServer pyx;
    // The handshake is queued under taskId, and the server is set to name taskId in its answer in
    // place of the default task.
    pyx.setNextTask(taskId);
    pyx.send(taskId, metaCommand());
    QPointer<ControllerAS> controller =
        new ControllerAS(&m_Client->monitor(), serverUrl(pyx, urlPath), application, false, 0, QString());
    QVERIFY(waitForRegistration(controller));
    QCOMPARE(pyx.requests().first().path, firstPath);
    QCOMPARE(pyx.requests().first().query, firstQuery);
    QVERIFY(pyx.waitForPosts(taskId, 1));
    // Waiting for a held GET shows that the task got as far as polling after its handshake POST.
    QVERIFY(pyx.waitForHeldGet(taskId));
    if (!childTaskId.isEmpty()) {
        // The child's handshake is queued before the NEWTASK line that names it, so the child's
        // first poll finds it waiting.
        pyx.answer(childTaskId, QByteArray(), metaCommand());
        // The NEWTASK value is the child's identifiers followed by ".5", so in the escaped row it
        // reads "3%2F0.4%3F0%3A.5".
        pyx.answer(taskId, "##NEWTASK=" + childTaskId.toLatin1() + ".5\n");
        QVERIFY(pyx.waitForPosts(childTaskId, 1));
        QVERIFY(pyx.waitForHeldGet(childTaskId));
    }
    for (const PyxServer::Request& request : pyx.requests().mid(1)) {
        // The section before "ja/r/" is the server part of the path. For example,
        // "/p%2Fyx%3A/ja/r/orders" gives "/p%2Fyx%3A/", so every later request must start with
        // "/p%2Fyx%3A/ja/sua/".
        QVERIFY2(request.path.startsWith(firstPath.section(QStringLiteral("ja/r/"), 0, 0) + QStringLiteral("ja/sua/")),
                 qPrintable(request.path));
        QCOMPARE(request.query, request.method == QLatin1String("POST") ? query : QString());
    }
}

void TestControllerAS::registeredOnFirstAnswer()
{
    PyxServer pyx;
    QPointer<ControllerAS> controller = start(pyx, serverUrl(pyx));
    QVERIFY(waitForRegistration(controller));
    // Within a fresh harness, the first application registered gets id "1".
    QCOMPARE(controller->id(), QStringLiteral("1"));
    QCOMPARE(controller->connectionType(), QStringLiteral("AS"));
    QCOMPARE(m_Client->view().registry()->findApplication(QStringLiteral("1")), controller.data());
    // The task line of the server's first answer appears in the view's log of lines from the
    // application server.
    QVERIFY(m_Client->view().lines(TvlMessageType::FromApplicationServer).contains(QStringLiteral("##ID=10.20")));
    // The handshake answer is the first event posted.
    QVERIFY(pyx.waitForPosts(task, 1));
    QVERIFY2(postedData(pyx).first().startsWith(QLatin1String("client KESTREL ")), qPrintable(postedData(pyx).first()));
    // Posts are numbered from 1, and the handshake takes that first number.
    QCOMPARE(pyx.posts(task).first().sequence, 1);
}

void TestControllerAS::pollingSequence()
{
    PyxServer pyx;
    QPointer<ControllerAS> controller = start(pyx, serverUrl(pyx));
    QVERIFY(waitForRegistration(controller));
    pyx.send(task, tree);
    QTRY_VERIFY(controller->view().rootNode());
    QVERIFY(pyx.waitForHeldGet(task));
    QStringList gets;
    for (const PyxServer::Request& request : pyx.requests())
        if (request.method == QLatin1String("GET"))
            gets.append(request.path);
    // The first GET goes to ja/r/orders; after that, each answered poll moves the number at the
    // end of the ja/sua path on by one. The handshake POST took 1, so polling starts at 2, and the
    // tree's answer brings 3.
    QCOMPARE(gets, (QStringList{QStringLiteral("/ja/r/orders"), QStringLiteral("/ja/sua/10/20/2"),
                                QStringLiteral("/ja/sua/10/20/3")}));
}

void TestControllerAS::emptyAnswerAsksAgain()
{
    PyxServer pyx;
    QPointer<ControllerAS> controller = start(pyx, serverUrl(pyx));
    QVERIFY(waitForRegistration(controller));
    // Two empty answers come before the tree; none of them may move the poll number on.
    pyx.answer(task, QByteArray());
    pyx.answer(task, QByteArray());
    pyx.send(task, tree);
    QTRY_VERIFY(controller->view().rootNode());
    QStringList gets;
    for (const PyxServer::Request& request : pyx.requests())
        if (request.method == QLatin1String("GET"))
            gets.append(request.path);
    // Three polls all at /2 show that empty answers repeat the same number; only the first four
    // GETs are compared, since later polls may follow.
    QCOMPARE(gets.mid(0, 4), (QStringList{QStringLiteral("/ja/r/orders"), QStringLiteral("/ja/sua/10/20/2"),
                                          QStringLiteral("/ja/sua/10/20/2"), QStringLiteral("/ja/sua/10/20/2")}));
}

// A server that answers empty at once is not asked in a busy loop: the
// pauses between its answers grow to a second.
void TestControllerAS::emptyAnswersInARowWaitLonger()
{
    PyxServer pyx;
    QPointer<ControllerAS> controller = start(pyx, serverUrl(pyx));
    QVERIFY(waitForRegistration(controller));
    // A thousand empty answers are queued so that every poll in the two seconds is answered at
    // once.
    for (int i = 0; i < 1000; ++i)
        pyx.answer(task, QByteArray());
    QTest::qWait(2000);
    int gets = 0;
    for (const PyxServer::Request& request : pyx.requests())
        gets += request.method == QLatin1String("GET") ? 1 : 0;
    // Without growing pauses, two seconds of instant answers would allow far more than 20 polls;
    // at least 3 show that polling went on after empty answers.
    QVERIFY2(gets < 20, qPrintable(QString::number(gets)));
    QVERIFY(gets >= 3);
}

void TestControllerAS::onlyLastDataLineCounts()
{
    PyxServer pyx;
    QPointer<ControllerAS> controller = start(pyx, serverUrl(pyx));
    QVERIFY(waitForRegistration(controller));
    const QByteArray first = "om 0 {{an 0 UserInterface 0 {{name \"first\"}} {}}}\n";
    const QByteArray second = "om 0 {{an 0 UserInterface 0 {{name \"second\"}} {}}}\n";
    // Two data lines arrive in one answer, each on its own line.
    pyx.answer(task, PyxServer::dataLine(first) + '\n' + PyxServer::dataLine(second) + '\n');
    QTRY_VERIFY(controller->view().rootNode());
    // The view is built from the second line's "second", not from the first.
    QCOMPARE(controller->view().rootNode()->attribute(QStringLiteral("name")), QStringLiteral("second"));
    // The first line is not even logged as coming from the other side, so it is dropped rather
    // than read and then replaced.
    QVERIFY(!m_Client->view().lines(TvlMessageType::FromZRE).contains(QString::fromLatin1(first)));
}

void TestControllerAS::encapsulationByServerVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("encapsulated");
    // The rows put the boundary between 1.30 and 1.32.1: 1.3 and 1.30 fall below it, while 1.32.1
    // and 2.0 are encapsulated.
    QTest::newRow("1.32.1") << QStringLiteral("1.32.1") << true;
    QTest::newRow("1.30") << QStringLiteral("1.30") << false;
    QTest::newRow("1.3") << QStringLiteral("1.3") << false;
    QTest::newRow("2.0") << QStringLiteral("2.0") << true;
}

void TestControllerAS::encapsulationByServerVersion()
{
    QFETCH(QString, version);
    QFETCH(bool, encapsulated);
    PyxServer pyx(version);
    // The handshake always asks for encapsulation here, so only the server's version decides
    // whether it is granted.
    QPointer<ControllerAS> controller = start(pyx, serverUrl(pyx), true);
    QVERIFY(waitForRegistration(controller));
    QVERIFY(pyx.waitForPosts(task, 1));
    QCOMPARE(controller->serverVersion(), version);
    // The posted handshake carries " encapsulation: 1" exactly when the application then reports
    // itself encapsulated.
    QCOMPARE(postedData(pyx).first().contains(QLatin1String(" encapsulation: 1")), encapsulated);
    QCOMPARE(controller->isEncapsulated(), encapsulated);
}

void TestControllerAS::interruptPostsAction()
{
    PyxServer pyx;
    QPointer<ControllerAS> controller = start(pyx, serverUrl(pyx));
    QVERIFY(waitForRegistration(controller));
    QVERIFY(pyx.waitForPosts(task, 1));
    // A "nextfield" interrupt posts nothing: the second post is already the "interrupt" action,
    // numbered 2 right after the handshake.
    controller->interrupt(QStringLiteral("nextfield"));
    controller->interrupt(QStringLiteral("interrupt"));
    QVERIFY(pyx.waitForPosts(task, 2));
    QCOMPARE(pyx.posts(task).at(1).body, QByteArray("ACTION=INTERRUPT"));
    QCOMPARE(pyx.posts(task).at(1).sequence, 2);
}

void TestControllerAS::eventBytesFormEncoded()
{
    PyxServer pyx;
    QPointer<ControllerAS> controller = start(pyx, serverUrl(pyx));
    QVERIFY(waitForRegistration(controller));
    QVERIFY(pyx.waitForPosts(task, 1));
    controller->sendEvent(QStringLiteral("caf\u00e9 au lait"), true);
    QVERIFY(pyx.waitForPosts(task, 2));
    // The body is "DAT=" followed by the form-encoded event "event _om 0{}{café au lait}" with a
    // newline. The é goes out as the single Latin-1 byte %E9, not as UTF-8.
    QCOMPARE(pyx.posts(task).at(1).body, QByteArray("DAT=event+_om+0%7B%7D%7Bcaf%E9+au+lait%7D%0A"));
}

void TestControllerAS::controlLines_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("goesOn");
    // The error text's \050 and \051 decode to "(" and ")". An error ends the application after
    // showing its box.
    QTest::newRow("error") << QByteArray("##ERROR=No licence \\050left\\051\n") << QStringLiteral("No licence (left)")
                           << false;
    // A DAT2 line only shows its text; the application goes on and reads the tree sent after it.
    QTest::newRow("second data without data")
        << QByteArray("##DAT2=Server restarts at noon\n") << QStringLiteral("Server restarts at noon") << true;
    // The application ends without a box, and the ERROR line that follows in the same answer is
    // never shown.
    QTest::newRow("closed") << QByteArray("##CLOSED\n##ERROR=not shown\n") << QString() << false;
}

void TestControllerAS::controlLines()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, shown);
    QFETCH(bool, goesOn);
    PyxServer pyx;
    QPointer<ControllerAS> controller = start(pyx, serverUrl(pyx));
    QVERIFY(waitForRegistration(controller));
    pyx.answer(task, answer);
    // When the application goes on, the tree proves that later answers are still read; otherwise
    // the test waits for the controller to be deleted.
    if (goesOn) {
        pyx.send(task, tree);
        QTRY_VERIFY(controller && controller->view().rootNode());
    } else {
        QTRY_VERIFY(!controller);
    }
    // The short wait lets any box arriving late be counted before the check.
    QTest::qWait(100);
    const QList<AskedBox>& asked = m_Client->prompter().asked();
    // A null shown text means no box at all.
    QCOMPARE(asked.size(), shown.isNull() ? 0 : 1);
    if (!shown.isNull()) {
        QCOMPARE(asked.first().caption, QStringLiteral("Corvane Desktop Client"));
        QCOMPARE(asked.first().text, shown);
    }
}

void TestControllerAS::failuresAreShown_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("text");
    // Whether the box names the request's URL after the error.
    QTest::addColumn<bool>("url");
    // An answer without a version line shows its body as the whole text, with no URL.
    QTest::newRow("answer without version") << QByteArray("HTTP/1.1 200 OK\r\ncontent-length: 19\r\n\r\n"
                                                          "Service unavailable")
                                            << QStringLiteral("Service unavailable") << false;
    QTest::newRow("failed GET") << QByteArray("HTTP/1.1 503 Busy\r\ncontent-length: 0\r\n\r\n")
                                << QStringLiteral("Error GET : error 503") << true;
    // A 404 is described by its own text rather than by its status number.
    QTest::newRow("no such application") << QByteArray("HTTP/1.1 404 Not Found\r\ncontent-length: 0\r\n\r\n")
                                         << QStringLiteral("Error GET : File doesn't exist") << true;
    // Nothing to poll: the application is not left polling without a task.
    QTest::newRow("answer without task") << QByteArray(
        "HTTP/1.1 200 OK\r\ncontent-length: 26\r\n\r\n##VERSION=1.32\nclient\\012\n")
                                         << QStringLiteral("Error GET : The server's answer named no task") << true;
    // With an empty script the peer never answers, so the 0.3-second timeout is what fails the
    // GET.
    QTest::newRow("no answer") << QByteArray()
                               << QStringLiteral("Error GET : No answer from the server for 0.3 seconds") << true;
}

void TestControllerAS::failuresAreShown()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, text);
    QFETCH(bool, url);
    // A short timeout makes the "no answer" row fail quickly and sets the number quoted in its
    // text.
    AppSettings::instance()->writeValue(FHttp::timeoutKey(), QStringLiteral("0.3"));
    ScriptedHttpPeer peer;
    peer.answer(answer);
    const QString secret = QStringLiteral("Url-S3cret");
    // The URL carries the user bert and a password, so the box can be checked to name the user and
    // leave the password out.
    QPointer<ControllerAS> controller = new ControllerAS(
        &m_Client->monitor(), QStringLiteral("http://bert:%1@127.0.0.1:%2/pyx").arg(secret).arg(peer.port()),
        QStringLiteral("orders"), false, 0, QString());
    QTRY_VERIFY(!controller);
    QTRY_COMPARE(m_Client->prompter().asked().size(), 1);
    QCOMPARE(m_Client->prompter().asked().first().caption, QStringLiteral("Corvane Desktop Client"));
    // The error first, then where the request went, without the password.
    if (url)
        text += QStringLiteral("\nURL: http://bert@127.0.0.1:%1/pyx/ja/r/orders").arg(peer.port());
    QCOMPARE(m_Client->prompter().asked().first().text, text);
    QTest::qWait(100);
    // In every row exactly one request reached the peer: none of these failures asks again.
    QCOMPARE(peer.requests().size(), 1);
}

// A proxy that answers the tunnel to a secure server with the server's 401
// (the application kept its password): one CONNECT, no login form, a box.
void TestControllerAS::proxyAskingServerLoginFails()
{
    ScriptedHttpPeer proxy;
    // Twenty 401 answers stay queued, so any retry would receive one and show up in the request
    // count.
    for (int i = 0; i < 20; ++i)
        proxy.answer("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"Enter your server password\"\r\n"
                     "content-length: 0\r\n\r\n");
    // An https URL reached through the proxy at the last argument; the proxy, not the server,
    // sends the 401 answers.
    QPointer<ControllerAS> controller =
        new ControllerAS(&m_Client->monitor(), QStringLiteral("https://pyx.test/"), QStringLiteral("orders"), true, 2,
                         QStringLiteral("http://127.0.0.1:%1").arg(proxy.port()));
    QTRY_VERIFY(!controller);
    QTRY_COMPARE(m_Client->prompter().asked().size(), 1);
    QCOMPARE(m_Client->prompter().asked().first().text,
             QStringLiteral("Error GET : error 401\nURL: https://pyx.test/ja/r/orders"));
    // No dialog was opened, only the box, so no login form was offered.
    QVERIFY(m_Client->prompter().dialogs().isEmpty());
    QTest::qWait(200);
    QCOMPARE(proxy.requests().size(), 1);
    // The single request is the tunnel's CONNECT to port 443, the https default, since the URL
    // names no port.
    QVERIFY(proxy.requests().first().startsWith("CONNECT pyx.test:443 "));
}

// A server whose name cannot be resolved: the box names it.
void TestControllerAS::unknownHostNamed()
{
    QPointer<ControllerAS> controller =
        new ControllerAS(&m_Client->monitor(), QStringLiteral("http://no-such-host.invalid/pyx"),
                         QStringLiteral("orders"), false, 0, QString());
    // A long timeout leaves room for name resolution to fail before the application ends.
    QTRY_VERIFY_WITH_TIMEOUT(!controller, 60000);
    QTRY_COMPARE(m_Client->prompter().asked().size(), 1);
    const AskedBox box = m_Client->prompter().asked().first();
    QCOMPARE(box.caption, QStringLiteral("Error while connecting"));
    QVERIFY2(box.text.startsWith(QStringLiteral("Error ")), qPrintable(box.text));
    // The box names the host after its error text, on a line of its own.
    QVERIFY2(box.text.endsWith(QStringLiteral("\nHost: no-such-host.invalid")), qPrintable(box.text));
}

// Events queue behind one the server does not answer: the box names the
// event that failed, not the last one queued.
void TestControllerAS::failedPostNamesItsUrl()
{
    // Half a second, the figure the expected box quotes.
    AppSettings::instance()->writeValue(FHttp::timeoutKey(), QStringLiteral("0.5"));
    PyxServer pyx;
    // The server records posts but does not answer them, so the handshake POST never completes and
    // the events queue behind it.
    pyx.holdPosts(task);
    QPointer<ControllerAS> controller = start(pyx, serverUrl(pyx, QStringLiteral("/pyx")));
    QVERIFY(waitForRegistration(controller));
    QVERIFY(pyx.waitForPosts(task, 1));
    // Two events are queued behind the unanswered handshake.
    for (int i = 0; i < 2; ++i)
        controller->writeData("event", 5);
    QTRY_VERIFY_WITH_TIMEOUT(!controller, 10000);
    AppSettings::instance()->removeEntry(FHttp::timeoutKey());
    QTRY_COMPARE(m_Client->prompter().asked().size(), 1);
    // The URL ends in /1, the handshake's post number, not that of either event queued after it.
    QCOMPARE(m_Client->prompter().asked().first().text,
             QStringLiteral("Error Post : No answer from the server for 0.5 seconds\nURL: "
                            "http://127.0.0.1:%1/pyx/ja/sua/10/20/1")
                 .arg(pyx.port()));
}

// Once the application is there, the server answers a poll when it has
// something to say, however long that takes; before, it is waited for only so long.
void TestControllerAS::heldPollWaitsForTheApplication()
{
    // A 0.3-second timeout that the held poll outlasts by more than three times.
    AppSettings::instance()->writeValue(FHttp::timeoutKey(), QStringLiteral("0.3"));
    PyxServer pyx;
    QPointer<ControllerAS> controller = start(pyx, serverUrl(pyx));
    QVERIFY(waitForRegistration(controller));
    QVERIFY(pyx.waitForHeldGet(task));
    QTest::qWait(1000);
    QVERIFY(controller);
    // No box either: the held poll did not fail quietly with a message.
    QCOMPARE(m_Client->prompter().asked().size(), 0);
    pyx.send(task, tree);
    QTRY_VERIFY(controller && controller->view().rootNode());
}

void TestControllerAS::windowShowsAndTypedValueReachesServer()
{
    PyxServer pyx;
    QPointer<ControllerAS> controller = start(pyx, serverUrl(pyx));
    QVERIFY(waitForRegistration(controller));
    QVERIFY(pyx.waitForPosts(task, 1));
    // A Dialog node holding an input form field named customer; the view creates its window from
    // this answer.
    pyx.send(task,
             fieldTree(formField(3, QStringLiteral("customer"), QStringLiteral("{active \"1\"} {dialogType \"Input\"}"),
                                 QStringLiteral("Edit"), QString()),
                       QStringLiteral("{Dialog 10 {{active \"1\"}} {}}"))
                 .toLatin1());
    QTRY_VERIFY(controller->view().nodeById(1) && controller->view().nodeById(1)->hasWidget());
    QWidget* window = controller->view().nodeById(1)->widget()->window();
    QTRY_VERIFY(window->isVisible());
    QLineEdit* edit = nullptr;
    // The edit is found by the object name that the form field's name produces.
    QTRY_VERIFY((edit = window->findChild<QLineEdit*>(QStringLiteral("w_FormField_customer"))) && edit->isVisible());
    QTest::keyClicks(edit, QStringLiteral("Meier & S"));
    // The ö is sent as one key event carrying that text, between the ASCII clicks before and after
    // it.
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QStringLiteral("\u00f6"), Qt::NoModifier);
    QTest::keyClicks(edit, QStringLiteral("hne"));
    // Queuing an action event makes the client post the typed value along with it.
    controller->view().eventQueue().queueActionEvent(controller->view().nodeById(9));
    QVERIFY(pyx.waitForPosts(task, 2));
    const QString event = postedData(pyx).at(1);
    QVERIFY2(event.startsWith(QLatin1String("event _om 0{}{")), qPrintable(event));
    // The value holds "Meier & Söhne" exactly as typed, ampersand and ö included.
    QVERIFY2(event.contains(QStringLiteral("{ value \"Meier & S\u00f6hne\" }")), qPrintable(event));
    QVERIFY2(event.contains(QLatin1String("ActionEvent")), qPrintable(event));
}

void TestControllerAS::childTaskIsListed()
{
    PyxServer pyx;
    QPointer<ControllerAS> controller = start(pyx, serverUrl(pyx, QStringLiteral("/pyx")));
    QVERIFY(waitForRegistration(controller));
    // The child's empty answer carrying a handshake is queued before the NEWTASK line, ready for
    // its first poll.
    pyx.answer(QStringLiteral("11.21"), QByteArray(), metaCommand());
    // The value 11.21.5 names the child's two identifiers and the number its polls start from.
    pyx.answer(task, "##NEWTASK=11.21.5\n");
    QTRY_COMPARE(m_Client->view().registry()->count(), 2);
    // The child's first poll uses sequence 5 under the parent's server path /pyx.
    QVERIFY(pyx.paths().contains(QStringLiteral("/pyx/ja/sua/11/21/5")));
    QVERIFY(pyx.waitForPosts(QStringLiteral("11.21"), 1));
    QVERIFY(postedData(pyx, QStringLiteral("11.21")).first().startsWith(QLatin1String("client KESTREL ")));
    // The child is registered with id "2", after the parent's "1".
    auto* child = qobject_cast<ControllerAS*>(m_Client->view().registry()->findApplication(QStringLiteral("2")));
    QVERIFY(child);
    QVERIFY(child->isRegistered());
}

// One answer may open many tasks, but no more run at once than the bound:
// the others are refused with a box.
void TestControllerAS::tasksOpenedAtOnceAreBounded()
{
    PyxServer pyx;
    QPointer<ControllerAS> controller = start(pyx, serverUrl(pyx));
    QVERIFY(waitForRegistration(controller));
    QByteArray lines;
    // Ten more NEWTASK lines than the bound allows, with identifiers 100.1, 101.1 and so on, each
    // starting at sequence 2.
    for (int i = 0; i < TaskBudget::maximumTasks + 10; ++i)
        lines += "##NEWTASK=" + QByteArray::number(100 + i) + ".1.2\n";
    pyx.answer(task, lines);
    // A single box, however many tasks were refused.
    QTRY_COMPARE(m_Client->prompter().asked().size(), 1);
    QCOMPARE(m_Client->prompter().asked().first().text,
             QStringLiteral("The server opened more than %1 tasks: no more are opened").arg(TaskBudget::maximumTasks));
    // Counts the distinct tasks polled, other than the application's own. For "/ja/sua/100/1/2",
    // the sections split on "/" are "", "ja", "sua", "100", "1", "2", so sections 3 to 4 give
    // "100/1".
    const auto polledTasks = [&pyx] {
        QSet<QString> tasks;
        for (const QString& path : pyx.paths())
            if (path.startsWith(QLatin1String("/ja/sua/")) && !path.startsWith(QLatin1String("/ja/sua/10/")))
                tasks.insert(path.section(QLatin1Char('/'), 3, 4));
        return tasks.size();
    };
    QTRY_COMPARE(polledTasks(), TaskBudget::maximumTasks);
    QTest::qWait(100);
    // The count still equals the bound after a pause, so refused tasks did not start later.
    QCOMPARE(polledTasks(), TaskBudget::maximumTasks);
    QVERIFY(controller);
    // The tasks end, without a word: a new one may run again (and ends too).
    QSignalSpy removed(&m_Client->monitor(), &Monitor::connectionRemoved);
    for (int i = 0; i < TaskBudget::maximumTasks; ++i)
        pyx.answer(QStringLiteral("%1.1").arg(100 + i), "##CLOSED\n");
    // The close for 300.1 is queued before that task exists, so its first poll ends it.
    pyx.answer(QStringLiteral("300.1"), "##CLOSED\n");
    // Every admitted task has ended and been removed; 300.1 is not open yet.
    QTRY_COMPARE_WITH_TIMEOUT(removed.size(), TaskBudget::maximumTasks, 10000);
    QTest::qWait(100);
    pyx.answer(task, "##NEWTASK=300.1.2\n");
    // With the budget freed, the new task is admitted and polled.
    QTRY_COMPARE(polledTasks(), TaskBudget::maximumTasks + 1);
    QTRY_COMPARE(removed.size(), TaskBudget::maximumTasks + 1);
    QTest::qWait(100);
    // Reopening after the budget is freed raises no second box.
    QCOMPARE(m_Client->prompter().asked().size(), 1);
}

// Each application has a budget of tasks of its own, which the tasks it
// opened share: one whose server holds all it may never keeps another
// application from opening a task.
void TestControllerAS::taskBudgetIsPerApplication()
{
    PyxServer pyx;
    QPointer<ControllerAS> first = start(pyx, serverUrl(pyx));
    QVERIFY(waitForRegistration(first));
    const QString otherTask = QStringLiteral("30.40");
    pyx.setNextTask(otherTask);
    pyx.send(otherTask, metaCommand());
    QPointer<ControllerAS> second =
        new ControllerAS(&m_Client->monitor(), serverUrl(pyx), QStringLiteral("stock"), false, 0, QString());
    QVERIFY(waitForRegistration(second));
    QByteArray lines;
    // Exactly the bound, so the first application uses all of its budget without any refusal.
    for (int i = 0; i < TaskBudget::maximumTasks; ++i)
        lines += "##NEWTASK=" + QByteArray::number(100 + i) + ".1.2\n";
    pyx.answer(task, lines);
    // The last task opened, 99 plus the bound, is polling; the tasks before it were opened ahead
    // of it by the same answer.
    QTRY_VERIFY_WITH_TIMEOUT(pyx.heldGets(QStringLiteral("%1.1").arg(99 + TaskBudget::maximumTasks)) > 0, 10000);
    // A task of the first application opens one more: it counts in that budget.
    pyx.answer(QStringLiteral("100.1"), "##NEWTASK=200.1.2\n");
    QTRY_COMPARE(m_Client->prompter().asked().size(), 1);
    QCOMPARE(m_Client->prompter().asked().first().text,
             QStringLiteral("The server opened more than %1 tasks: no more are opened").arg(TaskBudget::maximumTasks));
    pyx.answer(otherTask, "##NEWTASK=500.1.2\n");
    // The second application's task opens and polls, untouched by the first application's full
    // budget.
    QTRY_VERIFY_WITH_TIMEOUT(pyx.heldGets(QStringLiteral("500.1")) > 0, 10000);
    // The refused task 200.1 was never polled.
    QCOMPARE(pyx.heldGets(QStringLiteral("200.1")), 0);
    QCOMPARE(m_Client->prompter().asked().size(), 1);
    // Every task ends before the test does.
    QSignalSpy removed(&m_Client->monitor(), &Monitor::connectionRemoved);
    pyx.answer(QStringLiteral("500.1"), "##CLOSED\n");
    for (int i = 0; i < TaskBudget::maximumTasks; ++i)
        pyx.answer(QStringLiteral("%1.1").arg(100 + i), "##CLOSED\n");
    // The bound plus one: all the first application's tasks and 500.1.
    QTRY_COMPARE_WITH_TIMEOUT(removed.size(), TaskBudget::maximumTasks + 1, 10000);
    QTest::qWait(100);
}

void TestControllerAS::taskSequences_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QStringList>("polls");
    QTest::newRow("largest") << QByteArray("11.21.2147483647")
                             << QStringList{QStringLiteral("11/21/2147483647"), QStringLiteral("11/21/2147483648")};
    // A sequence beyond what can be read as a number is refused, as are signs, spaces and empty
    // parts in the rows that follow.
    QTest::newRow("too large") << QByteArray("11.21.99999999999") << QStringList();
    QTest::newRow("negative") << QByteArray("11.21.-1") << QStringList();
    QTest::newRow("no number") << QByteArray("11.21.x") << QStringList();
    QTest::newRow("plus sign") << QByteArray("11.21.+3") << QStringList();
    QTest::newRow("space") << QByteArray("11.21. 4") << QStringList();
    QTest::newRow("no identifiers") << QByteArray("..5") << QStringList();
    QTest::newRow("one part") << QByteArray(".5") << QStringList();
    QTest::newRow("first empty") << QByteArray(".21.5") << QStringList();
    QTest::newRow("second empty") << QByteArray("11..5") << QStringList();
    QTest::newRow("no sequence") << QByteArray("11.21.") << QStringList();
}

// A task's polls count on from the number the server gave, however large;
// a name without both identifiers, or with a number that is none, opens
// nothing and says so.
void TestControllerAS::taskSequences()
{
    QFETCH(QByteArray, name);
    QFETCH(QStringList, polls);
    PyxServer pyx;
    QPointer<ControllerAS> controller = start(pyx, serverUrl(pyx, QStringLiteral("/pyx")));
    QVERIFY(waitForRegistration(controller));
    pyx.answer(task, "##NEWTASK=" + name + "\n");
    // The polls of every task but the application's own.
    const auto childPolls = [&pyx] {
        QStringList sequences;
        for (const QString& path : pyx.paths())
            if (path.startsWith(QLatin1String("/pyx/ja/sua/")) && !path.startsWith(QLatin1String("/pyx/ja/sua/10/20/")))
                sequences.append(path.section(QLatin1Char('/'), 4));
        return sequences;
    };
    if (polls.isEmpty()) {
        // A refused name raises one box quoting the name as the server sent it.
        QTRY_COMPARE(m_Client->prompter().asked().size(), 1);
        QCOMPARE(m_Client->prompter().asked().first().text,
                 QStringLiteral("The server named a task that cannot be opened: ") + QString::fromLatin1(name));
        // The pause makes sure no poll for the refused task is sent late.
        QTest::qWait(100);
        QCOMPARE(childPolls(), QStringList());
        return;
    }
    // The child's first poll is held; answering it with the handshake lets the next poll follow.
    QTRY_COMPARE(childPolls().size(), 1);
    pyx.answer(QStringLiteral("11.21"), QByteArray(), metaCommand());
    QTRY_VERIFY(childPolls().size() >= 2);
    QCOMPARE(childPolls().mid(0, 2), polls);
}

void TestControllerAS::serverTextsArePlain()
{
    PyxServer pyx;
    QPointer<ControllerAS> controller = start(pyx, serverUrl(pyx));
    QVERIFY(waitForRegistration(controller));
    // Any dialog would be closed at once, so if the markup opened one, the test would find it
    // recorded instead of hanging.
    m_Client->prompter().onDialog([](QDialog*) { return 0; });
    pyx.answer(task, "##DAT2=<img src=\"/etc/passwd\"><b>bold</b>\n");
    QTRY_COMPARE(m_Client->prompter().asked().size(), 1);
    // A box of the prompter, which shows its text as text.
    QCOMPARE(m_Client->prompter().asked().first().text, QStringLiteral("<img src=\"/etc/passwd\"><b>bold</b>"));
    QVERIFY(m_Client->prompter().dialogs().isEmpty());
}

// A server that sends without end, with or without chunks: past the limit
// the application ends with a box, and the connection is closed.
void TestControllerAS::endlessAnswerFails_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("block");
    // A 1 MiB block that the peer repeats.
    const QByteArray block(1024 * 1024, 'x');
    QTest::newRow("without length") << QByteArray("HTTP/1.1 200 OK\r\n\r\n##VERSION=1.30\n") << block;
    // A hex chunk size far larger than the body limit, followed by the version line as chunk data.
    QTest::newRow("chunk size beyond the limit")
        << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFF\r\n##VERSION=1.30\n")
        << block;
}

void TestControllerAS::endlessAnswerFails()
{
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, block);
    // A 4 MiB limit; its byte count, 4194304, is quoted in the expected box.
    AppSettings::instance()->writeValue(FHttp::bodyLimitKey(), 4 * 1024 * 1024);
    EndlessHttpPeer peer(head, block, 64 * 1024 * 1024);
    QPointer<ControllerAS> controller = applicationAt(peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(!controller, 10000);
    QTRY_COMPARE(m_Client->prompter().asked().size(), 1);
    QCOMPARE(m_Client->prompter().asked().first().text,
             QStringLiteral("Error GET : Answer larger than 4194304 bytes\nURL: http://127.0.0.1:%1/ja/r/orders")
                 .arg(peer.port()));
    // The client itself closed the connection, once, rather than the peer ending it.
    QTRY_COMPARE(peer.closedByClient(), 1);
    AppSettings::instance()->removeEntry(FHttp::bodyLimitKey());
}

// Answers to events that come while a box of the application is open are
// kept, to be read with the next; together they are held to the limit of
// one answer.
void TestControllerAS::postAnswersKeptWhileBoxIsOpenAreCapped()
{
    // A 1 MiB limit, 1048576 bytes.
    AppSettings::instance()->writeValue(FHttp::bodyLimitKey(), 1024 * 1024);
    // This prompter is the one that shows the boxes in this test, so its asked() list is checked
    // rather than the harness's.
    LoopingPrompter prompter;
    PyxServer pyx;
    QPointer<ControllerAS> controller = start(pyx, serverUrl(pyx));
    QVERIFY(waitForRegistration(controller));
    QVERIFY(pyx.waitForPosts(task, 1));
    // Each post answer is 614408 bytes: 7 for "##DAT1=", 600 × 1024 x's and a newline. Any two
    // together exceed the 1048576 limit.
    const QByteArray large = "##DAT1=" + QByteArray(600 * 1024, 'x') + '\n';
    for (int i = 0; i < 3; ++i)
        pyx.answerPost(task, large);
    bool postsAnswered = false;
    bool boxOpened = false;
    // Inside the first box only.
    prompter.whileOpen = [&] {
        // std::exchange returns the old value, so only the first time the box opens sends events;
        // the second box, the error, does nothing.
        if (std::exchange(boxOpened, true))
            return;
        // Three events are posted while the box is open; their answers arrive and are kept.
        for (int i = 0; i < 3 && controller; ++i)
            controller->writeData("event", 5);
        // Four posts means the handshake plus the three events.
        postsAnswered = QTest::qWaitFor([&] { return !controller || pyx.posts(task).size() >= 4; }, 5000);
        QTest::qWait(200);
    };
    // This DAT2 line opens the first box and starts the events above.
    pyx.answer(task, "##DAT2=Please note\n");
    QTRY_VERIFY(postsAnswered);
    QTRY_VERIFY(!controller);
    AppSettings::instance()->removeEntry(FHttp::bodyLimitKey());
    QTRY_COMPARE(prompter.asked().size(), 2);
    QCOMPARE(prompter.asked().at(0).text, QStringLiteral("Please note"));
    const QRegularExpression tooLarge(
        QStringLiteral("^Error Post : Answer larger than 1048576 bytes\nURL: http://127.0.0.1:%1/ja/sua/10/20/\\d+$")
            .arg(pyx.port()));
    QVERIFY2(tooLarge.match(prompter.asked().at(1).text).hasMatch(), qPrintable(prompter.asked().at(1).text));
}

// An answer without "##VERSION=" is shown, but only its head.
void TestControllerAS::longAnswerWithoutVersionIsCut()
{
    // 20 bytes repeated 100000 times, 2000000 bytes of Latin-1 text.
    const QByteArray text = QByteArray("Service unavailable ").repeated(100000);
    ScriptedHttpPeer peer;
    peer.answer("HTTP/1.1 200 OK\r\ncontent-length: " + QByteArray::number(text.size()) + "\r\n\r\n" + text);
    QPointer<ControllerAS> controller = applicationAt(peer.port());
    QTRY_VERIFY(!controller);
    QTRY_COMPARE(m_Client->prompter().asked().size(), 1);
    const QString shown = m_Client->prompter().asked().first().text;
    // Well under 3000 characters: a head of 2000 plus the note about the cut.
    QVERIFY2(shown.size() < 3000, qPrintable(QString::number(shown.size())));
    // The shown text opens with the first maximumShownText bytes of the answer.
    QVERIFY(shown.startsWith(QString::fromLatin1(text.left(ControllerAS::maximumShownText))));
    QVERIFY(shown.endsWith(QStringLiteral("(The text was cut after 2000 characters.)")));
}

// A long text of the server in the application's character set: the box
// shows its head, cut between characters, and says where.
void TestControllerAS::longTextCutBetweenCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // The note that follows a cut text; %1 is the number of characters kept.
    const QString note = QStringLiteral("\n\n(The text was cut after %1 characters.)");
    // The euro sign takes three bytes in UTF-8.
    const QString euros(3000, QChar(0x20AC));
    QTest::newRow("characters of three bytes")
        << QString(10, QLatin1Char('a')) + euros << QString(10, QLatin1Char('a')) + euros.left(1990) + note.arg(2000);
    QTest::newRow("characters of two units")
        << QString(1999, QLatin1Char('a')) + QStringLiteral("\U0001F600").repeated(600)
        << QString(1999, QLatin1Char('a')) + note.arg(1999);
}

void TestControllerAS::longTextCutBetweenCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    PyxServer pyx;
    FakeZre::Meta meta;
    // The handshake declares UTF-8, so the data line's bytes are read as UTF-8.
    meta.encoding = QStringLiteral("UTF-8");
    pyx.send(task, FakeZre::metaCommand(meta).toLatin1());
    QPointer<ControllerAS> controller =
        new ControllerAS(&m_Client->monitor(), serverUrl(pyx), QStringLiteral("orders"), false, 0, QString());
    QVERIFY(waitForRegistration(controller));
    pyx.answer(task, "##DAT2=" + PyxServer::dataLine(text.toUtf8()) + '\n');
    QTRY_COMPARE(m_Client->prompter().asked().size(), 1);
    QCOMPARE(m_Client->prompter().asked().first().text, shown);
}

// Without task identifiers there is nothing to poll: the first GET is asked
// again, a few times, and then the application ends with a box.
void TestControllerAS::emptyFirstAnswerAsksFirstAgain()
{
    ScriptedHttpPeer peer;
    // Twenty empty answers, more than enough for every retry.
    for (int i = 0; i < 20; ++i)
        peer.answer("HTTP/1.1 200 OK\r\ncontent-length: 0\r\n\r\n");
    QPointer<ControllerAS> controller = applicationAt(peer.port());
    QTRY_VERIFY_WITH_TIMEOUT(!controller, 5000);
    QTRY_COMPARE(m_Client->prompter().asked().size(), 1);
    QCOMPARE(m_Client->prompter().asked().first().text,
             QStringLiteral("Error GET : The server's answer was empty\nURL: http://127.0.0.1:%1/ja/r/orders")
                 .arg(peer.port()));
    QTest::qWait(200);
    // The first GET is sent exactly firstGetTries times, and each try is that same first GET.
    QCOMPARE(peer.requests().size(), ControllerAS::firstGetTries);
    for (const QByteArray& request : peer.requests())
        QVERIFY2(request.startsWith("GET /ja/r/orders HTTP/1.1\r\n"), request.constData());
}

// The password of a server URL serves the login alone: the URL a child task
// is given and the URL every request names carry none.
void TestControllerAS::passwordStaysOutOfUrls()
{
    PyxServer pyx;
    const QString secret = QStringLiteral("Url-S3cret");
    QPointer<ControllerAS> controller =
        start(pyx, QStringLiteral("http://bert:%1@127.0.0.1:%2/pyx").arg(secret).arg(pyx.port()));
    QVERIFY(waitForRegistration(controller));
    // The user name stays in the URL the application keeps; only the password leaves it.
    QCOMPARE(controller->serverUrl().userName(), QStringLiteral("bert"));
    // The child's handshake is queued before the NEWTASK line that opens it.
    pyx.answer(QStringLiteral("11.21"), QByteArray(), metaCommand());
    pyx.answer(task, "##NEWTASK=11.21.5\n");
    QTRY_COMPARE(m_Client->view().registry()->count(), 2);
    auto* child = qobject_cast<ControllerAS*>(m_Client->view().registry()->findApplication(QStringLiteral("2")));
    QVERIFY(child);
    QCOMPARE(child->serverUrl().userName(), QStringLiteral("bert"));
    // The URL handed to the child keeps bert but not the password.
    QVERIFY2(!child->serverUrl().toString().contains(secret), qPrintable(child->serverUrl().toString()));
    QVERIFY2(!controller->serverUrl().toString().contains(secret), qPrintable(controller->serverUrl().toString()));
    QVERIFY(pyx.waitForPosts(QStringLiteral("11.21"), 1));
    // No path or query of any request, first or later, carries the password.
    for (const PyxServer::Request& request : pyx.requests()) {
        QVERIFY(!request.path.contains(secret));
        QVERIFY(!request.query.contains(secret));
    }
}

// A large file got from the workstation through a server that answers its
// POSTs slowly: chunks wait while a few are on their way, and all of it
// arrives once the server takes them.
void TestControllerAS::fileGetWaitsForSlowServer()
{
    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("large.bin"));
    // Forty whole chunks and 123 bytes more, so the file is read in 41 pieces: the 41 the test
    // waits for.
    QByteArray content(40 * FileTransfer::chunkSize + 123, Qt::Uninitialized);
    for (char& byte : content)
        byte = char(QRandomGenerator::global()->bounded(256));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    PyxServer pyx;
    FakeZre::Meta meta;
    meta.encapsulation = true;
    meta.fileTransfer = true;
    pyx.send(task, FakeZre::metaCommand(meta).toLatin1());
    QPointer<ControllerAS> controller =
        new ControllerAS(&m_Client->monitor(), serverUrl(pyx), QStringLiteral("orders"), false, 0, QString());
    QVERIFY(waitForRegistration(controller));
    QVERIFY(pyx.waitForPosts(task, 1));
    QTRY_VERIFY(controller->isFileTransferOn());

    constexpr qint32 ident = 12;
    const QByteArray name = path.toLatin1();
    // The request is the GetFile kind byte, the ident and the name's length as big-endian 32-bit
    // numbers, and then the name.
    QByteArray get(1, char(FileTransfer::GetFile));
    get += bigEndian(ident) + bigEndian(qint32(name.size())) + name;
    // Posts are held before the request arrives, so the chunks posted back stall and can pile up.
    pyx.holdPosts(task);
    PacketWriter writer;
    pyx.send(task, writer.packet(PacketCodec::Transfer, get));
    // The second post shows the transfer has begun posting while posts are held.
    QVERIFY(pyx.waitForPosts(task, 2));
    const auto chunksRead = [this] {
        // Counts log comments with "FT: send file", one for each chunk read.
        return m_Client->view().lines(TvlMessageType::Comment).filter(QStringLiteral("FT: send file")).size();
    };
    QTRY_VERIFY(chunksRead() > 0);
    QTest::qWait(300);
    // After 300 ms of held posts, at most six chunks have been read, so reading waits for the held
    // posts instead of reading all 41.
    QVERIFY2(chunksRead() <= 6, qPrintable(QString::number(chunksRead())));

    pyx.releasePosts(task);
    // Once posts are released, all 41 reads follow.
    QTRY_COMPARE_WITH_TIMEOUT(chunksRead(), 41, 20000);
    QByteArray received;
    QTRY_VERIFY_WITH_TIMEOUT(!postedTransfers(pyx, task).isEmpty()
                                 && quint8(postedTransfers(pyx, task).last().at(0)) == FileTransfer::EndOfFile,
                             20000);
    const QList<QByteArray> payloads = postedTransfers(pyx, task);
    // The first payload reports FileOpened before any data.
    QCOMPARE(quint8(payloads.first().at(0)), quint8(FileTransfer::FileOpened));
    for (const QByteArray& payload : payloads)
        if (quint8(payload.at(0)) == FileTransfer::Data)
            received += payload.mid(5);
    QCOMPARE(received.size(), content.size());
    // The bytes match the random file exactly, so no chunk was lost, repeated or reordered.
    QVERIFY(received == content);
}

// While a front call's dialog holds the application's input, the server is not polled: what it has for
// the application waits there, and nothing piles up in the client however long the dialog stays open.
void TestControllerAS::noPollingWhileDialogOpen()
{
    ScriptedChooser chooser;
    PyxServer pyx;
    QPointer<ControllerAS> controller = start(pyx, serverUrl(pyx));
    QVERIFY(waitForRegistration(controller));
    pyx.send(task, tree);
    QTRY_VERIFY(controller->view().rootNode());
    // Five answers are sent while the dialog is open.
    constexpr int waiting = 5;
    int before = -1;
    int getsWhileOpen = -1;
    chooser.setWhileOpen([&] {
        // A poll is already held when the dialog opens; it is the only GET out.
        QVERIFY(pyx.waitForHeldGet(task));
        before = getCount(pyx);
        for (int i = 0; i < waiting; ++i)
            pyx.send(task, QByteArray("om 300 {}\n"));
        QTest::qWait(200);
        // Measured after 200 ms; the test expects 0.
        getsWhileOpen = getCount(pyx) - before;
    });
    // The chooser answers the dialog with this path, posted back to the server.
    chooser.answerPath(QStringLiteral("/chosen"));
    // A function call with two string parameters that opens the chooser's dialog.
    pyx.send(task, "om 200 {{an 0 FunctionCall 900 {{moduleName \"standard\"} {name \"opendir\"} {paramCount \"2\"} "
                   "{returnCount \"1\"}} {{FunctionCallParameter 901 {{dataType \"STRING\"} {value \"/start\"}} {}} "
                   "{FunctionCallParameter 902 {{dataType \"STRING\"}} {}}}}}}\n");
    QTRY_COMPARE(chooser.asked().size(), 1);
    QCOMPARE(getsWhileOpen, 0);
    // Once it is answered, the answer goes and the server is polled again for what waited.
    // The handshake went first.
    QVERIFY(pyx.waitForPosts(task, 2));
    QVERIFY2(postedData(pyx).at(1).contains(QStringLiteral("/chosen")), qPrintable(postedData(pyx).at(1)));
    // After the dialog is answered, the five waiting answers are fetched by five further GETs, and
    // one poll is held again.
    QTRY_VERIFY(pyx.heldGets(task) == 1 && getCount(pyx) == before + waiting);
}

// Builds main for the test object, so this file runs as a program on its own.
QTEST_MAIN(TestControllerAS)
#include "tst_controlleras.moc"
