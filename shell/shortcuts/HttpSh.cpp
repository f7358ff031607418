#include "shell/shortcuts/HttpSh.h"

#include "core/monitor/PromptQueue.h"
#include "core/net/ControllerAS.h"
#include "shell/monitor/MonitorView.h"
#include "shell/shortcuts/CommandExpansion.h"

namespace {
const QString yes = QStringLiteral("1");
const QString http = QStringLiteral("http");
const QString https = QStringLiteral("https");
constexpr int defaultHttpPort = 80;
constexpr int defaultHttpsPort = 443;
constexpr int highestPort = 65535;
// The application's part of a path on the server: ".../ja/r/" and its name.
const QString applicationPath = QStringLiteral("a/r/");

// A port is a decimal number from 1 to 65535; anything else is missing.
std::optional<int> portNumber(const QString& text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 1 || port > highestPort)
        return std::nullopt;
    return port;
}
} // namespace

void HttpSh::start(MonitorView* view, const QString&, const QString&, const QString&, const QString&, const QString&)
{
    setView(view);
    if (!view)
        return;
    const std::optional<Target> where = target();
    if (!where) {
        PromptQueue::Box box;
        box.parent = view;
        box.icon = Prompter::Warning;
        box.caption = tr("Start an application");
        box.text = tr("Some information needed are missing. Please check %1's settings.").arg(name());
        box.buttons = QStringList{tr("OK"), tr("Cancel")};
        box.escapeButton = 1;
        PromptQueue::instance().ask(box, nullptr, nullptr);
        return;
    }
    // It lives on its own: registered on the server's first answer, it ends
    // as any connection does.
    new ControllerAS(&view->getMonitor(), where->serverUrl.toString(), where->application,
                     parameter(QStringLiteral("keepPassword")) == yes, parameter(QStringLiteral("proxyType")).toInt(),
                     parameter(QStringLiteral("proxyUrl")));
}

std::optional<HttpSh::Target> HttpSh::target() const
{
    return parameter(QStringLiteral("isCGI")) == yes ? webServerTarget() : directTarget();
}

std::optional<HttpSh::Target> HttpSh::directTarget() const
{
    const QString host = parameter(QStringLiteral("host")).trimmed();
    const std::optional<int> port = portNumber(parameter(QStringLiteral("port")).trimmed());
    QString application = parameter(QStringLiteral("application")).trimmed();
    if (host.isEmpty() || !port || application.isEmpty())
        return std::nullopt;
    QUrl url;
    url.setScheme(parameter(QStringLiteral("secure")).toInt() != 0 ? https : http);
    url.setHost(host);
    url.setPort(*port);
    if (const qsizetype query = application.indexOf(QLatin1Char('?')); query >= 0) {
        url.setQuery(application.mid(query + 1));
        application.truncate(query);
    }
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return Target{url, application};
}

std::optional<HttpSh::Target> HttpSh::webServerTarget() const
{
    const QString text = expandEnvironment(parameter(QStringLiteral("url")).trimmed());
    QUrl url(text);
    const QString scheme = url.scheme().toLower();
    if (text.isEmpty() || !url.isValid() || url.host().isEmpty() || (scheme != http && scheme != https))
        return std::nullopt;
    if (url.port() < 0)
        url.setPort(scheme == https ? defaultHttpsPort : defaultHttpPort);
    QString application = parameter(QStringLiteral("application")).trimmed();
    QString path = url.path(QUrl::FullyDecoded);
    // The path up to the letter before "a/r/" is the server's; what follows
    // names the application unless the parameter does. A path without it
    // is the server's whole.
    if (const qsizetype cut = path.lastIndexOf(applicationPath); cut >= 0) {
        if (application.isEmpty())
            application = path.mid(cut + applicationPath.size());
        path.truncate(cut - 1);
        url.setPath(path, QUrl::DecodedMode);
    }
    if (application.isEmpty())
        return std::nullopt;
    return Target{url, application};
}
