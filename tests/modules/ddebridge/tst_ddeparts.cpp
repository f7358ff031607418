// The parts of the ddebridge module on their own: error names, how poked
// and peeked texts change, the frames of the wire and the socket names.

#include <QCryptographicHash>
#include <QTest>
#include <string>
#include <unistd.h>

#include "modules/ddebridge/DdeError.h"
#include "modules/ddebridge/DdeFrame.h"
#include "modules/ddebridge/DdeTexts.h"
#include "modules/ddebridge/LocalSocketDdeBackend.h"
#include "modules/ddebridge/Sha256.h"
#include "tests/support/DdeTestServer.h"
#include "tests/support/TemporaryRuntimeDirectory.h"

namespace {
// Copies by explicit size, so embedded NULs such as those in "ab\0cd" survive the conversion.
QByteArray bytes(const std::string& text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Builds the std::string from the array's size rather than from a terminator, so rows with NULs
// reach the module functions whole.
std::string string(const QByteArray& bytes)
{
    return std::string(bytes.constData(), size_t(bytes.size()));
}
} // namespace

// Each _data slot fills a table of rows, and QtTest runs the slot of the same name once per row,
// reading the row's columns with QFETCH.
class TestDdeParts : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void errorNames_data();
    void errorNames();
    void pokeEscapes_data();
    void pokeEscapes();
    void peekedTexts_data();
    void peekedTexts();
    void frameRoundTrip();
    void framesInPieces();
    void malformedFrames_data();
    void malformedFrames();
    void sha256_data();
    void sha256();
    void socketNames();
};

// Codes are given in the order of the names, starting at 0x4000: DMLERR_BUSY gets 0x4001 and the
// eighteenth name, DMLERR_UNFOUND_QUEUE_ID, gets 0x4011. So 0x4012 is the first code past the
// table, and 0x3fff the last one before it.
void TestDdeParts::errorNames_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("name");

    const char* const names[] = {
        "DMLERR_ADVACKTIMEOUT",       "DMLERR_BUSY",
        "DMLERR_DATAACKTIMEOUT",      "DMLERR_DLL_NOT_INITIALIZED",
        "DMLERR_DLL_USAGE",           "DMLERR_EXECACKTIMEOUT",
        "DMLERR_INVALIDPARAMETER",    "DMLERR_LOW_MEMORY",
        "DMLERR_MEMORY_ERROR",        "DMLERR_NOTPROCESSED",
        "DMLERR_NO_CONV_ESTABLISHED", "DMLERR_POKEACKTIMEOUT",
        "DMLERR_POSTMSG_FAILED",      "DMLERR_REENTRANCY",
        "DMLERR_SERVER_DIED",         "DMLERR_SYS_ERROR",
        "DMLERR_UNADVACKTIMEOUT",     "DMLERR_UNFOUND_QUEUE_ID",
    };
    uint code = 0x4000;
    for (const char* name : names) {
        QTest::newRow(name) << code << QString::fromLatin1(name);
        ++code;
    }
    QTest::newRow("none") << 0u << QString();
    QTest::newRow("below the first") << 0x3fffu << QString();
    QTest::newRow("beyond the last") << 0x4012u << QString();
    QTest::newRow("far beyond") << 0xffffffffu << QString();
}

// The answer is a string_view, so it is built from data and size with no terminator assumed. An
// unknown code must give an empty view, which compares equal to the null QString of the rows that
// expect nothing.
void TestDdeParts::errorNames()
{
    QFETCH(uint, code);
    QFETCH(QString, name);
    const std::string_view answered = ddeErrorName(code);
    QCOMPARE(QString::fromLatin1(answered.data(), qsizetype(answered.size())), name);
}

// Only backslash-n and backslash-t are expanded.
void TestDdeParts::pokeEscapes_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("line feed") << QByteArray("a\\nb") << QByteArray("a\nb");
    QTest::newRow("tab") << QByteArray("a\\tb") << QByteArray("a\tb");
    QTest::newRow("both, twice") << QByteArray("\\n\\t\\n\\t") << QByteArray("\n\t\n\t");
    // A backslash-r and a doubled backslash pass through unchanged; they are not escapes here.
    QTest::newRow("other escapes stay") << QByteArray("a\\rb\\\\") << QByteArray("a\\rb\\\\");
    // Line feeds first: the backslash before "n" is taken by them.
    QTest::newRow("doubled backslash") << QByteArray("a\\\\nb") << QByteArray("a\\\nb");
    // A backslash with nothing after it is kept as it is.
    QTest::newRow("backslash at the end") << QByteArray("ab\\") << QByteArray("ab\\");
    QTest::newRow("plain") << QByteArray("plain") << QByteArray("plain");
}

void TestDdeParts::pokeEscapes()
{
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, sent);
    QCOMPARE(bytes(expandPokeEscapes(string(value))), sent);
}

// Rows expect inner CR LF pairs to become one space ("x\r\ny\r\n" gives "x y") and closing pairs
// to be dropped, even two of them. A lone CR or LF stays, and the text ends at the first NUL.
void TestDdeParts::peekedTexts_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("lines") << QByteArray("x\r\ny\r\n") << 100 << QByteArray("x y");
    QTest::newRow("no closing line end") << QByteArray("x\r\ny") << 100 << QByteArray("x y");
    QTest::newRow("two closing line ends") << QByteArray("x\r\n\r\n") << 100 << QByteArray("x");
    QTest::newRow("only a line end") << QByteArray("\r\n") << 100 << QByteArray();
    QTest::newRow("lone carriage return and line feed") << QByteArray("a\rb\nc") << 100 << QByteArray("a\rb\nc");
    QTest::newRow("up to the first NUL") << QByteArray("ab\0cd", 5) << 100 << QByteArray("ab");
    QTest::newRow("empty") << QByteArray() << 100 << QByteArray();
    // The buffer keeps its last byte for the NUL.
    QTest::newRow("fills the buffer") << QByteArray("abcd") << 5 << QByteArray("abcd");
    // With capacity 5, only 4 bytes fit: "abcdef" gives "abcd".
    QTest::newRow("longer than the buffer") << QByteArray("abcdef") << 5 << QByteArray("abcd");
    // The cut to 4 bytes, "abc\r", comes before the line ends are handled, so the lone CR that is
    // left stays.
    QTest::newRow("line end cut in half") << QByteArray("abc\r\n") << 5 << QByteArray("abc\r");
}

void TestDdeParts::peekedTexts()
{
    QFETCH(QByteArray, answer);
    QFETCH(int, capacity);
    QFETCH(QByteArray, text);
    QCOMPARE(bytes(peekedText(string(answer), size_t(capacity))), text);
}

void TestDdeParts::frameRoundTrip()
{
    // An embedded NUL and an empty field check that fields are bounded by their sizes, not by
    // terminators.
    const DdeFrame sent{DdeFrame::Poke, 0x01020304, {"Item", std::string("a\0b", 3), std::string()}};
    // The length 0x18 is 24 body bytes: 1 for the kind and 4 for the transaction, then 4+4 for
    // "Item", 4+3 for the field with a NUL and 4+0 for the empty one. The 4 length bytes
    // themselves are not counted, and the numbers are big-endian.
    const std::string encoded = sent.encode();
    // Length, kind, transaction, then each field with its size.
    QCOMPARE(bytes(encoded.substr(0, 9)), QByteArray("\x00\x00\x00\x18"
                                                     "P\x01\x02\x03\x04",
                                                     9));
    DdeFrameReader reader;
    reader.append(encoded.data(), encoded.size());
    DdeFrame received;
    QCOMPARE(reader.take(&received), DdeFrameReader::Result::Frame);
    QCOMPARE(received.kind, 'P');
    QCOMPARE(received.transaction, 0x01020304u);
    QVERIFY(received.fields == sent.fields);
    // The one frame was consumed by the first take, so the reader is empty again.
    QCOMPARE(reader.take(&received), DdeFrameReader::Result::Incomplete);
}

// Feeding one byte at a time checks that take reports nothing until a frame's last byte has
// arrived, and then gives the frames in order.
void TestDdeParts::framesInPieces()
{
    const std::string encoded =
        DdeFrame{DdeFrame::Done, 7, {}}.encode() + DdeFrame{DdeFrame::Data, 8, {"value"}}.encode();
    DdeFrameReader reader;
    QList<quint32> transactions;
    DdeFrame frame;
    for (const char byte : encoded) {
        reader.append(&byte, 1);
        if (reader.take(&frame) == DdeFrameReader::Result::Frame)
            transactions.append(frame.transaction);
    }
    QCOMPARE(transactions, (QList<quint32>{7, 8}));
    // The frame holds the last frame taken, the Data frame with its single field.
    QCOMPARE(frame.fields, std::vector<std::string>{"value"});
}

// Each row must be rejected as Malformed, not left waiting as Incomplete.
void TestDdeParts::malformedFrames_data()
{
    QTest::addColumn<QByteArray>("bytes");

    // A length of 4 is less than the 5 bytes that the kind and transaction need.
    QTest::newRow("body too short") << QByteArray("\x00\x00\x00\x04"
                                                  "D\x00\x00\x00",
                                                  8);
    // Only the 4 length bytes are given, declaring 0x00100001 = 1048577 body bytes, so the reader
    // has to reject the frame from the length alone.
    QTest::newRow("body too long") << QByteArray("\x00\x10\x00\x01", 4);
    // Length 7 is 5 bytes of header plus 2 of a field's 4-byte size.
    QTest::newRow("length of a field cut") << QByteArray("\x00\x00\x00\x07"
                                                         "A\x00\x00\x00\x01\x00\x00",
                                                         11);
    // Length 10 is 5 + 4 + 1, but the field's size claims 9 bytes.
    QTest::newRow("field beyond the body") << QByteArray("\x00\x00\x00\x0a"
                                                         "A\x00\x00\x00\x01\x00\x00\x00\x09x",
                                                         14);
}

void TestDdeParts::malformedFrames()
{
    QFETCH(QByteArray, bytes);
    DdeFrameReader reader;
    reader.append(bytes.constData(), size_t(bytes.size()));
    DdeFrame frame;
    QCOMPARE(reader.take(&frame), DdeFrameReader::Result::Malformed);
}

// By SHA-256 padding, 55 bytes plus the 0x80 byte and the 8 length bytes fill exactly one 64-byte
// block, while 56 bytes need a second one. Bytes above 0x7f are negative as char.
void TestDdeParts::sha256_data()
{
    QTest::addColumn<QByteArray>("input");

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("abc") << QByteArray("abc");
    QTest::newRow("55 bytes, one block") << QByteArray(55, 'a');
    QTest::newRow("56 bytes, two blocks") << QByteArray(56, 'a');
    QTest::newRow("64 bytes") << QByteArray(64, 'a');
    QTest::newRow("high bytes") << QByteArray("\xff\x80\x00\xe2\x82\xac", 6);
    QTest::newRow("long") << QByteArray(100000, 'z');
}

void TestDdeParts::sha256()
{
    QFETCH(QByteArray, input);
    // Qt's toHex gives lowercase hex, so sha256Hex must give lowercase too.
    QCOMPARE(bytes(sha256Hex(string(input))), QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
}

void TestDdeParts::socketNames()
{
    // The name is the first 32 hex digits of the SHA-256 of the service name, that is 128 bits.
    QCOMPARE(LocalSocketDdeBackend::socketName("Orders"),
             string(QCryptographicHash::hash("Orders", QCryptographicHash::Sha256).toHex().left(32)));
    // The test server finds the same place from the description of the wire.
    {
        const TemporaryRuntimeDirectory runtime;
        QCOMPARE(QString::fromStdString(LocalSocketDdeBackend::serverDirectory() + '/'
                                        + LocalSocketDdeBackend::socketName("Orders")),
                 DdeTestServer::socketPath("Orders"));
        // With the variable unset, the directory falls back to /tmp/kestrel-dde- followed by the
        // effective uid; for root it is /tmp/kestrel-dde-0.
        qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(QString::fromStdString(LocalSocketDdeBackend::serverDirectory()),
                 QStringLiteral("/tmp/kestrel-dde-%1").arg(::geteuid()));
    }
}

// Makes a main with a QCoreApplication and no GUI, which runs every private slot of the class.
QTEST_GUILESS_MAIN(TestDdeParts)
#include "tst_ddeparts.moc"
