#pragma once
// The compact "config" text of the Doz fields: words separated by spaces,
// where a label of several words is written in braces ({Two words}). Every
// reading stays inside the words there are: a word that is not there reads
// as empty, so a short or odd text (empty, one word, an unmatched "{")
// never reaches past its end.

#include <QList>
#include <QString>
#include <QStringList>

namespace dozConfig {

// The words of the text; several spaces in a row make no empty words.
QStringList words(const QString& config);
// The word at the index, or empty when the text has fewer words.
QString word(const QString& config, int index);
// The label that starts at the word of the index: that word alone, or, when it begins with "{", the
// words up to the one ending with "}" (or to the end), joined by single spaces, without the braces.
// *next becomes the index of the first word after the label.
QString label(const QStringList& words, int index, int* next);

// One radio button: the value it stands for and the label it shows.
struct Choice
{
    QString value;
    QString label;
    bool operator==(const Choice& other) const = default;
};

// The pairs of value and label, in the order of the text; a value without a label at the end is ignored.
QList<Choice> radioChoices(const QString& config);
// A check box's label: the words from the third on, with the braces removed when it begins with "{".
QString checkLabel(const QString& config);

} // namespace dozConfig
