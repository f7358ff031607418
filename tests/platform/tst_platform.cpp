#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QTest>
#include <csignal>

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
};

void TestPlatform::userName()
{
    QProcess id;
    id.start(QStringLiteral("id"), {QStringLiteral("-un")});
    QVERIFY(id.waitForFinished());
    QCOMPARE(platform::userName(), QString::fromLocal8Bit(id.readAllStandardOutput()).trimmed());
}

void TestPlatform::localAddresses()
{
    const QList<QHostAddress> all = QNetworkInterface::allAddresses();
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
    QCOMPARE(QString::fromLatin1(platform::fatalSignalName(signal, code)), name);
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
