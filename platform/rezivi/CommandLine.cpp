/*
 * Parses the program's arguments into Options and turns them into a client command line.
 * parseCommandLine fills fields from flag and value pairs and requires a host. clientCommand then
 * picks a builder by type. Each builder sets TERM to plainTerm and puts "--" before the host.
 */
#include "platform/rezivi/CommandLine.h"

#include <QHash>

namespace rezivi {
namespace {
// What the window shows: plain text that wraps at its last column, with no
// cursor to move and no escape sequence carried out. Whatever terminal type
// the shortcut names, the server must not draw for another.
const QString plainTerm = QStringLiteral("dumb");
// The remote forward targets this machine's loopback address, so connections to the server port
// reach localPort here.
const QString forwardAddress = QStringLiteral("127.0.0.1");

ClientCommand sshCommand(const Options& options)
{
    // A terminal on the server also when a command is given.
    ClientCommand command{QStringLiteral("ssh"), {QStringLiteral("-t")}, plainTerm, {}};
    if (!options.port.isEmpty())
        command.arguments << QStringLiteral("-p") << options.port;
    if (!options.user.isEmpty())
        command.arguments << QStringLiteral("-l") << options.user;
    if (!options.remotePort.isEmpty() && !options.localPort.isEmpty())
        command.arguments << QStringLiteral("-R")
                          << QStringLiteral("%1:%2:%3").arg(options.remotePort, forwardAddress, options.localPort);
    // A host that begins with "-" is a host, never an option.
    command.arguments << QStringLiteral("--") << options.host;
    if (!options.command.isEmpty())
        command.arguments << options.command;
    return command;
}

ClientCommand telnetCommand(const Options& options)
{
    ClientCommand command{QStringLiteral("telnet"), {}, plainTerm, {}};
    if (!options.user.isEmpty())
        command.arguments << QStringLiteral("-l") << options.user;
    command.arguments << QStringLiteral("--") << options.host;
    // telnet takes the port as the argument after the host, not as an option.
    if (!options.port.isEmpty())
        command.arguments << options.port;
    return command;
}

ClientCommand rloginCommand(const Options& options)
{
    ClientCommand command{QStringLiteral("rlogin"), {}, plainTerm, {}};
    if (!options.user.isEmpty())
        command.arguments << QStringLiteral("-l") << options.user;
    command.arguments << QStringLiteral("--") << options.host;
    // An explicit 513 draws no warning. Any other port only yields a warning and never stops the
    // command from being built.
    if (!options.port.isEmpty() && options.port != QLatin1String("513"))
        command.warning = QStringLiteral("rlogin always uses port 513: port %1 is not used").arg(options.port);
    return command;
}
} // namespace

std::optional<Options> parseCommandLine(const QStringList& arguments, QString* error)
{
    Options options;
    // Each valued flag points at the field it fills, so a repeated flag overwrites the earlier
    // value.
    const QHash<QString, QString*> valued = {
        {QStringLiteral("-P"), &options.type},       {QStringLiteral("-H"), &options.host},
        {QStringLiteral("-u"), &options.user},       {QStringLiteral("-t"), &options.termType},
        {QStringLiteral("-c"), &options.command},    {QStringLiteral("-L"), &options.localPort},
        {QStringLiteral("-R"), &options.remotePort}, {QStringLiteral("-p"), &options.port},
    };
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString& argument = arguments.at(index);
        if (argument == QLatin1String("-m")) {
            options.hidden = true;
        } else if (QString* value = valued.value(argument)) {
            // A valued flag given last has no value, for example a trailing "-H".
            if (index + 1 >= arguments.size()) {
                *error = QStringLiteral("%1 needs a value").arg(argument);
                return std::nullopt;
            }
            *value = arguments.at(++index);
        } else {
            *error = QStringLiteral("unknown option %1").arg(argument);
            return std::nullopt;
        }
    }
    // Only the host is required; "-H" with an empty value also fails here.
    if (options.host.isEmpty()) {
        *error = QStringLiteral("no host (-H)");
        return std::nullopt;
    }
    return options;
}

QString usage()
{
    return QStringLiteral("usage: rezivi -P SSH|SSH2|TELNET|RLOGIN -H host [-u user] [-t type] [-c command]\n"
                          "              [-L local-port -R remote-port] [-p port] [-m]\n");
}

ClientCommand clientCommand(const Options& options)
{
    if (options.type == QLatin1String("SSH") || options.type == QLatin1String("SSH2"))
        return sshCommand(options);
    if (options.type == QLatin1String("TELNET"))
        return telnetCommand(options);
    if (options.type == QLatin1String("RLOGIN"))
        return rloginCommand(options);
    // An unknown or missing type gives an empty program, which main reports as an unknown type.
    return {};
}

} // namespace rezivi
