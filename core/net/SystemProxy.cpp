#include "core/net/SystemProxy.h"

#include <QFile>
#include <QHostInfo>
#include <QPointer>
#include <QUrl>

#include "core/net/FHttp.h"
#include "core/protocol/Names.h"
#include "platform/ProxyScript.h"
#include "platform/ProxySettings.h"

namespace {
constexpr quint16 defaultHttpPort = 80;
constexpr quint16 defaultHttpsPort = 443;

// Fetches the desktop's proxy script once, into memory, and hands it to the
// script engine; lookups wait until that is done, whatever its outcome.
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
        if (m_Done) {
            then();
            return;
        }
        m_Waiting.append({context, std::move(then)});
        if (!m_Started) {
            m_Started = true;
            start(QUrl(scriptUrl));
        }
    }

private:
    struct Waiting
    {
        QPointer<QObject> context;
        std::function<void()> then;
    };

    void start(const QUrl& url)
    {
        if (url.isLocalFile()) {
            QFile file(url.toLocalFile());
            if (file.open(QIODevice::ReadOnly))
                loaded(file.read(platform::ProxyScript::maximumSize + 1));
            else
                loaded(QByteArray());
            return;
        }
        const QString scheme = url.scheme().toLower();
        if ((scheme != httpWords::http && scheme != httpWords::https) || url.host().isEmpty()) {
            loaded(QByteArray());
            return;
        }
        QHostInfo::lookupHost(url.host(), this, [this, url](const QHostInfo& info) { fetch(url, info); });
    }

    void fetch(const QUrl& url, const QHostInfo& info)
    {
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
            loaded(QByteArray());
            return;
        }
        const bool secure = url.scheme().toLower() == httpWords::https;
        FHttp::Target target;
        target.host = info.addresses().first().toString();
        target.port = quint16(url.port(secure ? defaultHttpsPort : defaultHttpPort));
        target.tls = secure;
        target.serverHost = url.host();
        auto* http = new FHttp(target, FHttp::Login(), this);
        connect(http, &FHttp::readyRead, this, [this, http] {
            // A script larger than any that is run is not read further.
            m_Script += http->readAll();
            if (m_Script.size() > platform::ProxyScript::maximumSize)
                http->abort();
        });
        connect(http, &FHttp::done, this, [this, http](bool error) {
            http->deleteLater();
            loaded(error ? QByteArray() : m_Script);
        });
        FHttpRequestHeader header;
        header.setRequest(httpWords::GET, FHttpRequestHeader::pathOf(url), url.toString(), 1, 1);
        header.setValue(httpWords::host, url.host());
        http->request(header);
    }

    void loaded(const QByteArray& script)
    {
        if (m_Done)
            return;
        m_Done = true;
        platform::ProxyScript::instance().load(script);
        for (const Waiting& waiting : std::exchange(m_Waiting, {}))
            if (waiting.context)
                waiting.then();
    }

    bool m_Started = false;
    bool m_Done = false;
    QByteArray m_Script;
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
