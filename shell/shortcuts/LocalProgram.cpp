/*
 * Runs one local program through a QProcess held by a heap object that deletes itself. Output
 * signals feed the monitor log. A failed start runs the callback from the event loop. The end of
 * the program flushes any output left, then deletes the object.
 */
#include "shell/shortcuts/LocalProgram.h"

#include "shell/monitor/MonitorView.h"

LocalProgram::LocalProgram(MonitorView* view, Failed failed)
    : m_View(view)
    , m_Failed(std::move(failed))
{
    connect(&m_Process, &QProcess::readyReadStandardError, this, &LocalProgram::readyReadStderr);
    connect(&m_Process, &QProcess::readyReadStandardOutput, this, &LocalProgram::readyReadStdout);
    // errorOccurred also fires for crashes and read or write errors, but only FailedToStart is
    // acted on there; a crash still ends through finished.
    connect(&m_Process, &QProcess::errorOccurred, this, &LocalProgram::errorOccurred);
    connect(&m_Process, &QProcess::finished, this, &LocalProgram::finished);
}

void LocalProgram::start(MonitorView* view, const QStringList& commandLine, const QString& workingDirectory,
                         Failed failed)
{
    // Not owned by the shortcut nor the window: it goes when its program ended.
    auto* program = new LocalProgram(view, std::move(failed));
    if (!workingDirectory.isEmpty())
        program->m_Process.setWorkingDirectory(workingDirectory);
    // An empty command line goes through the same queued failure path, so the callback still runs
    // and the object is still deleted.
    if (commandLine.isEmpty()) {
        program->errorOccurred(QProcess::FailedToStart);
        return;
    }
    program->m_Process.start(commandLine.constFirst(), commandLine.mid(1));
}

void LocalProgram::readyReadStderr()
{
    log(errorHeading(), m_Process.readAllStandardError());
}

void LocalProgram::readyReadStdout()
{
    log(messageHeading(), m_Process.readAllStandardOutput());
}

void LocalProgram::log(const QString& heading, const QByteArray& output) const
{
    // Empty reads write nothing, and once the window is gone the QPointer is null, so the output
    // is dropped.
    if (!output.isEmpty() && m_View)
        m_View->writeLog(nullptr, heading + QString::fromLocal8Bit(output), TvlMessageType::Comment);
}

void LocalProgram::errorOccurred(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return;
    // Reported from the event loop, after the start that failed has returned.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_Failed)
                m_Failed();
            deleteLater();
        },
        Qt::QueuedConnection);
}

void LocalProgram::finished()
{
    // What came with its end.
    readyReadStdout();
    readyReadStderr();
    // Deleted later rather than at once, because this runs inside a signal of m_Process, which
    // this object owns.
    deleteLater();
}
