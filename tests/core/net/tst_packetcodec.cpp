// The packet codec alone: bytes from a peer written by the test's own
// packet writer, cut anywhere, come out as the packets that went in.

#include <QTest>
#include <QtEndian>
#include <zlib.h>

#include "core/net/PacketCodec.h"
#include "tests/support/PacketWriter.h"

namespace {
// The payload that most tests encode and expect back byte for byte. It is 45 bytes long.
const QByteArray command = QByteArrayLiteral("om 1 {{un 1 {{text \"hello, hello, hello\"}}}}\n");

// Packets decoded before an error stay in packets. When failed is set, error holds the codec's
// text.
struct Decoded
{
    QList<PacketCodec::Packet> packets;
    bool failed = false;
    QString error;
};

// Feeds the bytes in the given slices and takes every packet that comes out.
Decoded decode(PacketCodec& codec, const QList<QByteArray>& slices)
{
    // After each slice is fed, next() is called until NeedMore, so every packet the slice
    // completes comes out. An Error returns at once, and any remaining slices are never fed.
    Decoded decoded;
    for (const QByteArray& slice : slices) {
        codec.feed(slice);
        PacketCodec::Packet packet;
        for (;;) {
            const PacketCodec::Result result = codec.next(packet);
            if (result == PacketCodec::Result::NeedMore)
                break;
            if (result == PacketCodec::Result::Error) {
                decoded.failed = true;
                decoded.error = codec.errorText();
                return decoded;
            }
            decoded.packets.append(packet);
        }
    }
    return decoded;
}

// Uses a fresh codec and one slice, so no stream state comes from another test.
Decoded decodeWhole(bool compressed, const QByteArray& bytes)
{
    PacketCodec codec;
    codec.setCompressed(compressed);
    return decode(codec, {bytes});
}
} // namespace

// Each test builds its own codec, because a compressed codec carries inflate state from packet to
// packet.
class TestPacketCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void splitAtEveryByte_data();
    void splitAtEveryByte();
    void zeroLengthPacket();
    void readsEndingInsidePacketsKeepNothingOld();
    void lengthAboveTheCap_data();
    void lengthAboveTheCap();
    void announcedLengthMustMatch_data();
    void announcedLengthMustMatch();
    void onlyDataAndTransferAreInflated();
    void nothingAfterAnError();
    void encodeAsThePeerDecodes_data();
    void encodeAsThePeerDecodes();
    void emptyPacketsGoUncompressed();
};

void TestPacketCodec::splitAtEveryByte_data()
{
    QTest::addColumn<bool>("compressed");
    QTest::newRow("plain") << false;
    QTest::newRow("zlib") << true;
}

// Cutting at 0 and at size gives an empty first slice and an empty last slice. Every cut in
// between splits a header or a payload somewhere.
void TestPacketCodec::splitAtEveryByte()
{
    QFETCH(bool, compressed);
    PacketWriter writer(compressed);
    // Two packets, so that the second one's header and the continuing zlib
    // stream are cut as well.
    const QByteArray second = QByteArrayLiteral("om 2 {{rn 1}}\n");
    // One after the other: the order of the zlib stream matters.
    QByteArray bytes = writer.packet(PacketCodec::Data, command);
    bytes += writer.packet(PacketCodec::Data, second);
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        // A fresh codec for each cut, because reusing one would continue the previous run's
        // inflate stream.
        PacketCodec codec;
        codec.setCompressed(compressed);
        const Decoded decoded = decode(codec, {bytes.left(cut), bytes.mid(cut)});
        QVERIFY2(!decoded.failed, qPrintable(decoded.error));
        QCOMPARE(decoded.packets.size(), 2);
        QCOMPARE(decoded.packets.at(0).type, quint8(PacketCodec::Data));
        QCOMPARE(decoded.packets.at(0).payload, command);
        QCOMPARE(decoded.packets.at(1).payload, second);
    }
}

// Every read ends halfway into the next packet: what was taken is not kept.
void TestPacketCodec::readsEndingInsidePacketsKeepNothingOld()
{
    PacketWriter writer(false);
    const QByteArray packet = writer.packet(PacketCodec::Ping, QByteArray(1024, 'p'));
    PacketCodec codec;
    QByteArray stream;
    for (int i = 0; i < 1000; ++i)
        stream += packet;
    const qsizetype half = packet.size() / 2;
    // Slices after the first are whole packet lengths shifted by half a packet, so each read ends
    // in the middle of a packet. They cover stream[0, half + 999 × packet.size()), which leaves
    // 999 packets complete and the last one half fed.
    QList<QByteArray> slices{stream.left(half)};
    // The last packet's second half is still to come.
    for (qsizetype at = half; at + packet.size() < stream.size(); at += packet.size())
        slices.append(stream.mid(at, packet.size()));
    const Decoded decoded = decode(codec, slices);
    QCOMPARE(decoded.packets.size(), 999);
    // Only the half packet still pending may stay buffered, so bytes already decoded must have
    // been dropped.
    QVERIFY2(codec.buffered() <= packet.size(), qPrintable(QString::number(codec.buffered())));
}

void TestPacketCodec::zeroLengthPacket()
{
    // Empty Ping and Data packets are placed before a full one, so the following Data packet must
    // still inflate from the continuing stream.
    PacketWriter writer(true);
    QByteArray bytes = writer.packet(PacketCodec::Ping, {});
    bytes += writer.packet(PacketCodec::Data, {});
    bytes += writer.packet(PacketCodec::Data, command);
    const Decoded decoded = decodeWhole(true, bytes);
    QVERIFY(!decoded.failed);
    QCOMPARE(decoded.packets.size(), 3);
    QCOMPARE(decoded.packets.at(0).type, quint8(PacketCodec::Ping));
    QVERIFY(decoded.packets.at(0).payload.isEmpty());
    QVERIFY(decoded.packets.at(1).payload.isEmpty());
    QCOMPARE(decoded.packets.at(2).payload, command);
}

// Sent and uncompressed lengths are each checked against the cap on their own. A row at the cap is
// not an error, and it only waits for a payload that never comes.
void TestPacketCodec::lengthAboveTheCap_data()
{
    QTest::addColumn<quint32>("sent");
    QTest::addColumn<quint32>("uncompressed");
    QTest::addColumn<bool>("failed");
    QTest::newRow("sent at the cap") << PacketCodec::maxPacketLength << quint32(1) << false;
    QTest::newRow("sent above") << PacketCodec::maxPacketLength + 1 << quint32(1) << true;
    QTest::newRow("uncompressed at the cap") << quint32(1) << PacketCodec::maxPacketLength << false;
    QTest::newRow("uncompressed above") << quint32(1) << PacketCodec::maxPacketLength + 1 << true;
    // Both lengths at the quint32 maximum must still be refused.
    QTest::newRow("largest") << quint32(0xffffffff) << quint32(0xffffffff) << true;
}

void TestPacketCodec::lengthAboveTheCap()
{
    QFETCH(quint32, sent);
    QFETCH(quint32, uncompressed);
    QFETCH(bool, failed);
    // Refused on the header alone, before any payload is waited for.
    const Decoded decoded = decodeWhole(true, PacketWriter::header(sent, uncompressed, PacketCodec::Data));
    QCOMPARE(decoded.failed, failed);
    // Rows that pass the header check stay at NeedMore without a payload, so no packet comes out
    // in any row.
    QVERIFY(decoded.packets.isEmpty());
    if (failed)
        QCOMPARE(decoded.error, QStringLiteral("announced length too large"));
}

void TestPacketCodec::announcedLengthMustMatch_data()
{
    QTest::addColumn<int>("announced");
    QTest::addColumn<QString>("error");
    // The rows announce the true length (45), one byte less, zero, and one byte more. For example,
    // announcing 44 leaves one inflated byte over and gives the "more than" error.
    const int size = int(command.size());
    QTest::newRow("exact") << size << QString();
    QTest::newRow("leftover: one byte fewer")
        << size - 1 << QStringLiteral("payload inflates to more than its announced length");
    QTest::newRow("leftover: nothing announced")
        << 0 << QStringLiteral("payload inflates to more than its announced length");
    QTest::newRow("short output: one byte more")
        << size + 1 << QStringLiteral("payload inflates to less than its announced length");
}

void TestPacketCodec::announcedLengthMustMatch()
{
    QFETCH(int, announced);
    QFETCH(QString, error);
    PacketWriter writer(true);
    QByteArray bytes = writer.packet(PacketCodec::Data, command);
    // Only the announced length in the header is rewritten. The sent length stays the real
    // compressed size, so the payload itself is read in full.
    bytes.replace(
        0, PacketCodec::headerSize,
        PacketWriter::header(quint32(bytes.size() - PacketCodec::headerSize), quint32(announced), PacketCodec::Data));
    // A healthy packet after it: what was left over must not reach it.
    bytes += writer.packet(PacketCodec::Data, command);
    const Decoded decoded = decodeWhole(true, bytes);
    QCOMPARE(decoded.error, error);
    QCOMPARE(decoded.failed, !error.isEmpty());
    // An error stops decoding, so even the healthy second packet does not come out and the count
    // is 0.
    QCOMPARE(decoded.packets.size(), error.isEmpty() ? 2 : 0);
}

void TestPacketCodec::onlyDataAndTransferAreInflated()
{
    PacketWriter writer(true);
    // Pings and the like are never compressed: their payload comes out as
    // it was sent and the zlib stream goes on unharmed.
    QByteArray bytes = writer.packet(PacketCodec::Data, command);
    // Ping and the packet of type 4 are written raw, amid two Data packets and a Transfer packet.
    // The last Data packet decodes only if those raw payloads left the inflate stream untouched.
    bytes += writer.packet(PacketCodec::Ping, "noise");
    bytes += writer.packet(PacketCodec::Transfer, "\x03message");
    bytes += writer.packet(4, "more");
    bytes += writer.packet(PacketCodec::Data, command);
    const Decoded decoded = decodeWhole(true, bytes);
    QVERIFY2(!decoded.failed, qPrintable(decoded.error));
    QCOMPARE(decoded.packets.size(), 5);
    QCOMPARE(decoded.packets.at(1).payload, QByteArray("noise"));
    QCOMPARE(decoded.packets.at(2).type, quint8(PacketCodec::Transfer));
    QCOMPARE(decoded.packets.at(2).payload, QByteArray("\x03message"));
    QCOMPARE(decoded.packets.at(3).payload, QByteArray("more"));
    QCOMPARE(decoded.packets.at(4).payload, command);
}

void TestPacketCodec::nothingAfterAnError()
{
    PacketCodec codec;
    codec.setCompressed(true);
    PacketWriter writer(true);
    // The header announces 3 compressed bytes inflating to 10, followed by three bytes that fail
    // to inflate. decode returns there, so the second slice is never fed.
    const Decoded decoded = decode(codec, {PacketWriter::header(3, 10, PacketCodec::Data) + "\xff\xfe\xfd",
                                           writer.packet(PacketCodec::Data, command)});
    QVERIFY(decoded.failed);
    QVERIFY(!decoded.error.isEmpty());
    // The error sticks: a valid packet fed later still yields Error.
    codec.feed(writer.packet(PacketCodec::Data, command));
    PacketCodec::Packet packet;
    QCOMPARE(codec.next(packet), PacketCodec::Result::Error);
}

void TestPacketCodec::encodeAsThePeerDecodes_data()
{
    QTest::addColumn<bool>("compressed");
    QTest::newRow("plain") << false;
    QTest::newRow("zlib") << true;
}

void TestPacketCodec::encodeAsThePeerDecodes()
{
    QFETCH(bool, compressed);
    PacketCodec codec;
    codec.setCompressed(compressed);
    QByteArray large;
    for (int i = 0; i < 2000; ++i)
        large += QByteArray::number(i * 7919 % 1000003) + ' ';
    QByteArray stream;
    for (const QByteArray& payload : {command, large, command})
        stream += codec.encode(payload, PacketCodec::Data);
    QVERIFY(!codec.deflateFailed());
    // Read back with zlib directly, as the peer would.
    z_stream inflater{};
    inflateInit(&inflater);
    qsizetype position = 0;
    for (const QByteArray& payload : {command, large, command}) {
        const QByteArray header = stream.mid(position, PacketCodec::headerSize);
        // As the test reads the header, bytes 0–3 are the sent length, bytes 4–7 the payload
        // length (both big-endian), and byte 8 the type.
        const quint32 sent = qFromBigEndian<quint32>(header.constData());
        QCOMPARE(qFromBigEndian<quint32>(header.constData() + 4), quint32(payload.size()));
        QCOMPARE(header.at(8), char(PacketCodec::Data));
        QByteArray body = stream.mid(position + PacketCodec::headerSize, sent);
        position += PacketCodec::headerSize + sent;
        if (compressed) {
            // Compression must make the large payload smaller. Payloads under 100 bytes, such as
            // the 45-byte command, may grow.
            QVERIFY(sent < quint32(payload.size()) || payload.size() < 100);
            QByteArray out(payload.size(), '\0');
            inflater.next_in = reinterpret_cast<Bytef*>(body.data());
            inflater.avail_in = uInt(body.size());
            inflater.next_out = reinterpret_cast<Bytef*>(out.data());
            inflater.avail_out = uInt(out.size());
            // Z_OK with no input left means each packet's bytes inflate fully on their own, so the
            // codec flushed at the end of every packet.
            QCOMPARE(inflate(&inflater, Z_SYNC_FLUSH), Z_OK);
            QCOMPARE(inflater.avail_in, 0u);
            body = out;
        }
        QCOMPARE(body, payload);
    }
    inflateEnd(&inflater);
    // The stream ends exactly after the last packet, with no stray bytes.
    QCOMPARE(position, stream.size());
}

void TestPacketCodec::emptyPacketsGoUncompressed()
{
    PacketCodec codec;
    codec.setCompressed(true);
    // With compression on, an empty payload must encode as a bare header with both lengths zero.
    // No deflate bytes are produced, and the stream is left unchanged.
    for (quint8 type : {PacketCodec::Ping, PacketCodec::Interrupt, PacketCodec::Terminate})
        QCOMPARE(codec.encode({}, type), PacketWriter::header(0, 0, type));
}

QTEST_MAIN(TestPacketCodec)
#include "tst_packetcodec.moc"
