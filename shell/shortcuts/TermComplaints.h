#pragma once
// What the terminal program says on its standard error, which no user
// sees: its complaints (a client program it did not find, an option it
// cannot use), one a line, reported when the terminal ends with an error;
// and its word that the user watched the session end cleanly in its
// window (he ended it himself, or it ended with exit code 0). Only
// the last lines are kept, each as far as it is reported.

#include <QByteArray>
#include <QStringList>

class TermComplaints
{
public:
    // The most lines reported, and characters of each.
    static constexpr int maxLines = 10;
    static constexpr qsizetype maxLineLength = 200;

    void add(const QByteArray& bytes);
    // The last lines, oldest first; the one still coming too.
    QStringList lines() const;
    // The user typed into the terminal's window, which was shown when its
    // session ended cleanly: by his own "exit", or with exit code 0.
    bool watchedCleanEnd() const { return m_WatchedCleanEnd; }

private:
    void endLine();
    static QString shown(const QByteArray& line);

    QStringList m_Lines;
    // The line still coming, as far as it is reported.
    QByteArray m_Partial;
    bool m_WatchedCleanEnd = false;
};
