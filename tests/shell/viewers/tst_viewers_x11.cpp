// The debug viewers on a real X server, driven as a developer drives them: the debug gesture on a
// field opens the node viewer on it and its blink leaves the field's pixels as they were, and so does a
// second gesture that follows the first at once (the window system's double click); "Toggle
// Visibility" from the context menu hides the field and tells the runtime system nothing; the widget
// viewer's context menu puts the exact qa_ line on the clipboard, as another program reads it; and the
// viewer comes back where it was left after the client started anew.

#include <QClipboard>
#include <QElapsedTimer>
#include <QMenu>
#include <QProcess>
#include <QTest>

#include "core/settings/AppSettings.h"
#include "core/tree/Node.h"
#include "fields/base/FWidget.h"
#include "tests/shell/viewers/ViewerTestSupport.h"
#include "tests/support/TemporarySettings.h"
#include "tests/support/XInput.h"

namespace {
constexpr int blinkTimeout = 10000;

// Right clicks with the modifier keys held down, through the window system.
bool gesture(QWidget* widget, const QStringList& modifiers, QPoint position = QPoint(4, 4), int clicks = 1)
{
    for (const QString& key : modifiers) {
        if (!XInput::run({QStringLiteral("keydown"), key}))
            return false;
    }
    const bool clicked = XInput::click(widget, position, 3, clicks);
    for (const QString& key : modifiers)
        XInput::run({QStringLiteral("keyup"), key});
    return clicked;
}

bool debugGesture(QWidget* widget)
{
    return gesture(widget, {QStringLiteral("ctrl")});
}

// The pointer away from everything the test looks at.
bool pointerAway()
{
    return XInput::run({QStringLiteral("mousemove"), QStringLiteral("1270"), QStringLiteral("1010")});
}

// Right-clicks the row and picks the entry of the menu that opens.
bool pickFromRowMenu(QTreeWidget* list, QTreeWidgetItem* row, const QString& text)
{
    const QRect rect = list->visualItemRect(row);
    if (!XInput::click(list->viewport(), rect.center(), 3))
        return false;
    QMenu* menu = nullptr;
    if (!QTest::qWaitFor([&menu] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        }))
        return false;
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return XInput::click(menu, menu->actionGeometry(action).center());
    }
    return false;
}

// The clipboard as another program reads it; the client serves it meanwhile.
QString clipboardOfX()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    QElapsedTimer clock;
    clock.start();
    while (!xclip.waitForFinished(5) && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

bool hasRed(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) == QColor(Qt::red))
                return true;
        }
    }
    return false;
}

// Whether the widget shows red on the screen before the viewer's blink ends.
bool redWhileBlinking(const ModelTreeViewer* viewer, QWidget* widget)
{
    while (viewer->isBlinking()) {
        if (hasRed(XInput::grab(widget)))
            return true;
    }
    return false;
}

// An application on screen whose field 4 stands clear of where the viewer will open.
bool showApplication(TestApplication& app)
{
    if (!app.build(fieldTree(viewerFields()), 6))
        return false;
    QWidget* field = fieldWidget(app, 4);
    if (!field || !QTest::qWaitFor([field] { return field->isVisible(); })
        || !QTest::qWaitForWindowExposed(field->window()))
        return false;
    const int below = field->mapToGlobal(QPoint(0, field->height())).y() + 40;
    AppSettings::instance()->writeValue(QStringLiteral("/debugTreePosX"), 0);
    AppSettings::instance()->writeValue(QStringLiteral("/debugTreePosy"), below);
    return below + 600 <= 1024;
}
} // namespace

class TestViewersX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void gestureOpensTheNodeViewerAndTheBlinkLeavesNoTrace();
    void quickSecondGestureOpensNoMenu();
    void toggleVisibilityHidesAndSendsNothing();
    void widgetViewerCopiesTheExactLine();
    void positionSurvivesARestart();
};

void TestViewersX11::initTestCase()
{
    Node::setDebugMode(true);
}

void TestViewersX11::gestureOpensTheNodeViewerAndTheBlinkLeavesNoTrace()
{
    ViewerSession session;
    TestApplication& app = session.app;
    QVERIFY(showApplication(app));
    // The first gesture leaves the application's window as it stays from now on: inactive.
    QWidget* field = fieldWidget(app, 3);
    QVERIFY(debugGesture(field));
    auto* viewer = shownViewer<ModelTreeViewer>();
    QVERIFY(viewer);
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->isBlinking(), blinkTimeout);
    QVERIFY(pointerAway());
    const QImage before = XInput::grab(field);

    QVERIFY(debugGesture(field));
    QCOMPARE(shownViewer<ModelTreeViewer>(), viewer);
    QTreeWidget* tree = viewerList(viewer, 0);
    QVERIFY(tree->currentItem());
    QCOMPARE(tree->currentItem()->text(1), QStringLiteral("3"));
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("FormField"));
    QVERIFY(pointerAway());
    // A loaded machine may grab the screen only between the red steps: the gesture blinks anew.
    bool red = redWhileBlinking(viewer, field);
    for (int again = 0; again < 5 && !red; ++again) {
        QVERIFY(debugGesture(field));
        QVERIFY(pointerAway());
        red = redWhileBlinking(viewer, field);
    }
    QVERIFY(red);
    QTRY_VERIFY_WITH_TIMEOUT(!viewer->isBlinking(), blinkTimeout);
    QCOMPARE(XInput::grab(field), before);
}

void TestViewersX11::quickSecondGestureOpensNoMenu()
{
    // Two debug clicks in quick succession: the window system reports the second as a double click.
    // It still shows the node, and the field's own menu does not open.
    ViewerSession session;
    TestApplication& app = session.app;
    QVERIFY(showApplication(app));
    QVERIFY(gesture(fieldWidget(app, 3), {QStringLiteral("ctrl")}, QPoint(4, 4), 2));
    QVERIFY(!QApplication::activePopupWidget());
    auto* viewer = shownViewer<ModelTreeViewer>();
    QVERIFY(viewer);
    QCOMPARE(viewerList(viewer, 0)->currentItem()->text(1), QStringLiteral("3"));
}

void TestViewersX11::toggleVisibilityHidesAndSendsNothing()
{
    ViewerSession session;
    TestApplication& app = session.app;
    QVERIFY(showApplication(app));
    QVERIFY(debugGesture(fieldWidget(app, 3)));
    auto* viewer = shownViewer<ModelTreeViewer>();
    QVERIFY(viewer);
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    QCOMPARE(app.zre().readAvailable(300), QByteArray());
    // The field's row, chosen with a click, then its context menu.
    QTreeWidget* tree = viewerList(viewer, 0);
    QTreeWidgetItem* row = rowWith(tree, QStringLiteral("4"), 1);
    QVERIFY(row);
    tree->scrollToItem(row);
    QVERIFY(XInput::click(tree->viewport(), tree->visualItemRect(row).center()));
    QTRY_COMPARE(tree->currentItem(), row);
    QVERIFY(pickFromRowMenu(tree, row, QStringLiteral("Toggle Visibility")));
    QWidget* field = fieldWidget(app, 4);
    QTRY_VERIFY(!field->isVisible());
    QCOMPARE(app.node(4)->attribute(QStringLiteral("hidden")), QStringLiteral("1"));
    QCOMPARE(app.zre().readAvailable(500), QByteArray());
}

void TestViewersX11::widgetViewerCopiesTheExactLine()
{
    ViewerSession session;
    TestApplication& app = session.app;
    QVERIFY(showApplication(app));
    QWidget* field = fieldWidget(app, 4);
    QVERIFY(gesture(field, {QStringLiteral("ctrl"), QStringLiteral("shift")}));
    auto* viewer = shownViewer<WidgetTreeView>();
    QVERIFY(viewer);
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    QCOMPARE(viewerList(viewer, 0)->currentItem()->text(1), field->objectName());
    QTreeWidget* attributes = viewerList(viewer, 1);
    QTreeWidgetItem* text = rowWith(attributes, QStringLiteral("text"), 0);
    QVERIFY(text);
    attributes->scrollToItem(text);
    QApplication::clipboard()->clear();
    QVERIFY(pickFromRowMenu(attributes, text, QStringLiteral("Copy qa_check... to clipboard")));
    QTRY_COMPARE(clipboardOfX(),
                 QStringLiteral("CALL qa_checkClientAttrOfObj(\"w_FormField_d\",\"text\",\"a \\\"b\\\"  \\\\c\")"));
}

void TestViewersX11::positionSurvivesARestart()
{
    TemporarySettings settings;
    const QPoint left(300, 260);
    {
        ClientHarness client;
        TestApplication app(client);
        QVERIFY(showApplication(app));
        QVERIFY(debugGesture(fieldWidget(app, 3)));
        auto* viewer = shownViewer<ModelTreeViewer>();
        QVERIFY(viewer);
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
        // Moved on the server, as a window manager moves it for the user.
        QVERIFY(XInput::run({QStringLiteral("windowmove"), QString::number(viewer->winId()), QString::number(left.x()),
                             QString::number(left.y())}));
        QTRY_COMPARE(viewer->pos(), left);
        client.remove(app.controller());
    }
    // The client ends and starts again: the store is written out and read anew.
    AppSettings::destroy();
    ClientHarness client;
    TestApplication app(client);
    QVERIFY(app.build(fieldTree(viewerFields()), 6));
    QWidget* field = fieldWidget(app, 3);
    QTRY_VERIFY(field->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(field->window()));
    QVERIFY(debugGesture(field));
    auto* viewer = shownViewer<ModelTreeViewer>();
    QVERIFY(viewer);
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    QTRY_COMPARE(viewer->pos(), left);
}

QTEST_MAIN(TestViewersX11)
#include "tst_viewers_x11.moc"
