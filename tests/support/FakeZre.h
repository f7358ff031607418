#pragma once
// A stand-in for the runtime system: connects to the client over loopback,
// speaks both framings (plain lines, or 9-byte packets with a persistent
// zlib stream per direction), sends commands and reads what comes back.
// Waiting runs the event loop, so a client in the same process works meanwhile.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <zlib.h>

#include "tests/support/PacketWriter.h"

class FakeZre : public QObject
{
    Q_OBJECT
public:
    struct Packet
    {
        quint32 sentLength = 0;
        quint32 uncompressedLength = 0;
        quint8 type = 0;
        QByteArray payload; // inflated when compression is on
        bool valid = false;
    };

    struct Meta
    {
        QString frontEndID;
        QString encoding = QStringLiteral("ISO8859-15");
        QString version = QStringLiteral("107");
        bool encapsulation = false;
        QString compression; // "zlib" or another name or empty
        bool fileTransfer = false;
    };

    static constexpr int defaultTimeout = 5000;

    FakeZre();
    ~FakeZre() override;

    bool connectTo(quint16 port, int timeout = defaultTimeout);
    bool connectTo(const QString& host, quint16 port, int timeout = defaultTimeout);
    QTcpSocket& socket() { return m_Socket; }
    bool isConnected() const { return m_Socket.state() == QAbstractSocket::ConnectedState; }
    bool waitForDisconnected(int timeout = defaultTimeout);

    // Framing of what is sent and read from now on.
    void setFraming(bool encapsulated, bool compressed);
    bool isEncapsulated() const { return m_Encapsulated; }

    // The meta handshake command, sent in the current (plain) framing.
    static QString metaCommand(const Meta& meta);
    // Sends the meta command, reads the handshake line and takes the framing
    // that the line agrees to. Returns the line without its newline.
    QByteArray handshake(const Meta& meta, int timeout = defaultTimeout);

    void sendRaw(const QByteArray& bytes);
    // A command text in the current framing (one data packet when encapsulated).
    void sendCommand(const QString& text);
    void sendPacket(quint8 type, const QByteArray& payload);
    // The packet as it would go out, without sending it (for split tests).
    QByteArray packetBytes(quint8 type, const QByteArray& payload);

    // The next raw line (up to and including the newline), in plain framing.
    QByteArray readLine(int timeout = defaultTimeout);
    // The next packet, in encapsulated framing.
    Packet readPacket(int timeout = defaultTimeout);
    // The next event text: a line, or the payload of the next data packet.
    QString readEvent(int timeout = defaultTimeout);
    // Whatever arrives within the time (nothing is consumed beyond it).
    QByteArray readAvailable(int timeout);
    // Whether something arrived that was not read yet.
    bool hasUnread() const { return !m_Received.isEmpty() || m_Socket.bytesAvailable() > 0; }
    // One byte of TCP urgent data, or -1.
    int readUrgentByte(int timeout = defaultTimeout);
    // A peer that stops reading (false) takes nothing more from the socket
    // until it reads again; waiting for what it has not taken times out.
    void setReading(bool reading);

private:
    bool waitForBytes(qsizetype count, int timeout);
    QByteArray take(qsizetype count);

    static constexpr qint64 pausedReadBuffer = 16 * 1024;

    QTcpSocket m_Socket;
    QByteArray m_Received;
    bool m_Reading = true;
    bool m_Encapsulated = false;
    bool m_Compressed = false;
    PacketWriter m_Writer;
    z_stream m_Inflate{};
};
