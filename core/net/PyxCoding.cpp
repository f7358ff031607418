#include "core/net/PyxCoding.h"

namespace {
constexpr int escapeLength = 4;
constexpr char16_t firstWide = 256;

char byteOf(QChar c)
{
    return c.unicode() < firstWide ? char(c.unicode()) : '\0';
}

bool isUnreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
           || c == '_';
}
} // namespace

namespace pyxCoding {

QByteArray decodeDataLine(const QString& line)
{
    bool cut = false;
    return decodeDataLineHead(line, line.size(), &cut);
}

QByteArray decodeDataLineHead(const QString& line, qsizetype maximumBytes, bool* cut)
{
    QByteArray bytes;
    const qsizetype size = line.size();
    bytes.reserve(qMin(size, maximumBytes));
    *cut = false;
    for (qsizetype i = 0; i < size; ++i) {
        if (bytes.size() >= maximumBytes) {
            *cut = true;
            break;
        }
        const QChar c = line.at(i);
        if (c != QLatin1Char('\\') || i + escapeLength > size) {
            bytes.append(byteOf(c));
            continue;
        }
        const auto digit = [&line, i](int at) { return int(line.at(i + at).unicode()) - '0'; };
        bytes.append(char((64 * digit(1) + 8 * digit(2) + digit(3)) & 0xFF));
        i += escapeLength - 1;
    }
    return bytes;
}

QByteArray formEncode(const QByteArray& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray encoded;
    encoded.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        if (isUnreserved(c)) {
            encoded.append(c);
        } else if (c == ' ') {
            encoded.append('+');
        } else {
            const auto byte = static_cast<unsigned char>(c);
            encoded.append('%');
            encoded.append(hex[byte >> 4]);
            encoded.append(hex[byte & 0xF]);
        }
    }
    return encoded;
}

} // namespace pyxCoding
