#include "shell/shortcuts/HttpSh.h"

void HttpSh::start(MonitorView* view, const QString&, const QString&, const QString&, const QString&, const QString&)
{
    setView(view);
    // Pending: build the server URL from the parameters and open it through a ControllerAS
}
