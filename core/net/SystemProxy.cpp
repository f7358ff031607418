#include "core/net/SystemProxy.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QHostInfo>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "core/net/FHttp.h"
#include "core/protocol/Names.h"
#include "platform/ProxyScript.h"
#include "platform/ProxySettings.h"

namespace {
constexpr quint16 defaultHttpPort = 80;
constexpr quint16 defaultHttpsPort = 443;

int g_FetchTimeout = proxyScriptFetchTimeout;
int g_FetchPause = proxyScriptFetchPause;

// One fetch of a proxy script, bounded in size and in time; it goes once it answered.
class ProxyScriptFetch : public QObject
{
public:
    ProxyScriptFetch(QObject* context, ProxyScriptFetched fetched, int timeout)
        : m_Context(context)
        , m_Fetched(std::move(fetched))
    {
        m_Timer.setSingleShot(true);
        connect(&m_Timer, &QTimer::timeout, this, [this] { finish(QByteArray()); });
        m_Timer.start(timeout);
    }

    void start(const QUrl& url)
    {
        if (url.isLocalFile()) {
            QFile file(url.toLocalFile());
            const QByteArray script =
                file.open(QIODevice::ReadOnly) ? file.read(platform::ProxyScript::maximumSize + 1) : QByteArray();
            QTimer::singleShot(0, this, [this, script] { finish(script); });
            return;
        }
        const QString scheme = url.scheme().toLower();
        if ((scheme != httpWords::http && scheme != httpWords::https) || url.host().isEmpty()) {
            QTimer::singleShot(0, this, [this] { finish(QByteArray()); });
            return;
        }
        QHostInfo::lookupHost(url.host(), this, [this, url](const QHostInfo& info) { fetch(url, info); });
    }

private:
    void fetch(const QUrl& url, const QHostInfo& info)
    {
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
            finish(QByteArray());
            return;
        }
        const bool secure = url.scheme().toLower() == httpWords::https;
        FHttp::Target target;
        target.host = info.addresses().first().toString();
        target.port = quint16(url.port(secure ? defaultHttpsPort : defaultHttpPort));
        target.tls = secure;
        target.serverHost = url.host();
        auto* http = new FHttp(target, FHttp::Login(), this);
        // A script larger than any that is run is not read further.
        http->setBodyLimit(platform::ProxyScript::maximumSize);
        connect(http, &FHttp::readyRead, this, [this, http] { m_Script += http->readAll(); });
        connect(http, &FHttp::done, this, [this](bool error) { finish(error ? QByteArray() : m_Script); });
        FHttpRequestHeader header;
        header.setRequest(httpWords::GET, FHttpRequestHeader::pathOf(url), url.toString(), 1, 1);
        header.setValue(httpWords::host, url.host());
        http->request(header);
    }

    void finish(const QByteArray& script)
    {
        if (m_Finished)
            return;
        m_Finished = true;
        m_Timer.stop();
        // The client, a child, goes with this and is asked nothing more.
        deleteLater();
        if (m_Context)
            m_Fetched(script);
    }

    QPointer<QObject> m_Context;
    ProxyScriptFetched m_Fetched;
    QTimer m_Timer;
    QByteArray m_Script;
    bool m_Finished = false;
};

// Fetches the desktop's proxy script and hands it to the script engine;
// lookups wait until a fetch is done, whatever its outcome. A fetch that
// failed (a server slow or down for a moment) is tried again, at a lookup
// once a pause is over: meanwhile lookups get no proxy at once, without
// waiting for a fetch each.
class ProxyScriptLoader : public QObject
{
public:
    static ProxyScriptLoader& instance()
    {
        static ProxyScriptLoader loader;
        return loader;
    }

    void whenLoaded(const QString& scriptUrl, QObject* context, std::function<void()> then)
    {
        if (m_Loaded || (!m_Fetching && !m_NextFetch.hasExpired())) {
            then();
            return;
        }
        m_Waiting.append({context, std::move(then)});
        if (m_Fetching)
            return;
        m_Fetching = true;
        fetchProxyScript(
            scriptUrl, this, [this, scriptUrl](const QByteArray& script) { fetched(scriptUrl, script); },
            g_FetchTimeout);
    }

private:
    struct Waiting
    {
        QPointer<QObject> context;
        std::function<void()> then;
    };

    void fetched(const QString& scriptUrl, const QByteArray& script)
    {
        m_Fetching = false;
        m_Loaded = platform::ProxyScript::instance().load(script);
        if (!m_Loaded) {
            m_NextFetch = QDeadlineTimer(g_FetchPause);
            platform::ProxyScript::instance().tell(
                QStringLiteral("The proxy script %1 could not be had within %2 seconds: no proxy is used; it is "
                               "fetched again at a lookup after %3 seconds")
                    .arg(scriptUrl, QString::number((g_FetchTimeout + 999) / 1000),
                         QString::number((g_FetchPause + 999) / 1000)));
        }
        for (const Waiting& waiting : std::exchange(m_Waiting, {}))
            if (waiting.context)
                waiting.then();
    }

    bool m_Loaded = false;
    bool m_Fetching = false;
    // Before then no fetch is made again; expired at first.
    QDeadlineTimer m_NextFetch;
    QList<Waiting> m_Waiting;
};

// What the script is told of the target: no user name or password.
QString scriptTarget(const QUrl& target)
{
    return target.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}
} // namespace

void systemProxyFor(int proxyType, const QString& proxyUrl, const QString& targetUrl, QObject* context,
                    ProxyAnswered answered)
{
    if (proxyType == int(ProxyType::Given)) {
        answered(proxyUrl);
        return;
    }
    if (proxyType != int(ProxyType::System)) {
        answered(QString());
        return;
    }
    const platform::ProxySettings& settings = platform::systemProxySettings();
    if (settings.scriptUrl.isEmpty()) {
        answered(platform::environmentProxyFor(settings, targetUrl));
        return;
    }
    const QUrl target(targetUrl);
    QPointer<QObject> guard(context);
    ProxyScriptLoader::instance().whenLoaded(settings.scriptUrl, context, [target, guard, answered] {
        platform::ProxyScript::instance().findProxy(
            scriptTarget(target), target.host(), guard,
            [answered](const QString& answer) { answered(platform::firstProxyOf(answer)); });
    });
}

void fetchProxyScript(const QString& scriptUrl, QObject* context, ProxyScriptFetched fetched, int timeout)
{
    (new ProxyScriptFetch(context, std::move(fetched), timeout))->start(QUrl(scriptUrl));
}

void setProxyScriptFetchTimes(int timeout, int pause)
{
    g_FetchTimeout = timeout;
    g_FetchPause = pause;
}
