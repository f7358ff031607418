#pragma once
// Reads one HTTP response from a connection's bytes as they come: the status
// line and header (interim 1xx answers skipped), then the body, counted by
// its length, cut into chunks, or running to the connection's end, and never
// longer than the limit it was given. A plain class without socket: it is
// fed bytes and asked how far it got, so that it can be driven by anything.

#include <QByteArray>
#include <QString>

#include "core/net/FHttpHeader.h"

class HttpResponseReader
{
public:
    // Longest response header section (with any interim answers before it)
    // and longest chunk-size or trailer line.
    static constexpr qsizetype maximumHeaderSize = 64 * 1024;
    static constexpr qsizetype maximumChunkLine = 1024;

    enum class Progress { NeedMore, Done, Failed };
    enum class Failure { None, InvalidHeader, InvalidChunk, TooLarge };
    // What it means for the response when the connection ends now.
    enum class AtClose { Ends, CutInHeader, CutInChunkedBody, WrongLength };

    // A new response; the answer of a HEAD or a CONNECT has no body. Bytes
    // left from before are dropped.
    void start(bool withBody, quint64 bodyLimit);
    void append(const QByteArray& bytes);
    // Bytes fed and not read yet.
    qsizetype buffered() const { return m_Input.size() - m_Position; }

    bool isReadingHeader() const { return m_ReadingHeader; }
    // Done once a final header came (response()).
    Progress readHeader();
    const FHttpResponseHeader& response() const { return m_Response; }
    // Appends the body bytes that arrived to block; Done when the response is complete.
    Progress readBody(QByteArray& block);
    Failure failure() const { return m_Failure; }
    AtClose atClose() const;
    quint64 bodyLimit() const { return m_BodyLimit; }

private:
    enum class Chunk { None, SizeLine, Data, DataEnd, Trailer };

    bool hasLine() const;
    QByteArray takeLine();
    QByteArray take(qsizetype count);
    void compact();
    Progress fail(Failure failure);
    bool takeHeader();
    Progress readChunked(QByteArray& block);
    Progress readChunkSize();
    Progress readTrailer();
    bool addToBody(quint64 count);

    QByteArray m_Input;
    qsizetype m_Position = 0;
    bool m_WithBody = true;
    quint64 m_BodyLimit = 0;
    bool m_ReadingHeader = false;
    QString m_HeaderText;
    // Bytes of the header section so far, interim answers included.
    qsizetype m_HeaderSize = 0;
    FHttpResponseHeader m_Response;
    Chunk m_Chunk = Chunk::None;
    quint64 m_ChunkLeft = 0;
    bool m_Counted = false;
    quint64 m_ContentLength = 0;
    // Body bytes read so far, counted against the limit.
    quint64 m_BodyReceived = 0;
    qsizetype m_TrailerSize = 0;
    bool m_Complete = false;
    Failure m_Failure = Failure::None;
};
