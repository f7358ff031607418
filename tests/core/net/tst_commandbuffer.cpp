// Where the command stream is cut into texts, and the bound on each command.

#include <QTest>

#include "core/net/CommandBuffer.h"

// Declares the enum as a metatype so QTest data columns can carry CommandBuffer::Result.
Q_DECLARE_METATYPE(CommandBuffer::Result)

class TestCommandBuffer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void take_data();
    void take();
    void boundHoldsAcrossReads();
};

namespace {
// Small enough to cross in a test.
constexpr qsizetype bound = 10;
} // namespace

void TestCommandBuffer::take_data()
{
    QTest::addColumn<QByteArrayList>("reads");
    QTest::addColumn<CommandBuffer::Result>("result");
    QTest::addColumn<QByteArray>("taken");
    using Result = CommandBuffer::Result;
    // One take hands over every complete command in the buffer at once, newlines included.
    QTest::newRow("two commands") << QByteArrayList{"ab\ncd\n"} << Result::Complete << QByteArray("ab\ncd\n");
    // The unfinished "cd" stays in the buffer, as the size check in take() shows.
    QTest::newRow("one and a half") << QByteArrayList{"ab\ncd"} << Result::Complete << QByteArray("ab\n");
    QTest::newRow("the end in the next read")
        << QByteArrayList{"ab", "c\nd"} << Result::Complete << QByteArray("abc\n");
    // A backslash before the newline continues the command, so nothing is complete.
    QTest::newRow("continued line") << QByteArrayList{"ab\\\ncd"} << Result::NeedMore << QByteArray();
    QTest::newRow("continued across reads") << QByteArrayList{"ab\\", "\ncd"} << Result::NeedMore << QByteArray();
    // A two-byte line is not a command; "ab\n" would be.
    QTest::newRow("two bytes") << QByteArrayList{"a\n"} << Result::NeedMore << QByteArray();
    // The bound holds for each command: three commands of 5 bytes, 15 in all, pass a bound of 10,
    // and "ab" stays behind.
    QTest::newRow("short commands past the bound")
        << QByteArrayList{"abcd\nabcd\n", "abcd\nab"} << Result::Complete << QByteArray("abcd\nabcd\nabcd\n");
    // 12 bytes against a bound of 10.
    QTest::newRow("one command past the bound") << QByteArrayList{"abcdefghijk\n"} << Result::TooLong << QByteArray();
    QTest::newRow("a command past the bound behind others")
        << QByteArrayList{"ab\nabcdefghijk\n"} << Result::TooLong << QByteArray();
    // An unfinished command is refused once its 11 bytes pass the bound, without waiting for its
    // newline.
    QTest::newRow("an unfinished command past the bound")
        << QByteArrayList{"ab\nabcdefghijk"} << Result::TooLong << QByteArray();
}

void TestCommandBuffer::take()
{
    QFETCH(QByteArrayList, reads);
    QFETCH(CommandBuffer::Result, result);
    QFETCH(QByteArray, taken);
    CommandBuffer buffer(bound);
    const QByteArray all = reads.join();
    QByteArray commands;
    for (const QByteArray& read : reads)
        buffer.append(read);
    QCOMPARE(buffer.take(commands), result);
    QCOMPARE(commands, taken);
    // Only a Complete take removes bytes, so what remains is everything read minus what was taken;
    // for "ab\ncd", 5 - 3 leaves 2.
    if (result == CommandBuffer::Result::Complete)
        QCOMPARE(buffer.size(), all.size() - taken.size());
}

// What was taken leaves its length behind: the command after it counts from its own start.
void TestCommandBuffer::boundHoldsAcrossReads()
{
    CommandBuffer buffer(bound);
    QByteArray commands;
    buffer.append(QByteArray("abcdefgh\nabcdef"));
    QCOMPARE(buffer.take(commands), CommandBuffer::Result::Complete);
    buffer.append(QByteArray("ghi\n"));
    // "abcdef" plus "ghi\n" is exactly 10 bytes, at the bound, and is accepted: it counts from its
    // own start, not from the 15 bytes appended earlier.
    QCOMPARE(buffer.take(commands), CommandBuffer::Result::Complete);
    // The second take replaces what commands held before, so only the second command is there.
    QCOMPARE(commands, QByteArray("abcdefghi\n"));
    buffer.append(QByteArray("abcdefghijk"));
    QCOMPARE(buffer.take(commands), CommandBuffer::Result::TooLong);
    // After TooLong, clear empties the buffer, and the next short command is taken as usual.
    buffer.clear();
    QCOMPARE(buffer.size(), 0);
    buffer.append(QByteArray("ab\n"));
    QCOMPARE(buffer.take(commands), CommandBuffer::Result::Complete);
}

QTEST_GUILESS_MAIN(TestCommandBuffer)
#include "tst_commandbuffer.moc"
