/*
 * Runs one helper process that evaluates the proxy script and keeps its answers in order.
 * findProxy records each lookup in m_Waiting. It either answers it empty on a later event-loop
 * turn or asks it, appending it to m_Asked and writing its lines to the runner. readAnswers
 * matches each answer line to the first job in m_Asked, and m_Timer bounds only that front job.
 * fail stops the runner and gives up the front job's host, then restarts a runner later or, after
 * maximumFailures in a row, switches the script off.
 */
#include "platform/ProxyScript.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QTimer>

namespace {
QString g_RunnerDirectory;
// Shared by all calls; setTimes changes them, and timers or deadlines already running keep the old
// values.
int g_AnswerTimeout = platform::ProxyScript::defaultAnswerTimeout;
int g_Pause = platform::ProxyScript::defaultPause;

const QString runnerName = QStringLiteral("kestrel-pac");

// A URL or host that would break the runner's lines is not asked.
bool isOneLine(const QByteArray& text)
{
    return !text.contains('\n') && !text.contains('\r');
}
} // namespace

namespace platform {

ProxyScript& ProxyScript::instance()
{
    static ProxyScript script;
    return script;
}

ProxyScript::ProxyScript()
{
    m_Timer.setSingleShot(true);
    connect(&m_Timer, &QTimer::timeout, this, [this] { fail("did not answer in time"); });
}

ProxyScript::~ProxyScript()
{
    // The runner ends with its owner.
    if (m_Runner) {
        // Disconnected first, so killing the runner during destruction does not reach fail through
        // finished.
        m_Runner->disconnect(this);
        m_Runner->kill();
        m_Runner->waitForFinished(1000);
    }
}

void ProxyScript::setRunnerDirectory(const QString& directory)
{
    g_RunnerDirectory = directory;
}

QString ProxyScript::runnerProgram()
{
    const QString directory = g_RunnerDirectory.isEmpty() ? QCoreApplication::applicationDirPath() : g_RunnerDirectory;
    return directory + QLatin1Char('/') + runnerName;
}

void ProxyScript::setTimes(int answerTimeout, int pause)
{
    g_AnswerTimeout = answerTimeout;
    g_Pause = pause;
}

int ProxyScript::answerTimeout()
{
    return g_AnswerTimeout;
}

void ProxyScript::tell(const QString& text)
{
    qWarning("%s", qPrintable(text));
    Q_EMIT notice(text);
}

bool ProxyScript::load(const QByteArray& script)
{
    // A second load is refused even when it carries the same script, since m_Script is set only
    // once.
    if (!m_Script.isEmpty() || script.isEmpty() || script.size() > maximumSize)
        return false;
    m_Script = script;
    // Started now, so that the first lookup's time is its own.
    startRunner();
    return true;
}

void ProxyScript::startRunner()
{
    auto* runner = new QProcess(this);
    // m_Runner is set before start, so an error reported during start can reach fail, which clears
    // it; the check below detects that.
    m_Runner = runner;
    runner->setProcessChannelMode(QProcess::SeparateChannels);
    runner->setStandardErrorFile(QProcess::nullDevice());
    connect(runner, &QProcess::readyReadStandardOutput, this, &ProxyScript::readAnswers);
    connect(runner, &QProcess::finished, this, [this] { fail("ended"); });
    connect(runner, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail("could not be started");
        else if (error == QProcess::Crashed)
            fail("ended");
    });
    runner->start(runnerProgram(), QStringList());
    if (m_Runner != runner)
        return;
    // Written as the runner starts; a runner that cannot start answers nothing.
    runner->write(QByteArray::number(m_Script.size()) + '\n' + m_Script);
    // What a failed runner left is asked again, its time counted afresh.
    for (const quint64 job : std::as_const(m_Asked))
        runner->write(m_Waiting.value(job).question);
    // Re-sent lookups restart the clock only when there are any, so the front one gets a full
    // time-out on the new runner.
    if (!m_Asked.isEmpty())
        m_Timer.start(g_AnswerTimeout);
}

void ProxyScript::findProxy(const QString& url, const QString& host, QObject* context, Answered answered)
{
    // Job numbers only grow, so an answer for a job already answered finds nothing in m_Waiting.
    const quint64 job = ++m_LastJob;
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray hostBytes = host.toUtf8();
    // The question is kept with the lookup so that startRunner can write it again to a fresh
    // runner.
    m_Waiting.insert(job, {context, std::move(answered), host, urlBytes + '\n' + hostBytes + '\n'});
    // Each of these cases answers empty without a runner: no script, the script switched off, a
    // URL or host containing a line break, or a host whose lookup failed recently.
    if (m_Script.isEmpty() || !m_OffUntil.hasExpired() || !isOneLine(urlBytes) || !isOneLine(hostBytes)
        || isRemembered(host)) {
        answerLater(job);
        return;
    }
    ask(job);
}

bool ProxyScript::isRemembered(const QString& host)
{
    // Expired entries are removed here when they are found, and all at once in giveUpHost.
    const auto found = m_FailedHosts.constFind(host);
    if (found == m_FailedHosts.cend())
        return false;
    if (!found->hasExpired())
        return true;
    // Its time is over: it is asked again.
    m_FailedHosts.erase(found);
    return false;
}

void ProxyScript::ask(quint64 job)
{
    m_Asked.append(job);
    // The job is already in m_Asked, so startRunner writes it after the script and starts the
    // timer.
    if (!m_Runner) {
        startRunner();
        return;
    }
    m_Runner->write(m_Waiting.value(job).question);
    // Only the first lookup starts the timer; later ones wait, and each gets its own time when the
    // one before it is answered.
    if (m_Asked.size() == 1)
        m_Timer.start(g_AnswerTimeout);
}

void ProxyScript::readAnswers()
{
    while (m_Runner && m_Runner->canReadLine()) {
        // Requesting one byte more than the limit lets a line longer than maximumAnswer show
        // itself.
        const QByteArray line = m_Runner->readLine(maximumAnswer + 1);
        if (line.size() > maximumAnswer) {
            fail("gave too long an answer");
            return;
        }
        // A line that no lookup is waiting for is dropped.
        if (m_Asked.isEmpty())
            continue;
        // An answer resets the failure count, so the script is switched off only by failures with
        // no answer between them.
        m_Failures = 0;
        const quint64 job = m_Asked.takeFirst();
        // The next lookup's time starts now: a queue of quick ones never runs out of time.
        if (m_Asked.isEmpty())
            m_Timer.stop();
        else
            m_Timer.start(g_AnswerTimeout);
        // Trimming removes the line's newline and surrounding spaces before the callback sees the
        // text.
        answer(job, QString::fromUtf8(line).trimmed());
    }
    // A line without end is not waited for.
    if (m_Runner && m_Runner->bytesAvailable() > maximumAnswer)
        fail("gave too long an answer");
}

void ProxyScript::fail(const char* why)
{
    // Once the runner is stopped, further failure reports are ignored until another runner starts.
    if (!m_Runner)
        return;
    stopRunner();
    const QString runner = QStringLiteral("The proxy script's runner %1 %2").arg(runnerProgram(), QLatin1String(why));
    // The pause, rounded up to whole seconds: the default 300000 ms gives 300, and 1500 ms would
    // give 2.
    const QString seconds = QString::number((g_Pause + 999) / 1000);
    QString lost;
    if (!m_Asked.isEmpty()) {
        // The front lookup is the one the runner was working on, so its host is the one given up.
        const QString host = m_Waiting.value(m_Asked.constFirst()).host;
        giveUpHost(host);
        lost = QStringLiteral("the lookup of %1 gets no proxy, as do those of %1 for the next %2 seconds; ")
                   .arg(host, seconds);
    }
    // A host failed is not asked again for a while: failures in a row are of different hosts.
    if (++m_Failures >= maximumFailures) {
        // The count starts over, so the script, once back on, must again fail the full number of
        // times before it is switched off.
        m_Failures = 0;
        m_OffUntil = QDeadlineTimer(g_Pause);
        tell(QStringLiteral("%1, the last of %2 in a row that failed: %3the proxy script is off, no proxy is used for "
                            "the next %4 seconds")
                 .arg(runner, QString::number(maximumFailures), lost, seconds));
        // m_Asked is emptied and each of its lookups answered empty; no restart is scheduled, and
        // a new runner starts only when a lookup is asked after the pause.
        for (const quint64 job : std::exchange(m_Asked, {}))
            answerLater(job);
        return;
    }
    tell(QStringLiteral("%1: %2the next lookup goes to a new runner").arg(runner, lost));
    // Not from inside the failed runner's signal.
    QTimer::singleShot(0, this, [this] {
        // Checked again when the deferred call runs, because ask may have started a runner
        // meanwhile or nothing may be left to ask.
        if (!m_Runner && m_OffUntil.hasExpired() && !m_Asked.isEmpty())
            startRunner();
    });
}

void ProxyScript::giveUpHost(const QString& host)
{
    // Expired hosts are pruned first, so the table does not grow with every failure.
    m_FailedHosts.removeIf([](const auto& entry) { return entry.value().hasExpired(); });
    m_FailedHosts.insert(host, QDeadlineTimer(g_Pause));
    // The lookups of the host that wait behind it are not asked either.
    m_Asked.removeIf([this, &host](quint64 job) {
        if (m_Waiting.value(job).host != host)
            return false;
        answerLater(job);
        return true;
    });
}

void ProxyScript::stopRunner()
{
    m_Timer.stop();
    // Disconnecting first keeps the kill from reaching fail through finished.
    m_Runner->disconnect(this);
    m_Runner->kill();
    // It goes once it has ended.
    connect(m_Runner, &QProcess::finished, m_Runner, &QObject::deleteLater);
    if (m_Runner->state() == QProcess::NotRunning)
        m_Runner->deleteLater();
    m_Runner = nullptr;
}

void ProxyScript::answerLater(quint64 job)
{
    // Deferred so that the callback never runs inside findProxy or fail; answer ignores a job that
    // has already been answered.
    QTimer::singleShot(0, this, [this, job] { answer(job, QString()); });
}

void ProxyScript::answer(quint64 job, const QString& text)
{
    const auto found = m_Waiting.constFind(job);
    if (found == m_Waiting.cend())
        return;
    // Erased before the callback runs, so a callback can start new lookups without meeting this
    // entry.
    const Waiting waiting = *found;
    m_Waiting.erase(found);
    // A context destroyed meanwhile has cleared the QPointer, and the callback is skipped.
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
        // A value that already starts with "http" is kept unchanged.
        return proxy.startsWith(QLatin1String("http")) ? proxy : QLatin1String("http://") + proxy;
    }
    return QString();
}

} // namespace platform
