/*
 * Parses one HTTP response from bytes as they arrive. start resets everything, append adds bytes,
 * and readHeader consumes lines until a final header is parsed. After that, readBody is called
 * repeatedly and collects the body by Content-Length, by chunks, or up to the connection's end.
 * Unread input is m_Input from m_Position onward: take copies bytes and moves the position, and
 * compact drops what was read. Failures are stored in m_Failure and returned as Failed. atClose
 * judges the state reached when the connection ends.
 */
#include "core/net/HttpResponseReader.h"

#include <cctype>

#include "core/protocol/Names.h"

namespace {
// Interim answers (1xx) come before the final one; 101 switches protocols
// and is final. They, 204 and 304 never carry a body.
constexpr int firstInterimStatus = 100;
constexpr int lastInterimStatus = 199;
constexpr int switchingProtocols = 101;
constexpr int noContent = 204;
constexpr int notModified = 304;

bool isInterim(int status)
{
    // 101 is kept out so that it ends header reading as a final answer, although hasNoBody still
    // gives it no body.
    return status >= firstInterimStatus && status <= lastInterimStatus && status != switchingProtocols;
}

bool hasNoBody(int status)
{
    return (status >= firstInterimStatus && status <= lastInterimStatus) || status == noContent
           || status == notModified;
}
// A chunk size of more hexadecimal digits would overflow the count.
constexpr qsizetype maximumSizeDigits = 15;
// Bytes read from the front of the input are dropped once there are this many.
constexpr qsizetype compactAfter = 64 * 1024;

bool isEmptyLine(const QByteArray& line)
{
    return line == "\r\n" || line == "\n";
}

// The size of a chunk from its size line (extensions after ";" ignored); -1
// when it is no hexadecimal number.
qint64 chunkSize(const QByteArray& line)
{
    const qsizetype extension = line.indexOf(';');
    // For "1A;name=x\r\n" the digits are "1A", which is 26; without an extension, trimmed drops
    // the CRLF.
    const QByteArray digits = (extension < 0 ? line : line.left(extension)).trimmed();
    // Fifteen hex digits reach at most 2^60-1, which fits a qint64.
    if (digits.isEmpty() || digits.size() > maximumSizeDigits)
        return -1;
    for (const char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return -1;
    return digits.toLongLong(nullptr, 16);
}
} // namespace

void HttpResponseReader::start(bool withBody, quint64 bodyLimit)
{
    *this = HttpResponseReader();
    m_WithBody = withBody;
    m_BodyLimit = bodyLimit;
    m_ReadingHeader = true;
}

void HttpResponseReader::append(const QByteArray& bytes)
{
    // With nothing unread, the new bytes replace the buffer instead of being appended after bytes
    // already consumed.
    if (buffered() == 0) {
        m_Input = bytes;
        m_Position = 0;
    } else {
        m_Input += bytes;
    }
}

// Input

bool HttpResponseReader::hasLine() const
{
    return m_Input.indexOf('\n', m_Position) >= 0;
}

QByteArray HttpResponseReader::takeLine()
{
    const qsizetype end = m_Input.indexOf('\n', m_Position);
    // Without a newline this takes all that is left; the readers check hasLine first.
    return take(end < 0 ? buffered() : end + 1 - m_Position);
}

QByteArray HttpResponseReader::take(qsizetype count)
{
    // When the whole buffer is unread it is handed over without copying and m_Input is left empty.
    if (m_Position == 0 && count == m_Input.size())
        return std::exchange(m_Input, QByteArray());
    QByteArray bytes = m_Input.mid(m_Position, count);
    m_Position += count;
    compact();
    return bytes;
}

void HttpResponseReader::compact()
{
    if (m_Position == m_Input.size()) {
        m_Input.clear();
        m_Position = 0;
    } else if (m_Position > compactAfter && m_Position > m_Input.size() / 2) {
        m_Input.remove(0, m_Position);
        m_Position = 0;
    }
}

HttpResponseReader::Progress HttpResponseReader::fail(Failure failure)
{
    m_Failure = failure;
    return Progress::Failed;
}

// The header

HttpResponseReader::Progress HttpResponseReader::readHeader()
{
    // Interim answers count too: a server that sends them without end is
    // cut off as one whose header never ends.
    while (m_ReadingHeader) {
        if (!hasLine())
            return m_HeaderSize + buffered() > maximumHeaderSize ? fail(Failure::InvalidHeader) : Progress::NeedMore;
        const QByteArray line = takeLine();
        m_HeaderSize += line.size();
        if (m_HeaderSize > maximumHeaderSize)
            return fail(Failure::InvalidHeader);
        if (isEmptyLine(line)) {
            // An interim header leaves m_ReadingHeader set, so the loop reads the next header.
            // m_HeaderSize is not reset, so interim answers count against the limit.
            if (!takeHeader())
                return fail(Failure::InvalidHeader);
            continue;
        }
        m_HeaderText += QString::fromLatin1(line);
    }
    return Progress::Done;
}

bool HttpResponseReader::takeHeader()
{
    m_Response = FHttpResponseHeader(std::exchange(m_HeaderText, QString()));
    bool lengthOk = true;
    if (m_Response.isValid() && m_Response.hasContentLength())
        m_Response.contentLength(&lengthOk);
    if (!m_Response.isValid() || !lengthOk)
        return false;
    // A final header follows the interim one.
    if (isInterim(m_Response.statusCode()))
        return true;
    m_ReadingHeader = false;
    if (hasNoBody(m_Response.statusCode()))
        m_WithBody = false;
    m_Counted = m_Response.hasContentLength();
    m_ContentLength = m_Response.contentLength();
    // A case-insensitive substring test. readBody checks m_Chunk before m_Counted, so chunking
    // wins over Content-Length.
    if (m_Response.value(httpWords::transferEncoding).toLower().contains(httpWords::chunked))
        m_Chunk = Chunk::SizeLine;
    return true;
}

// The body

bool HttpResponseReader::addToBody(quint64 count)
{
    // Compared as a difference so the sum cannot overflow. Example: limit 100, received 90, count
    // 11: 11 > 10, refused.
    if (count > m_BodyLimit - m_BodyReceived)
        return false;
    m_BodyReceived += count;
    return true;
}

HttpResponseReader::Progress HttpResponseReader::readBody(QByteArray& block)
{
    // Marking the response complete makes atClose report Ends.
    if (m_Complete || !m_WithBody) {
        m_Complete = true;
        return Progress::Done;
    }
    if (m_Chunk != Chunk::None)
        return readChunked(block);
    if (m_Counted) {
        // Refused before any of it is read.
        if (m_ContentLength > m_BodyLimit)
            return fail(Failure::TooLarge);
        // Never reads past the announced length; bytes beyond it stay buffered. Example: length
        // 10, received 4, 20 buffered: 6 are taken.
        const quint64 count = qMin<quint64>(m_ContentLength - m_BodyReceived, quint64(buffered()));
        block += take(qsizetype(count));
        m_BodyReceived += count;
        m_Complete = m_BodyReceived == m_ContentLength;
        return m_Complete ? Progress::Done : Progress::NeedMore;
    }
    // Up to the end of the connection.
    if (!addToBody(quint64(buffered())))
        return fail(Failure::TooLarge);
    block += take(buffered());
    return Progress::NeedMore;
}

HttpResponseReader::Progress HttpResponseReader::readChunked(QByteArray& block)
{
    for (;;) {
        switch (m_Chunk) {
        case Chunk::SizeLine:
        case Chunk::Trailer:
            // The size line and the trailer both end in Done, and the loop then moves to the state
            // they set; NeedMore or Failed returns to the caller.
            if (const Progress progress = m_Chunk == Chunk::SizeLine ? readChunkSize() : readTrailer();
                progress != Progress::Done)
                return progress;
            break;
        case Chunk::Data: {
            const quint64 count = qMin<quint64>(m_ChunkLeft, quint64(buffered()));
            // In Data the chunk still has bytes left, because a zero size goes to Trailer, so a
            // zero count means nothing is buffered.
            if (count == 0)
                return Progress::NeedMore;
            block += take(qsizetype(count));
            m_ChunkLeft -= count;
            if (m_ChunkLeft == 0)
                m_Chunk = Chunk::DataEnd;
            break;
        }
        case Chunk::DataEnd:
            if (buffered() < 2)
                return Progress::NeedMore;
            // The chunk's data must be followed by exactly CRLF; a bare LF fails.
            if (take(2) != "\r\n")
                return fail(Failure::InvalidChunk);
            m_Chunk = Chunk::SizeLine;
            break;
        case Chunk::None:
            m_Complete = true;
            return Progress::Done;
        }
    }
}

// Done when the size line was taken.
HttpResponseReader::Progress HttpResponseReader::readChunkSize()
{
    if (!hasLine())
        return buffered() > maximumChunkLine ? fail(Failure::InvalidChunk) : Progress::NeedMore;
    const QByteArray line = takeLine();
    // An overlong line fails before it is parsed.
    const qint64 size = line.size() > maximumChunkLine ? -1 : chunkSize(line);
    if (size < 0)
        return fail(Failure::InvalidChunk);
    // A chunk larger than what may still come is refused as it is announced.
    if (!addToBody(quint64(size)))
        return fail(Failure::TooLarge);
    m_ChunkLeft = quint64(size);
    // A zero-size chunk is the last one, and the trailer comes next.
    m_Chunk = size == 0 ? Chunk::Trailer : Chunk::Data;
    return Progress::Done;
}

// Done when the empty line that ends the trailer was taken.
HttpResponseReader::Progress HttpResponseReader::readTrailer()
{
    while (hasLine()) {
        const QByteArray line = takeLine();
        m_TrailerSize += line.size();
        // Trailer lines are limited each on their own and, taken together, by the header size
        // limit.
        if (line.size() > maximumChunkLine || m_TrailerSize > maximumHeaderSize)
            return fail(Failure::InvalidChunk);
        if (isEmptyLine(line)) {
            m_Chunk = Chunk::None;
            return Progress::Done;
        }
    }
    // A partial trailer line longer than the limit fails without waiting for its end.
    return buffered() > maximumChunkLine ? fail(Failure::InvalidChunk) : Progress::NeedMore;
}

HttpResponseReader::AtClose HttpResponseReader::atClose() const
{
    if (m_ReadingHeader)
        return AtClose::CutInHeader;
    if (m_Complete || !m_WithBody)
        return AtClose::Ends;
    if (m_Chunk != Chunk::None)
        return AtClose::CutInChunkedBody;
    // A body counted by length ends correctly only when exactly the announced bytes came; a body
    // running to close always ends here.
    if (m_Counted && m_BodyReceived != m_ContentLength)
        return AtClose::WrongLength;
    return AtClose::Ends;
}
