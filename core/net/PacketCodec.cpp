#include "core/net/PacketCodec.h"

#include <QtEndian>

namespace {
// zlib's deflate level for the whole connection.
constexpr int deflateLevel = 3;

QString zlibText(const z_stream& stream, int result)
{
    return QString::fromLatin1(stream.msg ? stream.msg : zError(result));
}
} // namespace

PacketCodec::PacketCodec() = default;

PacketCodec::~PacketCodec()
{
    // Nothing to end for streams never made.
    deflateEnd(&m_Deflate);
    inflateEnd(&m_Inflate);
}

void PacketCodec::setCompressed(bool compressed)
{
    // The two streams take a few hundred kilobytes: made when the connection first agrees on compression,
    // before any packet, not for every connection that waits for its handshake, and kept from then on.
    if (compressed && !m_Deflate.state) {
        deflateInit(&m_Deflate, deflateLevel);
        inflateInit(&m_Inflate);
    }
    m_Compressed = compressed;
}

// Decoding

void PacketCodec::feed(const char* data, qint64 length)
{
    if (length > 0 && !m_Failed)
        m_Input.append(data, length);
}

PacketCodec::Result PacketCodec::next(Packet& packet)
{
    if (m_Failed)
        return Result::Error;
    const qsizetype available = m_Input.size() - m_Offset;
    if (available < headerSize)
        return needMore();
    const char* header = m_Input.constData() + m_Offset;
    const quint32 sentLength = qFromBigEndian<quint32>(header);
    const quint32 uncompressedLength = qFromBigEndian<quint32>(header + 4);
    if (sentLength > maxPacketLength || uncompressedLength > maxPacketLength)
        return fail(QStringLiteral("announced length too large"));
    if (available < headerSize + qsizetype(sentLength))
        return needMore();
    packet.type = quint8(header[8]);
    packet.payload = m_Input.mid(m_Offset + headerSize, sentLength);
    m_Offset += headerSize + qsizetype(sentLength);
    if (m_Compressed && isCompressible(packet.type) && !packet.payload.isEmpty()) {
        QByteArray inflated;
        if (!inflatePayload(packet.payload, uncompressedLength, inflated))
            return Result::Error;
        packet.payload = inflated;
    }
    return Result::Packet;
}

// Keeps only what is still to be read, so the buffer does not grow with the
// connection, also when each read ends inside a packet.
PacketCodec::Result PacketCodec::needMore()
{
    m_Input.remove(0, m_Offset);
    m_Offset = 0;
    return Result::NeedMore;
}

PacketCodec::Result PacketCodec::fail(const QString& text)
{
    m_Failed = true;
    m_ErrorText = text;
    m_Input.clear();
    m_Offset = 0;
    return Result::Error;
}

bool PacketCodec::inflatePayload(const QByteArray& in, quint32 expected, QByteArray& out)
{
    // Exactly the announced length: a payload that would inflate to more is
    // left with input or output over, and is refused below.
    out.resize(qsizetype(expected));
    m_Inflate.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    m_Inflate.avail_in = uInt(in.size());
    m_Inflate.next_out = reinterpret_cast<Bytef*>(out.data());
    m_Inflate.avail_out = uInt(out.size());
    // With nothing announced, the whole payload is left over.
    const int result = expected == 0 ? Z_OK : inflate(&m_Inflate, Z_SYNC_FLUSH);
    if (result != Z_OK) {
        fail(zlibText(m_Inflate, result));
        return false;
    }
    if (m_Inflate.avail_in != 0) {
        fail(QStringLiteral("payload inflates to more than its announced length"));
        return false;
    }
    if (m_Inflate.avail_out != 0) {
        fail(QStringLiteral("payload inflates to less than its announced length"));
        return false;
    }
    return true;
}

// Encoding

QByteArray PacketCodec::encode(const QByteArray& payload, quint8 type)
{
    m_DeflateFailed = false;
    QByteArray body = payload;
    if (!payload.isEmpty() && m_Compressed && isCompressible(type) && !deflatePayload(payload, body)) {
        m_DeflateFailed = true;
        body.clear();
    }
    QByteArray packet(headerSize, Qt::Uninitialized);
    qToBigEndian<quint32>(quint32(body.size()), packet.data());
    qToBigEndian<quint32>(quint32(body.isEmpty() ? 0 : payload.size()), packet.data() + 4);
    packet[8] = char(type);
    packet.append(body);
    return packet;
}

bool PacketCodec::deflatePayload(const QByteArray& in, QByteArray& out)
{
    out.resize(qMax<qsizetype>(in.size(), 16));
    m_Deflate.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    m_Deflate.avail_in = uInt(in.size());
    qsizetype produced = 0;
    for (;;) {
        m_Deflate.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        m_Deflate.avail_out = uInt(out.size() - produced);
        const int result = deflate(&m_Deflate, Z_SYNC_FLUSH);
        produced = out.size() - m_Deflate.avail_out;
        if (result != Z_OK && result != Z_BUF_ERROR) {
            m_ErrorText = zlibText(m_Deflate, result);
            return false;
        }
        if (m_Deflate.avail_out != 0)
            break;
        out.resize(out.size() * 2);
    }
    out.resize(produced);
    return true;
}
