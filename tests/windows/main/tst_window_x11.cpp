// On a real X server: a window's styled background picture shows behind its
// form and its tool bars, a hidden tool bar keeps its room, a window that may
// grow tells the window manager so (or, as an MDI child, follows a drag of its
// corner), the window manager's close button asks the ZRE, which decides, and
// a right click on the form offers the window's system entries.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "tests/support/TemporarySettings.h"
#include "tests/support/XInput.h"
#include "tests/windows/WindowsTestSupport.h"
#include "tests/windows/main/WindowTestNodes.h"
#include "windows/main/FMainWindow.h"
#include "windows/main/FScrollView.h"
#include "windows/main/FormNode.h"
#include "windows/main/WindowNode.h"
#include "windows/menus/ToolBar.h"

namespace {
// Each row of the picture has a colour of its own, so a picture painted from another origin shows.
QColor pictureRow(int y)
{
    return QColor(200, (y % 64) * 4, 40);
}

// A root of the given attributes and styles with the current Window 1, its Form 2 holding the content, and
// a global ToolBar 30 with one item.
QString windowTree(const QString& rootAttributes, const QString& styles, const QString& content = QString())
{
    return QStringLiteral("om 0 {{an 0 UserInterface 0 {{name \"app\"} {currentWindow \"1\"} %1} {%2 {ToolBar 30 {} "
                          "{{ToolBarItem 31 {{name \"save\"} {text \"Save\"}} {}}}} {Window 1 {{name \"w\"}} {{Form 2 "
                          "{{name \"f\"}} {%3}}}}}}}\n")
        .arg(rootAttributes, styles, content);
}

// The bits of _MOTIF_WM_HINTS by which a window manager offers to minimize and maximize a window.
constexpr quint32 minimizeAndMaximizeFunctions = 0x08 | 0x10;
constexpr quint32 minimizeAndMaximizeDecorations = 0x20 | 0x40;
} // namespace

class TestWindowX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void backgroundPictureBehindForm();
    void backgroundPictureBehindToolBar_data();
    void backgroundPictureBehindToolBar();
    void hiddenToolBarKeepsItsRoom();
    void sizableAuto_data();
    void sizableAuto();
    void windowManagerCloseAsksTheZre();
    void rightClickOffersSystemEntries();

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
                                     "{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {{Grid 3 {} {{Entry 4 "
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

void TestWindowX11::backgroundPictureBehindToolBar_data()
{
    QTest::addColumn<QString>("styledNode");
    QTest::newRow("the window's picture") << QStringLiteral("Window");
    QTest::newRow("the tool bar's own picture") << QStringLiteral("ToolBar");
}

void TestWindowX11::backgroundPictureBehindToolBar()
{
    // The window's picture shows through the bar, lined up with the window's; a bar's own picture starts
    // at the bar's corner.
    QFETCH(QString, styledNode);
    ClientHarness client;
    TestApplication app(client);
    QVERIFY(app.isConnected());
    const QString style = QStringLiteral("{Style 10 {{name \"%1\"}} {{StyleAttribute 11 {{name \"backgroundImage\"} "
                                         "{value \"paper\"}} {}}}}")
                              .arg(styledNode);
    QVERIFY(app.build(windowTree(QString(), style, QStringLiteral("{Entry 3 {} {}}")), 3));
    FMainWindow* window = static_cast<WindowNode*>(app.node(1))->mainWindow();
    QTRY_VERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    FToolBar* bar = static_cast<ToolBar*>(app.node(30))->toolBarIn(app.node(1));
    QVERIFY(bar);
    QTRY_VERIFY(bar->isVisible());
    QWidget* origin = styledNode == QLatin1String("Window") ? static_cast<QWidget*>(window) : bar;
    // Where no button lies.
    const QImage shot = XInput::grab(bar);
    QVERIFY(!shot.isNull());
    for (const QPoint point : {QPoint(shot.width() - 3, 2), QPoint(shot.width() - 3, shot.height() - 3)})
        QCOMPARE(shot.pixelColor(point), pictureRow(bar->mapTo(origin, point).y()));
}

void TestWindowX11::hiddenToolBarKeepsItsRoom()
{
    ClientHarness client;
    TestApplication app(client);
    QVERIFY(app.isConnected());
    QVERIFY(app.build(windowTree(QString(), windowStyle(10, QStringLiteral("ringMenuPosition"), QStringLiteral("top")),
                                 QStringLiteral("{Entry 3 {} {}}")),
                      3));
    FMainWindow* window = static_cast<WindowNode*>(app.node(1))->mainWindow();
    QTRY_VERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    FScrollView* form = static_cast<FormNode*>(app.node(2))->scrollView();
    FToolBar* bar = static_cast<ToolBar*>(app.node(30))->toolBarIn(app.node(1));
    QTRY_VERIFY(bar->isVisible() && form->isSettled());
    XInput::settle();
    const int top = form->mapTo(window, QPoint()).y();
    // Below the tool bar and the ring menu's bar.
    QVERIFY2(top >= 2 * bar->height(), qPrintable(QString::number(top)));
    app.zre().sendCommand(QStringLiteral("om 1 {{un 30 {{hidden \"1\"}}}}\n"));
    QTRY_VERIFY(!bar->isVisible());
    XInput::settle();
    QCOMPARE(form->mapTo(window, QPoint()).y(), top);
    app.zre().sendCommand(QStringLiteral("om 2 {{un 30 {{hidden \"0\"}}}}\n"));
    QTRY_VERIFY(bar->isVisible());
    XInput::settle();
    QCOMPARE(form->mapTo(window, QPoint()).y(), top);
}

void TestWindowX11::sizableAuto_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<bool>("sizable");
    QTest::addColumn<QStringList>("moreStyles");
    const QString table =
        QStringLiteral("{Table 3 {{tabName \"t\"} {size \"1\"} {pageSize \"1\"}} {{TableColumn 4 {{colName \"a\"}} "
                       "{{Edit 5 {} {}} {ValueList 6 {} {{Value 7 {} {}}}}}}}}");
    const QString textEdit = QStringLiteral("{FormField 3 {{name \"t.a\"}} {{TextEdit 4 {{stretch \"both\"}} {}}}}");
    const QString image = QStringLiteral("{Image 3 {{stretch \"y\"}} {}}");
    const QString fields = QStringLiteral("{FormField 3 {{name \"t.a\"}} {{Edit 4 {} {}}}}");
    for (const char* kind : {"top level", "MDI child"}) {
        QTest::addRow("%s with a table", kind) << table << true << QStringList();
        QTest::addRow("%s with a stretching text edit", kind) << textEdit << true << QStringList();
        QTest::addRow("%s with a stretching image", kind) << image << true << QStringList();
        QTest::addRow("%s with fields only", kind) << fields << false << QStringList();
    }
    QTest::newRow("MDI child with fields only, no system menu")
        << fields << false << QStringList{QStringLiteral("windowSystemMenu"), QStringLiteral("no")};
}

void TestWindowX11::sizableAuto()
{
    // A window whose "sizable" is "auto" may be resized when it holds something that may grow.
    QFETCH(QString, content);
    QFETCH(bool, sizable);
    QFETCH(QStringList, moreStyles);
    const bool mdiChild = QByteArray(QTest::currentDataTag()).startsWith("MDI child");
    ClientHarness client;
    TestApplication app(client);
    QVERIFY(app.isConnected());
    QVERIFY(app.build(
        windowTree(mdiChild ? QStringLiteral("{type \"container\"}") : QString(),
                   windowStyles(10, QStringList{QStringLiteral("sizable"), QStringLiteral("auto")} + moreStyles),
                   content),
        3));
    FMainWindow* window = static_cast<WindowNode*>(app.node(1))->mainWindow();
    QTRY_VERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window->window()));
    if (!mdiChild) {
        // What the window manager reads: the functions and decorations it offers.
        const QList<quint32> hints = XInput::windowProperty(window, "_MOTIF_WM_HINTS");
        QCOMPARE(hints.size(), 5);
        QCOMPARE((hints.at(1) & minimizeAndMaximizeFunctions) == minimizeAndMaximizeFunctions, sizable);
        QCOMPARE((hints.at(2) & minimizeAndMaximizeDecorations) == minimizeAndMaximizeDecorations, sizable);
        return;
    }
    // The user drags the frame's lower right corner.
    auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    QVERIFY(frame);
    QTRY_VERIFY(frame->isVisible());
    XInput::settle();
    const QSize before = frame->size();
    const QPoint corner(frame->width() - 2, frame->height() - 2);
    QVERIFY(XInput::drag(frame, corner, corner + QPoint(40, 30)));
    XInput::settle();
    if (sizable)
        QTRY_COMPARE(frame->size(), before + QSize(40, 30));
    else
        QCOMPARE(frame->size(), before);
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

void TestWindowX11::rightClickOffersSystemEntries()
{
    // A right click where the form shows no field opens the window's context menu, which holds the entries
    // that the window's system menu holds elsewhere.
    ClientHarness client;
    TestApplication app(client);
    QVERIFY(app.isConnected());
    QVERIFY(app.build(windowTree(QString(), QString(), QStringLiteral("{Entry 3 {} {}}")), 3));
    FMainWindow* window = static_cast<WindowNode*>(app.node(1))->mainWindow();
    QTRY_VERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    FScrollView* form = static_cast<FormNode*>(app.node(2))->scrollView();
    QTRY_VERIFY(form->isSettled());
    QStringList entries;
    QTimer menuWatch;
    connect(&menuWatch, &QTimer::timeout, this, [&entries] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (const QAction* entry : menu->actions())
            entries << entry->text();
        menu->close();
    });
    menuWatch.start(20);
    QVERIFY(XInput::click(form->viewport(), QPoint(2, 2), 3));
    QTRY_VERIFY(!entries.isEmpty());
    QVERIFY2(entries.contains(QStringLiteral("&HardCopy\tCtrl-Alt-P")), qPrintable(entries.join(QLatin1Char('|'))));
}

QTEST_MAIN(TestWindowX11)
#include "tst_window_x11.moc"
