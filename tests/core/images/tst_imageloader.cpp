// The image loader: the file search, delivery with its stand-ins, icon
// sizes, the cache, and the arithmetic of the disabled and active looks.

#include <QCoreApplication>
#include <QDir>
#include <QIcon>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

#include "core/images/IconLooks.h"
#include "core/images/ImageLoader.h"
#include "core/net/ControllerVM.h"
#include "core/tree/UiHooks.h"
#include "core/tree/View.h"
#include "tests/support/ClientHarness.h"
#include "tests/support/ImageTools.h"
#include "tests/support/TestNodes.h"

namespace {
// Builds a replay tree whose application root holds one Picture node with id 1. The caller's
// attribute groups are spliced into that node's attribute list through %1.
QString treeWith(const QString& attributes)
{
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"}} {{Picture 1 {%1} {}}}}}\n").arg(attributes);
}

// Fills an image of the given size with one colour and saves it. It returns false when Qt cannot
// write the file, and every caller checks that with QVERIFY.
bool writeImage(const QString& path, QSize size, QRgb color = qRgb(40, 90, 160))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    // PNG content whatever the name: the client reads by content.
    return image.save(path, "PNG");
}

// Fills rows left to right, width pixels per row. For example, four pixels at width 2 give a 2 by
// 2 image with pixels 0 and 1 on the top row and 2 and 3 below.
QImage imageOf(const QList<QRgb>& pixels, int width, QImage::Format format)
{
    QImage image(width, int(pixels.size()) / width, format);
    for (int i = 0; i < pixels.size(); ++i)
        image.setPixel(i % width, i / width, pixels.at(i));
    return image;
}

// Converts to ARGB32 first so every pixmap compares in one format. Each pixel with zero alpha
// becomes 0, so a fully transparent pixel equals `transparent` whatever colour channels it still
// carries.
QList<QRgb> pixelsOf(const QPixmap& pixmap)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    QList<QRgb> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            pixels.append(qAlpha(pixel) ? pixel : 0);
        }
    return pixels;
}

// Opaque grey 192. When it fills enough of an image, the disabled look treats it as background.
constexpr QRgb lightGrey = 0xffc0c0c0;
constexpr QRgb transparent = 0;

// Opaque grey with all three channels equal to value. It is used for the expected results of the
// disabled look.
QRgb grey(int value)
{
    return qRgb(value, value, value);
}
} // namespace

// Runs the image tests inside a temporary directory that stays the process's working directory for
// the whole run. The two image-path fields are read through the configParameter hook, so a test
// moves the search directories just by assigning them.
class TestImageLoader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void currentDirectoryWinsOverUserDirectory();
    void userDirectoryEndingInBackslash();
    void onlyRegularFilesInImageDirectories_data();
    void onlyRegularFilesInImageDirectories();
    void iconSizes_data();
    void iconSizes();
    void whatIsAUrl_data();
    void whatIsAUrl();
    void standIns_data();
    void standIns();
    void cachedOncePerProcess();
    void ellipsis();
    void disabledLook_data();
    void disabledLook();
    void activeLook_data();
    void activeLook();

private:
    // The node of a one-picture application without file transfer.
    PictureNode* pictureWith(const QString& attributes);
    // Absolute path inside the temporary directory, used where a test must not depend on the
    // search order.
    QString path(const QString& name) const { return m_Dir.filePath(name); }

    QTemporaryDir m_Dir;
    QString m_PreviousDirectory;
    ClientHarness m_Client;
    QString m_UserImagePath;
    QString m_InternalImagePath;
};

// The previous directory is saved before the switch so cleanupTestCase can restore it. After the
// switch, relative names in the search tests land in the temporary directory.
void TestImageLoader::initTestCase()
{
    QVERIFY(m_Dir.isValid());
    // Without this registration, replayed trees could not create the PictureNode that pictureWith
    // looks for.
    PictureNode::registerTag();
    m_PreviousDirectory = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_Dir.path()));
    // The lambda captures this, so cleanupTestCase must clear the hook before the test object goes
    // away. Any parameter name other than the two image paths answers a null string.
    UiHooks::instance().configParameter = [this](const QString& name) {
        if (name == QLatin1String("internalImagePath"))
            return m_InternalImagePath;
        return name == QLatin1String("userImagePath") ? m_UserImagePath : QString();
    };
}

void TestImageLoader::cleanupTestCase()
{
    UiHooks::instance().configParameter = nullptr;
    QDir::setCurrent(m_PreviousDirectory);
}

// Each call replays a fresh application. The result is null when the replay fails or when node 1
// is not a PictureNode, and callers catch that with QVERIFY(node).
PictureNode* TestImageLoader::pictureWith(const QString& attributes)
{
    ControllerVM* controller = m_Client.replayApplication(treeWith(attributes));
    return controller ? dynamic_cast<PictureNode*>(controller->view().nodeById(1)) : nullptr;
}

// The same base name resolves to the user directory until a file of that name appears in the
// current directory, which then wins. Each result keeps the directory prefix and the extension
// that was found. An unknown name gives a null string.
void TestImageLoader::currentDirectoryWinsOverUserDirectory()
{
    QVERIFY(QDir().mkdir(QStringLiteral("user")));
    QVERIFY(writeImage(QStringLiteral("user/logo.png"), QSize(4, 4)));
    m_UserImagePath = QStringLiteral("user");
    QCOMPARE(ImageLoader::findFile(QStringLiteral("logo")), QStringLiteral("user/logo.png"));
    QVERIFY(writeImage(QStringLiteral("logo.gif"), QSize(4, 4)));
    QCOMPARE(ImageLoader::findFile(QStringLiteral("logo")), QStringLiteral("logo.gif"));
    QCOMPARE(ImageLoader::findFile(QStringLiteral("nothing")), QString());
}

void TestImageLoader::userDirectoryEndingInBackslash()
{
    // The name contains a backslash. The search must join a directory ending in a backslash with
    // the name without inserting another separator.
    QVERIFY(writeImage(QStringLiteral("pics\\mark.png"), QSize(4, 4)));
    m_UserImagePath = QStringLiteral("pics\\");
    QCOMPARE(ImageLoader::findFile(QStringLiteral("mark")), QStringLiteral("pics\\mark.png"));
}

void TestImageLoader::onlyRegularFilesInImageDirectories_data()
{
    QTest::addColumn<bool>("internal");
    QTest::newRow("user image directory") << false;
    QTest::newRow("internal image directory") << true;
}

void TestImageLoader::onlyRegularFilesInImageDirectories()
{
    // Opening a pipe waits for a writer, a device may never end: neither is a picture.
    QFETCH(bool, internal);
    // Each data row works in its own directory, so the special files of one row do not collide
    // with those of the other.
    const QString directory = path(internal ? QStringLiteral("internal") : QStringLiteral("special"));
    QVERIFY(QDir().mkpath(directory));
    QVERIFY(::mkfifo(QFile::encodeName(directory + QStringLiteral("/pipe.png")).constData(), 0600) == 0);
    // A symbolic link to a character device that carries an image extension.
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), directory + QStringLiteral("/device.gif")));
    QVERIFY(QDir().mkdir(directory + QStringLiteral("/folder.png")));
    // A picture behind a pipe of the same name with an earlier extension is still found.
    QVERIFY(::mkfifo(QFile::encodeName(directory + QStringLiteral("/both.png")).constData(), 0600) == 0);
    QVERIFY(writeImage(directory + QStringLiteral("/both.gif"), QSize(4, 4)));
    // A name without an extension that points at a device. This checks that the bare name, tried
    // as given, is rejected too.
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), directory + QStringLiteral("/bare")));
    // In the internal row the user directory names nothing that exists, so only the internal
    // directory can match. The internal path is given relative to the application directory.
    m_UserImagePath = internal ? QStringLiteral("nowhere") : directory;
    m_InternalImagePath =
        internal ? QDir(QCoreApplication::applicationDirPath()).relativeFilePath(directory) : QString();
    for (const QString& name :
         {QStringLiteral("pipe"), QStringLiteral("device"), QStringLiteral("folder"), QStringLiteral("bare")})
        QVERIFY2(ImageLoader::findFile(name).isNull(), qPrintable(ImageLoader::findFile(name)));
    QVERIFY(ImageLoader::findFile(QStringLiteral("both")).endsWith(QStringLiteral("/both.gif")));
    // Reset, so the tests that follow search only the current directory again.
    m_UserImagePath.clear();
    m_InternalImagePath.clear();
}

void TestImageLoader::iconSizes_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("extraAttributes");
    QTest::addColumn<QSize>("delivered");
    // An icon's longer side is bounded to 16 pixels and the aspect is kept, so 40 by 20 becomes 16
    // by 8. A picture already smaller stays as it is. With fitToButton, a 64 by 64 picture in a 30
    // by 30 button comes out at 22 by 22.
    QTest::newRow("32 by 32 to 16 by 16") << QSize(32, 32) << QString() << QSize(16, 16);
    QTest::newRow("10 by 12 stays") << QSize(10, 12) << QString() << QSize(10, 12);
    QTest::newRow("40 by 20 keeps its aspect") << QSize(40, 20) << QString() << QSize(16, 8);
    QTest::newRow("fitted to a button without text")
        << QSize(64, 64) << QStringLiteral("{fitToButton \"1\"}") << QSize(22, 22);
}

void TestImageLoader::iconSizes()
{
    QFETCH(QSize, size);
    QFETCH(QString, extraAttributes);
    QFETCH(QSize, delivered);
    // The size and the data tag go into the name, so each row writes its own file. Otherwise the
    // per-process cache tested in cachedOncePerProcess could hand back an earlier row's picture.
    const QString name =
        QStringLiteral("sized_%1x%2_%3").arg(size.width()).arg(size.height()).arg(QTest::currentDataTag());
    QVERIFY(writeImage(path(name + QStringLiteral(".png")), size));
    PictureNode* node = pictureWith(QStringLiteral("{image \"%1\"} %2").arg(path(name), extraAttributes));
    QVERIFY(node);
    if (!extraAttributes.isEmpty()) {
        // A button of 30 by 30 pixels: its picture is fitted when asked again.
        node->button()->setFixedSize(30, 30);
        // The picture is loaded a second time, now that the button has its fixed size.
        node->view()->loadImage(node, path(name));
    }
    // imageName keeps the name as it was given, without the extension the search added.
    QCOMPARE(node->imageName(), path(name));
    QCOMPARE(node->pixmap().size(), delivered);
}

void TestImageLoader::whatIsAUrl_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("url");
    // Only http and https with a non-empty host count as URLs. The scheme is matched without
    // regard to case, and a port is allowed.
    QTest::newRow("http") << QStringLiteral("http://pics.test/a.png") << true;
    QTest::newRow("https, capitals") << QStringLiteral("HTTPS://pics.test:8443/a") << true;
    QTest::newRow("word beginning with http") << QStringLiteral("httpdLogo") << false;
    QTest::newRow("folder beginning with http") << QStringLiteral("https/logo.png") << false;
    QTest::newRow("no host") << QStringLiteral("http:///a.png") << false;
    QTest::newRow("other scheme") << QStringLiteral("ftp://pics.test/a.png") << false;
    QTest::newRow("host without scheme") << QStringLiteral("//pics.test/a.png") << false;
}

void TestImageLoader::whatIsAUrl()
{
    QFETCH(QString, name);
    QFETCH(bool, url);
    QCOMPARE(ImageLoader::isHttpUrl(name), url);
}

void TestImageLoader::standIns_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    // A missing file gives a 12 by 10 picture named "__dot__dot", whose pixels the ellipsis test
    // checks. An empty name gives an empty picture named "__empty_bitmap".
    QTest::newRow("missing: the dots") << "no-such-picture"
                                       << "__dot__dot" << QSize(12, 10);
    QTest::newRow("empty name: nothing") << ""
                                         << "__empty_bitmap" << QSize();
}

void TestImageLoader::standIns()
{
    QFETCH(QString, image);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    PictureNode* node = pictureWith(QStringLiteral("{image \"%1\"}").arg(image));
    QVERIFY(node);
    QCOMPARE(node->imageName(), name);
    // An invalid expected size stands for a null pixmap, whose size() is 0 by 0.
    QCOMPARE(node->pixmap().size(), size.isValid() ? size : QSize(0, 0));
}

// The picture is loaded, its file is deleted, and it is loaded again in a new application. The
// second node still shows colour 1, 2, 3, so the picture came from a cache that outlives the first
// application.
void TestImageLoader::cachedOncePerProcess()
{
    QVERIFY(writeImage(path("once.png"), QSize(8, 8), qRgb(1, 2, 3)));
    QVERIFY(pictureWith(QStringLiteral("{image \"%1\"}").arg(path("once"))));
    QVERIFY(QFile::remove(path("once.png")));
    PictureNode* node = pictureWith(QStringLiteral("{image \"%1\"}").arg(path("once")));
    QVERIFY(node);
    QCOMPARE(node->imageName(), path("once"));
    QCOMPARE(node->pixmap().toImage().pixel(0, 0), qRgb(1, 2, 3));
}

void TestImageLoader::ellipsis()
{
    const QList<QRgb> pixels = pixelsOf(ellipsisPixmap());
    QCOMPARE(pixels.size(), 120);
    // Three 2 by 2 black dots sit in rows 7 and 8, at columns 1 and 2, 5 and 6, and 9 and 10. For
    // example, x = 5 gives 5 % 4 = 1, which is a dot. Everything else is transparent.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool dot = (y == 7 || y == 8) && (x % 4 == 1 || x % 4 == 2);
            QCOMPARE(pixels.at(y * 12 + x), dot ? qRgb(0, 0, 0) : transparent);
        }
}

void TestImageLoader::disabledLook_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QList<QRgb>>("expected");
    // Grey values 0, 255, 142 and 192 become 144 (the darkest), 229 (90 %), 184 (130 %) and 240 (the lightest).
    QTest::newRow("opaque") << imageOf({qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(100, 150, 200), lightGrey}, 2,
                                       QImage::Format_RGB32)
                            << QList<QRgb>{grey(144), grey(229), grey(184), grey(240)};
    // Alpha 200 lifts grey 142 by 55 to 197: 256 by 130 %, limited to 240. Alpha 100 and 0 are
    // transparent; grey 50 gives 80 (160 %), raised to 144.
    QTest::newRow("alpha") << imageOf(
        {qRgba(100, 150, 200, 200), qRgba(100, 150, 200, 100), qRgba(10, 10, 10, 0), qRgba(50, 50, 50, 255)}, 2,
        QImage::Format_ARGB32)
                           << QList<QRgb>{grey(240), transparent, transparent, grey(144)};
    // Light grey in more than 10 pixels and 2 corners is the background: cut away.
    QList<QRgb> background(16, lightGrey);
    // One black pixel at row 1, column 1 leaves 15 of the 16 pixels light grey, including all four
    // corners.
    background[5] = qRgb(0, 0, 0);
    QList<QRgb> cut(16, transparent);
    cut[5] = grey(144);
    QTest::newRow("light grey background") << imageOf(background, 4, QImage::Format_RGB32) << cut;
    // With one light grey corner it stays.
    QList<QRgb> oneCorner = background;
    // Indices 3, 12 and 15 are the top-right, bottom-left and bottom-right corners. Turning them
    // white leaves only corner 0 light grey, so no background is cut.
    oneCorner[3] = oneCorner[12] = oneCorner[15] = qRgb(255, 255, 255);
    QList<QRgb> kept(16, grey(240));
    kept[5] = grey(144);
    // The white corners become grey 229, as white does in the opaque row.
    kept[3] = kept[12] = kept[15] = grey(229);
    QTest::newRow("one light grey corner") << imageOf(oneCorner, 4, QImage::Format_RGB32) << kept;
}

void TestImageLoader::disabledLook()
{
    QFETCH(QImage, image);
    QFETCH(QList<QRgb>, expected);
    // The comparison goes through pixelsOf, so every fully transparent result pixel compares as 0.
    QCOMPARE(pixelsOf(disabledPixmap(QPixmap::fromImage(image))), expected);
}

void TestImageLoader::activeLook_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QList<QRgb>>("expected");
    // Every channel 30 higher, at most 255; alpha above 0 is opaque.
    QTest::newRow("alpha") << imageOf(
        {qRgba(100, 150, 200, 255), qRgba(240, 250, 255, 60), qRgba(9, 9, 9, 0), qRgba(0, 0, 0, 255)}, 2,
        QImage::Format_ARGB32)
                           << QList<QRgb>{qRgb(130, 180, 230), qRgb(255, 255, 255), transparent, qRgb(30, 30, 30)};
    // Without transparency the corner colour is cut away from the edges.
    QList<QRgb> framed(9, qRgb(200, 0, 0));
    // Only the centre of the 3 by 3 image differs. The eight edge pixels share the corner colour,
    // which is the one the mask removes.
    framed[4] = qRgb(0, 100, 0);
    QList<QRgb> lighter(9, transparent);
    // The centre's channels are each lifted by 30, giving 30, 130, 30.
    lighter[4] = qRgb(30, 130, 30);
    QTest::newRow("heuristic mask") << imageOf(framed, 3, QImage::Format_RGB32) << lighter;
}

void TestImageLoader::activeLook()
{
    QFETCH(QImage, image);
    QFETCH(QList<QRgb>, expected);
    QCOMPARE(pixelsOf(activePixmap(QPixmap::fromImage(image))), expected);
}

QTEST_MAIN(TestImageLoader)
#include "tst_imageloader.moc"
