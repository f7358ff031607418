#include "shell/shortcuts/LocalSh.h"

void LocalSh::start(MonitorView* view, const QString&, const QString&, const QString&, const QString&, const QString&)
{
    setView(view);
    // Pending: run "exec" with "param" in "workingDir", expanded, its output logged as comments
}
