// The callback record that extension modules receive, driven directly
// through the test module: values on the stack, counts, and buffers that are
// never written past their size. Built with nothing but the core, so that
// the sanitizer build (scripts/fuzz) runs it too.

#include <QCoreApplication>
#include <QLibrary>
#include <QTest>

#include "core/protocol/FrontCallStack.h"

class TestFrontCallStack : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void stringCapacity_data();
    void stringCapacity();
    void environmentCapacity_data();
    void environmentCapacity();
    void pushedLengths();
    void integers_data();
    void integers();
    void countsAndDepth();
    void emptyStackWritesNothing();

private:
    // Runs a function of the test module; its result.
    int call(const char* name);
    // The two values that "capacity" and "envcapacity" push: text, length answered.
    void takeReceived(QString* text, int* length);

    QLibrary m_Module;
};

void TestFrontCallStack::initTestCase()
{
    // Modules live beside the program.
    m_Module.setFileName(QCoreApplication::applicationDirPath() + QStringLiteral("/fctest"));
    QVERIFY2(m_Module.load(), qPrintable(m_Module.errorString()));
}

void TestFrontCallStack::cleanup()
{
    FrontCallStack::clear();
    FrontCallStack::setCounts(0, 0);
}

int TestFrontCallStack::call(const char* name)
{
    const auto function = reinterpret_cast<frontCallFunction>(m_Module.resolve(name));
    return function ? function(FrontCallStack::callbacks()) : -100;
}

void TestFrontCallStack::takeReceived(QString* text, int* length)
{
    const FrontCallValue lengthValue = FrontCallStack::pop();
    const FrontCallValue textValue = FrontCallStack::pop();
    *length = lengthValue.text.toInt();
    *text = textValue.text;
}

void TestFrontCallStack::stringCapacity_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("isNull");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QString>("received");
    // What *length answers: the bytes written, or the full length of a cut value.
    QTest::addColumn<int>("length");

    const QString sevenBytes = QStringLiteral("abcdefg");
    QTest::newRow("fills the buffer") << sevenBytes << false << 8 << sevenBytes << 7;
    QTest::newRow("one byte more than fits") << QStringLiteral("abcdefgh") << false << 8 << sevenBytes << 8;
    QTest::newRow("far more than fits") << QString(3000, QLatin1Char('x')) << false << 16
                                        << QString(15, QLatin1Char('x')) << 3000;
    // Longer than a 16-bit length can say: still not below any buffer size.
    QTest::newRow("beyond 16 bits") << QString(40000, QLatin1Char('x')) << false << 32767
                                    << QString(32766, QLatin1Char('x')) << 32767;
    // The euro sign takes three bytes: it is left out rather than cut.
    QTest::newRow("character kept whole") << QStringLiteral("ab\u20ac") << false << 5 << QStringLiteral("ab") << 5;
    QTest::newRow("character that fits") << QStringLiteral("ab\u20ac") << false << 6 << QStringLiteral("ab\u20ac") << 5;
    QTest::newRow("room for the NUL only") << sevenBytes << false << 1 << QString() << 7;
    QTest::newRow("no room") << sevenBytes << false << 0 << QString() << 7;
    QTest::newRow("null value") << QString() << true << 8 << QString() << 0;
    QTest::newRow("empty value") << QString() << false << 8 << QString() << 0;
}

void TestFrontCallStack::stringCapacity()
{
    QFETCH(QString, value);
    QFETCH(bool, isNull);
    QFETCH(int, capacity);
    QFETCH(QString, received);
    QFETCH(int, length);
    FrontCallStack::pushString(value, isNull);
    FrontCallStack::pushInteger(capacity, false);
    QCOMPARE(call("capacity"), 0);
    QString text;
    int answered = -1;
    takeReceived(&text, &answered);
    QCOMPARE(text, received);
    QCOMPARE(answered, length);
    QVERIFY(FrontCallStack::isEmpty());
}

void TestFrontCallStack::environmentCapacity_data()
{
    QTest::addColumn<int>("spare");
    QTest::addColumn<int>("cut");

    QTest::newRow("fills the buffer") << 1 << 0;
    QTest::newRow("one byte short") << 0 << 1;
    QTest::newRow("far too short") << -5 << 6;
}

void TestFrontCallStack::environmentCapacity()
{
    QFETCH(int, spare);
    QFETCH(int, cut);
    // An ASCII directory, so that every byte is a whole character.
    const QByteArray path = QCoreApplication::applicationDirPath().toLocal8Bit();
    QVERIFY(path.size() > 6);
    FrontCallStack::pushInteger(int(path.size()) + spare, false);
    QCOMPARE(call("envcapacity"), 0);
    QString text;
    int length = -1;
    takeReceived(&text, &length);
    QCOMPARE(text.toLocal8Bit(), path.left(path.size() - cut));
    QCOMPARE(length, int(path.size()) - cut);
}

void TestFrontCallStack::pushedLengths()
{
    QCOMPARE(call("pushprefix"), 0);
    const FrontCallValue prefix = FrontCallStack::pop();
    QCOMPARE(prefix.type, FrontCallValue::String);
    QCOMPARE(prefix.text, QStringLiteral("abc"));
    QVERIFY(!prefix.isNull);

    // Longer than a 16-bit length can say: taken up to the NUL.
    FrontCallStack::pushInteger(40000, false);
    QCOMPARE(call("longtext"), 0);
    QCOMPARE(FrontCallStack::pop().text, QString(40000, QLatin1Char('x')));
}

void TestFrontCallStack::integers_data()
{
    QTest::addColumn<bool>("asString");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("isNull");
    QTest::addColumn<QString>("result");

    QTest::newRow("number") << false << QStringLiteral("41") << false << QStringLiteral("42");
    QTest::newRow("negative") << false << QStringLiteral("-5") << false << QStringLiteral("-4");
    QTest::newRow("null") << false << QStringLiteral("0") << true << QStringLiteral("1");
    QTest::newRow("text that is no number") << true << QStringLiteral("abc") << false << QStringLiteral("1");
    QTest::newRow("text that is a number") << true << QStringLiteral("9") << false << QStringLiteral("10");
}

void TestFrontCallStack::integers()
{
    QFETCH(bool, asString);
    QFETCH(QString, value);
    QFETCH(bool, isNull);
    QFETCH(QString, result);
    if (asString)
        FrontCallStack::pushString(value, isNull);
    else
        FrontCallStack::pushInteger(value.toInt(), isNull);
    QCOMPARE(call("increment"), 0);
    const FrontCallValue popped = FrontCallStack::pop();
    QCOMPARE(popped.type, FrontCallValue::Integer);
    QCOMPARE(popped.text, result);
    QCOMPARE(popped.isNull, isNull);
}

void TestFrontCallStack::countsAndDepth()
{
    // Counts beyond 16 bits read as the nearest that 16 bits can say.
    FrontCallStack::setCounts(70000, -70000);
    FrontCallStack::pushString(QStringLiteral("a"), false);
    FrontCallStack::pushInteger(1, false);
    QCOMPARE(call("stack"), 0);
    QCOMPARE(FrontCallStack::pop().text, QStringLiteral("2"));
    QCOMPARE(FrontCallStack::pop().text, QStringLiteral("-32768"));
    QCOMPARE(FrontCallStack::pop().text, QStringLiteral("32767"));
}

void TestFrontCallStack::emptyStackWritesNothing()
{
    FrontCallStack::setCounts(2, 1);
    QCOMPARE(call("stack"), 0);
    QCOMPARE(FrontCallStack::pop().text, QStringLiteral("0"));
    FrontCallStack::clear();
    // popString on an empty stack leaves the buffer and flags alone.
    char buffer[4] = "abc";
    short length = sizeof buffer;
    short isNull = 5;
    FrontCallStack::callbacks()->popString(buffer, &length, &isNull);
    QCOMPARE(QByteArray(buffer), QByteArray("abc"));
    QCOMPARE(length, short(4));
    QCOMPARE(isNull, short(5));
}

QTEST_GUILESS_MAIN(TestFrontCallStack)
#include "tst_frontcallstack.moc"
