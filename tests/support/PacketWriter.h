#pragma once
// Packets as the runtime system writes them: a 9-byte header (sent length,
// uncompressed length, type; big-endian) and, with compression, one zlib
// stream for everything this writer sends. Written apart from the client's
// codec on purpose, so that a mistake made the same way on both sides
// cannot pass a test.

#include <QByteArray>
#include <QByteArrayView>
#include <zlib.h>

class PacketWriter
{
public:
    explicit PacketWriter(bool compressed = false);
    ~PacketWriter();
    PacketWriter(const PacketWriter&) = delete;
    PacketWriter& operator=(const PacketWriter&) = delete;

    void setCompressed(bool compressed) { m_Compressed = compressed; }
    // The packet's bytes; data (1) and file-transfer (5) payloads are
    // deflated when compression is on, other types never are.
    QByteArray packet(quint8 type, QByteArrayView payload);
    // A header alone, with any lengths (for packets that lie about them).
    static QByteArray header(quint32 sentLength, quint32 uncompressedLength, quint8 type);

private:
    QByteArray deflated(QByteArrayView payload);

    bool m_Compressed;
    z_stream m_Deflate{};
};
