/*
 * Builds packets byte by byte: two big-endian lengths and a type, then the payload. Data and
 * file-transfer payloads are deflated through one zlib stream that lives as long as the writer, so
 * each packet continues the compression state of the ones before it.
 */
#include "tests/support/PacketWriter.h"

namespace {
void putBigEndian(QByteArray& bytes, quint32 value)
{
    // Most significant byte first: 0x01020304 becomes 01 02 03 04.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xff));
}
} // namespace

PacketWriter::PacketWriter(bool compressed)
    : m_Compressed(compressed)
{
    deflateInit(&m_Deflate, Z_DEFAULT_COMPRESSION);
}

PacketWriter::~PacketWriter()
{
    deflateEnd(&m_Deflate);
}

QByteArray PacketWriter::header(quint32 sentLength, quint32 uncompressedLength, quint8 type)
{
    QByteArray bytes;
    putBigEndian(bytes, sentLength);
    putBigEndian(bytes, uncompressedLength);
    bytes.append(char(type));
    return bytes;
}

QByteArray PacketWriter::packet(quint8 type, QByteArrayView payload)
{
    const bool deflate = m_Compressed && !payload.isEmpty() && (type == 1 || type == 5);
    const QByteArray body = deflate ? deflated(payload) : payload.toByteArray();
    // The first length is the size on the wire and the second the payload's own size; without
    // deflating they are equal.
    return header(quint32(body.size()), quint32(payload.size()), type) + body;
}

QByteArray PacketWriter::deflated(QByteArrayView payload)
{
    // Deflate in fixed slices until zlib has flushed everything it holds.
    constexpr int slice = 4096;
    QByteArray out;
    m_Deflate.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(payload.data()));
    m_Deflate.avail_in = uInt(payload.size());
    // A slice filled to its end may leave output inside zlib, so another pass runs; a partly
    // filled slice means the sync flush is complete.
    do {
        char chunk[slice];
        m_Deflate.next_out = reinterpret_cast<Bytef*>(chunk);
        m_Deflate.avail_out = slice;
        ::deflate(&m_Deflate, Z_SYNC_FLUSH);
        out.append(chunk, slice - qsizetype(m_Deflate.avail_out));
    } while (m_Deflate.avail_out == 0);
    return out;
}
