// Where canvas shapes and texts lie: logical units of a 1000 by 1000 square with y upwards, turned into
// the drawing's units with y downwards, and the scale that fills a view.

#include <QTest>
#include <climits>

#include "fields/canvas/CanvasGeometry.h"

// Checks the canvasGeometry functions table by table: each _data slot declares columns and rows,
// and its partner fetches one row, calls one function and compares the result. Logical y runs
// upwards, so most expected y values are 1000 minus an input, and numbers beyond a million come
// back as plus or minus 1000000. Circles and ovals give an Ellipses with a centre, an outer size
// and an inner size 15 smaller but never below zero. Rectangles, lines and polygon vertices come
// back in drawing units, and scale and textOrigin place the square and its texts in a framed view.
// These two macros let QList<QPoint> and QList<QLine> serve as table columns.
Q_DECLARE_METATYPE(QList<QPoint>)
Q_DECLARE_METATYPE(QList<QLine>)

class TestCanvasGeometry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void circle_data();
    void circle();
    void oval_data();
    void oval();
    void rectangle_data();
    void rectangle();
    void line();
    void polygon_data();
    void polygon();
    void scale_data();
    void scale();
    void textAnchor_data();
    void textAnchor();
};

// Each expected centre is startX + diameter / 2 across and 1000 - startY + diameter / 2 down. For
// the INT_MIN row that is -1000000 - 500000 = -1500000 and 1001000 - 500000 = 501000.
void TestCanvasGeometry::circle_data()
{
    QTest::addColumn<int>("startX");
    QTest::addColumn<int>("startY");
    QTest::addColumn<int>("diameter");
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QSize>("inner");
    // "startY" is the top of the circle: its centre lies half the diameter below.
    QTest::newRow("top left at 100, 900")
        << 100 << 900 << 200 << QPoint(200, 200) << QSize(200, 200) << QSize(185, 185);
    // Halves are truncated: 31 / 2 = 15 gives the centre (15, 15), and the inner size is 31 - 15 =
    // 16.
    QTest::newRow("odd diameter") << 0 << 1000 << 31 << QPoint(15, 15) << QSize(31, 31) << QSize(16, 16);
    QTest::newRow("diameter 15: only the black disk")
        << 500 << 500 << 15 << QPoint(507, 507) << QSize(15, 15) << QSize(0, 0);
    // An inner size of 4 - 15 = -11 is clamped to 0.
    QTest::newRow("below 15: empty fill, never negative")
        << 500 << 500 << 4 << QPoint(502, 502) << QSize(4, 4) << QSize(0, 0);
    // With no diameter the centre is the start point with y flipped: 1000 - 10 = 990.
    QTest::newRow("diameter 0") << 10 << 10 << 0 << QPoint(10, 990) << QSize(0, 0) << QSize(0, 0);
    // A negative diameter moves the centre back, to 300 - 20 = 280 and 700 - 20 = 680, while both
    // sizes use its magnitude: 40 and 40 - 15 = 25.
    QTest::newRow("negative diameter") << 300 << 300 << -40 << QPoint(280, 680) << QSize(40, 40) << QSize(25, 25);
    // Numbers far out are taken a million units away: nothing overflows.
    QTest::newRow("farthest numbers") << INT_MIN << INT_MIN << INT_MIN << QPoint(-1500000, 501000)
                                      << QSize(1000000, 1000000) << QSize(999985, 999985);
}

void TestCanvasGeometry::circle()
{
    QFETCH(int, startX);
    QFETCH(int, startY);
    QFETCH(int, diameter);
    QFETCH(QPoint, centre);
    QFETCH(QSize, outer);
    QFETCH(QSize, inner);
    const canvasGeometry::Ellipses shape = canvasGeometry::circle(startX, startY, diameter);
    QCOMPARE(shape.centre, centre);
    QCOMPARE(shape.outer, outer);
    QCOMPARE(shape.inner, inner);
}

void TestCanvasGeometry::oval_data()
{
    QTest::addColumn<QRect>("corners");
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QSize>("inner");
    // QRect(startX, startY, endX, endY) stands for the four attributes.
    QTest::newRow("wide") << QRect(100, 800, 500, 600) << QPoint(300, 300) << QSize(400, 200) << QSize(385, 185);
    // Swapped corners give the same centre and sizes, so the order of start and end does not
    // matter.
    QTest::newRow("corners reversed") << QRect(500, 600, 100, 800) << QPoint(300, 300) << QSize(400, 200)
                                      << QSize(385, 185);
    // Both sides are under 15, so the inner size is 0. The centre takes truncated halves: x 3 / 2
    // = 1 and y 1000 - 5 / 2 = 998.
    QTest::newRow("integer halves") << QRect(0, 0, 3, 5) << QPoint(1, 998) << QSize(3, 5) << QSize(0, 0);
    // A zero height stays zero in both sizes while the width still loses 15.
    QTest::newRow("flat") << QRect(0, 500, 100, 500) << QPoint(50, 500) << QSize(100, 0) << QSize(85, 0);
}

void TestCanvasGeometry::oval()
{
    QFETCH(QRect, corners);
    QFETCH(QPoint, centre);
    QFETCH(QSize, outer);
    QFETCH(QSize, inner);
    // The QRect's width and height carry endX and endY as they were given, not sizes: QRect(100,
    // 800, 500, 600) passes 100, 800, 500, 600.
    const canvasGeometry::Ellipses shape =
        canvasGeometry::oval(corners.x(), corners.y(), corners.width(), corners.height());
    QCOMPARE(shape.centre, centre);
    QCOMPARE(shape.outer, outer);
    QCOMPARE(shape.inner, inner);
}

void TestCanvasGeometry::rectangle_data()
{
    QTest::addColumn<int>("startX");
    QTest::addColumn<int>("startY");
    QTest::addColumn<int>("endX");
    QTest::addColumn<int>("endY");
    QTest::addColumn<QRect>("drawn");
    // The drawn rectangle starts at (startX, 1000 - startY), with width endX - startX + 1 and
    // height startY - endY - 1. From 100, 800 to 300, 600 that is (100, 200), 201 and 199.
    QTest::newRow("from 100, 800 to 300, 600") << 100 << 800 << 300 << 600 << QRect(100, 200, 201, 199);
    // The same formulas give a single point width 1 and height -1.
    QTest::newRow("a single point") << 10 << 20 << 10 << 20 << QRect(10, 980, 1, -1);
    // Reversed corners are kept as they are: the width and height go negative, -199 and -201.
    QTest::newRow("corners reversed") << 300 << 600 << 100 << 800 << QRect(300, 400, -199, -201);
    // INT_MIN and INT_MAX become -1000000 and 1000000, so y is 1000 - 1000000, the width is
    // 2000001 and the height 1999999.
    QTest::newRow("farthest numbers") << INT_MIN << INT_MAX << INT_MAX << INT_MIN
                                      << QRect(-1000000, -999000, 2000001, 1999999);
}

void TestCanvasGeometry::rectangle()
{
    QFETCH(int, startX);
    QFETCH(int, startY);
    QFETCH(int, endX);
    QFETCH(int, endY);
    QFETCH(QRect, drawn);
    QCOMPARE(canvasGeometry::rectangle(startX, startY, endX, endY), drawn);
}

void TestCanvasGeometry::line()
{
    // Both ends flip y as 1000 - y and keep their order.
    QCOMPARE(canvasGeometry::line(0, 0, 1000, 1000), QLine(0, 1000, 1000, 0));
    QCOMPARE(canvasGeometry::line(250, 750, 250, 250), QLine(250, 250, 250, 750));
}

void TestCanvasGeometry::polygon_data()
{
    QTest::addColumn<QString>("xyList");
    QTest::addColumn<QList<QPoint>>("vertices");
    QTest::addColumn<QList<QLine>>("outline");
    // a, b and c are the drawing points of the pairs "100 200", "300 400" and "500 600": x is the
    // second number and y is 1000 minus the first.
    const QPoint a(200, 900);
    const QPoint b(400, 700);
    const QPoint c(600, 500);
    // Each pair is the vertical coordinate, then the horizontal one.
    QTest::newRow("three vertices") << "100 200 300 400 500 600" << QList<QPoint>{a, b, c}
                                    << QList<QLine>{{a, b}, {b, c}, {a, c}};
    // The outline joins consecutive vertices and then closes from the first to the last, so two
    // vertices give the same line twice.
    QTest::newRow("unpaired last number ignored")
        << "100 200 300 400 500" << QList<QPoint>{a, b} << QList<QLine>{{a, b}, {a, b}};
    QTest::newRow("several blanks") << "  100   200 300  400 " << QList<QPoint>{a, b} << QList<QLine>{{a, b}, {a, b}};
    // A word that is no number reads as 0, so the vertical 0 becomes y 1000.
    QTest::newRow("no number reads as 0") << "x 200" << QList<QPoint>{QPoint(200, 1000)} << QList<QLine>{};
    QTest::newRow("one vertex: no outline") << "100 200" << QList<QPoint>{a} << QList<QLine>{};
    QTest::newRow("no vertex") << "" << QList<QPoint>{} << QList<QLine>{};
    QTest::newRow("one number") << "100" << QList<QPoint>{} << QList<QLine>{};
    // 2147483647 and -2147483648 are clamped to 1000000 and -1000000. 99999999999 lies past the
    // range of int, so it reads as 0 like text and gives y 1000.
    QTest::newRow("farthest numbers") << "2147483647 -2147483648 99999999999 5"
                                      << QList<QPoint>{QPoint(-1000000, -999000), QPoint(5, 1000)}
                                      << QList<QLine>{{QPoint(-1000000, -999000), QPoint(5, 1000)},
                                                      {QPoint(-1000000, -999000), QPoint(5, 1000)}};
}

void TestCanvasGeometry::polygon()
{
    QFETCH(QString, xyList);
    QFETCH(QList<QPoint>, vertices);
    QFETCH(QList<QLine>, outline);
    QCOMPARE(canvasGeometry::polygonVertices(xyList), vertices);
    QCOMPARE(canvasGeometry::polygonOutline(vertices), outline);
}

void TestCanvasGeometry::scale_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("frame");
    QTest::addColumn<qreal>("scale");
    // The scale is the length less three frames, divided by 1000: (1003 - 3) / 1000 = 1.0 and (306
    // - 6) / 1000 = 0.3.
    QTest::newRow("1003 pixels, frame 1: 1.0") << 1003 << 1 << 1.0;
    QTest::newRow("306 pixels, frame 2: 0.3") << 306 << 2 << 0.3;
    QTest::newRow("no frame") << 500 << 0 << 0.5;
}

void TestCanvasGeometry::scale()
{
    QFETCH(int, length);
    QFETCH(int, frame);
    QFETCH(qreal, scale);
    QCOMPARE(canvasGeometry::scale(length, frame), scale);
    // Logical x 500 lands at half the scaled square.
    QCOMPARE(qRound(500 * canvasGeometry::scale(length, frame)), qRound((length - 3 * frame) / 2.0));
}

void TestCanvasGeometry::textAnchor_data()
{
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<QPoint>("origin");
    // A view whose visible part is 400 by 200 with a frame of 2; the start point (250, 500) lies at
    // 2 + 100 = 102 and 100 - 2 = 98; the text is 40 wide and 12 high.
    QTest::newRow("sw") << "sw" << QPoint(102, 98);
    // An anchor other than the eight named ones is placed like "sw".
    QTest::newRow("any other value") << "middle" << QPoint(102, 98);
    // An "e" moves the origin left by the whole width of 40, and an "s" or "n" alone by half of
    // it, 20. A "w" or "e" alone moves it down half the height, 6, and an "n" moves it down the
    // full 12.
    QTest::newRow("s") << "s" << QPoint(82, 98);
    QTest::newRow("se") << "se" << QPoint(62, 98);
    QTest::newRow("w") << "w" << QPoint(102, 104);
    QTest::newRow("e") << "e" << QPoint(62, 104);
    QTest::newRow("nw") << "nw" << QPoint(102, 110);
    QTest::newRow("n") << "n" << QPoint(82, 110);
    // Ends at the start point and hangs one line below it.
    QTest::newRow("ne") << "ne" << QPoint(62, 110);
}

void TestCanvasGeometry::textAnchor()
{
    QFETCH(QString, anchor);
    QFETCH(QPoint, origin);
    // The arguments are the anchor, the start point, the visible size, the frame and the text
    // size.
    QCOMPARE(canvasGeometry::textOrigin(anchor, QPoint(250, 500), QSize(400, 200), 2, QSize(40, 12)), origin);
}

// No QApplication is created: these functions run without one.
QTEST_APPLESS_MAIN(TestCanvasGeometry)
#include "tst_canvasgeometry.moc"
