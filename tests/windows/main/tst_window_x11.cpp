// On a real X server: a window's styled background picture shows behind its
// form, and the window manager's close button asks the ZRE, which decides.

#include <QDir>
#include <QImage>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/TemporarySettings.h"
#include "tests/support/XInput.h"
#include "tests/windows/WindowsTestSupport.h"
#include "tests/windows/main/WindowTestNodes.h"
#include "windows/main/FMainWindow.h"
#include "windows/main/FScrollView.h"
#include "windows/main/FormNode.h"
#include "windows/main/WindowNode.h"

namespace {
// Each row of the picture has a colour of its own, so a picture painted from another origin shows.
QColor pictureRow(int y)
{
    return QColor(200, (y % 64) * 4, 40);
}
} // namespace

class TestWindowX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void backgroundPictureBehindForm();
    void windowManagerCloseAsksTheZre();

private:
    TemporarySettings m_Settings;
    QTemporaryDir m_Dir;
    QString m_PreviousDirectory;
};

void TestWindowX11::initTestCase()
{
    wireLayersOnce();
    registerWindowTestNodes();
    QVERIFY(m_Dir.isValid());
    m_PreviousDirectory = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_Dir.path()));
    // Pictures are found in the current directory.
    QImage picture(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixelColor(x, y, pictureRow(y));
    }
    QVERIFY(picture.save(QStringLiteral("paper.png"), "PNG"));
}

void TestWindowX11::cleanupTestCase()
{
    QDir::setCurrent(m_PreviousDirectory);
}

void TestWindowX11::backgroundPictureBehindForm()
{
    ClientHarness client;
    TestApplication app(client);
    QVERIFY(app.isConnected());
    QVERIFY(app.build(QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {currentWindow \"1\"}} {%1 "
                                     "{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {{Grid 3 {} {{FormField 4 "
                                     "{{posY \"0\"}} {}}}}}}}}}}}}\n")
                          .arg(windowStyle(10, QStringLiteral("backgroundImage"), QStringLiteral("paper"))),
                      4));
    FMainWindow* window = static_cast<WindowNode*>(app.node(1))->mainWindow();
    QTRY_VERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // A menu bar puts the form below the window's top edge.
    window->menuBar()->addMenu(QStringLiteral("File"));
    FScrollView* scrollView = static_cast<FormNode*>(app.node(2))->scrollView();
    QVERIFY(scrollView);
    QTRY_VERIFY(scrollView->isSettled());
    QWidget* viewport = scrollView->viewport();
    QTRY_VERIFY(viewport->mapTo(window, QPoint()).y() > 0);
    // The form's margins, where no field lies: the window's own picture shows through form and
    // viewport, lined up with the window.
    const QImage shot = XInput::grab(viewport);
    QVERIFY(!shot.isNull());
    for (const QPoint point : {QPoint(2, 2), QPoint(2, 5), QPoint(shot.width() - 3, shot.height() - 3)})
        QCOMPARE(shot.pixelColor(point), pictureRow(viewport->mapTo(window, point).y()));
}

void TestWindowX11::windowManagerCloseAsksTheZre()
{
    ClientHarness client;
    TestApplication app(client);
    QVERIFY(app.isConnected());
    QVERIFY(app.build(QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {currentWindow \"1\"}} {{Window 1 "
                                     "{{name \"w\"}} {{Form 2 {{name \"f\"}} {}} {Dialog 20 {{active \"1\"}} {{Action "
                                     "21 {{name \"close\"} {active \"1\"}} {}}}}}}}}}\n"),
                      21));
    FMainWindow* window = static_cast<WindowNode*>(app.node(1))->mainWindow();
    QTRY_VERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(XInput::closeByWindowManager(window));
    const QString event = app.zre().readEvent();
    QVERIFY2(event.contains(QStringLiteral("{ ActionEvent 0 { { idRef \"21\"} } } ")), qPrintable(event));
    // The window stays until the ZRE removes it.
    XInput::settle();
    QVERIFY(window->isVisible());
    QVERIFY(app.node(1));
    app.zre().sendCommand(QStringLiteral("om 1 {{rn 1}}\n"));
    QTRY_VERIFY(!app.node(1));
}

QTEST_MAIN(TestWindowX11)
#include "tst_window_x11.moc"
