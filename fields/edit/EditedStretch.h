#pragma once
// Where an edit changed a text: what the texts before and after it begin and
// end with in common. The stretch between is what the edit removed (from the
// text before) and put in (into the text after).

#include <QString>

struct EditedStretch
{
    qsizetype prefix = 0;
    qsizetype suffix = 0;

    static EditedStretch between(const QString& before, const QString& after)
    {
        const qsizetype shorter = qMin(before.size(), after.size());
        EditedStretch stretch;
        while (stretch.prefix < shorter && before.at(stretch.prefix) == after.at(stretch.prefix))
            ++stretch.prefix;
        while (stretch.suffix < shorter - stretch.prefix
               && before.at(before.size() - 1 - stretch.suffix) == after.at(after.size() - 1 - stretch.suffix))
            ++stretch.suffix;
        return stretch;
    }
    // The part of the text after the edit that the edit put in.
    QString inserted(const QString& after) const { return after.mid(prefix, after.size() - suffix - prefix); }
};
