/*
 * Plays the runtime-system side of a loopback connection for tests: it connects out to the client,
 * sends handshakes, commands and packets, and gathers what the client sends into one buffer that
 * the read methods consume from the front. The socket's readyRead handler fills that buffer while
 * reading is on, and each read waits on it by running the event loop. Framing is shared state, set
 * by handshake or setFraming: it decides whether sends go out as text or as writer packets, and
 * whether incoming packets pass through one zlib inflate stream that lives as long as the object.
 */
#include "tests/support/FakeZre.h"

#include <QTest>
#include <QtEndian>
#include <poll.h>
#include <sys/socket.h>

FakeZre::FakeZre()
{
    // The stream is never reset between packets, so each compressed body continues the data of the
    // packets read before it.
    inflateInit(&m_Inflate);
    connect(&m_Socket, &QTcpSocket::readyRead, this, [this] {
        if (m_Reading)
            m_Received += m_Socket.readAll();
    });
}

void FakeZre::setReading(bool reading)
{
    // To Qt a read buffer size of 0 means no limit, while 16 KiB caps what it pulls from the
    // kernel during a pause.
    m_Reading = reading;
    // Unread bytes then stay with the system: the client's writes back up.
    m_Socket.setReadBufferSize(reading ? 0 : pausedReadBuffer);
    // Collects what waited in the socket during the pause, so waits after resuming see it.
    if (reading)
        m_Received += m_Socket.readAll();
}

FakeZre::~FakeZre()
{
    inflateEnd(&m_Inflate);
}

bool FakeZre::connectTo(quint16 port, int timeout)
{
    return connectTo(QHostAddress(QHostAddress::LocalHost).toString(), port, timeout);
}

bool FakeZre::connectTo(const QString& host, quint16 port, int timeout)
{
    // Drops any earlier connection at once, without flushing, before dialling again.
    m_Socket.abort();
    m_Socket.connectToHost(host, port);
    // The wait also ends when the socket falls back to unconnected, as after a refused connection,
    // so a failure returns early; the second isConnected check tells that case from success.
    if (!QTest::qWaitFor([this] { return isConnected() || m_Socket.state() == QAbstractSocket::UnconnectedState; },
                         timeout)
        || !isConnected())
        return false;
    // Qt reads urgent data inline; the interrupt is checked as urgent data.
    const int inline_ = 0;
    ::setsockopt(int(m_Socket.socketDescriptor()), SOL_SOCKET, SO_OOBINLINE, &inline_, sizeof inline_);
    return true;
}

bool FakeZre::waitForDisconnected(int timeout)
{
    return QTest::qWaitFor([this] { return m_Socket.state() == QAbstractSocket::UnconnectedState; }, timeout);
}

void FakeZre::setFraming(bool encapsulated, bool compressed)
{
    // Compression only travels inside packets, so setFraming(false, true) still turns packet
    // framing on.
    m_Encapsulated = encapsulated || compressed;
    m_Compressed = compressed;
    m_Writer.setCompressed(compressed);
}

QString FakeZre::metaCommand(const Meta& meta)
{
    // Example: frontEndID "fe" with the defaults gives meta Connection {{frontEndID "fe"}
    // {encoding "ISO8859-15"} {version "107"}} and a newline; optional keys go before the closing
    // brace.
    QString text = QStringLiteral("meta Connection {{frontEndID \"%1\"} {encoding \"%2\"} {version \"%3\"}")
                       .arg(meta.frontEndID, meta.encoding, meta.version);
    if (meta.encapsulation)
        text += QStringLiteral(" {encapsulation \"1\"}");
    if (!meta.compression.isEmpty())
        text += QStringLiteral(" {compression \"%1\"}").arg(meta.compression);
    if (meta.fileTransfer)
        text += QStringLiteral(" {filetransfer \"1\"}");
    return text + QStringLiteral("}\n");
}

QByteArray FakeZre::handshake(const Meta& meta, int timeout)
{
    sendCommand(metaCommand(meta));
    QByteArray line = readLine(timeout);
    if (line.endsWith('\n'))
        line.chop(1);
    // Framing changes only after the reply is read, because the reply comes in the old framing; a
    // reply containing " encapsulation: 1 compression: zlib" turns both on.
    setFraming(line.contains(" encapsulation: 1"), line.contains(" compression: zlib"));
    return line;
}

void FakeZre::sendRaw(const QByteArray& bytes)
{
    m_Socket.write(bytes);
    // Pushes the bytes out now, so the client can see them during a following wait.
    m_Socket.flush();
}

void FakeZre::sendCommand(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    if (m_Encapsulated)
        sendPacket(1, bytes);
    else
        sendRaw(bytes);
}

QByteArray FakeZre::packetBytes(quint8 type, const QByteArray& payload)
{
    return m_Writer.packet(type, payload);
}

void FakeZre::sendPacket(quint8 type, const QByteArray& payload)
{
    sendRaw(packetBytes(type, payload));
}

bool FakeZre::waitForBytes(qsizetype count, int timeout)
{
    return QTest::qWaitFor([this, count] { return m_Received.size() >= count; }, timeout);
}

QByteArray FakeZre::take(qsizetype count)
{
    // Never waits: returns at most count bytes, fewer when fewer are buffered.
    const QByteArray bytes = m_Received.left(count);
    m_Received.remove(0, count);
    return bytes;
}

QByteArray FakeZre::readLine(int timeout)
{
    const bool complete = QTest::qWaitFor([this] { return m_Received.contains('\n'); }, timeout);
    if (!complete)
        return QByteArray();
    // Example: with "ok\nmore" buffered, take(3) returns "ok\n" and leaves "more".
    return take(m_Received.indexOf('\n') + 1);
}

FakeZre::Packet FakeZre::readPacket(int timeout)
{
    Packet packet;
    // Header: big-endian sent length, big-endian uncompressed length, type byte. Nothing is
    // consumed until header and body are both buffered, so a timeout leaves the buffer intact.
    if (!waitForBytes(9, timeout))
        return packet;
    packet.sentLength = qFromBigEndian<quint32>(m_Received.constData());
    packet.uncompressedLength = qFromBigEndian<quint32>(m_Received.constData() + 4);
    packet.type = quint8(m_Received.at(8));
    // Example: a sent length of 20 waits for 29 bytes.
    if (!waitForBytes(9 + qsizetype(packet.sentLength), timeout))
        return packet;
    take(9);
    QByteArray body = take(packet.sentLength);
    // Only non-empty bodies of types 1 and 5 are inflated; the rest are returned as sent.
    if (m_Compressed && !body.isEmpty() && (packet.type == 1 || packet.type == 5)) {
        packet.payload.resize(packet.uncompressedLength);
        m_Inflate.next_in = reinterpret_cast<Bytef*>(body.data());
        m_Inflate.avail_in = uInt(body.size());
        m_Inflate.next_out = reinterpret_cast<Bytef*>(packet.payload.data());
        m_Inflate.avail_out = uInt(packet.payload.size());
        // The output must come out exactly the announced size. On failure the bytes are already
        // taken, so the next read starts after this packet.
        if (inflate(&m_Inflate, Z_SYNC_FLUSH) != Z_OK || m_Inflate.avail_out != 0)
            return packet;
    } else {
        packet.payload = body;
    }
    packet.valid = true;
    return packet;
}

QString FakeZre::readEvent(int timeout)
{
    if (!m_Encapsulated)
        return QString::fromLatin1(readLine(timeout));
    // Packets of other types are dropped; each readPacket gets the full timeout, so the total wait
    // can be longer.
    for (;;) {
        const Packet packet = readPacket(timeout);
        if (!packet.valid)
            return QString();
        if (packet.type == 1)
            return QString::fromLatin1(packet.payload);
    }
}

QByteArray FakeZre::readAvailable(int timeout)
{
    // Always waits the full time; bytes held in the socket during a pause are not included.
    QTest::qWait(timeout);
    return take(m_Received.size());
}

int FakeZre::readUrgentByte(int timeout)
{
    int result = -1;
    (void)QTest::qWaitFor(
        [this, &result] {
            // POLLPRI reports pending urgent data; with SO_OOBINLINE off, recv with MSG_OOB
            // fetches that single byte.
            pollfd descriptor{int(m_Socket.socketDescriptor()), POLLPRI, 0};
            if (::poll(&descriptor, 1, 0) <= 0 || !(descriptor.revents & POLLPRI))
                return false;
            char byte = 0;
            if (::recv(int(m_Socket.socketDescriptor()), &byte, 1, MSG_OOB) != 1)
                return false;
            // Through quint8, byte values above 127 come back as 128 to 255, never negative.
            result = quint8(byte);
            return true;
        },
        timeout);
    return result;
}
