#pragma once
// The last lines a terminal showed, as plain text: what a terminal that
// ended with an error, or before its application connected, is reported
// with (ssh says there why a login failed). Only a bounded end of the
// output is kept; escape sequences and control characters are left out.

#include <QString>

class TermTail
{
public:
    // The most lines reported, and characters of each.
    static constexpr int maxLines = 20;
    static constexpr qsizetype maxLineLength = 200;

    void add(const QString& text);
    // The last lines that show something, oldest first, joined by line
    // feeds; a secret in them (a password the terminal echoed) is masked.
    QString lines(const QString& secret) const;

private:
    QString m_Text;
};
