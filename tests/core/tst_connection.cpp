/*
 * Checks the handshake answer the client sends to a fake runtime. Each data row sets the runtime's
 * offered meta data (encapsulation, compression, file transfer), runs the handshake and requires
 * the answer to equal a fixed prefix followed by the row's option suffix. The rows show that a
 * zlib offer brings encapsulation along, that another compression name adds nothing, and that
 * options keep the order encapsulation, compression, filetransfer.
 */
#include <QHostInfo>
#include <QTest>

#include "core/ControllerVM.h"
#include "core/Monitor.h"
#include "tests/support/ClientHarness.h"

class TestConnection : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void handshakeAnswer_data();
    void handshakeAnswer();
};

void TestConnection::handshakeAnswer_data()
{
    QTest::addColumn<bool>("encapsulation");
    QTest::addColumn<QString>("compression");
    QTest::addColumn<bool>("fileTransfer");
    QTest::addColumn<QString>("options");
    QTest::newRow("plain") << false << QString() << false << QString();
    QTest::newRow("encapsulation") << true << QString() << false << QStringLiteral(" encapsulation: 1");
    // Encapsulation is not offered in this row, yet the answer still carries "encapsulation: 1"
    // ahead of the zlib compression.
    QTest::newRow("zlib") << false << QStringLiteral("zlib") << false
                          << QStringLiteral(" encapsulation: 1 compression: zlib");
    // An offered compression other than zlib is not taken up, so the expected options stay empty.
    QTest::newRow("other compression") << false << QStringLiteral("gzip") << false << QString();
    QTest::newRow("file transfer") << false << QString() << true << QStringLiteral(" filetransfer: 1");
    QTest::newRow("all") << true << QStringLiteral("zlib") << true
                         << QStringLiteral(" encapsulation: 1 compression: zlib filetransfer: 1");
}

void TestConnection::handshakeAnswer()
{
    QFETCH(bool, encapsulation);
    QFETCH(QString, compression);
    QFETCH(bool, fileTransfer);
    QFETCH(QString, options);
    ClientHarness client;
    FakeZre zre;
    // The client must be connected before the handshake can produce an answer line.
    QVERIFY(client.connect(zre));
    FakeZre::Meta meta;
    meta.encapsulation = encapsulation;
    meta.compression = compression;
    meta.fileTransfer = fileTransfer;
    const QByteArray line = zre.handshake(meta);
    // The prefix holds the local host name, the monitor version and the client's front-end id; a
    // non-empty option suffix begins with its own space.
    const QString expected = QStringLiteral("client KESTREL %1 %2 connections: 1 frontEndID2: %3")
                                 .arg(QHostInfo::localHostName(), Monitor::version(), client.monitor().frontEndID2())
                             + options;
    QCOMPARE(QString::fromLatin1(line), expected);
}

QTEST_MAIN(TestConnection)
#include "tst_connection.moc"
