#pragma once
// The last lines a terminal showed, as plain text: what a terminal that
// ended with an error, or before its application connected, is reported
// with (ssh says there why a login failed). Only the last lines are kept,
// each whole or not at all, and each only as far as it is reported;
// escape sequences and control characters are left out.
//
// Secrets typed into the terminal (passwords) never get into the lines:
// a line is looked at as it comes, across the pieces of the output, and
// one that quotes a secret, any word of one, or any long piece of a word,
// is masked whole before anything of it is kept. A server's shell quotes a
// password back in pieces ("bash: correct: command not found") or changed
// ("$$" expanded), and a word of it is then all that is left of it; its
// line editor redraws a line wider than the terminal as "<" and its last
// part, and a terminal cuts a long line: a piece of a word is then all
// that is left of it.

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringMatcher>

#include "platform/TerminalText.h"

class TermTail
{
public:
    // The most lines reported, and characters of each.
    static constexpr int maxLines = 20;
    static constexpr qsizetype maxLineLength = 200;
    // Words of a secret shorter than this are not looked for: they would
    // mask lines that do not quote it. The whole secret always is.
    static constexpr qsizetype minWordLength = 4;
    // Pieces of a word this long, anywhere in it, are looked for too.
    static constexpr qsizetype pieceLength = 6;
    // Characters of a word whose pieces are looked for: a password is not
    // longer, and the pieces of a text without end would fill the memory.
    static constexpr qsizetype maxPiecedWord = 4096;
    // What a line that quotes a secret shows.
    static constexpr QStringView mask = u"********";

    // The lines that come from now on are masked where they quote it.
    void addSecret(const QString& secret);
    void add(const QByteArray& output);
    // The last lines that show something, oldest first, joined by line feeds.
    QString lines() const;

private:
    void addText(const QString& text);
    void appendToLine(QStringView text);
    // Looks for the secrets in what came of the line since it last did.
    void scanLine();
    void endLine();
    void clearLine();
    bool quotesSecret(QStringView text) const;
    bool quotesPiece(QStringView text) const;
    // The line so far, as it is reported; empty when it shows nothing.
    QString currentLine() const;

    platform::TerminalText m_Filter;
    // The secrets and their words, in any case.
    QList<QStringMatcher> m_Secrets;
    // The pieces of the secrets' words, case-folded.
    QSet<QString> m_Pieces;
    qsizetype m_LongestSecret = 0;
    QStringList m_Lines;
    // The start of the line that is coming, without its leading white space, as far as it is reported.
    QString m_Head;
    // What came of the line since it was last looked through, after the
    // end of what was (where a secret may have begun).
    QString m_Unscanned;
    bool m_Quotes = false;
};
