#include "platform/ProxyScript.h"

#include <QStringList>
#include <QTimer>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pacparser.h>
#include <thread>

namespace {
// The script's own complaints are not the user's business.
int quiet(const char*, va_list)
{
    return 0;
}
} // namespace

namespace platform {

// The engine's thread owns the script interpreter, which is one per
// process. It may stay stuck in a script for good: it is never joined, and
// what it shares with the GUI thread lives as long as either needs it.
struct ProxyScript::Engine
{
    struct Job
    {
        quint64 id = 0;
        // Set for loading a script, else a lookup of url and host.
        QByteArray script;
        QByteArray url;
        QByteArray host;
    };

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    // Null once the GUI side is gone.
    ProxyScript* receiver = nullptr;

    void run()
    {
        pacparser_set_error_printer(quiet);
        bool ready = false;
        for (;;) {
            Job job = next();
            QString result;
            if (!job.script.isNull()) {
                ready = pacparser_init() && pacparser_parse_pac_string(job.script.constData());
            } else if (ready) {
                if (const char* text = pacparser_find_proxy(job.url.constData(), job.host.constData()))
                    result = QString::fromUtf8(text);
            }
            post(job.id, result);
        }
    }

    Job next()
    {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return !jobs.empty(); });
        Job job = std::move(jobs.front());
        jobs.pop_front();
        return job;
    }

    void post(quint64 id, const QString& result)
    {
        const std::lock_guard lock(mutex);
        if (ProxyScript* target = receiver)
            QMetaObject::invokeMethod(
                target, [target, id, result] { target->answer(id, result); }, Qt::QueuedConnection);
    }
};

ProxyScript& ProxyScript::instance()
{
    static ProxyScript script;
    return script;
}

ProxyScript::ProxyScript()
    : m_Engine(std::make_shared<Engine>())
{
    m_Engine->receiver = this;
    std::thread([engine = m_Engine] { engine->run(); }).detach();
}

ProxyScript::~ProxyScript()
{
    const std::lock_guard lock(m_Engine->mutex);
    m_Engine->receiver = nullptr;
}

bool ProxyScript::load(const QByteArray& script)
{
    if (m_Loaded || script.isEmpty() || script.size() > maximumSize)
        return false;
    m_Loaded = true;
    enqueue(++m_LastJob, script, QString(), QString());
    return true;
}

void ProxyScript::findProxy(const QString& url, const QString& host, QObject* context, Answered answered)
{
    const quint64 job = ++m_LastJob;
    m_Waiting.insert(job, {context, std::move(answered)});
    if (!m_Loaded || m_Stuck) {
        QTimer::singleShot(0, this, [this, job] { answer(job, QString()); });
        return;
    }
    enqueue(job, QByteArray(), url, host);
    QTimer::singleShot(answerTimeout, this, [this, job] {
        if (!m_Waiting.contains(job))
            return;
        m_Stuck = true;
        answer(job, QString());
    });
}

void ProxyScript::enqueue(quint64 job, const QByteArray& script, const QString& url, const QString& host)
{
    {
        const std::lock_guard lock(m_Engine->mutex);
        m_Engine->jobs.push_back({job, script, url.toUtf8(), host.toUtf8()});
    }
    m_Engine->wake.notify_one();
}

void ProxyScript::answer(quint64 job, const QString& text)
{
    const auto found = m_Waiting.constFind(job);
    if (found == m_Waiting.cend())
        return;
    const Waiting waiting = *found;
    m_Waiting.erase(found);
    if (waiting.context)
        waiting.answered(text);
}

QString firstProxyOf(const QString& answer)
{
    const QString prefix = QStringLiteral("PROXY ");
    for (const QString& item : answer.split(QLatin1Char(';'))) {
        const QString trimmed = item.trimmed();
        if (!trimmed.startsWith(prefix))
            continue;
        const QString proxy = trimmed.mid(prefix.size()).trimmed();
        return proxy.startsWith(QLatin1String("http")) ? proxy : QLatin1String("http://") + proxy;
    }
    return QString();
}

} // namespace platform
