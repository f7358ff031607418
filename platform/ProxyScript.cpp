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

ProxyScript::ProxyScript() = default;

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
    if (m_Loaded || script.isEmpty() || script.size() > maximumSize)
        return false;
    m_Loaded = true;
    m_Runner = new QProcess(this);
    m_Runner->setProcessChannelMode(QProcess::SeparateChannels);
    m_Runner->setStandardErrorFile(QProcess::nullDevice());
    connect(m_Runner, &QProcess::readyReadStandardOutput, this, &ProxyScript::readAnswers);
    connect(m_Runner, &QProcess::finished, this, [this] { stop("ended"); });
    connect(m_Runner, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            stop("could not be started");
        else if (error == QProcess::Crashed)
            stop("ended");
    });
    m_Runner->start(runnerProgram(), QStringList());
    // Written as the runner starts; a runner that cannot start answers nothing.
    m_Runner->write(QByteArray::number(script.size()) + '\n' + script);
    return true;
}

void ProxyScript::findProxy(const QString& url, const QString& host, QObject* context, Answered answered)
{
    const quint64 job = ++m_LastJob;
    m_Waiting.insert(job, {context, std::move(answered)});
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray hostBytes = host.toUtf8();
    if (!m_Loaded || m_Stuck || !isOneLine(urlBytes) || !isOneLine(hostBytes)) {
        answerLater(job);
        return;
    }
    m_Asked.append(job);
    m_Runner->write(urlBytes + '\n' + hostBytes + '\n');
    QTimer::singleShot(answerTimeout, this, [this, job] {
        if (m_Asked.contains(job))
            stop("did not answer in time");
    });
}

void ProxyScript::readAnswers()
{
    while (m_Runner && m_Runner->canReadLine()) {
        const QByteArray line = m_Runner->readLine(maximumAnswer + 1);
        if (line.size() > maximumAnswer) {
            stop("gave too long an answer");
            return;
        }
        if (!m_Asked.isEmpty())
            answer(m_Asked.takeFirst(), QString::fromUtf8(line).trimmed());
    }
    // A line without end is not waited for.
    if (m_Runner && m_Runner->bytesAvailable() > maximumAnswer)
        stop("gave too long an answer");
}

void ProxyScript::stop(const char* why)
{
    if (m_Stuck)
        return;
    m_Stuck = true;
    qWarning("The proxy script's runner %s %s: no proxy is used for the rest of the run", qPrintable(runnerProgram()),
             why);
    if (m_Runner) {
        m_Runner->disconnect(this);
        m_Runner->kill();
        // It goes once it has ended.
        connect(m_Runner, &QProcess::finished, m_Runner, &QObject::deleteLater);
        if (m_Runner->state() == QProcess::NotRunning)
            m_Runner->deleteLater();
        m_Runner = nullptr;
    }
    for (const quint64 job : std::exchange(m_Asked, {}))
        answerLater(job);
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
