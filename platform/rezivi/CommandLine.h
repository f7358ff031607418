#pragma once
// The terminal program's command line, and the client program it runs for
// each protocol.

#include <QString>
#include <QStringList>
#include <optional>

namespace rezivi {

struct Options
{
    // "SSH", "SSH2", "TELNET" or "RLOGIN".
    QString type;
    QString host;
    QString user;
    // The index of the terminal type as the shortcut stores it; empty when
    // not given. Taken, but the window emulates none of those types.
    QString termType;
    QString command;
    // The client's listening port and the server port forwarded to it.
    QString localPort;
    QString remotePort;
    QString port;
    bool hidden = false;
};

struct ClientCommand
{
    QString program;
    QStringList arguments;
    // The TERM the client and the server see.
    QString term;
    // Something given that the client program cannot take; empty when none.
    QString warning;
};

// The options, or nothing with the reason in error.
std::optional<Options> parseCommandLine(const QStringList& arguments, QString* error);
QString usage();
// The client program for the options; an empty program when the type is not known.
ClientCommand clientCommand(const Options& options);

} // namespace rezivi
