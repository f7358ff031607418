#pragma once
// The start-up options that the program entry hands to the monitor window.

#include <QString>

#include "core/monitor/Monitor.h"

struct MonitorArgs
{
    qint32 port = Monitor::defaultPort;
    bool strictPort = false;
    // Show the about box once while the window is built.
    bool version = false;
    // Usage mode: the window shows the usage text and ends.
    bool help = false;
    QString logDir;
    // Replaces the recorded delays during replay; -1 keeps them.
    qint32 logTimeout = -1;
    QString logPlay;
    bool debug = false;
    // End when the last application and the last terminal have ended.
    bool close = false;
    AuthenticationMode authentication = AuthenticationMode::AcceptAll;
    bool rshlink = false;
    bool preventWin32ErrorBox = false;
    bool admin = false;
};
