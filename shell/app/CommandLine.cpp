/*
 * Turns the program's arguments into a StartRequest with getopt_long and decides what a start
 * sends to a running instance. parseCommandLine passes each switch through givenTwice and then
 * applySwitch, which fill the request and its MonitorArgs. It stops at -h or at the first refusal,
 * returning a fresh usage request. erasePasswords runs the same parser again over the real argv
 * only to zero the -P values. handOverFor turns a parsed request into a message text and the
 * switches it leaves out, and usageText builds the translated help. Both parsing functions reset
 * and rely on getopt's global state (optind, opterr, optarg, optopt).
 */
#include "shell/app/CommandLine.h"

#include <QCoreApplication>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <limits>
#include <vector>

namespace {
// A leading colon: a missing value is told apart from an unknown switch.
const char* const shortOptions = ":hVp:U:sS:L:t:nDl:MXA:H:C:P:T:aqRE";

// Every long name maps to the letter of a short switch, so applySwitch handles both spellings
// alike. Names sharing a letter count as one switch in givenTwice, so "--version --Version" is
// refused as given twice. The all-null entry ends the table, as getopt_long requires.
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

// Upper bounds for wholeNumber. highestDelay is the largest qint32, so the casts to qint32 in
// parsePort and parseLogTimeout cannot overflow.
constexpr long highestPort = 65535;
constexpr long highestAuthentication = 3;
constexpr long highestDelay = std::numeric_limits<qint32>::max();

// Translates in the "CommandLine" context.
QString tr(const char* text)
{
    return QCoreApplication::translate("CommandLine", text);
}

// Decodes argument bytes with the local 8-bit encoding, the same one parseCommandLine used to
// encode them.
QString local(const char* text)
{
    return QString::fromLocal8Bit(text);
}

// One switch as the parser met it: its letter, the name it was given by
// (such as "-p" or "--Port") and its value.
struct Switch
{
    // The getopt_long result for this switch, one of the letters in shortOptions.
    int letter;
    QString name;
    // optarg as the parser left it: null for a switch without a value, otherwise a pointer into
    // the argument texts, valid only while those texts live.
    const char* value;
};

// The whole text as a decimal number written plainly (digits only: no sign,
// no leading zero) within the bounds; false for anything else, so that a
// stray, cut or odd value (23000abc, +6400, -0, 03) never stands for a number.
bool wholeNumber(const char* text, long lowest, long highest, long& value)
{
    // Three cases are rejected here: an empty text, any character other than a digit, and a
    // leading zero. So "0" passes, while "03" and "+64" do not.
    const std::size_t length = std::strlen(text);
    if (length == 0 || std::strspn(text, "0123456789") != length || (text[0] == '0' && length > 1))
        return false;
    // strtol only sets errno when it fails, so errno is cleared first. Otherwise an older ERANGE
    // would reject a good value. For example, "99999999999999999999" overflows a long and sets
    // ERANGE, while "65536" parses but fails the upper bound.
    errno = 0;
    value = std::strtol(text, nullptr, 10);
    return errno != ERANGE && value >= lowest && value <= highest;
}

// On failure port keeps its earlier value and the message names the switch as written, such as
// "--Port 0: ...".
QString parsePort(const Switch& given, qint32& port)
{
    long value = 0;
    if (!wholeNumber(given.value, 1, highestPort, value))
        return tr("%1 %2: the port must be a number from 1 to 65535.").arg(given.name, local(given.value));
    port = qint32(value);
    return QString();
}

// A stray value never falls back to the mode that accepts everyone.
QString parseAuthentication(const Switch& given, AuthenticationMode& mode)
{
    // The bound keeps the cast to AuthenticationMode within 0 to 3.
    long value = 0;
    if (!wholeNumber(given.value, 0, highestAuthentication, value))
        return tr("%1 %2: the authentication mode must be 0, 1, 2 or 3.").arg(given.name, local(given.value));
    mode = AuthenticationMode(value);
    return QString();
}

// A replay delay in milliseconds; 0 plays every record at once.
QString parseLogTimeout(const Switch& given, qint32& delay)
{
    // A sign is never accepted, so the default of -1 (keep the recorded delays) cannot be given on
    // the command line.
    long value = 0;
    if (!wholeNumber(given.value, 0, highestDelay, value))
        return tr("%1 %2: the replay delay must be a number of milliseconds from 0 to %3.")
            .arg(given.name, local(given.value), QString::number(highestDelay));
    delay = qint32(value);
    return QString();
}

// A switch given again, under any of its names: which of the two was meant is not for the client to guess.
QString givenTwice(const StartRequest& request, const Switch& given)
{
    // request.given holds only the switches taken so far. A match is by letter, so "-p 1 --Port 2"
    // yields "--Port was given twice (first as -p)".
    for (const GivenSwitch& earlier : request.given) {
        if (earlier.letter != given.letter)
            continue;
        if (earlier.name == given.name)
            return tr("%1 was given twice.").arg(given.name);
        return tr("%1 was given twice (first as %2).").arg(given.name, earlier.name);
    }
    return QString();
}

// other is the short name of the switch already taken, such as "-s".
QString together(const Switch& given, const char* other)
{
    return tr("%1 cannot be used together with %2.").arg(given.name, QLatin1String(other));
}

// Applies one switch; the reason for a usage condition, else nothing.
QString applySwitch(StartRequest& request, const Switch& given)
{
    // 'h' never arrives here because parseCommandLine returns first. A letter with no case leaves
    // the request unchanged and yields no error.
    MonitorArgs& args = request.args;
    switch (given.letter) {
    case 'V':
        args.version = true;
        break;
    case 'p':
        return parsePort(given, args.port);
    case 'q':
        args.strictPort = true;
        break;
    case 'n':
        request.newInstance = true;
        break;
    case 'M':
        request.minimized = true;
        break;
    case 'a':
        args.admin = true;
        break;
    case 'X':
        args.close = true;
        break;
    case 'S':
        // -S and -s exclude each other. Each case checks only for the other one given earlier, so
        // whichever comes second is the one reported.
        if (request.directConnection)
            return together(given, "-s");
        request.shortcutName = local(given.value);
        // Starting a shortcut also marks the start as minimized.
        request.startShortcut = request.minimized = true;
        break;
    case 's':
        if (request.startShortcut)
            return together(given, "-S");
        request.directConnection = request.minimized = true;
        break;
    case 'T':
        // Only upper-cased, not checked against the listed protocols: "ssh2" becomes "SSH2".
        request.type = local(given.value).toUpper();
        break;
    case 'H':
        request.host = local(given.value);
        break;
    case 'U':
        request.user = local(given.value);
        break;
    case 'C':
        request.command = local(given.value);
        break;
    case 'P':
        request.password = local(given.value);
        break;
    case 'l':
        args.logPlay = local(given.value);
        break;
    case 'L':
        args.logDir = local(given.value);
        break;
    case 't':
        return parseLogTimeout(given, args.logTimeout);
    case 'A':
        return parseAuthentication(given, args.authentication);
    case 'R':
        args.rshlink = true;
        break;
    case 'E':
        args.preventWin32ErrorBox = true;
        break;
    case 'D':
        args.debug = true;
        break;
    }
    return QString();
}

// Why the parser refused a switch: unknown, without its value, or with a
// value it does not take. The argument is the last one the parser took up.
QString refusal(int result, const char* argument)
{
    // For an unknown long switch, glibc's getopt_long sets optopt to 0. For a long switch given a
    // value it does not take, optopt is that switch's letter.
    const QString text = local(argument);
    const bool isLong = text.startsWith(QLatin1String("--"));
    // Drops any "=value", so "--new=1" is named "--new".
    const QString longName = text.section(QLatin1Char('='), 0, 0);
    const QString shortName = QStringLiteral("-%1").arg(QChar(optopt));
    // ':' comes only because shortOptions starts with a colon. "-p" as the last argument gives
    // "The switch -p needs a value."
    if (result == ':')
        return tr("The switch %1 needs a value.").arg(isLong ? longName : shortName);
    // A switch of this program's letter written in full, with "=value" added.
    const bool knownLetter = optopt != ':' && optopt != 0 && std::strchr(shortOptions, optopt);
    if (knownLetter && isLong)
        return tr("The switch %1 takes no value.").arg(longName);
    // optopt 0 means a long name the table lacks, such as "--foo". Otherwise the unknown short
    // letter is named, such as "-x".
    return tr("%1 is not a switch of KESTREL.").arg(optopt == 0 ? longName : shortName);
}

// The switches given whose letters are not among those handed over.
QStringList droppedSwitches(const StartRequest& request, const char* handed)
{
    // With an empty handed string, strchr finds no nonzero letter, so every switch given is
    // dropped. Each name is listed once.
    QStringList dropped;
    for (const GivenSwitch& given : request.given)
        if (!std::strchr(handed, given.letter) && !dropped.contains(given.name))
            dropped.append(given.name);
    return dropped;
}

// A fresh request, so everything parsed before the usage condition is discarded and args keep
// their defaults apart from help.
StartRequest usageRequest(StartRequest::Usage usage, const QString& error = QString())
{
    StartRequest request;
    request.usage = usage;
    request.usageError = error;
    request.args.help = true;
    return request;
}
} // namespace

// The first argument is the program itself; getopt_long starts scanning after it.
StartRequest parseCommandLine(const QStringList& arguments)
{
    // getopt_long reorders its vector: it works on a copy.
    std::vector<QByteArray> texts;
    // optarg and the names in refusal point into texts, so it must outlive the whole parse. The
    // pointers are taken only once texts is complete.
    for (const QString& argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char*> vector;
    for (QByteArray& text : texts)
        vector.push_back(text.data());
    // getopt_long expects argv to end with a null pointer.
    vector.push_back(nullptr);

    StartRequest request;
    optind = 0; // a full restart of the parser, also when called again
    opterr = 0; // the program says itself what was wrong
    for (;;) {
        // getopt_long only writes longIndex for a long switch. Resetting it each pass makes a
        // short switch get its "-p" style name.
        int longIndex = -1;
        const int result = getopt_long(int(texts.size()), vector.data(), shortOptions, longOptions, &longIndex);
        if (result == -1)
            return request;
        // -h wins at once: switches after it are not checked, so "-h -x" still asks for usage.
        if (result == 'h')
            return usageRequest(StartRequest::Usage::Asked);
        if (result == '?' || result == ':')
            return usageRequest(StartRequest::Usage::Error, refusal(result, vector.at(optind - 1)));
        const QString name = longIndex >= 0 ? QStringLiteral("--") + QLatin1String(longOptions[longIndex].name)
                                            : QStringLiteral("-%1").arg(QChar(result));
        const Switch given{result, name, optarg};
        // The duplicate check runs before applySwitch, so a repeated switch never overwrites the
        // first value.
        QString error = givenTwice(request, given);
        if (error.isEmpty())
            error = applySwitch(request, given);
        if (!error.isEmpty())
            return usageRequest(StartRequest::Usage::Error, error);
        // A switch is recorded only after it was applied without error.
        request.given.append({result, name});
    }
}

// This vector copies only the pointers, which still point at the process's own argument bytes.
// Zeroing through optarg therefore changes the real arguments.
void erasePasswords(int argc, char** argv)
{
    // The parser reorders the vector, not the texts it points to: the
    // values it hands out are the bytes of the process's arguments.
    std::vector<char*> vector(argv, argv + argc);
    vector.push_back(nullptr);
    // parseCommandLine left the parser at the end of its own vector, so it must be restarted here.
    optind = 0;
    opterr = 0;
    int result = 0;
    // Unlike parseCommandLine this loop does not stop at -h or at a refused switch, so every -P
    // value is erased. For "-Psecret", optarg points just past "-P" and only "secret" is zeroed.
    while ((result = getopt_long(argc, vector.data(), shortOptions, longOptions, nullptr)) != -1)
        if (result == 'P' && optarg)
            std::memset(optarg, 0, std::strlen(optarg));
}

// The checks go in order: shortcut, then direct connection, then version, then minimized, then a
// plain show. -S and -s also set minimized, but their branches come first. The message is
// newline-joined fields with the kind first: "-S name -U bob" gives "shortcut\nname\nbob\n\n\n",
// with the unused host, password and command empty.
HandOver handOverFor(const StartRequest& request)
{
    if (request.startShortcut)
        return {QStringList{QStringLiteral("shortcut"), request.shortcutName, request.user, request.host,
                            request.password, request.command}
                    .join(QLatin1Char('\n')),
                false, droppedSwitches(request, "SUHPC")};
    // The direct message carries the protocol type as well, which is why -T is among the handed
    // letters here.
    if (request.directConnection)
        return {QStringList{QStringLiteral("direct"), request.user, request.host, request.password, request.command,
                            request.type}
                    .join(QLatin1Char('\n')),
                false, droppedSwitches(request, "sUHPCT")};
    // -V hands over "help" and nothing else, so any other switch given with it is listed as
    // dropped.
    if (request.args.version)
        return {QStringLiteral("help"), false, droppedSwitches(request, "V")};
    // What -M drops is said with it.
    if (request.minimized)
        return {QString(), true, droppedSwitches(request, "M")};
    // Nothing is handed here, so every switch given, such as "-p 7000", is listed as dropped.
    return {QStringLiteral("show"), true, droppedSwitches(request, "")};
}

QString usageText()
{
    // Entries marked with QT_TRANSLATE_NOOP are collected for translation in the "AboutBox"
    // context. The plain "\n" separators are not.
    static const char* const pieces[] = {
        QT_TRANSLATE_NOOP("AboutBox", "Usage: %1 [options]\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -h, --help \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Shows this text.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -V, --version, --Version \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Shows the version, then starts as usual.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -p, --port {port number}, --Port {port number}\n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Specifies the port.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -q, --strictPort \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Listens on that port only: ends (exit code 75) when it is taken.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -S, --Start {shortcut name} \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Starts KESTREL and the specified shortcut.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -U, --User {user name} \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Specify the user name used in a shortcut or a terminal login.\n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Works with --Start and --startDirect only.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -s, --startDirect {any text} \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Opens a terminal login with the values of -U, -H, -P, -C and -T.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -H, --Host {host name} \n"),
        QT_TRANSLATE_NOOP("AboutBox", "     -P, --Password {password} \n"),
        QT_TRANSLATE_NOOP("AboutBox", "     -C, --Cmd {command} \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          The host, password and command of a shortcut or a terminal login.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -T, --Type {SSH, SSH2, TELNET or RLOGIN} \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          The protocol of a terminal login (SSH without this option).\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -n, --new \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Starts a new instance of KESTREL.\n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Without this option only one instance can be started at once.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -M, --Minimized \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Starts KESTREL minimized.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -a, --admin \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Lets the shortcuts and the options be changed.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -X, --close, --Close \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Ends KESTREL when the last application and terminal have ended.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -l, --logplay {log file} \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Replays the protocol log.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -L, --logdir {directory} \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Replays every protocol log of the directory.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -t, --logtimeout {milliseconds} \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Replays with this delay instead of the recorded ones.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -A, --Authentication {0, 1, 2 or 3} \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Which runtime systems may connect: 0 all; 1 those from a host\n"),
        QT_TRANSLATE_NOOP("AboutBox", "          in hosts.xml, others after asking; 2 those with this client's\n"),
        QT_TRANSLATE_NOOP("AboutBox", "          key, others as with 1; 3 only those with this client's key.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -R, --RSHLINK \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Starts the remote shell service.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -E, --preventWin32ErrorBox \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Reports a crash in one line on the error output.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "     -D \n"),
        QT_TRANSLATE_NOOP("AboutBox", "          Debug mode: the console and the debug viewers.\n"),
        "\n",
        QT_TRANSLATE_NOOP("AboutBox", "Please refer to the documentation for more command line information."),
    };
    QString text;
    // A piece that starts with a newline is a separator and is used as it stands. Every other
    // piece is looked up in the "AboutBox" catalogue at run time.
    for (const char* piece : pieces)
        text += piece[0] == '\n' ? QString::fromLatin1(piece) : QCoreApplication::translate("AboutBox", piece);
    // Every "%1" in the translated text becomes the program's name, so the first line reads
    // "Usage: KESTREL [options]".
    return text.replace(QLatin1String("%1"), QLatin1String("KESTREL"));
}
