// Images over HTTP: names of an application behind the application server
// are fetched from the server's picture directory, trying the extensions
// in turn; URLs are fetched once for all the nodes that ask; a host that
// cannot be reached misses all its images.

#include <QPointer>
#include <QTest>

#include "core/images/ImageLoader.h"
#include "core/net/ControllerAS.h"
#include "core/net/FHttp.h"
#include "core/settings/AppSettings.h"
#include "core/tree/View.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/FreePorts.h"
#include "tests/support/ImageTools.h"
#include "tests/support/PyxServer.h"
#include "tests/support/ScriptedHttpPeer.h"
#include "tests/support/TemporarySettings.h"
#include "tests/support/TestNodes.h"

namespace {
const QString task = QStringLiteral("10.20");
const QString dots = QStringLiteral("__dot__dot");
} // namespace

class TestHttpImages : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void serverNameTriesExtensions();
    void missingEverywhere();
    void eachAttemptDecodedAlone();
    void twoNodesOneRequest();
    void unreachableHostMissesAll_data();
    void unreachableHostMissesAll();
    void declinedLoginMissesAll();
    void removedNodeIsNotAnswered();
    void pictureOverTheLimitLetsOthersThrough();
    void namesLikeUrlsAreServerFiles();
    void escapedNamesAsWritten();

private:
    // An application of the PYX showing pictures of the given images.
    ControllerAS* application(const QStringList& images);
    PictureNode* picture(int id) const;
    QStringList pathsUnder(const QString& prefix) const;

    TemporarySettings m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<PyxServer> m_Pyx;
    QPointer<ControllerAS> m_Controller;
};

void TestHttpImages::initTestCase()
{
    PictureNode::registerTag();
}

void TestHttpImages::init()
{
    m_Client = std::make_unique<ClientHarness>();
    m_Pyx = std::make_unique<PyxServer>();
    AppSettings::instance()->removeEntry(FHttp::timeoutKey());
}

void TestHttpImages::cleanup()
{
    m_Client.reset();
    m_Pyx.reset();
}

ControllerAS* TestHttpImages::application(const QStringList& images)
{
    FakeZre::Meta meta;
    m_Pyx->send(task, FakeZre::metaCommand(meta).toLatin1());
    m_Controller = new ControllerAS(&m_Client->monitor(), QStringLiteral("http://127.0.0.1:%1/").arg(m_Pyx->port()),
                                    QStringLiteral("orders"), false, 0, QString());
    if (!QTest::qWaitFor([this] { return m_Controller && m_Controller->isRegistered(); }, 10000))
        return nullptr;
    m_Pyx->send(task, PictureNode::formCommand(images));
    if (!QTest::qWaitFor([this] { return m_Controller && m_Controller->view().rootNode(); }, 10000))
        return nullptr;
    return m_Controller;
}

PictureNode* TestHttpImages::picture(int id) const
{
    return m_Controller ? dynamic_cast<PictureNode*>(m_Controller->view().nodeById(id)) : nullptr;
}

QStringList TestHttpImages::pathsUnder(const QString& prefix) const
{
    QStringList paths;
    for (const QString& path : m_Pyx->paths())
        if (path.startsWith(prefix))
            paths.append(path);
    return paths;
}

void TestHttpImages::serverNameTriesExtensions()
{
    m_Pyx->serveFile(QStringLiteral("/tvl/pics/logo1.PNG"), pngOf(qRgb(10, 20, 30)));
    QVERIFY(application({QStringLiteral("logo1")}));
    QTRY_VERIFY(picture(1) && !picture(1)->pixmap().isNull());
    QCOMPARE(picture(1)->imageName(), QStringLiteral("logo1"));
    QCOMPARE(picture(1)->pixmap().toImage().pixel(0, 0), qRgb(10, 20, 30));
    QCOMPARE(pathsUnder(QStringLiteral("/tvl/pics/")),
             (QStringList{QStringLiteral("/tvl/pics/logo1"), QStringLiteral("/tvl/pics/logo1.png"),
                          QStringLiteral("/tvl/pics/logo1.PNG")}));
}

void TestHttpImages::missingEverywhere()
{
    QVERIFY(application({QStringLiteral("nowhere")}));
    QTRY_COMPARE(picture(1)->imageName(), dots);
    QCOMPARE(pathsUnder(QStringLiteral("/tvl/pics/")).size(), 11);
    QCOMPARE(pathsUnder(QStringLiteral("/tvl/pics/")).last(), QStringLiteral("/tvl/pics/nowhere.ICO"));
}

// A first answer that is no image does not spoil the next one.
void TestHttpImages::eachAttemptDecodedAlone()
{
    m_Pyx->serveFile(QStringLiteral("/tvl/pics/fresh"), "this is not an image");
    m_Pyx->serveFile(QStringLiteral("/tvl/pics/fresh.png"), pngOf(qRgb(1, 2, 3)));
    QVERIFY(application({QStringLiteral("fresh")}));
    QTRY_VERIFY(picture(1) && picture(1)->imageName() == QLatin1String("fresh"));
    QCOMPARE(picture(1)->pixmap().toImage().pixel(0, 0), qRgb(1, 2, 3));
}

void TestHttpImages::twoNodesOneRequest()
{
    m_Pyx->serveFile(QStringLiteral("/img/shared.png"), pngOf(qRgb(200, 100, 50)));
    const QString url = QStringLiteral("http://127.0.0.1:%1/img/shared.png").arg(m_Pyx->port());
    QVERIFY(application({url, url}));
    QTRY_VERIFY(picture(1)->imageName() == url && picture(2)->imageName() == url);
    QVERIFY(!picture(1)->pixmap().isNull());
    QVERIFY(!picture(2)->pixmap().isNull());
    QCOMPARE(pathsUnder(QStringLiteral("/img/")), QStringList{QStringLiteral("/img/shared.png")});
}

// A host that refuses, or keeps its first pictures waiting past the time: the
// rest of its pictures are not asked for.
void TestHttpImages::unreachableHostMissesAll_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("connection refused") << false;
    QTest::newRow("server never answers") << true;
}

void TestHttpImages::unreachableHostMissesAll()
{
    QFETCH(bool, silent);
    AppSettings::instance()->writeValue(FHttp::timeoutKey(), QStringLiteral("0.3"));
    ScriptedHttpPeer server;
    const quint16 port = silent ? server.port() : freePorts(1);
    QStringList urls;
    for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png", "f.png"})
        urls.append(QStringLiteral("http://127.0.0.1:%1/%2").arg(port).arg(QLatin1String(name)));
    QVERIFY(application(urls));
    for (int id = 1; id <= urls.size(); ++id)
        QTRY_COMPARE(picture(id)->imageName(), dots);
    QCOMPARE(server.requests().size(), silent ? ImageLoader::retrieversPerHost : 0);
}

// A host that wants a login the user declines: none of its other pictures,
// nor the other extensions of the name, asks for it again.
void TestHttpImages::declinedLoginMissesAll()
{
    ScriptedHttpPeer server;
    for (int i = 0; i < 100; ++i)
        server.answer("HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"pictures\"\r\n"
                      "content-length: 0\r\n\r\n");
    QStringList urls;
    for (const char* name : {"a", "b", "c", "d", "e", "f"})
        urls.append(QStringLiteral("http://127.0.0.1:%1/%2").arg(server.port()).arg(QLatin1String(name)));
    QVERIFY(application(urls));
    for (int id = 1; id <= urls.size(); ++id)
        QTRY_COMPARE(picture(id)->imageName(), dots);
    QTest::qWait(200);
    QCOMPARE(m_Client->prompter().dialogs().size(), ImageLoader::retrieversPerHost);
    QCOMPARE(server.requests().size(), ImageLoader::retrieversPerHost);
}

void TestHttpImages::removedNodeIsNotAnswered()
{
    ScriptedHttpPeer silent;
    const QString url = QStringLiteral("http://127.0.0.1:%1/slow.png").arg(silent.port());
    QVERIFY(application({url, QStringLiteral("http://127.0.0.1:%1/other.png").arg(silent.port())}));
    QVERIFY(silent.waitForRequests(2));
    m_Pyx->send(task, "om 1 {{rn 1} {rn 2}}\n");
    QTRY_VERIFY(!picture(1) && !picture(2));
    // The fetches went with their nodes: their connections are closed.
    QTRY_COMPARE(silent.openConnections(), 0);
}

// Pictures larger than an answer may be: each attempt fails in turn, and
// the host's other pictures are still fetched.
void TestHttpImages::pictureOverTheLimitLetsOthersThrough()
{
    AppSettings::instance()->writeValue(FHttp::bodyLimitKey(), 1024 * 1024);
    const QByteArray big = pngOf(qRgb(9, 9, 9)) + QByteArray(2 * 1024 * 1024, 'b');
    m_Pyx->serveFile(QStringLiteral("/tvl/pics/BIG1"), big);
    // Announced, and streamed without a length.
    m_Pyx->serveFileChunked(QStringLiteral("/tvl/pics/BIG2"), big);
    m_Pyx->serveFile(QStringLiteral("/tvl/pics/OK3"), pngOf(qRgb(30, 60, 90)));
    QVERIFY(application({QStringLiteral("BIG1"), QStringLiteral("BIG2"), QStringLiteral("OK3")}));
    QTRY_VERIFY(picture(3) && picture(3)->imageName() == QLatin1String("OK3"));
    QCOMPARE(picture(3)->pixmap().toImage().pixel(0, 0), qRgb(30, 60, 90));
    QTRY_COMPARE(picture(1)->imageName(), dots);
    QTRY_COMPARE(picture(2)->imageName(), dots);
    // The name too large is tried with every extension, as any that fails.
    QCOMPARE(pathsUnder(QStringLiteral("/tvl/pics/BIG1")).size(), 11);
    AppSettings::instance()->removeEntry(FHttp::bodyLimitKey());
}

// Names that only begin like a URL are files of the server's picture
// directory: they take the server's slots and give them back, so that the
// pictures after them are fetched too.
void TestHttpImages::namesLikeUrlsAreServerFiles()
{
    m_Pyx->serveFile(QStringLiteral("/tvl/pics/httpdLogo.png"), pngOf(qRgb(1, 2, 3)));
    m_Pyx->serveFile(QStringLiteral("/tvl/pics/later.png"), pngOf(qRgb(4, 5, 6)));
    QVERIFY(application({QStringLiteral("httpdLogo"), QStringLiteral("httpsLogo"), QStringLiteral("later")}));
    QTRY_VERIFY_WITH_TIMEOUT(picture(3) && !picture(3)->pixmap().isNull(), 10000);
    QCOMPARE(picture(3)->pixmap().toImage().pixel(0, 0), qRgb(4, 5, 6));
    QCOMPARE(picture(1)->pixmap().toImage().pixel(0, 0), qRgb(1, 2, 3));
    QTRY_COMPARE(picture(2)->imageName(), dots);
    QCOMPARE(pathsUnder(QStringLiteral("/tvl/pics/httpsLogo")).size(), 11);
}

void TestHttpImages::escapedNamesAsWritten()
{
    // Percent escapes in a picture's name, or in its URL, go to the server
    // as they are written, whatever their digits.
    const QStringList names{QStringLiteral("a%2Fb"), QStringLiteral("x%3Ay%3Fz"), QStringLiteral("c%23d%40")};
    QStringList images = names;
    for (int i = 0; i < names.size(); ++i)
        m_Pyx->serveFile(QStringLiteral("/tvl/pics/") + names.at(i) + QStringLiteral(".png"), pngOf(qRgb(i, 2, 3)));
    m_Pyx->serveFile(QStringLiteral("/pics/u%2Fv%3A.png"), pngOf(qRgb(9, 8, 7)));
    images.append(QStringLiteral("http://127.0.0.1:%1/pics/u%2Fv%3A.png?w=%3F1").arg(m_Pyx->port()));
    QVERIFY(application(images));
    for (int i = 0; i < names.size(); ++i) {
        QTRY_VERIFY(picture(i + 1) && !picture(i + 1)->pixmap().isNull());
        QCOMPARE(picture(i + 1)->pixmap().toImage().pixel(0, 0), qRgb(i, 2, 3));
    }
    QTRY_VERIFY(picture(4) && !picture(4)->pixmap().isNull());
    QCOMPARE(picture(4)->pixmap().toImage().pixel(0, 0), qRgb(9, 8, 7));
    const auto asked =
        std::find_if(m_Pyx->requests().cbegin(), m_Pyx->requests().cend(),
                     [](const PyxServer::Request& request) { return request.path.startsWith("/pics/"); });
    QVERIFY(asked != m_Pyx->requests().cend());
    QCOMPARE(asked->query, QStringLiteral("w=%3F1"));
}

QTEST_MAIN(TestHttpImages)
#include "tst_httpimages.moc"
