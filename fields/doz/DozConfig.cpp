/*
 * Splits the config text into words and reads labels, radio choices and check labels from them.
 * Every reading goes through words(), so repeated spaces never yield empty words.
 */
#include "fields/doz/DozConfig.h"

namespace dozConfig {

namespace {
const QChar openBrace(QLatin1Char('{'));
const QChar closeBrace(QLatin1Char('}'));

// Drops a leading "{" and, only when one was dropped, a trailing "}": "{Yes}" gives "Yes", but
// "No}" stays "No}".
QString withoutBraces(QString text)
{
    if (text.startsWith(openBrace)) {
        text.remove(0, 1);
        if (text.endsWith(closeBrace))
            text.chop(1);
    }
    return text;
}
} // namespace

QStringList words(const QString& config)
{
    return config.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString word(const QString& config, int index)
{
    return words(config).value(index);
}

QString label(const QStringList& words, int index, int* next)
{
    const qsizetype count = words.size();
    if (index < 0 || index >= count) {
        *next = int(count);
        return QString();
    }
    qsizetype last = index;
    if (words.at(index).startsWith(openBrace)) {
        // The first word closes the label itself only when it is more than the brace.
        const auto closes = [&words, index](qsizetype at) {
            const QString& text = words.at(at);
            return text.endsWith(closeBrace) && (at > index || text.size() > 1);
        };
        // Without a closing word the label runs to the last word: for ["x", "{A", "B"] and index 1
        // the label is "A B" and *next is 3.
        while (last < count - 1 && !closes(last))
            ++last;
    }
    *next = int(last + 1);
    return withoutBraces(words.mid(index, last - index + 1).join(QLatin1Char(' ')));
}

QList<Choice> radioChoices(const QString& config)
{
    const QStringList all = words(config);
    QList<Choice> choices;
    int index = 0;
    // Each pass takes a value word and the label after it, and label moves index past that label.
    // For "1 {Yes please} 2 No" this gives ("1", "Yes please") and ("2", "No").
    while (index + 1 < all.size()) {
        const QString value = all.at(index);
        const QString shown = label(all, index + 1, &index);
        choices.append({value, shown});
    }
    return choices;
}

QString checkLabel(const QString& config)
{
    // The first two words are skipped; with fewer than three words mid gives none and the label is
    // empty.
    return withoutBraces(words(config).mid(2).join(QLatin1Char(' ')));
}

} // namespace dozConfig
