// On a real X server: a container application's window is a real top-level
// window with the application's title, at the geometry stored for it.

#include <QProcess>
#include <QTest>

#include "core/settings/AppSettings.h"
#include "tests/support/TemporarySettings.h"
#include "tests/windows/WindowsTestSupport.h"
#include "windows/main/FMainWindow.h"
#include "windows/main/UserInterface.h"

namespace {
// What the X server says of the window: "x y width height" of its client area.
QString serverGeometry(WId window)
{
    QProcess info;
    info.start(QStringLiteral("xdotool"),
               {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)});
    if (!info.waitForFinished(5000))
        return QString();
    QStringList values;
    for (const QByteArray& line : info.readAllStandardOutput().split('\n')) {
        if (line.startsWith("X=") || line.startsWith("Y=") || line.startsWith("WIDTH=") || line.startsWith("HEIGHT="))
            values << QString::fromLatin1(line.mid(line.indexOf('=') + 1));
    }
    return values.join(QLatin1Char(' '));
}

QString windowName(WId window)
{
    QProcess info;
    info.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(window)});
    return info.waitForFinished(5000) ? QString::fromUtf8(info.readAllStandardOutput()).trimmed() : QString();
}
} // namespace

class TestRootWindowX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void windowAtStoredGeometry();

private:
    TemporarySettings m_Settings;
};

void TestRootWindowX11::initTestCase()
{
    wireLayersOnce();
}

void TestRootWindowX11::windowAtStoredGeometry()
{
    const QString key = QStringLiteral("/Application/orders/MDIContainer/orders/");
    AppSettings* settings = AppSettings::instance();
    settings->writeEntry(key + QStringLiteral("state"), QStringLiteral("normal"));
    settings->writeEntry(key + QStringLiteral("posX"), QStringLiteral("120"));
    settings->writeEntry(key + QStringLiteral("posY"), QStringLiteral("90"));
    settings->writeEntry(key + QStringLiteral("width"), QStringLiteral("700"));
    settings->writeEntry(key + QStringLiteral("height"), QStringLiteral("500"));

    ClientHarness client;
    TestApplication app(client);
    QVERIFY(app.isConnected());
    QVERIFY(app.build(QStringLiteral("om 0 {{an 0 UserInterface 0 {{type \"container\"} {name \"orders\"} {text "
                                     "\"Orders and Stock\"}} {}}}\n"),
                      0));
    FMainWindow* window = static_cast<UserInterface*>(app.node(0))->mainWindow();
    QTRY_VERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(window->isWindow());
    QCOMPARE(window->windowTitle(), QStringLiteral("Orders and Stock"));
    QTRY_COMPARE(windowName(window->winId()), QStringLiteral("Orders and Stock"));
    // No window manager runs on the test's server: the window stands exactly where it was put.
    QTRY_COMPARE(serverGeometry(window->winId()), QStringLiteral("120 90 700 500"));
}

QTEST_MAIN(TestRootWindowX11)
#include "tst_rootwindow_x11.moc"
