// Choosing entries by their first letters: the cyclic case-insensitive search and the 400 ms window
// in which typed letters extend the prefix, on a clock the test moves itself.

#include <QTest>

#include "fields/choice/TypeAhead.h"

class TestTypeAhead : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void prefixSearch_data();
    void prefixSearch();
    void typing_data();
    void typing();

private:
    // A fake clock in milliseconds, reset to 1000 before each test; each typed key adds its delay
    // to it.
    qint64 m_Now = 1000;
};

void TestTypeAhead::init()
{
    m_Now = 1000;
    // The clock lambda captures this, so cleanup installs an empty function again before the test
    // object is gone.
    TypeAhead::setClock([this] { return m_Now; });
}

void TestTypeAhead::cleanup()
{
    TypeAhead::setClock({});
}

void TestTypeAhead::prefixSearch_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("found");
    // Holds mixed case and an empty entry at index 4, which no non-empty prefix can match.
    const QStringList cities{"Berlin", "Bath", "Amsterdam", "bari", ""};
    QTest::newRow("first from start") << cities << "b" << 0 << 0;
    // The search includes the start index itself: from 1, Bath at 1 matches before any later
    // entry.
    QTest::newRow("cyclic after start") << cities << "b" << 1 << 1;
    // From 2, Amsterdam fails and bari at 3 matches BA once case is ignored.
    QTest::newRow("case ignored") << cities << "BA" << 2 << 3;
    // From 3, bari and the empty entry fail; the search wraps past the end to Berlin and Bath, and
    // finds Amsterdam at 2.
    QTest::newRow("wraps around") << cities << "am" << 3 << 2;
    QTest::newRow("no match") << cities << "z" << 0 << -1;
    QTest::newRow("start below 0 is 0") << cities << "b" << -1 << 0;
    QTest::newRow("start past the end is 0") << cities << "b" << 9 << 0;
    // An empty prefix matches at once, so the start index comes back unchanged.
    QTest::newRow("empty prefix gives start") << cities << "" << 3 << 3;
    QTest::newRow("no entries") << QStringList() << "b" << 0 << -1;
}

void TestTypeAhead::prefixSearch()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, prefix);
    QFETCH(int, start);
    QFETCH(int, found);
    QCOMPARE(findComboItemByPrefix(entries, prefix, start), found);
}

void TestTypeAhead::typing_data()
{
    // Keys as "letter@ms since the previous key"; the expected entry after each key.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QList<int>>("chosen");
    // b picks Bern at 0; a 100 ms later extends the prefix to ba, which first matches Basel at 2.
    QTest::newRow("b then a within the window") << "b@0 a@100" << QList<int>{0, 2};
    // After 500 ms the window is over, so b starts a new search after the current Bern and finds
    // Bonn at 1.
    QTest::newRow("pause starts a new search after the current") << "b@0 b@500" << QList<int>{0, 1};
    QTest::newRow("same letter quickly stays on the entry") << "b@0 b@100" << QList<int>{0, 0};
    // After ba has chosen Basel, bax matches nothing, so x is searched alone and finds Xanten at
    // 4.
    QTest::newRow("no longer match searches the letter alone") << "b@0 a@100 x@100" << QList<int>{0, 2, 4};
    // a at 399 ms is still inside the window and gives Basel; b comes exactly 400 ms later, so it
    // is searched alone from after Basel and finds Bari at 3. The window thus ends at 400 ms, not
    // after it.
    QTest::newRow("window is 400 ms") << "b@0 a@399 b@400" << QList<int>{0, 2, 3};
}

void TestTypeAhead::typing()
{
    QFETCH(QString, keys);
    QFETCH(QList<int>, chosen);
    const QStringList entries{"Bern", "Bonn", "Basel", "Bari", "Xanten"};
    TypeAhead typeAhead;
    // Starts with no entry chosen; the current text is passed as an empty string while current is
    // -1.
    int current = -1;
    const QStringList steps = keys.split(QLatin1Char(' '));
    // Each key step needs one expected entry; a mismatch here would otherwise read past the end of
    // chosen.
    QCOMPARE(steps.size(), chosen.size());
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QStringList parts = steps.at(i).split(QLatin1Char('@'));
        // Moves the clock by the key's delay before the key is handled, so keyTyped sees the time
        // that has passed since the previous key.
        m_Now += parts.at(1).toInt();
        const int found =
            typeAhead.keyTyped(entries, current, current >= 0 ? entries.at(current) : QString(), parts.at(0));
        QVERIFY2(found == chosen.at(i), qPrintable(QStringLiteral("key %1 gave %2").arg(i).arg(found)));
        // A failed search (-1) leaves the previous choice in place, as the next key's current
        // entry.
        if (found >= 0)
            current = found;
    }
}

// Only strings and the clock are involved, so a core application without GUI is enough.
QTEST_GUILESS_MAIN(TestTypeAhead)
#include "tst_typeahead.moc"
