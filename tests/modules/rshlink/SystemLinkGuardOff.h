#pragma once
// The system's own guard for links in sticky folders that others may write
// (fs.protected_symlinks) switched off for a scope, as it is on some
// machines, so that what a test of such a link shows is the daemon's own
// doing; put back as it was at the end. Where the process may not switch
// it, the scope says so on the test's output and changes nothing.

#include <QByteArray>

class SystemLinkGuardOff
{
public:
    SystemLinkGuardOff();
    ~SystemLinkGuardOff();
    SystemLinkGuardOff(const SystemLinkGuardOff&) = delete;
    SystemLinkGuardOff& operator=(const SystemLinkGuardOff&) = delete;

private:
    // The setting before, when it was changed.
    QByteArray m_Previous;
};
