#include "platform/ProxyScript.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>
#include <QTimer>

namespace {
QString g_RunnerDirectory;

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

bool ProxyScript::load(const QByteArray& script)
{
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
    if (!m_Asked.isEmpty())
        m_Timer.start(answerTimeout);
}

void ProxyScript::findProxy(const QString& url, const QString& host, QObject* context, Answered answered)
{
    const quint64 job = ++m_LastJob;
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray hostBytes = host.toUtf8();
    m_Waiting.insert(job, {context, std::move(answered), urlBytes + '\n' + hostBytes + '\n'});
    if (m_Script.isEmpty() || m_Off || !isOneLine(urlBytes) || !isOneLine(hostBytes)) {
        answerLater(job);
        return;
    }
    ask(job);
}

void ProxyScript::ask(quint64 job)
{
    m_Asked.append(job);
    if (!m_Runner) {
        startRunner();
        return;
    }
    m_Runner->write(m_Waiting.value(job).question);
    if (m_Asked.size() == 1)
        m_Timer.start(answerTimeout);
}

void ProxyScript::readAnswers()
{
    while (m_Runner && m_Runner->canReadLine()) {
        const QByteArray line = m_Runner->readLine(maximumAnswer + 1);
        if (line.size() > maximumAnswer) {
            fail("gave too long an answer");
            return;
        }
        if (m_Asked.isEmpty())
            continue;
        m_Failures = 0;
        const quint64 job = m_Asked.takeFirst();
        // The next lookup's time starts now: a queue of quick ones never runs out of time.
        if (m_Asked.isEmpty())
            m_Timer.stop();
        else
            m_Timer.start(answerTimeout);
        answer(job, QString::fromUtf8(line).trimmed());
    }
    // A line without end is not waited for.
    if (m_Runner && m_Runner->bytesAvailable() > maximumAnswer)
        fail("gave too long an answer");
}

void ProxyScript::fail(const char* why)
{
    if (!m_Runner)
        return;
    stopRunner();
    const bool lost = !m_Asked.isEmpty();
    if (lost)
        answerLater(m_Asked.takeFirst());
    if (++m_Failures >= maximumFailures) {
        m_Off = true;
        qWarning("The proxy script's runner %s %s, the last of %d in a row that failed: the proxy script is off, no "
                 "proxy is used for the rest of the run",
                 qPrintable(runnerProgram()), why, maximumFailures);
        for (const quint64 job : std::exchange(m_Asked, {}))
            answerLater(job);
        return;
    }
    qWarning("The proxy script's runner %s %s: %sthe next lookup goes to a new runner", qPrintable(runnerProgram()),
             why, lost ? "the lookup it was on gets no proxy, " : "");
    // Not from inside the failed runner's signal.
    QTimer::singleShot(0, this, [this] {
        if (!m_Runner && !m_Off && !m_Asked.isEmpty())
            startRunner();
    });
}

void ProxyScript::stopRunner()
{
    m_Timer.stop();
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
    QTimer::singleShot(0, this, [this, job] { answer(job, QString()); });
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
