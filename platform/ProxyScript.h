#pragma once
// Runs a proxy auto-configuration script: downloaded code, so it runs on a
// thread of its own, never the GUI thread, and each answer is awaited only
// for a while. A script that does not answer in time gives no proxy, and it
// is asked nothing more in this process.

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace platform {

class ProxyScript : public QObject
{
    Q_OBJECT
public:
    static constexpr int answerTimeout = 5000;
    // Larger scripts are not run.
    static constexpr qsizetype maximumSize = 1024 * 1024;

    using Answered = std::function<void(const QString& answer)>;

    // The script of the process, run by the engine's one thread.
    static ProxyScript& instance();
    ~ProxyScript() override;

    // Loads the script; an empty or too large one is refused. Only the
    // first script offered counts.
    bool load(const QByteArray& script);
    // FindProxyForURL(url, host), answered from the event loop: the
    // script's text ("PROXY host:port; DIRECT"), or empty when there is no
    // script, it failed or it did not answer in time. Not answered when the
    // context is gone by then.
    void findProxy(const QString& url, const QString& host, QObject* context, Answered answered);

private:
    struct Engine;
    struct Waiting
    {
        QPointer<QObject> context;
        Answered answered;
    };

    ProxyScript();
    void enqueue(quint64 job, const QByteArray& script, const QString& url, const QString& host);
    void answer(quint64 job, const QString& text);

    std::shared_ptr<Engine> m_Engine;
    bool m_Loaded = false;
    bool m_Stuck = false;
    quint64 m_LastJob = 0;
    QHash<quint64, Waiting> m_Waiting;
};

// The first "PROXY" item of a script's answer as a URL ("http://" put in
// front when missing); empty when the answer names none.
QString firstProxyOf(const QString& answer);

} // namespace platform
