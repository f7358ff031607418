#pragma once
// Debian's rsh and rcp, run against the daemon on loopback as a server
// would run them.

#include <QByteArray>
#include <QStringList>

struct ClientRun
{
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

namespace rshClients {

// The program of that name ("rsh" or "rcp"), the netkit one where the
// system's name may lead to another; empty when none is installed.
QString program(const QString& name);
// Why the clients cannot run here, or empty when they can.
QByteArray unavailable();
// Runs the program with the arguments, without input, until it ends.
ClientRun run(const QString& name, const QStringList& arguments);

} // namespace rshClients
