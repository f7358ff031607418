/*
 * Parses and writes the headers of HTTP requests and responses. The base class keeps entries in a
 * map keyed by the lower-cased name, so lookups ignore case, toString writes entries in sorted
 * name order, and a repeated name keeps only its last value. parse splits the text into lines,
 * gives the first to the subclass's parseFirstLine and each later one to parseEntry, and stops at
 * the first failure with the header invalid. Both subclasses read the "HTTP/x.y" token through the
 * shared readVersion, which stores the version.
 */
#include "core/net/FHttpHeader.h"

#include <QUrl>

#include "core/protocol/Names.h"

namespace {
const QString httpPrefix = QStringLiteral("HTTP/");
const QString crlf = QStringLiteral("\r\n");
// "HTTP/1.1 2": the shortest status line.
constexpr qsizetype shortestStatusLine = 10;
// The status code starts at index 9, just after "HTTP/1.1 ".
constexpr qsizetype statusAt = 9;
// "HTTP/1.1" and more.
constexpr qsizetype shortestVersion = 8;

// The lines of a header text, continuation lines joined to the line before.
QStringList headerLines(const QString& text)
{
    const qsizetype newline = text.indexOf(QLatin1Char('\n'));
    // Lines count as CRLF-separated only when the first newline has a carriage return before it;
    // otherwise the text is split on bare newlines.
    const bool crlfLines = newline > 0 && text.at(newline - 1) == QLatin1Char('\r');
    const QStringList pieces =
        crlfLines ? text.trimmed().split(crlf, Qt::SkipEmptyParts) : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList lines;
    for (const QString& piece : pieces) {
        // Empty pieces are skipped, so at(0) exists; a piece that starts with white space
        // continues the line before, e.g. "X: a" then "  b" gives "X: a b".
        if (!lines.isEmpty() && piece.at(0).isSpace())
            lines.last() = (lines.last() + QLatin1Char(' ') + piece.trimmed()).trimmed();
        else
            lines.append(piece);
    }
    return lines;
}
} // namespace

FHttpHeader::~FHttpHeader() = default;

bool FHttpHeader::hasKey(const QString& key) const
{
    // Keys are stored lower-cased, so "Content-Length" and "content-length" name the same entry.
    return m_Values.contains(key.toLower());
}

QString FHttpHeader::value(const QString& key) const
{
    return m_Values.value(key.toLower());
}

void FHttpHeader::setValue(const QString& key, const QString& value)
{
    m_Values.insert(key.toLower(), value);
}

void FHttpHeader::removeValue(const QString& key)
{
    m_Values.remove(key.toLower());
}

QStringList FHttpHeader::keys() const
{
    return m_Values.keys();
}

bool FHttpHeader::hasContentLength() const
{
    return m_Values.contains(httpWords::contentLength);
}

qulonglong FHttpHeader::contentLength(bool* ok) const
{
    const QString text = m_Values.value(httpWords::contentLength).trimmed();
    bool valid = !text.isEmpty();
    // Every character must be a decimal digit, so "+5", "-1" and "1 2" fail; toULongLong still
    // fails on overflow, e.g. "18446744073709551616", which leaves ok false and returns 0.
    for (const QChar c : text)
        valid = valid && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const qulonglong length = valid ? text.toULongLong(&valid) : 0;
    if (ok)
        *ok = valid;
    return valid ? length : 0;
}

void FHttpHeader::setContentLength(qulonglong length)
{
    setValue(httpWords::contentLength, QString::number(length));
}

void FHttpHeader::setContentType(const QString& type)
{
    setValue(httpWords::contentType, type);
}

QString FHttpHeader::toString() const
{
    // The first line, each entry as "name: value", each ended by CRLF, then a final CRLF for the
    // empty line.
    QString text = firstLine() + crlf;
    for (auto entry = m_Values.cbegin(); entry != m_Values.cend(); ++entry)
        text += entry.key() + QLatin1String(": ") + entry.value() + crlf;
    return text + crlf;
}

bool FHttpHeader::parse(const QString& text)
{
    const QStringList lines = headerLines(text);
    // An empty text gives no lines and so an invalid header.
    m_Valid = !lines.isEmpty() && parseFirstLine(lines.first());
    // Entries read before a failing line stay in the map.
    for (qsizetype i = 1; m_Valid && i < lines.size(); ++i)
        m_Valid = parseEntry(lines.at(i));
    return m_Valid;
}

bool FHttpHeader::parseEntry(const QString& line)
{
    // Only the first colon separates, so values may hold colons: "Host: a:80" gives key "host" and
    // value "a:80".
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    m_Values.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    return true;
}

bool FHttpHeader::readVersion(const QString& text)
{
    if (text.size() < shortestVersion || !text.startsWith(httpPrefix))
        return false;
    const QChar majorDigit = text.at(5);
    const QChar minorDigit = text.at(7);
    // Only single digits are read: "HTTP/1.1" gives 1 and 1, while "HTTP/10.1" fails because index
    // 6 is '0', not '.'.
    if (!majorDigit.isDigit() || text.at(6) != QLatin1Char('.') || !minorDigit.isDigit())
        return false;
    setVersion(majorDigit.digitValue(), minorDigit.digitValue());
    return true;
}

void FHttpHeader::setVersion(int major, int minor)
{
    m_Major = major;
    m_Minor = minor;
}

// Requests

FHttpRequestHeader::FHttpRequestHeader()
{
    // A default request header stays invalid until setRequest marks it valid.
    setValid(false);
}

FHttpRequestHeader::FHttpRequestHeader(const QString& text)
{
    parse(text);
}

QString FHttpRequestHeader::pathOf(const QUrl& url)
{
    QString path = url.path(QUrl::FullyEncoded);
    if (path.isEmpty())
        path = QStringLiteral("/");
    if (url.hasQuery())
        path += QLatin1Char('?') + url.query(QUrl::FullyEncoded);
    return path;
}

void FHttpRequestHeader::setRequest(const QString& method, const QString& path, const QString& url, int major,
                                    int minor)
{
    m_Method = method;
    m_Path = path;
    m_Url = url;
    setVersion(major, minor);
    setValid(true);
}

QString FHttpRequestHeader::firstLine() const
{
    return QStringLiteral("%1 %2 HTTP/%3.%4")
        .arg(m_Method, m_Path, QString::number(majorVersion()), QString::number(minorVersion()));
}

bool FHttpRequestHeader::parseFirstLine(const QString& line)
{
    const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Parts after the third are ignored; the version comes from the third.
    if (parts.size() < 3 || !readVersion(parts.at(2)))
        return false;
    m_Method = parts.at(0);
    m_Path = parts.at(1);
    return true;
}

// Responses

FHttpResponseHeader::FHttpResponseHeader(const QString& text)
{
    parse(text);
}

QString FHttpResponseHeader::firstLine() const
{
    return QStringLiteral("HTTP/%1.%2 %3 %4").arg(majorVersion()).arg(minorVersion()).arg(m_Status).arg(m_Reason);
}

bool FHttpResponseHeader::parseFirstLine(const QString& text)
{
    // simplified collapses runs of white space, so the fixed offsets hold: "HTTP/1.1  404   Not
    // Found" becomes "HTTP/1.1 404 Not Found".
    const QString line = text.simplified();
    if (line.size() < shortestStatusLine || !readVersion(line) || line.at(shortestVersion) != QLatin1Char(' ')
        || !line.at(statusAt).isDigit())
        return false;
    // The status runs to the next space or to the end: in "HTTP/1.1 404 Not Found" the space is at
    // 12, so the status is 404 and the reason "Not Found"; "HTTP/1.1 204" has no space and leaves
    // the reason null.
    const qsizetype space = line.indexOf(QLatin1Char(' '), statusAt);
    bool ok = false;
    m_Status = QStringView(line).mid(statusAt, space < 0 ? -1 : space - statusAt).toInt(&ok);
    m_Reason = space < 0 ? QString() : line.mid(space + 1);
    return ok;
}
