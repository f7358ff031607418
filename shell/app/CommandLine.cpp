#include "shell/app/CommandLine.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdlib>
#include <getopt.h>
#include <vector>

namespace {
const char* const shortOptions = "hVp:U:sS:L:t:nDl:MXA:H:C:P:T:aqRE";

const option longOptions[] = {
    {"version", no_argument, nullptr, 'V'},
    {"Version", no_argument, nullptr, 'V'},
    {"help", no_argument, nullptr, 'h'},
    {"port", required_argument, nullptr, 'p'},
    {"Port", required_argument, nullptr, 'p'},
    {"strictPort", no_argument, nullptr, 'q'},
    {"new", no_argument, nullptr, 'n'},
    {"Minimized", no_argument, nullptr, 'M'},
    {"admin", no_argument, nullptr, 'a'},
    {"close", no_argument, nullptr, 'X'},
    {"Close", no_argument, nullptr, 'X'},
    {"Start", required_argument, nullptr, 'S'},
    // The argument is required and ignored.
    {"startDirect", required_argument, nullptr, 's'},
    {"Type", required_argument, nullptr, 'T'},
    {"Host", required_argument, nullptr, 'H'},
    {"User", required_argument, nullptr, 'U'},
    {"Cmd", required_argument, nullptr, 'C'},
    {"Password", required_argument, nullptr, 'P'},
    {"logplay", required_argument, nullptr, 'l'},
    {"logdir", required_argument, nullptr, 'L'},
    {"logtimeout", required_argument, nullptr, 't'},
    {"Authentication", required_argument, nullptr, 'A'},
    {"RSHLINK", no_argument, nullptr, 'R'},
    {"preventWin32ErrorBox", no_argument, nullptr, 'E'},
    {nullptr, 0, nullptr, 0},
};

constexpr long highestPort = 65535;
constexpr long highestAuthentication = 3;

// The leading number of the text (sign, then digits); 0 without digits.
// A port outside 1 to 65535 is a usage condition.
bool parsePort(const char* text, qint32& port)
{
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    if (errno == ERANGE || value < 1 || value > highestPort)
        return false;
    port = qint32(value);
    return true;
}

// The whole text must be a mode from 0 to 3: a stray value never falls back
// to the mode that accepts everyone.
bool parseAuthentication(const char* text, AuthenticationMode& mode)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno == ERANGE || value < 0 || value > highestAuthentication)
        return false;
    mode = AuthenticationMode(value);
    return true;
}

QString local(const char* text)
{
    return QString::fromLocal8Bit(text);
}

// A replay delay: a number of milliseconds, 0 when it is no number; a
// negative delay is out of range.
bool parseLogTimeout(const char* text, qint32& delay)
{
    const int value = local(text).toInt();
    if (value < 0)
        return false;
    delay = value;
    return true;
}

// Applies one option; false for a usage condition.
bool applyOption(StartRequest& request, int option, const char* argument)
{
    MonitorArgs& args = request.args;
    switch (option) {
    case 'V':
        args.version = true;
        return true;
    case 'p':
        return parsePort(argument, args.port);
    case 'q':
        args.strictPort = true;
        return true;
    case 'n':
        request.newInstance = true;
        return true;
    case 'M':
        request.minimized = true;
        return true;
    case 'a':
        args.admin = true;
        return true;
    case 'X':
        args.close = true;
        return true;
    case 'S':
        if (request.directConnection)
            return false;
        request.shortcutName = local(argument);
        request.startShortcut = request.minimized = true;
        return true;
    case 's':
        if (request.startShortcut)
            return false;
        request.directConnection = request.minimized = true;
        return true;
    case 'T':
        request.type = local(argument).toUpper();
        return true;
    case 'H':
        request.host = local(argument);
        return true;
    case 'U':
        request.user = local(argument);
        return true;
    case 'C':
        request.command = local(argument);
        return true;
    case 'P':
        request.password = local(argument);
        return true;
    case 'l':
        args.logPlay = local(argument);
        return true;
    case 'L':
        args.logDir = local(argument);
        return true;
    case 't':
        return parseLogTimeout(argument, args.logTimeout);
    case 'A':
        return parseAuthentication(argument, args.authentication);
    case 'R':
        args.rshlink = true;
        return true;
    case 'E':
        args.preventWin32ErrorBox = true;
        return true;
    case 'D':
        args.debug = true;
        return true;
    }
    // -h, an unknown option or a missing argument.
    return false;
}

StartRequest usageRequest(StartRequest::Usage usage)
{
    StartRequest request;
    request.usage = usage;
    request.args.help = true;
    return request;
}
} // namespace

StartRequest parseCommandLine(const QStringList& arguments)
{
    // getopt_long reorders its vector: it works on a copy.
    std::vector<QByteArray> texts;
    for (const QString& argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char*> vector;
    for (QByteArray& text : texts)
        vector.push_back(text.data());
    vector.push_back(nullptr);

    StartRequest request;
    optind = 0; // a full restart of the parser, also when called again
    opterr = 0; // command-line errors lead to usage mode, never to the console
    int option = 0;
    while ((option = getopt_long(int(texts.size()), vector.data(), shortOptions, longOptions, nullptr)) != -1)
        if (!applyOption(request, option, optarg))
            return usageRequest(option == 'h' ? StartRequest::Usage::Asked : StartRequest::Usage::Error);
    return request;
}

HandOver handOverFor(const StartRequest& request)
{
    if (request.startShortcut)
        return {QStringList{QStringLiteral("shortcut"), request.shortcutName, request.user, request.host,
                            request.password, request.command}
                    .join(QLatin1Char('\n')),
                false};
    if (request.directConnection)
        return {QStringList{QStringLiteral("direct"), request.user, request.host, request.password, request.command,
                            request.type}
                    .join(QLatin1Char('\n')),
                false};
    if (request.args.version)
        return {QStringLiteral("help"), false};
    if (request.minimized)
        return {QString(), true};
    return {QStringLiteral("show"), true};
}

QString usageText()
{
    static const char* const pieces[] = {
        QT_TRANSLATE_NOOP("AboutBox", "Usage: %1 [options]\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -p, --port {port number}, --Port {port number}\n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Specifies the port.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -S, --Start {shortcut name} \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Starts KESTREL and the specified shortcut.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -U, --User {user name} \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Specify the user name used in a shortcut.\n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Works with --Start option only.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -n, --new \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Starts a new instance of KESTREL.\n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Without this option only one instance can be started at once.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -M, --Minimized \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Starts KESTREL minimized.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "Please refer to the documentation for more command line information."),
    };
    QString text;
    for (const char* piece : pieces)
        text += piece[0] == '\n' ? QString::fromLatin1(piece) : QCoreApplication::translate("AboutBox", piece);
    return text.replace(QLatin1String("%1"), QLatin1String("KESTREL"));
}
