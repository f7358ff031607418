// The Canvas on a real X server: real clicks on shapes send the keys they name, a right click elsewhere
// opens the menu of the application's actions, the drawing shows fills, black rings and texts at their
// anchors, and resting the mouse on a shape shows its comment.

#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QTest>
#include <QToolTip>

#include "fields/canvas/CanvasGeometry.h"
#include "fields/canvas/CanvasNode.h"
#include "fields/canvas/FCanvasView.h"
#include "tests/fields/FieldsTestSupport.h"
#include "tests/support/TemporarySettings.h"
#include "tests/support/XInput.h"

namespace {
const QString shapes = QStringLiteral(
    "{CanvasCircle 10 {{startX \"100\"} {startY \"900\"} {diameter \"300\"} {fillColor \"red\"} "
    "{acceleratorKey1 \"F5\"} {acceleratorKey3 \"F8\"} {comment \"Red circle\"}} {}} "
    "{CanvasRectangle 11 {{startX \"500\"} {startY \"500\"} {endX \"900\"} {endY \"100\"} {fillColor \"blue\"} "
    "{acceleratorKey1 \"F6\"}} {}} "
    "{CanvasRectangle 12 {{startX \"700\"} {startY \"300\"} {endX \"950\"} {endY \"50\"} {fillColor \"yellow\"} "
    "{acceleratorKey1 \"F7\"}} {}} "
    "{CanvasText 13 {{text \"Hello\"} {startX \"300\"} {startY \"300\"} {anchor \"ne\"} {fillColor \"magenta\"}} {}}");

QString keyEvent(const QString& key, int id)
{
    return QStringLiteral("{ KeyEvent 0 { { keyName \"%1\"}  { idRef \"%2\"} } } ").arg(key).arg(id);
}

bool isMagenta(QRgb pixel)
{
    return qRed(pixel) > 180 && qGreen(pixel) < 100 && qBlue(pixel) > 180;
}
} // namespace

class TestCanvasX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void clicksSendKeys();
    void rightClickOpensActionMenu();
    void pixels();
    void hoverShowsComment();

private:
    FCanvasView* view() const { return static_cast<CanvasNode*>(m_App->node(3))->canvasView(); }
    // The position in the viewport of a point of the drawing.
    QPoint at(int canvasX, int canvasY) const { return view()->mapFromScene(QPointF(canvasX, canvasY)); }
    bool click(int canvasX, int canvasY, int button = 1)
    {
        return XInput::click(view()->viewport(), at(canvasX, canvasY), button);
    }
    QString nextEvents(int command);

    TemporarySettings m_Settings;
    std::unique_ptr<ClientHarness> m_Client;
    std::unique_ptr<TestApplication> m_App;
};

void TestCanvasX11::initTestCase()
{
    wireLayersOnce();
}

void TestCanvasX11::init()
{
    m_Client = std::make_unique<ClientHarness>();
    m_App = std::make_unique<TestApplication>(*m_Client);
    QVERIFY(m_App->isConnected());
    const QString tree =
        QStringLiteral(
            "om 0 {{an 0 UserInterface 0 {{name \"app\"} {runtimeStatus \"interactive\"} {currentWindow \"1\"}} "
            "{{Window 1 {{name \"w\"}} {{Form 2 {{name \"f\"}} {{Grid 5 {} {{Canvas 3 {{width \"90\"} {height \"30\"}} "
            "{%1}}}}}}}} {Dialog 20 {{active \"1\"}} {{Action 21 {{name \"save\"} {text \"Save\"} {active \"1\"}} "
            "{}}}}}}}\n")
            .arg(shapes);
    QVERIFY(m_App->build(tree, 13));
    QWidget* window = m_App->node(1)->widget();
    // Windows are shown once the command is done.
    QTRY_VERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(XInput::activate(window));
    QTRY_VERIFY(view()->transform().m11() > 0.3);
}

void TestCanvasX11::cleanup()
{
    m_App.reset();
    m_Client.reset();
}

QString TestCanvasX11::nextEvents(int command)
{
    const QString sent = m_App->nextEvents();
    m_App->zre().sendCommand(QStringLiteral("om %1 {}\n").arg(command));
    return sent;
}

void TestCanvasX11::clicksSendKeys()
{
    // The circle's centre lies at (250, 250) of the drawing.
    QVERIFY(click(250, 250));
    QCOMPARE(nextEvents(1), keyEvent(QStringLiteral("F5"), 10));
    QVERIFY(click(250, 250, 3));
    QCOMPARE(nextEvents(2), keyEvent(QStringLiteral("F8"), 10));
    // Where the rectangles overlap the one placed later takes the click.
    QVERIFY(click(600, 600));
    QCOMPARE(nextEvents(3), keyEvent(QStringLiteral("F6"), 11));
    QVERIFY(click(800, 800));
    QCOMPARE(nextEvents(4), keyEvent(QStringLiteral("F7"), 12));
    // A left click outside every shape sends nothing, nor does one on a text.
    QVERIFY(click(950, 100));
    QVERIFY(m_App->zre().readAvailable(300).isEmpty());
}

void TestCanvasX11::rightClickOpensActionMenu()
{
    // The rectangle names no key for the right button.
    QVERIFY(click(600, 600, 3));
    QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QAction* save = nullptr;
    for (QAction* action : menu->actions())
        if (action->text().startsWith(QLatin1String("Save")))
            save = action;
    QVERIFY(save);
    QVERIFY(XInput::click(menu, menu->actionGeometry(save).center()));
    QCOMPARE(nextEvents(1), QStringLiteral("{ ActionEvent 0 { { idRef \"21\"} } } "));
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void TestCanvasX11::pixels()
{
    FCanvasView* shown = view();
    QTRY_VERIFY(shown->updateCount() > 0);
    const QImage image = XInput::grab(shown->viewport());
    QCOMPARE(image.pixelColor(at(250, 250)), QColor(Qt::red));
    QCOMPARE(image.pixelColor(at(600, 600)), QColor(Qt::blue));
    QCOMPARE(image.pixelColor(at(800, 800)), QColor(Qt::yellow));
    // The black ring around the fill: a few units inside the circle's edge at its left.
    QCOMPARE(image.pixelColor(at(104, 250)), QColor(Qt::black));
    QCOMPARE(image.pixelColor(at(96, 250)), shown->canvas()->backgroundBrush().color());
    // "ne": the text ends at its start point (300, 700 of the drawing) and hangs one line below it.
    const QFontMetrics metrics(shown->font());
    const int frame = shown->frameWidth();
    const QPoint origin =
        canvasGeometry::textOrigin(QStringLiteral("ne"), QPoint(300, 300), shown->viewport()->size(), frame,
                                   QSize(metrics.horizontalAdvance(QStringLiteral("Hello")), metrics.height()))
        - QPoint(frame, frame);
    const QRect box(origin.x(), origin.y() - metrics.ascent(), metrics.horizontalAdvance(QStringLiteral("Hello")),
                    metrics.height());
    const QPoint start = at(300, 700);
    QVERIFY(box.right() <= start.x() + 1);
    QVERIFY(box.top() >= start.y() - 3);
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isMagenta(image.pixel(x, y)))
                ++(box.adjusted(-1, -1, 1, 1).contains(x, y) ? inside : outside);
    QVERIFY2(inside > 10, qPrintable(QString::number(inside)));
    QCOMPARE(outside, 0);
}

void TestCanvasX11::hoverShowsComment()
{
    const QPoint global = view()->viewport()->mapToGlobal(at(250, 250));
    QVERIFY(XInput::run({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())}));
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Red circle"));
    QVERIFY(QToolTip::isVisible());
}

QTEST_MAIN(TestCanvasX11)
#include "tst_canvas_x11.moc"
