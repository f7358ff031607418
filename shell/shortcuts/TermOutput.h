#pragma once
// A terminal program's standard output, through a pipe of its own: QProcess
// would read whatever comes into memory, without bound. It is read a slice
// at a time, and not at all while paused (while a terminal's box is open):
// the pipe fills, and the terminal program, and the server behind it, wait
// instead of their output piling up here.

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <memory>

class QProcess;

class TermOutput : public QObject
{
    Q_OBJECT
public:
    // Read at a time before the event loop runs again.
    static constexpr qsizetype sliceSize = 64 * 1024;

    TermOutput();
    ~TermOutput() override;
    TermOutput(const TermOutput&) = delete;
    TermOutput& operator=(const TermOutput&) = delete;

    // Gives the process, not yet started, the pipe's writing end as its
    // standard output, in place of the channel it forwards (its channel mode
    // forwards the output); false when no pipe could be made.
    bool attachTo(QProcess* process);
    // The process has started with its end: this process's copy is closed,
    // so that the output ends when the program does.
    void processStarted();
    // Up to a slice of the output; empty when nothing is there now or the output has ended.
    QByteArray read();
    // Paused, readyRead is not signalled; once resumed, it is for what waits.
    void setPaused(bool paused);

Q_SIGNALS:
    void readyRead();

private:
    int m_ReadEnd = -1;
    int m_WriteEnd = -1;
    std::unique_ptr<QSocketNotifier> m_Notifier;
    bool m_Paused = false;
    bool m_Ended = false;
};
