#include "shell/shortcuts/DirectSh.h"

void DirectSh::start(MonitorView* view, const QString&, const QString&, const QString&, const QString&, const QString&)
{
    setView(view);
    // Pending: resolve and probe the host, ask for a missing user and password, and run the terminal (Term)
}
