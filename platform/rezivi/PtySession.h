#pragma once
// A client program running on a pseudo-terminal: what it writes to its
// terminal comes out as output, and input goes to it as typed keys.

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <sys/types.h>

namespace rezivi {

class PtySession : public QObject
{
    Q_OBJECT
public:
    explicit PtySession(QObject* parent = nullptr);
    ~PtySession() override;

    // Starts the program (looked up on the search path) with TERM set;
    // false with the reason in error when it could not start.
    bool start(const QString& program, const QStringList& arguments, const QString& term, QString* error);
    // The rows and columns the program's terminal has: those it starts
    // with, or, once it runs, a change that it is told of (SIGWINCH) and
    // hands on (ssh tells the server).
    void setWindowSize(int rows, int columns);
    // Bytes queued and not yet taken by the terminal, from which on a
    // writer is to wait (see roomMade): a program that does not read its
    // terminal must not make its input pile up here.
    static constexpr qsizetype pendingLimit = 64 * 1024;
    // Output read at a time before the event loop runs again: a program
    // that prints without pause must not keep the link and the window from
    // being served.
    static constexpr qsizetype sliceSize = 64 * 1024;

    // Queues the bytes for the terminal, as if typed.
    void write(const QByteArray& bytes);
    bool hasRoom() const { return m_Pending.size() < pendingLimit; }
    // The program has switched its terminal's echo off (it reads a password).
    bool echoIsOff() const;
    // While not reading, the output stays in the terminal, and the program
    // waits once the terminal is full: output nobody takes does not pile up.
    void setReading(bool reading);

Q_SIGNALS:
    void output(const QByteArray& bytes);
    // The terminal took enough of what was queued: there is room again.
    void roomMade();
    // The program ended; its exit code (128 plus the signal when killed).
    void finished(int exitCode);

private:
    void readOutput();
    // Reads up to a slice and hands it on; the number of bytes read.
    qsizetype readSlice();
    void writePending();
    void checkChild();

    int m_Master = -1;
    pid_t m_Child = -1;
    std::unique_ptr<QSocketNotifier> m_ReadNotifier;
    std::unique_ptr<QSocketNotifier> m_WriteNotifier;
    QByteArray m_Pending;
    QTimer m_ChildTimer;
    int m_Rows = 24;
    int m_Columns = 80;
    // The terminal's last user closed it: nothing more comes.
    bool m_Closed = false;
};

} // namespace rezivi
