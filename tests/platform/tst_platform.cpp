/*
 * Checks the platform helpers against the running system and fixed tables. The user name is
 * compared with what `id -un` prints, and each local address is checked against the interfaces Qt
 * lists. The fatal-signal name is checked for each signal and si_code pair. The compound-text
 * decoder is checked against rows that pair raw bytes with the text they must give. The signal and
 * text cases are data-driven: each _data function adds rows that its test function runs one at a
 * time.
 */
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QTest>
#include <csignal>

#include "platform/CompoundText.h"
#include "platform/FatalSignalReport.h"
#include "platform/LocalAddresses.h"
#include "platform/UserName.h"

class TestPlatform : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void userName();
    void localAddresses();
    void fatalSignalNames_data();
    void fatalSignalNames();
    void compoundText_data();
    void compoundText();
};

void TestPlatform::userName()
{
    QProcess id;
    // "id" is looked up on PATH. Its output ends in a line feed, which trimmed() drops before the
    // comparison.
    id.start(QStringLiteral("id"), {QStringLiteral("-un")});
    QVERIFY(id.waitForFinished());
    QCOMPARE(platform::userName(), QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed());
}

void TestPlatform::localAddresses()
{
    const QList<QHostAddress> all = QNetworkInterface::allAddresses();
    // An empty list passes trivially. A text that does not parse gives an address whose protocol
    // is not IPv4, so it fails the first comparison.
    for (const QString& text : platform::localAddresses()) {
        const QHostAddress address(text);
        QCOMPARE(address.protocol(), QAbstractSocket::IPv4Protocol);
        QVERIFY(!address.isLoopback());
        QVERIFY(all.contains(address));
    }
}

void TestPlatform::fatalSignalNames_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    // The name depends on the signal and, for some signals, on si_code. A SIGSEGV sent with
    // SI_USER still gets the access-violation name, while a SIGFPE sent with SI_USER falls back to
    // "Unknown Error", as does any signal outside the table, such as SIGABRT.
    QTest::newRow("segmentation") << SIGSEGV << int(SEGV_MAPERR) << "EXCEPTION_ACCESS_VIOLATION";
    QTest::newRow("sent segmentation") << SIGSEGV << int(SI_USER) << "EXCEPTION_ACCESS_VIOLATION";
    QTest::newRow("misaligned") << SIGBUS << int(BUS_ADRALN) << "EXCEPTION_DATATYPE_MISALIGNMENT";
    QTest::newRow("page") << SIGBUS << int(BUS_ADRERR) << "EXCEPTION_IN_PAGE_ERROR";
    QTest::newRow("illegal") << SIGILL << int(ILL_ILLOPC) << "EXCEPTION_ILLEGAL_INSTRUCTION";
    QTest::newRow("privileged") << SIGILL << int(ILL_PRVOPC) << "EXCEPTION_PRIV_INSTRUCTION";
    QTest::newRow("integer division") << SIGFPE << int(FPE_INTDIV) << "EXCEPTION_INT_DIVIDE_BY_ZERO";
    QTest::newRow("integer overflow") << SIGFPE << int(FPE_INTOVF) << "EXCEPTION_INT_OVERFLOW";
    QTest::newRow("float division") << SIGFPE << int(FPE_FLTDIV) << "EXCEPTION_FLT_DIVIDE_BY_ZERO";
    QTest::newRow("float invalid") << SIGFPE << int(FPE_FLTINV) << "EXCEPTION_FLT_INVALID_OPERATION";
    QTest::newRow("subscript") << SIGFPE << int(FPE_FLTSUB) << "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
    QTest::newRow("sent float") << SIGFPE << int(SI_USER) << "Unknown Error";
    QTest::newRow("breakpoint") << SIGTRAP << int(TRAP_BRKPT) << "EXCEPTION_BREAKPOINT";
    QTest::newRow("single step") << SIGTRAP << int(TRAP_TRACE) << "EXCEPTION_SINGLE_STEP";
    QTest::newRow("other signal") << SIGABRT << 0 << "Unknown Error";
}

void TestPlatform::fatalSignalNames()
{
    QFETCH(int, signal);
    QFETCH(int, code);
    QFETCH(QString, name);
    // fatalSignalName returns a C string, read here as Latin-1.
    QCOMPARE(QString::fromLatin1(platform::fatalSignalName(signal, code)), name);
}

void TestPlatform::compoundText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    // The literal is split because 'e' is a hex digit: written as one piece, "\xdfe" would be read
    // as a single escape.
    QTest::newRow("Latin-1 as it is") << QByteArray("Gr\xfc\xdf"
                                                    "e")
                                      << QStringLiteral("Grüße");
    QTest::newRow("Greek right half, then Latin-1 again")
        << QByteArray("a \x1b-F\xe1\xe2 \x1b-A\xe4") << QStringLiteral("a αβ ä");
    // Three bytes follow the escape, so only the first three letters are expected.
    QTest::newRow("Cyrillic right half") << QByteArray("\x1b-L\xbf\xe0\xd8") << QStringLiteral("Привет").left(3);
    QTest::newRow("Japanese in the left half, ASCII again")
        << QByteArray("\x1b$(B\x46\x7c\x4b\x5c\x1b(B ok") << QStringLiteral("日本 ok");
    QTest::newRow("Chinese in the right half") << QByteArray("\x1b$)A\xd6\xd0\xce\xc4") << QStringLiteral("中文");
    QTest::newRow("Korean in the right half") << QByteArray("\x1b$)C\xc7\xd1") << QStringLiteral("한");
    QTest::newRow("UTF-8 segment") << QByteArray("x\x1b%G\xe2\x82\xac\x1b%@y") << QStringLiteral("x€y");
    QTest::newRow("extended segment") << QByteArray("\x1b%/1\x80\x8ciso8859-15\x02\xa4") << QStringLiteral("€");
    // The split again ends the "\x9b" escape before the hex digit '1'.
    QTest::newRow("tab and line feed kept, other controls left out") << QByteArray("a\tb\nc\x01\x7f\x85\x9b"
                                                                                   "1]d")
                                                                     << QStringLiteral("a\tb\ncd");
    QTest::newRow("unknown set left out") << QByteArray("a\x1b-~\xe1\xe2\x1b-Ab") << QStringLiteral("ab");
    // An escape sequence cut off at the end of the input is dropped, and the text decoded before
    // it is kept.
    QTest::newRow("cut short") << QByteArray("a\x1b$") << QStringLiteral("a");
}

void TestPlatform::compoundText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(CompoundText::decode(bytes), text);
}

// The guiless main runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
