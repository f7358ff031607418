/*
 * Checks how LogReader::read turns raw log bytes into a ReplayScript of records tied to
 * connections, and how LogReader::recordedDelay turns a delay field into milliseconds. Each data
 * function builds log bytes, mostly the version-2 opening plus a few lines. Its test function
 * reads them and checks the result in one of three ways: the records as strings through describe,
 * the delay of a single record, or only the record count and bounds. The rows cover which lines
 * make records, how follow-on lines join, how versions 1 and 2 differ in delays and text encoding,
 * how connections get indexes, and what malformed input gives.
 */
#include <QTest>

#include "shell/logs/LogReader.h"

// Registers ReplayScript with Qt's meta-type system, which a custom type needs before QVariant or
// test data can hold it.
Q_DECLARE_METATYPE(ReplayScript)

namespace {
using Kind = ReplayRecord::Kind;

// One record as "connection:kind:delay:text" (kind C or E), for comparisons.
QStringList describe(const ReplayScript& script)
{
    QStringList records;
    // Kind::End prints as E and every other kind as C. The numbers go through arg(int), so a delay
    // of 12 on connection index 0 reads "0:C:12:...".
    for (const ReplayRecord& record : script.records)
        records.append(QStringLiteral("%1:%2:%3:%4")
                           .arg(record.connection)
                           .arg(record.kind == Kind::End ? QStringLiteral("E") : QStringLiteral("C"))
                           .arg(record.delay)
                           .arg(record.text));
    return records;
}

// The version line plus the NEW comment that opens connection 1. Its ZRE lines then become records
// of connection index 0, and the rows below need only spell out what follows.
const QByteArray opening = "LOGVERSION=2\n1:COMMENT:0:NEW\n";
} // namespace

class TestLogReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void records_data();
    void records();
    void fixedDelay_data();
    void fixedDelay();
    void negativeDelay_data();
    void negativeDelay();
    void connections();
    void encodings();
    void hostileLogs_data();
    void hostileLogs();
};

void TestLogReader::records_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<QStringList>("records");
    // The text is everything after the third colon, its own colons kept. The blank line after it
    // only ends the record.
    QTest::newRow("one command, colons kept") << opening + "1:ZRE:12:om 0 {{an 0 Label 1 {{text \"a:b\"}} {}}}\n\n"
                                              << QStringList{"0:C:12:om 0 {{an 0 Label 1 {{text \"a:b\"}} {}}}"};
    // Lines after a ZRE line join its text with line feeds, carriage return-free, until a blank
    // line; the next ZRE line starts a new record.
    QTest::newRow("several commands in one text re-join")
        << opening + "1:ZRE:5:om 1 {}\nom 2 {}\nom 3 {}\n\n1:ZRE:7:om 4 {}\n\n"
        << QStringList{"0:C:5:om 1 {}\nom 2 {}\nom 3 {}", "0:C:7:om 4 {}"};
    // After a backslash-ended line the next line is text even when it holds colons. The empty line
    // it runs on to is taken in too, which is why this record alone keeps a trailing line feed.
    QTest::newRow("backslash line goes on to the next empty line")
        << opening + "1:ZRE:3:om 1 {{un 5 {{text \"one\\\ntwo:three\\\nfour\"}}}}\n\n1:ZRE:4:om 2 {}\n"
        << QStringList{"0:C:3:om 1 {{un 5 {{text \"one\\\ntwo:three\\\nfour\"}}}}\n", "0:C:4:om 2 {}"};
    // FE, AS and other COMMENT lines are read but make no record; only ZRE lines do.
    QTest::newRow("only runtime lines make records")
        << opening + "1:FE:9:event _om 0{}{}\n1:COMMENT:2:PING\n1:AS:1:om 9 {}\n1:ZRE:6:om 1 {}\n"
        << QStringList{"0:C:6:om 1 {}"};
    // The comment "end of connection" becomes an End record with empty text and its own delay of
    // 8. The ZRE line after it belongs to a closed connection and is dropped.
    QTest::newRow("end of connection") << opening + "1:ZRE:1:om 1 {}\n1:COMMENT:8:end of connection\n1:ZRE:1:om 2 {}\n"
                                       << QStringList{"0:C:1:om 1 {}", "0:E:8:"};
    QTest::newRow("last line without line feed") << opening + "1:ZRE:2:om 1 {}" << QStringList{"0:C:2:om 1 {}"};
    // The CRLF line ends are stripped before lines are joined.
    QTest::newRow("carriage returns") << opening + "1:ZRE:2:om 1 {}\r\nom 2 {}\r\n"
                                      << QStringList{"0:C:2:om 1 {}\nom 2 {}"};
    // An "om" line with no command before it, or after a line that made none,
    // belongs to nothing the log replays.
    QTest::newRow("om before any record") << opening + "om 7 {}\n1:ZRE:2:om 1 {}\n" << QStringList{"0:C:2:om 1 {}"};
    // Without a version line and a NEW comment, not even the om lines make records.
    QTest::newRow("om only in the file") << QByteArray("om 1 {}\nom 2 {}\n") << QStringList();
    // Connection 9 was never opened, so its ZRE line and the om line after it make nothing.
    QTest::newRow("om after a line of an unknown connection")
        << opening + "1:ZRE:2:om 1 {}\n\n9:ZRE:2:om 5 {}\nom 6 {}\n"
        << QStringList{"0:C:2:om 1 {}"};
    QTest::newRow("om after an end") << opening + "1:ZRE:2:om 1 {}\n1:COMMENT:3:end of connection\nom 6 {}\n"
                                     << QStringList{"0:C:2:om 1 {}", "0:E:3:"};
}

void TestLogReader::records()
{
    QFETCH(QByteArray, log);
    QFETCH(QStringList, records);
    // A fixed delay of -1 keeps each recorded delay, as the fixedDelay rows show.
    QCOMPARE(describe(LogReader::read(log, -1)), records);
}

void TestLogReader::fixedDelay_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<int>("fixedDelay");
    QTest::addColumn<int>("delay");
    // Version-1 lines carry no delay field: connection, kind, then text.
    const QByteArray versionOne = "1:COMMENT:NEW\n1:ZRE:om 1 {{an 0 Label 1 {{text \"a:b\"}} {}}}\n";
    const QByteArray versionTwo = opening + "1:ZRE:250:om 1 {}\n";
    // With -1 a version-1 record, having nothing recorded, gets 1000. A fixed delay of 0 or more
    // replaces whatever the line holds in either version.
    QTest::newRow("version 1 recorded") << versionOne << -1 << 1000;
    QTest::newRow("version 1 fixed") << versionOne << 20 << 20;
    QTest::newRow("version 1 at once") << versionOne << 0 << 0;
    QTest::newRow("version 2 recorded") << versionTwo << -1 << 250;
    QTest::newRow("version 2 fixed") << versionTwo << 20 << 20;
    QTest::newRow("version 2 at once") << versionTwo << 0 << 0;
}

void TestLogReader::fixedDelay()
{
    QFETCH(QByteArray, log);
    QFETCH(int, fixedDelay);
    QFETCH(int, delay);
    const ReplayScript script = LogReader::read(log, fixedDelay);
    QCOMPARE(script.records.size(), 1);
    QCOMPARE(script.records.first().delay, delay);
    QVERIFY(script.records.first().text.startsWith(QLatin1String("om 1 {")));
}

void TestLogReader::negativeDelay_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("delay");
    QTest::newRow("recorded") << "40" << 40;
    // A day is 86400000 ms, so -86399000 is read as a wrap past midnight and gets a day added:
    // -86399000 + 86400000 = 1000. From -86400000 down, and for any field that is not an int, the
    // delay is 0.
    QTest::newRow("across midnight") << "-86399000" << 1000;
    QTest::newRow("a day before") << "-86400000" << 0;
    QTest::newRow("more than a day before") << "-99999999" << 0;
    QTest::newRow("lowest") << "-2147483648" << 0;
    QTest::newRow("no number") << "x" << 0;
    QTest::newRow("too large a number") << "99999999999" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestLogReader::negativeDelay()
{
    QFETCH(QString, field);
    QFETCH(int, delay);
    QCOMPARE(LogReader::recordedDelay(field), delay);
    // The same field also goes through read, so the stand-alone parse and the one inside a log
    // must agree.
    const ReplayScript script = LogReader::read(opening + "1:ZRE:" + field.toLatin1() + ":om 1 {}\n", -1);
    QCOMPARE(script.records.size(), 1);
    QCOMPARE(script.records.first().delay, delay);
}

void TestLogReader::connections()
{
    const QByteArray log = "LOGVERSION=2\n"
                           "1:COMMENT:0:NEW\n"
                           "2:COMMENT:0:NEW\n"
                           "1:ZRE:1:om 1 {}\n"
                           "2:ZRE:2:om 2 {}\n"
                           "2:COMMENT:3:end of connection\n"
                           "3:ZRE:4:om 3 {}\n" // never opened: read, but not replayed
                           "2:COMMENT:5:NEW\n"
                           "2:ZRE:6:om 4 {}\n"
                           "1:COMMENT:7:NEW\n" // already open: nothing new
                           "1:ZRE:8:om 5 {}\n";
    const ReplayScript script = LogReader::read(log, -1);
    // connections keeps the name of each opening in order. The reopened connection 2 gets the new
    // index 2, while the repeated NEW of the still-open 1 adds nothing.
    QCOMPARE(script.connections, QStringList({"1", "2", "2"}));
    QCOMPARE(describe(script),
             QStringList({"0:C:1:om 1 {}", "1:C:2:om 2 {}", "1:E:3:", "2:C:6:om 4 {}", "0:C:8:om 5 {}"}));
    // leftOpen holds the indexes of connections with no End record: 0 and the reopened 2, but not
    // the closed 1.
    QCOMPARE(script.leftOpen, QList<int>({0, 2}));
}

void TestLogReader::encodings()
{
    // 8-bit text until the version line, UTF-8 after it.
    const QString text = QStringLiteral("om 1 {{text \"Grüße\"}}");
    // Before any version line the bytes are taken as 8-bit Latin-1, so toLatin1 gives the same
    // text back; after LOGVERSION=2 they are UTF-8.
    const QByteArray versionOne = "1:COMMENT:NEW\n1:ZRE:" + text.toLatin1() + "\n";
    QCOMPARE(LogReader::read(versionOne, -1).records.first().text, text);
    const QByteArray versionTwo = opening + "1:ZRE:0:" + text.toUtf8() + "\n";
    QCOMPARE(LogReader::read(versionTwo, -1).records.first().text, text);
}

void TestLogReader::hostileLogs_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<int>("records");
    QTest::newRow("empty") << QByteArray() << 0;
    // Only the count is pinned down here: three of these cut-off lines make records, and
    // hostileLogs checks their connection index and delay.
    QTest::newRow("truncated lines") << opening + "1\n1:\n1:ZRE\n1:ZRE:\n1:ZRE:5\n" << 3;
    QTest::newRow("unknown tags") << opening + "1:XYZ:0:om 1 {}\n1::0:om 2 {}\n" << 0;
    // Both extremes make records; the lowest value comes out as 0, as negativeDelay shows.
    QTest::newRow("huge delays") << opening + "1:ZRE:2147483647:om 1 {}\n1:ZRE:-2147483648:om 2 {}\n" << 2;
    static const char junk[] = "\0\xff\xfe:\x01:\n\\\n\x80\x81\n";
    // sizeof - 1 drops the terminating NUL but keeps the NUL bytes inside, which building from a
    // plain char pointer would cut off.
    QTest::newRow("binary junk") << opening + QByteArray(junk, sizeof(junk) - 1) + "1:ZRE:1:\\" << 1;
    QTest::newRow("backslash at the end") << opening + "1:ZRE:1:om 1 \\\nom 2" << 1;
    // Empty, negative and overlong version values leave the log in version 1. The ZRE line after
    // them is read without a delay field, and only LOGVERSION=2 switches the format.
    QTest::newRow("version lines") << QByteArray("LOGVERSION=\nLOGVERSION=-7\nLOGVERSION=99999999999\n1:COMMENT:NEW\n"
                                                 "1:ZRE:om 1\nLOGVERSION=2\n1:ZRE:3:om 2\n")
                                   << 2;
}

void TestLogReader::hostileLogs()
{
    QFETCH(QByteArray, log);
    QFETCH(int, records);
    const ReplayScript script = LogReader::read(log, -1);
    QCOMPARE(script.records.size(), records);
    for (const ReplayRecord& record : script.records) {
        // Malformed input must still give indexes inside connections and no negative delay.
        QVERIFY(record.connection >= 0 && record.connection < script.connections.size());
        QVERIFY(record.delay >= 0);
    }
}

QTEST_GUILESS_MAIN(TestLogReader)
#include "tst_logreader.moc"
