#pragma once
// The proxies that the desktop and the environment name for this user:
// the desktop's proxy-script URL (GNOME's or KDE's automatic configuration),
// else the http_proxy, https_proxy and no_proxy variables.

#include <QString>
#include <QStringList>

namespace platform {
struct ProxySettings
{
    // The URL of a proxy auto-configuration script; empty when none.
    QString scriptUrl;
    QString httpProxy;
    QString httpsProxy;
    // Host names (or domain suffixes) reached without a proxy; "*" for all.
    QStringList noProxy;
};

// Read once per process, at the first call.
const ProxySettings& systemProxySettings();
// Read now from the desktop and the environment.
ProxySettings readProxySettings();
// The proxy that the variables give for a target ("http://" put in front
// when missing); empty when the target goes direct.
QString environmentProxyFor(const ProxySettings& settings, const QString& targetUrl);
} // namespace platform
