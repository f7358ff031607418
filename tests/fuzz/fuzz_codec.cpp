// Arbitrary bytes straight into the packet codec, without a connection.
//
// Input: byte 0 picks what is tried: bit 0 compression, bit 1 the round
// trip instead of raw bytes, bits 2-3 how many cuts split the stream. Raw
// bytes are fed as they are: whatever comes out, the codec must neither
// crash nor hand out more than a packet may hold. The round trip cuts the
// rest at '|' into payloads (the first byte of each picks its type), writes
// them once with the test peer's own packet writer and once with the codec's
// encoder, and both must decode to exactly those payloads.

#include <QByteArrayView>
#include <QList>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "core/net/PacketCodec.h"
#include "tests/support/PacketWriter.h"

namespace {

constexpr std::uint8_t compressFlag = 0x01;
constexpr std::uint8_t roundTripFlag = 0x02;
constexpr char payloadSeparator = '|';
constexpr int packetTypes = 6;

struct Payload
{
    quint8 type;
    QByteArray bytes;
};

// Feeds the stream in slices the input decides and collects the packets;
// false when the codec refused the stream.
bool decode(PacketCodec& codec, const QByteArray& stream, std::uint8_t control, QList<PacketCodec::Packet>& packets)
{
    std::minstd_rand random(control + 1u);
    std::vector<qsizetype> cuts{0, stream.size()};
    for (int i = 0; i < ((control >> 2) & 3); ++i)
        cuts.push_back(qsizetype(random() % std::uint64_t(stream.size() + 1)));
    std::sort(cuts.begin(), cuts.end());
    for (std::size_t i = 1; i < cuts.size(); ++i) {
        codec.feed(stream.constData() + cuts[i - 1], cuts[i] - cuts[i - 1]);
        PacketCodec::Packet packet;
        for (;;) {
            const PacketCodec::Result result = codec.next(packet);
            if (result == PacketCodec::Result::Error)
                return false;
            if (result == PacketCodec::Result::NeedMore)
                break;
            if (quint32(packet.payload.size()) > PacketCodec::maxPacketLength)
                std::abort();
            packets.append(packet);
        }
    }
    return true;
}

QList<Payload> payloadsOf(QByteArrayView text)
{
    QList<Payload> payloads;
    for (;;) {
        const qsizetype end = text.indexOf(payloadSeparator);
        const QByteArrayView part = end < 0 ? text : text.first(end);
        const quint8 type = part.isEmpty() ? PacketCodec::Data : quint8(quint8(part.front()) % packetTypes);
        payloads.append({type, part.isEmpty() ? QByteArray() : part.sliced(1).toByteArray()});
        if (end < 0)
            return payloads;
        text = text.sliced(end + 1);
    }
}

// Every payload must come out as it went in, in order.
void expectSame(const QList<Payload>& sent, const QList<PacketCodec::Packet>& received)
{
    if (sent.size() != received.size())
        std::abort();
    for (qsizetype i = 0; i < sent.size(); ++i) {
        if (sent.at(i).type != received.at(i).type || sent.at(i).bytes != received.at(i).payload)
            std::abort();
    }
}

void roundTrip(QByteArrayView text, std::uint8_t control)
{
    const bool compressed = control & compressFlag;
    const QList<Payload> payloads = payloadsOf(text);
    PacketWriter writer(compressed);
    PacketCodec encoder;
    encoder.setCompressed(compressed);
    QByteArray fromPeer;
    QByteArray fromClient;
    for (const Payload& payload : payloads) {
        fromPeer += writer.packet(payload.type, payload.bytes);
        fromClient += encoder.encode(payload.bytes, payload.type);
        if (encoder.deflateFailed())
            std::abort();
    }
    for (const QByteArray& stream : {fromPeer, fromClient}) {
        PacketCodec decoder;
        decoder.setCompressed(compressed);
        QList<PacketCodec::Packet> packets;
        if (!decode(decoder, stream, control, packets))
            std::abort();
        expectSame(payloads, packets);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t control = data[0];
    const QByteArrayView rest(data + 1, qsizetype(size - 1));
    if (control & roundTripFlag) {
        roundTrip(rest, control);
        return 0;
    }
    PacketCodec codec;
    codec.setCompressed(control & compressFlag);
    QList<PacketCodec::Packet> packets;
    decode(codec, rest.toByteArray(), control, packets);
    return 0;
}
