/*
 * Tests the start-up command-line parser (parseCommandLine), the message it hands to a running
 * instance (handOverFor) and the usage text (usageText), using Qt Test data-driven slots. Each row
 * gives only the arguments after the program name; parse adds that name before calling the parser.
 * Results are compared as maps from field name to text, built by fields, so a row names only the
 * fields it expects to change and expected fills in the rest from a default-constructed
 * StartRequest. Refused or help requests are expected to return every field at its default except
 * usage and help.
 */
#include <QRegularExpression>
#include <QTest>

#include "shell/app/CommandLine.h"

// Lets QTest::addColumn and QFETCH carry StartRequest::Usage values in usageConditions rows.
Q_DECLARE_METATYPE(StartRequest::Usage)

namespace {
// Every field of a request as text, so that rows can name the one they check.
QMap<QString, QString> fields(const StartRequest& request)
{
    const MonitorArgs& args = request.args;
    // Booleans become "1" or "0" and enums become their integer, so a failing QCOMPARE prints
    // readable per-field differences.
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    return {
        {"port", QString::number(args.port)},
        {"strictPort", flag(args.strictPort)},
        {"version", flag(args.version)},
        {"help", flag(args.help)},
        {"logDir", args.logDir},
        {"logTimeout", QString::number(args.logTimeout)},
        {"logPlay", args.logPlay},
        {"debug", flag(args.debug)},
        {"close", flag(args.close)},
        {"authentication", QString::number(int(args.authentication))},
        {"rshlink", flag(args.rshlink)},
        {"preventWin32ErrorBox", flag(args.preventWin32ErrorBox)},
        {"admin", flag(args.admin)},
        {"usage", QString::number(int(request.usage))},
        {"newInstance", flag(request.newInstance)},
        {"minimized", flag(request.minimized)},
        {"startShortcut", flag(request.startShortcut)},
        {"shortcutName", request.shortcutName},
        {"directConnection", flag(request.directConnection)},
        {"user", request.user},
        {"host", request.host},
        {"password", request.password},
        {"command", request.command},
        {"type", request.type},
    };
}

// Takes the list by value so the prepend does not change the caller's row data. The prepended
// entry fills the program-name slot at the front of a real argument list.
StartRequest parse(QStringList arguments)
{
    arguments.prepend(QStringLiteral("kestrel"));
    return parseCommandLine(arguments);
}

// The defaults with the given fields changed.
QMap<QString, QString> expected(const QMap<QString, QString>& changes)
{
    // Starts from StartRequest() rather than from a parse, so every options row also checks that
    // parsing leaves each unnamed field at its constructor default.
    QMap<QString, QString> result = fields(StartRequest());
    for (auto it = changes.begin(); it != changes.end(); ++it)
        result.insert(it.key(), it.value());
    return result;
}

using Fields = QMap<QString, QString>;
} // namespace

// Qt Test calls each private slot; a slot with a matching _data slot runs once for each row that
// slot adds.
class TestCommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaults();
    void options_data();
    void options();
    void usageConditions_data();
    void usageConditions();
    void handOver_data();
    void handOver();
    void usageText();
    void everySwitchInUsage_data();
    void everySwitchInUsage();
    void refusedSwitchNamed_data();
    void refusedSwitchNamed();
};

// Pins the defaults the other rows depend on. logTimeout defaults to -1 even though "-t -1" is
// refused later, so no user-given value can equal the default.
void TestCommandLine::defaults()
{
    const Fields defaults = fields(parse({}));
    QCOMPARE(defaults.value("port"), QStringLiteral("6400"));
    QCOMPARE(defaults.value("logTimeout"), QStringLiteral("-1"));
    QCOMPARE(defaults.value("type"), QStringLiteral("SSH"));
    QCOMPARE(defaults.value("usage"), QStringLiteral("0"));
}

// Each row gives arguments and only the fields they change; options() compares the rest against
// the defaults.
void TestCommandLine::options_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Fields>("changes");
    // The row name doubles as the label Qt Test prints on failure.
    const auto row = [](const char* name, const QStringList& arguments, const Fields& changes) {
        QTest::newRow(name) << arguments << changes;
    };
    row("-V", {"-V"}, {{"version", "1"}});
    row("--version", {"--version"}, {{"version", "1"}});
    // --Version and --version are both accepted as listed spellings; long names are otherwise
    // case-sensitive, since "--minimized" is refused in usageConditions.
    row("--Version", {"--Version"}, {{"version", "1"}});
    row("-p", {"-p", "7000"}, {{"port", "7000"}});
    row("--port", {"--port", "7000"}, {{"port", "7000"}});
    // A long switch can take its value after "=", and a short switch can take it joined directly,
    // as in "-p7002".
    row("--Port=", {"--Port=7001"}, {{"port", "7001"}});
    row("-p joined", {"-p7002"}, {{"port", "7002"}});
    row("-p highest", {"-p", "65535"}, {{"port", "65535"}});
    row("-q", {"-q"}, {{"strictPort", "1"}});
    row("--strictPort", {"--strictPort"}, {{"strictPort", "1"}});
    row("-n", {"-n"}, {{"newInstance", "1"}});
    row("--new", {"--new"}, {{"newInstance", "1"}});
    row("-M", {"-M"}, {{"minimized", "1"}});
    row("--Minimized", {"--Minimized"}, {{"minimized", "1"}});
    row("-a", {"-a"}, {{"admin", "1"}});
    row("--admin", {"--admin"}, {{"admin", "1"}});
    row("-X", {"-X"}, {{"close", "1"}});
    row("--close", {"--close"}, {{"close", "1"}});
    row("--Close", {"--Close"}, {{"close", "1"}});
    // -S also sets minimized, so both -S rows expect three changed fields.
    const Fields shortcut = {{"startShortcut", "1"}, {"shortcutName", "Main"}, {"minimized", "1"}};
    row("-S", {"-S", "Main"}, shortcut);
    row("--Start", {"--Start", "Main"}, shortcut);
    // -s also implies minimized. --startDirect takes a value that is discarded, while -s takes
    // none: "ignored" appears in no field.
    const Fields direct = {{"directConnection", "1"}, {"minimized", "1"}};
    row("-s", {"-s"}, direct);
    row("--startDirect", {"--startDirect", "ignored"}, direct);
    // The type is stored upper-cased: "telnet" becomes "TELNET" and "rlogin" becomes "RLOGIN".
    row("-T", {"-T", "telnet"}, {{"type", "TELNET"}});
    row("--Type", {"--Type", "rlogin"}, {{"type", "RLOGIN"}});
    row("-H", {"-H", "server"}, {{"host", "server"}});
    row("--Host", {"--Host", "server"}, {{"host", "server"}});
    row("-U", {"-U", "anna"}, {{"user", "anna"}});
    row("--User", {"--User", "anna"}, {{"user", "anna"}});
    row("-C", {"-C", "run app"}, {{"command", "run app"}});
    row("--Cmd", {"--Cmd", "run app"}, {{"command", "run app"}});
    row("-P", {"-P", "secret"}, {{"password", "secret"}});
    row("--Password", {"--Password", "secret"}, {{"password", "secret"}});
    row("-l", {"-l", "a.log"}, {{"logPlay", "a.log"}});
    row("--logplay", {"--logplay", "a.log"}, {{"logPlay", "a.log"}});
    row("-L", {"-L", "logs"}, {{"logDir", "logs"}});
    row("--logdir", {"--logdir", "logs"}, {{"logDir", "logs"}});
    row("-t", {"-t", "250"}, {{"logTimeout", "250"}});
    row("--logtimeout", {"--logtimeout", "250"}, {{"logTimeout", "250"}});
    // 0 is a valid replay delay, unlike port 0. 2147483647, the largest 32-bit int, is the highest
    // delay accepted; one more is refused in usageConditions.
    row("-t 0", {"-t", "0"}, {{"logTimeout", "0"}});
    row("-t highest", {"-t", "2147483647"}, {{"logTimeout", "2147483647"}});
    row("-A", {"-A", "2"}, {{"authentication", "2"}});
    row("--Authentication", {"--Authentication", "3"}, {{"authentication", "3"}});
    row("-A 0", {"-A", "0"}, {{"authentication", "0"}});
    row("-R", {"-R"}, {{"rshlink", "1"}});
    row("--RSHLINK", {"--RSHLINK"}, {{"rshlink", "1"}});
    row("-E", {"-E"}, {{"preventWin32ErrorBox", "1"}});
    row("--preventWin32ErrorBox", {"--preventWin32ErrorBox"}, {{"preventWin32ErrorBox", "1"}});
    row("-D", {"-D"}, {{"debug", "1"}});
    // The cluster "-nqa" expands to -n, -q and -a, each setting its own flag.
    row("combined", {"-nqa", "-p", "7100"},
        {{"newInstance", "1"}, {"strictPort", "1"}, {"admin", "1"}, {"port", "7100"}});
    // Words that are not switches, here "file" and "other", change no field.
    row("non-options ignored", {"file", "-p", "7200", "other"}, {{"port", "7200"}});
    row("direct connection", {"-s", "-U", "u", "-H", "h", "-P", "p", "-C", "c", "-T", "ssh2"},
        {{"directConnection", "1"},
         {"minimized", "1"},
         {"user", "u"},
         {"host", "h"},
         {"password", "p"},
         {"command", "c"},
         {"type", "SSH2"}});
}

void TestCommandLine::options()
{
    QFETCH(QStringList, arguments);
    QFETCH(Fields, changes);
    // Compares whole maps, so any field a switch changes by accident fails the row.
    QCOMPARE(fields(parse(arguments)), expected(changes));
}

// Each row must end in Asked or Error, with all other fields at their defaults.
void TestCommandLine::usageConditions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<StartRequest::Usage>("usage");
    const auto asked = StartRequest::Usage::Asked;
    const auto error = StartRequest::Usage::Error;
    QTest::newRow("-h") << QStringList{"-h"} << asked;
    QTest::newRow("--help") << QStringList{"--help"} << asked;
    // Ports are accepted only from 1 to 65535. Overflowing text is refused rather than wrapped.
    QTest::newRow("port 0") << QStringList{"-p", "0"} << error;
    QTest::newRow("port -5") << QStringList{"-p", "-5"} << error;
    QTest::newRow("port abc") << QStringList{"-p", "abc"} << error;
    QTest::newRow("port above 65535") << QStringList{"-p", "65536"} << error;
    QTest::newRow("port overflow") << QStringList{"--port", "99999999999999999999999"} << error;
    QTest::newRow("authentication 4") << QStringList{"-A", "4"} << error;
    QTest::newRow("authentication -1") << QStringList{"-A", "-1"} << error;
    QTest::newRow("authentication text") << QStringList{"-A", "x"} << error;
    QTest::newRow("authentication trailing") << QStringList{"--Authentication", "2x"} << error;
    QTest::newRow("authentication empty") << QStringList{"-A", ""} << error;
    QTest::newRow("negative replay delay") << QStringList{"-t", "-5"} << error;
    // -1 is refused although it is the default, so the default can only come from omitting -t.
    QTest::newRow("replay delay -1") << QStringList{"--logtimeout", "-1"} << error;
    // A value is a whole number written in digits alone, or refused: never the number it begins with,
    // nor 0, nor one written with a sign or a leading zero.
    for (const char* letter : {"-p", "-t", "-A"}) {
        // Every value is tried with each of -p, -t and -A. For example, "1abc" is refused rather
        // than read as 1, "01" is refused for its leading zero, and "99999999999999" is refused
        // because it exceeds every accepted range.
        for (const char* value : {"abc", "1abc", "1 ", " 1", "1.5", "0x1", "", "-", "+", "99999999999999",
                                  "99999999999999999999999", "+1", "-0", "+0", "01", "00", "003"})
            QTest::addRow("%s \"%s\"", letter, value) << QStringList{letter, value} << error;
    }
    QTest::newRow("port with a sign") << QStringList{"-p", "+6400"} << error;
    // Which of the two was meant is not guessed: the first, the last, or neither.
    for (const QStringList& twice :
         {QStringList{"-p", "7000", "-p", "7001"}, QStringList{"--port", "7000", "-p", "7000"},
          QStringList{"-A", "3", "--Authentication=0"}, QStringList{"-t", "5", "-t", "5"}, QStringList{"-X", "--close"},
          QStringList{"-nn"}, QStringList{"-D", "-q", "-D"}, QStringList{"-S", "Main", "-S", "Other"},
          QStringList{"-U", "a", "--User", "b"}})
        QTest::addRow("twice: %s", qPrintable(twice.join(u' '))) << twice << error;
    QTest::newRow("replay delay past the highest") << QStringList{"-t", "2147483648"} << error;
    // -S and -s exclude each other in either order and under either name.
    QTest::newRow("-S then -s") << QStringList{"-S", "Main", "-s"} << error;
    QTest::newRow("-s then -S") << QStringList{"-s", "-S", "Main"} << error;
    QTest::newRow("--startDirect then --Start") << QStringList{"--startDirect", "x", "--Start", "Main"} << error;
    QTest::newRow("--startDirect without argument") << QStringList{"--startDirect"} << error;
    QTest::newRow("-p without argument") << QStringList{"-p"} << error;
    QTest::newRow("unknown long option") << QStringList{"--bogus"} << error;
    QTest::newRow("unknown short option") << QStringList{"-Z"} << error;
    QTest::newRow("long option in wrong case") << QStringList{"--minimized"} << error;
    // A switch that takes no value is refused when given one with "=".
    QTest::newRow("argument to a switch") << QStringList{"--new=1"} << error;
    // -h stops parsing: later options and even later errors are ignored. Options before it are
    // also discarded, since all fields return to their defaults. An error before -h still wins, as
    // in the last row.
    QTest::newRow("options after -h ignored") << QStringList{"-h", "-p", "7000", "-n", "-A", "3"} << asked;
    QTest::newRow("error after -h ignored") << QStringList{"-h", "-p", "0"} << asked;
    QTest::newRow("options before kept out") << QStringList{"-p", "7000", "-n", "-q", "-h"} << asked;
    QTest::newRow("-h after an error") << QStringList{"-p", "0", "-h"} << error;
}

void TestCommandLine::usageConditions()
{
    QFETCH(QStringList, arguments);
    QFETCH(StartRequest::Usage, usage);
    // Both Asked and Error expect help set to "1" and no other field changed.
    QCOMPARE(fields(parse(arguments)), expected({{"usage", QString::number(int(usage))}, {"help", "1"}}));
}

// dropped lists the switches, spelled as written and each only once, that do not appear in the
// message; announce is the flag handOverFor returns.
void TestCommandLine::handOver_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("announce");
    QTest::addColumn<QStringList>("dropped");
    // A plain start sends "show" and announces. -V sends "help" and does not.
    QTest::newRow("plain start") << QStringList{} << "show" << true << QStringList();
    QTest::newRow("-V") << QStringList{"-V"} << "help" << false << QStringList();
    // -M alone yields a null message, which handOver() tells apart from an empty one.
    QTest::newRow("-M") << QStringList{"-M"} << QString() << true << QStringList();
    // When -V and -M are both given, the help message wins and -M is reported as dropped.
    QTest::newRow("-M and -V") << QStringList{"-M", "-V"} << "help" << false << QStringList{"-M"};
    // The shortcut message has one value per line: "shortcut", the name, user, host, password,
    // then command.
    QTest::newRow("shortcut") << QStringList{"-S", "Main", "-U", "u", "-H", "h", "-P", "p", "-C", "c"}
                              << "shortcut\nMain\nu\nh\np\nc" << false << QStringList();
    // Values not given stay as empty lines, so "-S Main" gives four empty lines after the name.
    QTest::newRow("shortcut with empty lines") << QStringList{"-S", "Main"} << "shortcut\nMain\n\n\n\n"
                                               << false << QStringList();
    // The direct message holds user, host, password, command and the upper-cased type. With no -T
    // it carries the default "SSH".
    QTest::newRow("direct") << QStringList{"-s", "-U", "u", "-H", "h", "-P", "p", "-C", "c", "-T", "telnet"}
                            << "direct\nu\nh\np\nc\nTELNET" << false << QStringList();
    QTest::newRow("direct default type") << QStringList{"-s", "-H", "h"} << "direct\n\nh\n\n\nSSH" << false
                                         << QStringList();
    // What the running client keeps of its own is named as it was written, once.
    QTest::newRow("modes and port") << QStringList{"-A", "3", "--port", "7000", "-q", "-a", "-D"} << "show" << true
                                    << QStringList{"-A", "--port", "-q", "-a", "-D"};
    QTest::newRow("replays and the rest") << QStringList{"-l", "f", "-L", "d", "-t", "0", "-X", "-R", "-E"} << "show"
                                          << true << QStringList{"-l", "-L", "-t", "-X", "-R", "-E"};
    // Login values given without -S or -s are dropped, and the message falls back to "show".
    QTest::newRow("login values without a login")
        << QStringList{"-U", "u", "-H", "h", "-P", "p", "-C", "c", "-T", "SSH"} << "show" << true
        << QStringList{"-U", "-H", "-P", "-C", "-T"};
    // The shortcut message has no type line, so -T is dropped along with -M and -V.
    QTest::newRow("shortcut takes no type")
        << QStringList{"-S", "Main", "-T", "TELNET", "-M", "-V"} << "shortcut\nMain\n\n\n\n"
        << false << QStringList{"-T", "-M", "-V"};
    // The value after --startDirect does not appear in the message or in dropped.
    QTest::newRow("direct with a mode") << QStringList{"--startDirect", "x", "-H", "h", "-A", "1"}
                                        << "direct\n\nh\n\n\nSSH" << false << QStringList{"-A"};
    // With -M the message stays null, and -p is still reported as dropped.
    QTest::newRow("-M with a port") << QStringList{"-M", "-p", "7000"} << QString() << true << QStringList{"-p"};
}

void TestCommandLine::handOver()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(bool, announce);
    QFETCH(QStringList, dropped);
    const HandOver handOver = handOverFor(parse(arguments));
    QCOMPARE(handOver.message, message);
    // QString's == treats null and empty as equal, so nullness is compared on its own.
    QCOMPARE(handOver.message.isNull(), message.isNull());
    QCOMPARE(handOver.announce, announce);
    QCOMPARE(handOver.dropped, dropped);
}

void TestCommandLine::usageText()
{
    // Qualified with :: because this slot has the same name as the free function.
    const QString text = ::usageText();
    // The text as it always began, then every switch the program takes.
    QVERIFY(text.startsWith(QStringLiteral("Usage: KESTREL [options]\n\n")));
    QVERIFY(text.contains(QStringLiteral("     -p, --port {port number}, --Port {port number}\n"
                                         "          Specifies the port.\n\n")));
    QVERIFY(text.contains(QStringLiteral("     -S, --Start {shortcut name} \n"
                                         "          Starts KESTREL and the specified shortcut.\n\n")));
    // -s takes -U as -S does; -A names the file that modes 1 and 2 trust.
    QVERIFY(text.contains(QStringLiteral("     -U, --User {user name} \n"
                                         "          Specify the user name used in a shortcut or a terminal login.\n"
                                         "          Works with --Start and --startDirect only.\n\n")));
    QVERIFY(text.contains(QStringLiteral("     -A, --Authentication {0, 1, 2 or 3} \n"
                                         "          Which runtime systems may connect: 0 all; 1 those from a host\n"
                                         "          in hosts.xml, others after asking; 2 those with this client's\n"
                                         "          key, others as with 1; 3 only those with this client's key.\n\n")));
    QVERIFY(text.contains(QStringLiteral("     -q, --strictPort \n"
                                         "          Listens on that port only: ends (exit code 75) when it is "
                                         "taken.\n\n")));
    QVERIFY(
        text.contains(QStringLiteral("     -n, --new \n"
                                     "          Starts a new instance of KESTREL.\n"
                                     "          Without this option only one instance can be started at once.\n\n")));
    QVERIFY(text.contains(QStringLiteral("     -M, --Minimized \n"
                                         "          Starts KESTREL minimized.\n\n")));
    QVERIFY(text.endsWith(QStringLiteral("\nPlease refer to the documentation for more command line information.")));
    // Every line must be blank, a switch line indented five spaces, a description indented ten, or
    // the first or last line.
    for (const QString& line : text.split(QLatin1Char('\n')))
        QVERIFY2(line.isEmpty() || line.startsWith(QLatin1String("     -"))
                     || line.startsWith(QLatin1String("          ")) || line.startsWith(QLatin1String("Usage:"))
                     || line.startsWith(QLatin1String("Please")),
                 qPrintable(line));
}

// Lists every switch name the parser accepts; each becomes a row named after itself.
void TestCommandLine::everySwitchInUsage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("value");
    const QString alone = QStringLiteral("-h --help -V --version --Version -q --strictPort -n --new -M --Minimized -a "
                                         "--admin -X --close --Close -s -R --RSHLINK -E --preventWin32ErrorBox -D");
    // Valued switches get "1", which lies inside every accepted range (port 1, replay delay 1,
    // authentication 1). -s is in the plain list and --startDirect in the valued one, matching
    // their rows in usageConditions.
    const QString withValue = QStringLiteral("-p --port --Port -S --Start --startDirect -T --Type -H --Host -U --User "
                                             "-C --Cmd -P --Password -l --logplay -L --logdir -t --logtimeout -A "
                                             "--Authentication");
    for (const QString& name : alone.split(QLatin1Char(' ')))
        QTest::newRow(qPrintable(name)) << name << QStringList();
    for (const QString& name : withValue.split(QLatin1Char(' ')))
        QTest::newRow(qPrintable(name)) << name << QStringList{QStringLiteral("1")};
}

void TestCommandLine::everySwitchInUsage()
{
    QFETCH(QString, name);
    QFETCH(QStringList, value);
    // The parser takes it (-h and --help by asking for this text)...
    const StartRequest request = parse(QStringList{name} + value);
    // Error would mean the name was refused; Asked is allowed because -h and --help request the
    // text.
    QVERIFY(request.usage == StartRequest::Usage::None || request.usage == StartRequest::Usage::Asked);
    // ...and the usage lists it as a switch, not inside a longer name.
    const QRegularExpression listed(QStringLiteral("^     .*%1(,| |$)").arg(QRegularExpression::escape(name)),
                                    QRegularExpression::MultilineOption);
    QVERIFY(listed.match(::usageText()).hasMatch());
}

// Each refusal message names the switch as it was written, and for a bad value also quotes that
// value.
void TestCommandLine::refusedSwitchNamed_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown long") << QStringList{"--bogus"} << "--bogus is not a switch of KESTREL.";
    // With "--bogus=1" only the name before "=" is reported.
    QTest::newRow("unknown long with value") << QStringList{"--bogus=1"} << "--bogus is not a switch of KESTREL.";
    QTest::newRow("unknown short") << QStringList{"-Z"} << "-Z is not a switch of KESTREL.";
    QTest::newRow("unknown short in a cluster after a long one")
        << QStringList{"--new", "-Zn"} << "-Z is not a switch of KESTREL.";
    QTest::newRow("port no number") << QStringList{"-p", "abc"} << "-p abc: the port must be a number from 1 to 65535.";
    // A value joined with "=" is quoted with a space instead: "--Port=0" becomes "--Port 0".
    QTest::newRow("port as named") << QStringList{"--Port=0"} << "--Port 0: the port must be a number from 1 to 65535.";
    QTest::newRow("authentication 7") << QStringList{"-A", "7"}
                                      << "-A 7: the authentication mode must be 0, 1, 2 or 3.";
    QTest::newRow("negative replay delay")
        << QStringList{"-t", "-5"} << "-t -5: the replay delay must be a number of milliseconds from 0 to 2147483647.";
    QTest::newRow("replay delay with text")
        << QStringList{"--logtimeout=25x"}
        << "--logtimeout 25x: the replay delay must be a number of milliseconds from 0 to 2147483647.";
    QTest::newRow("port with text") << QStringList{"-p", "23000abc"}
                                    << "-p 23000abc: the port must be a number from 1 to 65535.";
    QTest::newRow("missing value short") << QStringList{"-p"} << "The switch -p needs a value.";
    QTest::newRow("missing value long") << QStringList{"--logplay"} << "The switch --logplay needs a value.";
    QTest::newRow("value to a switch") << QStringList{"--new=1"} << "The switch --new takes no value.";
    QTest::newRow("port with a sign") << QStringList{"-p", "+6400"}
                                      << "-p +6400: the port must be a number from 1 to 65535.";
    QTest::newRow("authentication -0") << QStringList{"-A", "-0"}
                                       << "-A -0: the authentication mode must be 0, 1, 2 or 3.";
    QTest::newRow("authentication 03") << QStringList{"-A", "03"}
                                       << "-A 03: the authentication mode must be 0, 1, 2 or 3.";
    QTest::newRow("twice") << QStringList{"-X", "-p", "7000", "-X"} << "-X was given twice.";
    // When a switch is repeated under another name, the message gives the first spelling in
    // parentheses.
    QTest::newRow("twice, by two names") << QStringList{"--port=7000", "-p", "7001"}
                                         << "-p was given twice (first as --port).";
    // Repetition is reported before the second value is checked, so "x" is not mentioned.
    QTest::newRow("twice, the second value wrong") << QStringList{"-A", "3", "-A", "x"} << "-A was given twice.";
    QTest::newRow("-s after -S") << QStringList{"-S", "Main", "-s"} << "-s cannot be used together with -S.";
    QTest::newRow("--Start after -s") << QStringList{"-s", "--Start", "Main"}
                                      << "--Start cannot be used together with -s.";
}

void TestCommandLine::refusedSwitchNamed()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const StartRequest request = parse(arguments);
    // Each row must yield Error, and usageError must hold the exact message.
    QCOMPARE(request.usage, StartRequest::Usage::Error);
    QCOMPARE(request.usageError, error);
}

// Runs the test with a core application and no GUI. The .moc include is needed because
// TestCommandLine declares Q_OBJECT inside this .cpp file.
QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
