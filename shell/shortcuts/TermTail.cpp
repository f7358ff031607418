#include "shell/shortcuts/TermTail.h"

#include <QRegularExpression>
#include <algorithm>

namespace {
// Characters of a line gathered before they are looked through: a line
// without end is looked at as it comes, and not kept.
constexpr qsizetype scanChunk = 4096;

// Where the last lines of the text that end in it and show something
// begin, as many as are reported; 0 when it has fewer.
qsizetype startOfLastLines(QStringView text)
{
    int found = 0;
    for (qsizetype end = text.lastIndexOf(u'\n'); end > 0;) {
        const qsizetype start = text.lastIndexOf(u'\n', end - 1) + 1;
        if (!text.sliced(start, end - start).trimmed().isEmpty() && ++found == TermTail::maxLines)
            return start;
        end = start - 1;
    }
    return 0;
}
} // namespace

void TermTail::addSecret(const QString& secret)
{
    if (secret.isEmpty())
        return;
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}\\p{N}]+"));
    QStringList found{secret};
    for (const QString& word : secret.split(separators, Qt::SkipEmptyParts)) {
        if (word.size() >= minWordLength)
            found.append(word);
        const QString folded = word.left(maxPiecedWord).toCaseFolded();
        for (qsizetype at = 0; at + pieceLength <= folded.size(); ++at)
            m_Pieces.insert(folded.sliced(at, pieceLength));
    }
    if (!m_Pieces.isEmpty())
        m_LongestSecret = qMax(m_LongestSecret, pieceLength);
    for (const QString& word : std::as_const(found)) {
        if (std::any_of(m_Secrets.cbegin(), m_Secrets.cend(), [&word](const QStringMatcher& known) {
                return known.pattern().compare(word, Qt::CaseInsensitive) == 0;
            }))
            continue;
        m_Secrets.append(QStringMatcher(word, Qt::CaseInsensitive));
        m_LongestSecret = qMax(m_LongestSecret, word.size());
    }
}

void TermTail::add(const QByteArray& output)
{
    addText(m_Filter.filter(output));
}

void TermTail::addText(const QString& text)
{
    QStringView rest(text);
    // Lines that the last lines of the same piece push out are not looked at.
    if (const qsizetype kept = startOfLastLines(rest); kept > 0) {
        m_Lines.clear();
        clearLine();
        rest = rest.sliced(kept);
    }
    for (qsizetype newline = rest.indexOf(u'\n'); newline >= 0; newline = rest.indexOf(u'\n')) {
        appendToLine(rest.first(newline));
        endLine();
        rest = rest.sliced(newline + 1);
    }
    appendToLine(rest);
}

void TermTail::appendToLine(QStringView text)
{
    // The line is reported without its leading white space.
    qsizetype start = 0;
    while (m_Head.isEmpty() && start < text.size() && text.at(start).isSpace())
        ++start;
    const QStringView shown = text.sliced(start);
    if (m_Head.size() < maxLineLength)
        m_Head += shown.first(qMin(shown.size(), maxLineLength - m_Head.size()));
    if (m_Secrets.isEmpty() || m_Quotes)
        return;
    m_Unscanned += text;
    if (m_Unscanned.size() >= scanChunk)
        scanLine();
}

void TermTail::scanLine()
{
    if (m_Secrets.isEmpty())
        return;
    m_Quotes = m_Quotes || quotesSecret(m_Unscanned);
    // A secret cut by the chunk's end is found with the next one.
    m_Unscanned = m_Quotes ? QString() : m_Unscanned.right(m_LongestSecret - 1);
}

void TermTail::endLine()
{
    scanLine();
    const QString line = currentLine();
    if (!line.isEmpty()) {
        m_Lines.append(line);
        if (m_Lines.size() > maxLines)
            m_Lines.removeFirst();
    }
    clearLine();
}

void TermTail::clearLine()
{
    m_Head.clear();
    m_Unscanned.clear();
    m_Quotes = false;
}

bool TermTail::quotesSecret(QStringView text) const
{
    return std::any_of(m_Secrets.cbegin(), m_Secrets.cend(),
                       [text](const QStringMatcher& known) { return known.indexIn(text) >= 0; })
           || quotesPiece(text);
}

bool TermTail::quotesPiece(QStringView text) const
{
    if (m_Pieces.isEmpty() || text.size() < pieceLength)
        return false;
    const QString folded = text.toString().toCaseFolded();
    // One key, filled in place at each position.
    QString key(pieceLength, Qt::Uninitialized);
    for (qsizetype at = 0; at + pieceLength <= folded.size(); ++at) {
        std::copy_n(folded.constData() + at, pieceLength, key.data());
        if (m_Pieces.contains(key))
            return true;
    }
    return false;
}

QString TermTail::currentLine() const
{
    const QString shown = m_Head.trimmed().replace(u'\t', u' ');
    if (shown.isEmpty())
        return {};
    return m_Quotes || quotesSecret(m_Unscanned) ? mask.toString() : shown;
}

QString TermTail::lines() const
{
    QStringList all = m_Lines;
    if (const QString last = currentLine(); !last.isEmpty())
        all.append(last);
    return all.mid(qMax(qsizetype(0), all.size() - maxLines)).join(u'\n');
}
