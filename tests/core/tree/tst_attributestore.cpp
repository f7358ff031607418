// A node's attributes: found by name, walked in the order of their names as
// a map would walk them, replaced in place, and copied apart.

#include <QTest>

#include "core/tree/AttributeStore.h"

// Compares AttributeStore against a QMap holding the same pairs, as the reference for order,
// lookup and copy behaviour.
class TestAttributeStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void walkedInNameOrder_data();
    void walkedInNameOrder();
    void insertReplaces();
    void absentIsNull();
    void removeForgetsOnlyThatName();
    void copyStaysApart();
};

void TestAttributeStore::walkedInNameOrder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::newRow("in order") << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // The names are given in descending order, so a store that kept insertion order would fail.
    QTest::newRow("reversed") << QStringList{QStringLiteral("width"), QStringLiteral("value"), QStringLiteral("name"),
                                             QStringLiteral("colName")};
    // Upper case sorts before lower case, an underscore between them.
    QTest::newRow("case and underscore") << QStringList{QStringLiteral("value"), QStringLiteral("_NodeName"),
                                                        QStringLiteral("Value"), QStringLiteral("idRef")};
    // The empty name and names that are prefixes of each other sort as a QMap sorts them: "",
    // "pos", "posX", "posXY".
    QTest::newRow("prefixes") << QStringList{QStringLiteral("posXY"), QStringLiteral("pos"), QStringLiteral("posX"),
                                             QStringLiteral("")};
}

void TestAttributeStore::walkedInNameOrder()
{
    QFETCH(QStringList, names);
    // The map's ascending keys() give the walk order the store must match.
    QMap<QString, QString> map;
    AttributeStore store;
    for (const QString& name : std::as_const(names)) {
        map.insert(name, name + QStringLiteral("!"));
        store.insert(name, name + QStringLiteral("!"));
    }
    QCOMPARE(store.toMap(), map);
    QStringList walked;
    // Walking the store yields entries with a name and a value, in name order.
    for (const auto& [name, value] : store) {
        QCOMPARE(value, map.value(name));
        walked.append(name);
    }
    QCOMPARE(walked, map.keys());
    // Building a store from a QMap and turning it back into one gives an equal map.
    QCOMPARE(AttributeStore(map).toMap(), map);
    for (const QString& name : std::as_const(names))
        QCOMPARE(store.value(name), name + QStringLiteral("!"));
}

void TestAttributeStore::insertReplaces()
{
    AttributeStore store;
    store.insert(QStringLiteral("value"), QStringLiteral("one"));
    store.insert(QStringLiteral("name"), QStringLiteral("f"));
    store.insert(QStringLiteral("value"), QStringLiteral("two"));
    // Inserting an existing name replaces its value in place, so the size stays at 2.
    QCOMPARE(store.size(), 2);
    QCOMPARE(store.value(QStringLiteral("value")), QStringLiteral("two"));
    QCOMPARE(store.find(QStringLiteral("value"))->name, QStringLiteral("value"));
}

void TestAttributeStore::absentIsNull()
{
    AttributeStore store;
    // An absent name gives a null QString, while a stored "" gives an empty but non-null one, so
    // the two cases stay distinguishable.
    QVERIFY(store.value(QStringLiteral("text")).isNull());
    store.insert(QStringLiteral("text"), QStringLiteral(""));
    QVERIFY(store.contains(QStringLiteral("text")));
    QVERIFY(!store.value(QStringLiteral("text")).isNull());
    // Neither a prefix of a stored name nor a longer name matches: contains is false and find
    // returns nullptr.
    QVERIFY(!store.contains(QStringLiteral("tex")));
    QCOMPARE(store.find(QStringLiteral("texts")), nullptr);
}

void TestAttributeStore::removeForgetsOnlyThatName()
{
    AttributeStore store;
    store.insert(QStringLiteral("pos"), QStringLiteral("1"));
    store.insert(QStringLiteral("posX"), QStringLiteral("2"));
    store.insert(QStringLiteral("value"), QStringLiteral("3"));
    // An absent name, even one that others begin with, removes nothing.
    store.remove(QStringLiteral("po"));
    store.remove(QStringLiteral("width"));
    QCOMPARE(store.size(), 3);
    store.remove(QStringLiteral("pos"));
    QCOMPARE(store.size(), 2);
    QVERIFY(!store.contains(QStringLiteral("pos")));
    QVERIFY(store.value(QStringLiteral("pos")).isNull());
    QCOMPARE(store.value(QStringLiteral("posX")), QStringLiteral("2"));
    QCOMPARE(store.value(QStringLiteral("value")), QStringLiteral("3"));
}

void TestAttributeStore::copyStaysApart()
{
    AttributeStore store;
    store.insert(QStringLiteral("value"), QStringLiteral("one"));
    // The copy is taken before the changes, and later inserts into store must not show in it.
    const AttributeStore copy = store;
    store.insert(QStringLiteral("value"), QStringLiteral("two"));
    store.insert(QStringLiteral("hidden"), QStringLiteral("1"));
    QCOMPARE(copy.size(), 1);
    QCOMPARE(copy.value(QStringLiteral("value")), QStringLiteral("one"));
    QCOMPARE(store.value(QStringLiteral("value")), QStringLiteral("two"));
}

// No application object is created, since these tests need no event loop or widgets.
QTEST_APPLESS_MAIN(TestAttributeStore)
#include "tst_attributestore.moc"
