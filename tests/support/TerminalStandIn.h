#pragma once
// Runs terminal shortcuts against the stand-in terminal program (see
// programs/TerminalStandInMain.cpp): the shortcuts find it in place of
// rezivi, and the test reads what each start of it was given and received.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TerminalStandIn
{
public:
    TerminalStandIn();
    ~TerminalStandIn();
    TerminalStandIn(const TerminalStandIn&) = delete;
    TerminalStandIn& operator=(const TerminalStandIn&) = delete;

    // The script every start plays (run 0), or the one start of that number plays.
    void setScript(const QStringList& lines, int run = 0);
    // A script line that prints the text.
    static QString print(const QString& text);
    // A script line that waits for a received text holding this.
    static QString await(const QString& text);
    // A file in the stand-in's directory (for "handle-late" and "wait-file").
    QString filePath(const QString& name) const { return m_Directory.filePath(name); }

    // How many times the stand-in was started.
    int runs() const;
    QStringList arguments(int run) const;
    // "text <text>", "show" and "hide", in the order received.
    QStringList messages(int run) const;
    // Only the texts.
    QStringList texts(int run) const;
    qint64 pid(int run) const;

private:
    QStringList lines(int run, const QByteArray& prefix) const;

    QTemporaryDir m_Directory;
    // The links' sockets go here, not into the user's runtime directory.
    QTemporaryDir m_Runtime;
    QByteArray m_SavedRuntime;
};
