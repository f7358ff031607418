#include "shell/app/Startup.h"

#include <QApplication>
#include <QDebug>
#include <QLocale>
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
#include "shell/monitor/MonitorView.h"
#include "shell/monitor/TrayIcon.h"
#include "shell/viewers/Viewers.h"
#include "windows/WindowNodes.h"

namespace {
constexpr int handOverTimeout = 5000;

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
int runUsageMode(QApplication& application, StartRequest::Usage usage)
{
    const bool asked = usage == StartRequest::Usage::Asked;
    std::FILE* stream = asked ? stdout : stderr;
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

// Whether the request went to the running instance, so that this start ends.
bool handedOver(platform::SingleInstance& instance, const StartRequest& request)
{
    const HandOver handOver = handOverFor(request);
    if (handOver.message.isNull()) {
        qDebug("kestrel already running");
        return true;
    }
    if (!instance.sendMessage(handOver.message, handOverTimeout))
        return false;
    if (handOver.announce)
        qDebug("kestrel already running");
    return true;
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
    delete view;
    AppSettings::destroy();
    return 0;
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
    if (request.usage != StartRequest::Usage::None)
        return runUsageMode(application, request.usage);
    if (otherInstance && !request.newInstance && handedOver(instance, request))
        return 0;
    return runNormalStart(application, instance, request);
}
