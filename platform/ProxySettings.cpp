/*
 * Gathers the user's proxy configuration. readProxySettings asks the desktop for a proxy-script
 * URL and reads the http_proxy, https_proxy and no_proxy variables. The desktop source is KDE's
 * kioslaverc when XDG_CURRENT_DESKTOP names KDE, and otherwise GNOME through gsettings.
 * systemProxySettings caches one such read. environmentProxyFor picks a variable by the target's
 * scheme and applies the no_proxy list.
 */
#include "platform/ProxySettings.h"

#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>

namespace {
constexpr int gsettingsTimeout = 2000;
// KDE's proxy type for a configuration script.
constexpr int kdeScriptType = 2;

QString environment(const char* name)
{
    // Trimmed, so a variable holding only spaces counts as unset.
    return qEnvironmentVariable(name).trimmed();
}

// One key of GNOME's proxy settings, its quotes removed; empty when unknown.
QString gnomeSetting(const QString& gsettings, const QString& key)
{
    QProcess process;
    process.start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.system.proxy"), key});
    // A gsettings run that hangs or fails is killed and treated as unknown, so each key can cost
    // up to twice gsettingsTimeout, 4 seconds.
    if (!process.waitForFinished(gsettingsTimeout) || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(gsettingsTimeout);
        return QString();
    }
    QString value = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    // gsettings prints strings in single quotes, so 'auto' becomes auto; a lone quote character is
    // left unchanged.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
        value = value.mid(1, value.size() - 2);
    return value;
}

QString gnomeScriptUrl()
{
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    // The URL is read only when the mode is exactly auto, so any other mode gives no script.
    if (gsettings.isEmpty() || gnomeSetting(gsettings, QStringLiteral("mode")) != QLatin1String("auto"))
        return QString();
    return gnomeSetting(gsettings, QStringLiteral("autoconfig-url"));
}

QString kdeScriptUrl()
{
    const QString file = QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("kioslaverc"));
    if (file.isEmpty())
        return QString();
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Proxy Settings"));
    // A missing ProxyType reads as 0, which is not the script type.
    if (settings.value(QStringLiteral("ProxyType")).toInt() != kdeScriptType)
        return QString();
    return settings.value(QStringLiteral("Proxy Config Script")).toString().trimmed();
}

QString desktopScriptUrl()
{
    if (environment("XDG_CURRENT_DESKTOP").contains(QLatin1String("KDE"), Qt::CaseInsensitive))
        return kdeScriptUrl();
    return gnomeScriptUrl();
}

bool bypasses(const QStringList& noProxy, const QString& host)
{
    for (const QString& entry : noProxy) {
        if (entry == QLatin1String("*"))
            return true;
        // A leading dot is ignored, and an entry matches the host or any subdomain,
        // case-insensitively: ".example.org" matches "a.example.org" but not "badexample.org".
        const QString domain = entry.startsWith(QLatin1Char('.')) ? entry.mid(1) : entry;
        if (!domain.isEmpty()
            && (host.compare(domain, Qt::CaseInsensitive) == 0
                || host.endsWith(QLatin1Char('.') + domain, Qt::CaseInsensitive)))
            return true;
    }
    return false;
}
} // namespace

namespace platform {

ProxySettings readProxySettings()
{
    ProxySettings settings;
    settings.scriptUrl = desktopScriptUrl();
    settings.httpProxy = environment("http_proxy");
    settings.httpsProxy = environment("https_proxy");
    // Empty pieces, as in "a,,b", are dropped, and each entry is trimmed, so "a, b" gives "a" and
    // "b".
    for (const QString& entry : environment("no_proxy").split(QLatin1Char(','), Qt::SkipEmptyParts))
        settings.noProxy.append(entry.trimmed());
    return settings;
}

const ProxySettings& systemProxySettings()
{
    // Read on the first call and never refreshed; readProxySettings gives a fresh read.
    static const ProxySettings settings = readProxySettings();
    return settings;
}

QString environmentProxyFor(const ProxySettings& settings, const QString& targetUrl)
{
    const QUrl target(targetUrl);
    // Only an https target uses https_proxy; every other scheme uses http_proxy.
    const QString proxy =
        target.scheme().toLower() == QLatin1String("https") ? settings.httpsProxy : settings.httpProxy;
    if (proxy.isEmpty() || bypasses(settings.noProxy, target.host()))
        return QString();
    return proxy.startsWith(QLatin1String("http")) ? proxy : QLatin1String("http://") + proxy;
}

} // namespace platform
