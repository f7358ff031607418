#include "shell/shortcuts/LocalSh.h"

#include <QFileInfo>
#include <QProcess>

#include "core/monitor/PromptQueue.h"
#include "shell/monitor/MonitorView.h"
#include "shell/shortcuts/CommandExpansion.h"
#include "shell/shortcuts/LocalProgram.h"

void LocalSh::start(MonitorView* view, const QString&, const QString&, const QString&, const QString&, const QString&)
{
    setView(view);
    if (!view)
        return;
    // The program runs here: the placeholders name this client as seen
    // from this machine, with no user.
    const Monitor& monitor = view->getMonitor();
    const QString program =
        expandCommand(monitor, parameter(execParameter()), QString(), QString(), QString(), QString());
    const QString arguments =
        expandCommand(monitor, parameter(paramParameter()), QString(), QString(), QString(), QString());
    const QString directory = expandEnvironment(parameter(workingDirParameter()));
    if (!directory.isEmpty() && !QFileInfo(directory).isDir()) {
        warn(view, tr("Working directory \"%1\" does not exists.\nPlease check %2's settings.").arg(directory, name()));
        return;
    }
    // One command line, split as a shell would split words (quotes
    // honoured), but run without a shell: a shortcut that wants one names it.
    const QStringList commandLine = QProcess::splitCommand(program + QLatin1Char(' ') + arguments);
    const QString failure =
        tr("The application \"%1\" could not start. Please check %2's settings.").arg(program, name());
    const QPointer<MonitorView> parent(view);
    LocalProgram::start(view, commandLine, directory, [parent, failure] { warn(parent, failure); });
}

void LocalSh::warn(MonitorView* view, const QString& text)
{
    PromptQueue::instance().inform(view, Prompter::Warning, tr("Start an application"), text);
}
