// On a real X server: a window's styled background picture shows behind its
// form, and the window manager's close button asks the ZRE, which decides.

#include <QDir>
#include <QImage>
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
const QColor pictureColor(200, 30, 40);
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
    QImage picture(32, 32, QImage::Format_RGB32);
    picture.fill(pictureColor);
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
    FScrollView* scrollView = static_cast<FormNode*>(app.node(2))->scrollView();
    QVERIFY(scrollView);
    QTRY_VERIFY(scrollView->isSettled());
    // The form's margin, where no field lies: the window's picture shows through form and viewport.
    const QImage shot = XInput::grab(scrollView->viewport());
    QVERIFY(!shot.isNull());
    QCOMPARE(shot.pixelColor(2, 2), pictureColor);
    QCOMPARE(shot.pixelColor(shot.width() - 3, shot.height() - 3), pictureColor);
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
