#include "platform/CompoundText.h"

#include <QTextCodec>
#include <initializer_list>

namespace {
constexpr char escape = 0x1b;
constexpr unsigned char controlSequence = 0x9b;
constexpr char startOfText = 0x02;

// One character set as it stands in a half of the byte range.
struct Charset
{
    enum Kind { Ascii, Latin1, Codec, Katakana, Unknown };
    Kind kind = Ascii;
    QTextCodec* codec = nullptr;
    // A set of 94 × 94 characters, two bytes each; read through its EUC codec, whose bytes have the high bit.
    bool twoBytes = false;

    bool operator==(const Charset& other) const = default;
};

QTextCodec* firstCodec(std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (QTextCodec* codec = QTextCodec::codecForName(name))
            return codec;
    return nullptr;
}

Charset codecSet(QTextCodec* codec, bool twoBytes = false)
{
    return codec ? Charset{Charset::Codec, codec, twoBytes} : Charset{Charset::Unknown};
}

// A set of 96 characters, by the final byte of its designation: the right halves of ISO 8859.
Charset ninetySix(char final)
{
    static const struct
    {
        char final;
        const char* name;
    } parts[] = {{'A', "ISO-8859-1"},  {'B', "ISO-8859-2"},  {'C', "ISO-8859-3"},  {'D', "ISO-8859-4"},
                 {'F', "ISO-8859-7"},  {'G', "ISO-8859-6"},  {'H', "ISO-8859-8"},  {'L', "ISO-8859-5"},
                 {'M', "ISO-8859-9"},  {'V', "ISO-8859-10"}, {'Y', "ISO-8859-13"}, {'_', "ISO-8859-14"},
                 {'b', "ISO-8859-15"}, {'f', "ISO-8859-16"}};
    if (final == 'A')
        return {Charset::Latin1};
    for (const auto& part : parts)
        if (part.final == final)
            return codecSet(QTextCodec::codecForName(part.name));
    return {Charset::Unknown};
}

// A set of 94 × 94 characters: the Chinese, Japanese and Korean ones.
Charset doubleByte(char final)
{
    if (final == 'A')
        return codecSet(firstCodec({"GB2312", "GBK", "GB18030"}), true);
    if (final == 'B')
        return codecSet(firstCodec({"EUC-JP"}), true);
    if (final == 'C')
        return codecSet(firstCodec({"EUC-KR", "cp949"}), true);
    return {Charset::Unknown};
}

// A set of 94 characters in one byte: ASCII and its Japanese variant, and the half-width katakana.
Charset ninetyFour(char final)
{
    if (final == 'B' || final == 'J')
        return {Charset::Ascii};
    if (final == 'I')
        return {Charset::Katakana};
    return {Charset::Unknown};
}

class Decoder
{
public:
    explicit Decoder(const QByteArray& bytes)
        : m_Bytes(bytes)
    {}

    QString run()
    {
        while (m_At < m_Bytes.size()) {
            const auto byte = static_cast<unsigned char>(m_Bytes.at(m_At));
            if (byte == escape) {
                flush();
                takeEscape();
            } else if (byte == controlSequence) {
                flush();
                skipControlSequence();
            } else if (byte == '\t' || byte == '\n') {
                flush();
                m_Text += QLatin1Char(char(byte));
                ++m_At;
            } else if (byte == ' ' && m_Left.kind != Charset::Ascii) {
                // A space is a space in every set of the left half.
                flush();
                m_Text += QLatin1Char(' ');
                ++m_At;
            } else if (byte >= 0x20 && byte < 0x7f) {
                add(byte, false);
            } else if (byte >= 0xa0) {
                add(byte, true);
            } else {
                ++m_At;
            }
        }
        flush();
        return m_Text;
    }

private:
    void add(unsigned char byte, bool right)
    {
        const Charset& set = right ? m_Right : m_Left;
        if (!(set == m_RunSet)) {
            flush();
            m_RunSet = set;
        }
        m_Run.append(char(set.twoBytes ? (byte | 0x80) : byte));
        ++m_At;
    }

    void flush()
    {
        if (m_Run.isEmpty())
            return;
        switch (m_RunSet.kind) {
        case Charset::Ascii:
        case Charset::Latin1:
            m_Text += QString::fromLatin1(m_Run);
            break;
        case Charset::Codec:
            m_Text += m_RunSet.codec->toUnicode(m_Run);
            break;
        case Charset::Katakana:
            for (const char byte : std::as_const(m_Run)) {
                const auto code = static_cast<unsigned char>(byte) & 0x7f;
                if (code >= 0x21 && code <= 0x5f)
                    m_Text += QChar(0xff61 + code - 0x21);
            }
            break;
        case Charset::Unknown:
            break;
        }
        m_Run.clear();
    }

    char at(qsizetype index) const { return index < m_Bytes.size() ? m_Bytes.at(index) : char(0); }

    // An escape sequence: ESC, intermediate bytes (0x20 to 0x2f) and a final byte (0x30 to 0x7e).
    void takeEscape()
    {
        qsizetype end = m_At + 1;
        while (end < m_Bytes.size() && at(end) >= 0x20 && at(end) <= 0x2f)
            ++end;
        const QByteArray intermediates = m_Bytes.mid(m_At + 1, end - m_At - 1);
        const char final = at(end);
        m_At = end + 1;
        if (intermediates == "%/" && final >= '0' && final <= '4') {
            takeExtendedSegment();
        } else if (intermediates == "%" && final == 'G') {
            takeUtf8Segment();
        } else if (intermediates == "(") {
            m_Left = ninetyFour(final);
        } else if (intermediates == ")") {
            m_Right = ninetyFour(final);
        } else if (intermediates == "-") {
            m_Right = ninetySix(final);
        } else if (intermediates == "$(") {
            m_Left = doubleByte(final);
        } else if (intermediates == "$)") {
            m_Right = doubleByte(final);
        }
    }

    // UTF-8 up to ESC % @.
    void takeUtf8Segment()
    {
        qsizetype end = m_Bytes.indexOf("\x1b%@", m_At);
        if (end < 0)
            end = m_Bytes.size();
        m_Text += QString::fromUtf8(m_Bytes.mid(m_At, end - m_At));
        m_At = qMin(end + 3, m_Bytes.size());
    }

    // Two bytes of length, then the encoding's name, STX and the text in that encoding.
    void takeExtendedSegment()
    {
        const int length =
            ((static_cast<unsigned char>(at(m_At)) & 0x7f) << 7) | (static_cast<unsigned char>(at(m_At + 1)) & 0x7f);
        const QByteArray segment = m_Bytes.mid(m_At + 2, length);
        m_At = qMin(m_At + 2 + length, m_Bytes.size());
        const qsizetype nameEnd = segment.indexOf(startOfText);
        if (nameEnd < 0)
            return;
        if (QTextCodec* codec = QTextCodec::codecForName(segment.left(nameEnd)))
            m_Text += codec->toUnicode(segment.mid(nameEnd + 1));
    }

    // The direction controls (CSI 1 ], CSI 2 ], CSI ]) say nothing about the characters.
    void skipControlSequence()
    {
        ++m_At;
        while (m_At < m_Bytes.size() && !(at(m_At) >= 0x40 && at(m_At) <= 0x7e))
            ++m_At;
        ++m_At;
    }

    const QByteArray& m_Bytes;
    qsizetype m_At = 0;
    Charset m_Left{Charset::Ascii};
    Charset m_Right{Charset::Latin1};
    Charset m_RunSet{Charset::Ascii};
    QByteArray m_Run;
    QString m_Text;
};
} // namespace

QString CompoundText::decode(const QByteArray& bytes)
{
    return Decoder(bytes).run();
}
