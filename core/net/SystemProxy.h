#pragma once
// The proxy of an HTTP connection: none, the one the connection was given,
// or the system's (the desktop's proxy script, else the environment).

#include <QString>
#include <functional>

class QObject;

// How a connection picks its proxy.
enum class ProxyType { None = 0, System = 1, Given = 2 };

using ProxyAnswered = std::function<void(const QString& proxyUrl)>;
using ProxyScriptFetched = std::function<void(const QByteArray& script)>;

// How long fetching the system's proxy script may take in all.
constexpr int proxyScriptFetchTimeout = 5000;
// After a fetch that failed, the time before it is fetched again.
constexpr int proxyScriptFetchPause = 60000;

// The proxy URL text for the target, empty for none. The system's proxy
// script is fetched at the first lookup, and again at a later one when that
// failed, once its pause is over; it answers from the event loop; the other
// answers come at once. Not answered when the context is gone by then.
void systemProxyFor(int proxyType, const QString& proxyUrl, const QString& targetUrl, QObject* context,
                    ProxyAnswered answered);
// Fetches a proxy script into memory, from a local file or over HTTP(S),
// answered from the event loop: empty when it could not be had within the
// time, however slowly it came, or when it is larger than any that is run.
// Not answered when the context is gone by then.
void fetchProxyScript(const QString& scriptUrl, QObject* context, ProxyScriptFetched fetched,
                      int timeout = proxyScriptFetchTimeout);
// The fetch's time and the pause after a failed one; tests wait less.
void setProxyScriptFetchTimes(int timeout, int pause);
