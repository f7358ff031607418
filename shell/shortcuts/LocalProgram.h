#pragma once
// One program started by a local shortcut. Its standard output and error go
// to the console as comments. It lives as long as its program runs and
// then deletes itself: a process object kills its program when it is
// destroyed, and neither a later start nor the removal of the shortcut may
// stop the program.

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <functional>

class MonitorView;

class LocalProgram : public QObject
{
    Q_OBJECT
public:
    // Called when the program could not be started.
    using Failed = std::function<void()>;

    // Starts the program with its arguments in the directory (empty:
    // inherited) with the client's environment; failed runs from the event
    // loop when it cannot start, and the object then goes.
    static void start(MonitorView* view, const QStringList& commandLine, const QString& workingDirectory,
                      Failed failed);

    static QString messageHeading() { return QStringLiteral("Local Shortcut Message :\n"); }
    static QString errorHeading() { return QStringLiteral("Local Shortcut Error :\n"); }

private Q_SLOTS:
    void readyReadStderr();
    void readyReadStdout();

private:
    LocalProgram(MonitorView* view, Failed failed);
    void log(const QString& heading, const QByteArray& output) const;
    void errorOccurred(QProcess::ProcessError error);
    void finished();

    QProcess m_Process;
    QPointer<MonitorView> m_View;
    Failed m_Failed;
};
