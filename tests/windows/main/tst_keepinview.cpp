// How far the workspace and the form scroll to keep the focused field in view: a field past an edge comes
// back inside with a margin, one larger than the view shows its start, and the current row of a display
// array scrolls sideways only when its left edge left the view and the row fits.

#include <QTest>

#include "windows/main/KeepInView.h"

class TestKeepInView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void delta_data();
    void delta();
    void rowSideways_data();
    void rowSideways();
};

void TestKeepInView::delta_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("delta");
    // A view of 100 with a margin of 5.
    QTest::newRow("inside") << 10 << 20 << 0;
    QTest::newRow("touching both edges") << 0 << 100 << 0;
    QTest::newRow("past the far edge: its end comes back inside") << 90 << 20 << -15;
    QTest::newRow("past the far edge and larger than the view: its start shows") << 90 << 200 << -85;
    QTest::newRow("as large as the view: its start shows") << 10 << 100 << -5;
    QTest::newRow("before the near edge") << -30 << 20 << 35;
}

void TestKeepInView::delta()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(int, delta);
    QCOMPARE(keepInViewDelta(start, length, 100, 5), delta);
}

void TestKeepInView::rowSideways_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("sideways");
    // A view 100 wide.
    QTest::newRow("left edge in the view") << 10 << 50 << false;
    QTest::newRow("left edge in the view, right edge beyond it") << 80 << 50 << false;
    QTest::newRow("left edge at the view's edge") << 0 << 50 << true;
    QTest::newRow("left edge before the view") << -40 << 50 << true;
    QTest::newRow("left edge past the view") << 120 << 50 << true;
    QTest::newRow("as wide as the view") << -10 << 100 << true;
    QTest::newRow("wider than the view: it would jump to its other end") << -10 << 150 << false;
    QTest::newRow("wider than the view, past it") << 120 << 150 << false;
}

void TestKeepInView::rowSideways()
{
    QFETCH(int, left);
    QFETCH(int, width);
    QFETCH(bool, sideways);
    QCOMPARE(rowScrollsSideways(left, width, 100), sideways);
}

QTEST_MAIN(TestKeepInView)
#include "tst_keepinview.moc"
