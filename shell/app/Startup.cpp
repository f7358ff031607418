#include "shell/app/Startup.h"

#include <QApplication>
#include <QDebug>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>
#include <algorithm>
#include <cstdio>
#include <sysexits.h>

#include "core/monitor/Monitor.h"
#include "core/settings/AppSettings.h"
#include "core/settings/EtcFiles.h"
#include "core/tree/CoreNodeClasses.h"
#include "core/tree/Node.h"
#include "fields/FieldNodes.h"
#include "platform/FatalSignalReport.h"
#include "platform/SingleInstance.h"
#include "shell/app/CommandLine.h"
#include "shell/monitor/AboutBox.h"
#include "shell/monitor/MonitorView.h"
#include "shell/monitor/TrayIcon.h"
#include "shell/viewers/Viewers.h"
#include "windows/WindowNodes.h"

namespace {
constexpr int handOverTimeout = 5000;
const char* const platformVariable = "QT_QPA_PLATFORM";
// The platform plug-in's complaints about the display, said once in our own words instead.
const QString quietPlatformRules = QStringLiteral("qt.qpa.xcb=false\nqt.qpa.plugin=false");

// Set while the application object may fall back to drawing off screen.
bool g_DisplayFallback = false;
// The display that the start asks for: the -display argument, else DISPLAY.
QString g_DisplayName;

// No window can be shown: the display could not be opened.
bool isWithoutDisplay()
{
    return g_DisplayFallback && QGuiApplication::platformName() == QLatin1String("offscreen");
}

int reportMissingDisplay()
{
    const QString line = g_DisplayName.isEmpty()
                             ? QCoreApplication::translate("Startup", "kestrel: no display could be opened: "
                                                                      "DISPLAY is not set.")
                             : QCoreApplication::translate("Startup", "kestrel: the display \"%1\" could not be "
                                                                      "opened.")
                                   .arg(g_DisplayName);
    std::fputs(line.toLocal8Bit().append('\n').constData(), stderr);
    return EX_UNAVAILABLE;
}

// A client that could not listen ended at once: no runtime could have
// reached it, which its exit code and one line say.
int reportListenFailure(const Monitor::ListenFailure& failure, int port)
{
    const QString line =
        failure.error == QAbstractSocket::AddressInUseError
            ? QCoreApplication::translate("Startup", "kestrel: port %1 is taken: another client may be listening "
                                                     "there; -p picks another port.")
                  .arg(port)
            : QCoreApplication::translate("Startup", "kestrel: cannot listen on port %1 (%2); -p picks another port.")
                  .arg(port)
                  .arg(failure.text);
    std::fputs(line.toLocal8Bit().append('\n').constData(), stderr);
    return EX_TEMPFAIL;
}

void printVersion()
{
    const QStringList lines = AboutBox::versionText().split(QLatin1Char('\n'));
    const QString line = productText() + QLatin1Char(' ') + lines.mid(0, 2).join(QStringLiteral(", "));
    std::fputs(line.toLocal8Bit().append('\n').constData(), stdout);
    std::fflush(stdout);
}

// The locale of the catalogues: LANG as it stands, else the system's.
QString localeName()
{
    const QString lang = qEnvironmentVariable("LANG");
    return lang.isEmpty() ? QLocale::system().name() : lang;
}

// The program's catalogue first, then Qt's; a missing one is no error.
void installCatalogues(QApplication& application, QTranslator& own, QTranslator& qt)
{
    const bool rightToLeft = QGuiApplication::isRightToLeft();
    const QString etc = EtcFiles::directory();
    const QString locale = localeName();
    if (own.load(etc + QStringLiteral("kestrel_") + locale, QStringLiteral(".")))
        application.installTranslator(&own);
    if (qt.load(etc + QStringLiteral("qt_") + locale, QStringLiteral(".")))
        application.installTranslator(&qt);
    if (rightToLeft)
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
}

// The switches of the ActiveX server framework, which Linux does not have:
// they are accepted and do nothing.
bool isActiveXSwitch(const QString& argument)
{
    static const QStringList switches = {QStringLiteral("regserver"), QStringLiteral("unregserver"),
                                         QStringLiteral("dumpidl"), QStringLiteral("activex")};
    return (argument.startsWith(QLatin1Char('-')) || argument.startsWith(QLatin1Char('/')))
           && switches.contains(argument.mid(1), Qt::CaseInsensitive);
}

bool hasActiveXSwitch(const QStringList& arguments)
{
    const QStringList options = arguments.mid(1);
    return std::any_of(options.begin(), options.end(), isActiveXSwitch);
}

QStringList argumentList(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

// The usage text goes to the terminal as well, the way command-line programs
// answer: asked for on the standard output, after an error on the error output.
int runUsageMode(QApplication& application, const StartRequest& request)
{
    const bool asked = request.usage == StartRequest::Usage::Asked;
    std::FILE* stream = asked ? stdout : stderr;
    if (!request.usageError.isEmpty())
        std::fputs(request.usageError.toLocal8Bit().append("\n\n").constData(), stream);
    std::fputs(usageText().toLocal8Bit().append('\n').constData(), stream);
    std::fflush(stream);
    const int exitCode = asked ? 0 : EX_USAGE;
    // Without a display nobody could close the box, and the program would never end.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return exitCode;
    MonitorArgs args;
    args.help = true;
    auto* view = new MonitorView(nullptr, QString(), args);
    application.exec();
    delete view;
    return exitCode;
}

// Said once this start ends for the running client: which switches it did
// not take (a port, for one, opens nothing new), and how to have a client
// of its own.
void reportHandOver(const HandOver& handOver)
{
    const bool sent = !handOver.message.isNull();
    QString line;
    if (handOver.dropped.isEmpty())
        line = sent ? QCoreApplication::translate("Startup", "kestrel: handed over to the client already running; "
                                                             "start with -n (--new) for a separate client.")
                    : QCoreApplication::translate("Startup", "kestrel: a client is already running and -M hands it "
                                                             "nothing; start with -n (--new) for a separate client.");
    else
        line = (sent ? QCoreApplication::translate("Startup", "kestrel: handed over to the client already running "
                                                              "(%1 dropped: only what to start is handed over); "
                                                              "start with -n (--new) for a separate client.")
                     : QCoreApplication::translate("Startup", "kestrel: a client is already running and -M hands it "
                                                              "nothing (%1 dropped); start with -n (--new) for a "
                                                              "separate client."))
                   .arg(handOver.dropped.join(QStringLiteral(", ")));
    std::fputs(line.toLocal8Bit().append('\n').constData(), stderr);
}

// Whether the request went to the running instance, so that this start ends.
bool handedOver(platform::SingleInstance& instance, const StartRequest& request)
{
    const HandOver handOver = handOverFor(request);
    if (handOver.message.isNull()) {
        qDebug("kestrel already running");
        reportHandOver(handOver);
        return true;
    }
    if (!instance.sendMessage(handOver.message, handOverTimeout))
        return false;
    if (handOver.announce)
        qDebug("kestrel already running");
    reportHandOver(handOver);
    return true;
}

// Whether another client runs: found at the start, or met when this start
// comes to take the single-instance socket, which one started side by side
// may have taken meanwhile.
bool otherClientRuns(platform::SingleInstance& instance, bool foundAtStart)
{
    return foundAtStart || (!instance.initialize() && instance.isRunning());
}

void activate(QWidget* window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

void deliver(MonitorView* view, const QString& text)
{
    activate(view);
    view->instanceMessage(text);
}

int runNormalStart(QApplication& application, platform::SingleInstance& instance, const StartRequest& request)
{
    instance.initialize();
    Node::setDebugMode(request.args.debug);
    // Before anything listens, so that a fault during start-up is reported too.
    if (request.args.preventWin32ErrorBox)
        platform::installFatalSignalReport();
    Monitor::raiseDescriptorLimit();
    MonitorView* view = startMonitorView(instance, request.args);
    // Without a tray a hidden window could not be reached again: a minimised
    // start keeps the window minimised instead.
    if (!request.minimized)
        view->show();
    else if (TrayIcon::isAvailable())
        view->hide();
    else
        view->showMinimized();
    if (request.startShortcut)
        view->invokeShortcut(request.shortcutName, request.user, request.host, request.password, request.command);
    else if (request.directConnection)
        view->startDirectConnection(request.user, request.host, request.password, request.command, request.type);
    application.exec();
    const std::optional<Monitor::ListenFailure> failure = view->getMonitor().listenFailure();
    const int port = view->getMonitor().port();
    delete view;
    AppSettings::destroy();
    return failure ? reportListenFailure(*failure, port) : 0;
}
} // namespace

MonitorView* startMonitorView(platform::SingleInstance& instance, const MonitorArgs& args)
{
    // Texts that arrive while the window is built (its about box may be
    // open) wait until it can take them: each was acknowledged to its sender.
    QStringList early;
    const QMetaObject::Connection waiting = QObject::connect(&instance, &platform::SingleInstance::messageReceived,
                                                             [&early](const QString& text) { early.append(text); });
    auto* view = new MonitorView(nullptr, QString(), args);
    QObject::disconnect(waiting);
    QObject::connect(&instance, &platform::SingleInstance::messageReceived, view,
                     [view](const QString& text) { deliver(view, text); });
    for (const QString& text : std::as_const(early))
        deliver(view, text);
    return view;
}

void allowStartWithoutDisplay(int argc, char** argv)
{
    QString platform = qEnvironmentVariable(platformVariable);
    for (int index = 1; index < argc; ++index) {
        const QByteArray argument(argv[index]);
        const bool hasValue = index + 1 < argc;
        if ((argument == "-platform" || argument == "--platform") && hasValue)
            platform = QString::fromLocal8Bit(argv[index + 1]);
        else if ((argument == "-display" || argument == "--display") && hasValue)
            g_DisplayName = QString::fromLocal8Bit(argv[index + 1]);
    }
    if (g_DisplayName.isEmpty())
        g_DisplayName = qEnvironmentVariable("DISPLAY");
    // A platform chosen on purpose, or a Wayland session, is left to Qt.
    if (!platform.isEmpty() || qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return;
    g_DisplayFallback = true;
    qputenv(platformVariable, "xcb;offscreen");
    QLoggingCategory::setFilterRules(quietPlatformRules);
}

void endDisplayFallback()
{
    if (!g_DisplayFallback)
        return;
    qunsetenv(platformVariable);
    QLoggingCategory::setFilterRules(QString());
}

QString productText()
{
    return QStringLiteral("Corvane Desktop Client");
}

QString singleInstanceId()
{
    return productText() + QLatin1Char(' ') + Monitor::versionText();
}

void registerNodeClasses()
{
    registerCoreNodeClasses();
    registerWindowNodeClasses();
    registerFieldNodeClasses();
    registerViewers();
}

int runKestrel(QApplication& application, int argc, char** argv)
{
    registerNodeClasses();

    platform::SingleInstance instance(singleInstanceId());
    const bool otherInstance = instance.isRunning();
    QTranslator own;
    QTranslator qt;
    installCatalogues(application, own, qt);
    const QStringList arguments = argumentList(argc, argv);
    if (hasActiveXSwitch(arguments))
        return 0;
    const StartRequest request = parseCommandLine(arguments);
    erasePasswords(argc, argv);
    if (request.usage != StartRequest::Usage::None)
        return runUsageMode(application, request);
    if (request.args.version)
        printVersion();
    // Handing over needs no display of this process's own.
    if (!request.newInstance && otherClientRuns(instance, otherInstance) && handedOver(instance, request))
        return 0;
    if (isWithoutDisplay())
        return reportMissingDisplay();
    return runNormalStart(application, instance, request);
}
