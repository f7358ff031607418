#pragma once
// Runs a proxy auto-configuration script: downloaded code, so it runs in a
// process of its own (kestrel-pac, beside the program), never in the client,
// and each answer is awaited only for a while. A lookup that fails (the
// script does not answer in time, breaks its runner or answers without end)
// gives no proxy; its runner is stopped and the next lookup is asked of a
// fresh one. Its host is remembered: lookups of that host get no proxy at
// once, without a runner, for a while (a slow name lookup in the script
// would cost each of them its whole time), and are asked again after it.
// Only a script whose runners fail for host after host, with no answer in
// between, is switched off, for a while too. What happens is told (notice)
// where the user looks.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class QProcess;

namespace platform {

class ProxyScript : public QObject
{
    Q_OBJECT
public:
    // The time of one lookup, counted from when its runner takes it up.
    static constexpr int defaultAnswerTimeout = 5000;
    // How long a host whose lookup failed, or a script switched off, gets
    // no proxy without asking.
    static constexpr int defaultPause = 5 * 60 * 1000;
    // Runners that may fail one after the other before the script is off.
    static constexpr int maximumFailures = 4;
    // Larger scripts are not run.
    static constexpr qsizetype maximumSize = 1024 * 1024;
    // A script whose answer is longer is stopped.
    static constexpr qsizetype maximumAnswer = 64 * 1024;

    using Answered = std::function<void(const QString& answer)>;

    // The script of the process.
    static ProxyScript& instance();
    ~ProxyScript() override;

    // The program that runs scripts is looked for here; the program's own
    // directory when none is set.
    static void setRunnerDirectory(const QString& directory);
    static QString runnerProgram();
    // Tests wait less.
    static void setTimes(int answerTimeout, int pause);
    static int answerTimeout();

    // Loads the script; an empty or too large one is refused. Only the
    // first script offered counts.
    bool load(const QByteArray& script);
    // FindProxyForURL(url, host), answered from the event loop: the
    // script's text ("PROXY host:port; DIRECT"), or empty when there is no
    // script, it failed or it did not answer in time. Not answered when the
    // context is gone by then.
    void findProxy(const QString& url, const QString& host, QObject* context, Answered answered);
    // Tells what happened to the proxy script: notice, and the debug output.
    void tell(const QString& text);

Q_SIGNALS:
    // A text for the user: the monitor window's console shows it.
    void notice(const QString& text);

private:
    struct Waiting
    {
        QPointer<QObject> context;
        Answered answered;
        QString host;
        // The lookup's lines for the runner.
        QByteArray question;
    };

    ProxyScript();
    void startRunner();
    void ask(quint64 job);
    void readAnswers();
    // The lookup the runner works on gets no proxy, saying why; the runner
    // is stopped, and the lookups after it go to a fresh one.
    void fail(const char* why);
    // The failed lookup's host, and every lookup of it that waits, get no proxy; the host is remembered.
    void giveUpHost(const QString& host);
    bool isRemembered(const QString& host);
    void stopRunner();
    void answerLater(quint64 job);
    void answer(quint64 job, const QString& text);

    QByteArray m_Script;
    QProcess* m_Runner = nullptr;
    // Until then the script is off.
    QDeadlineTimer m_OffUntil;
    // Hosts whose lookup failed, and until when they get no proxy without asking.
    QHash<QString, QDeadlineTimer> m_FailedHosts;
    // Runners that failed since the last answer.
    int m_Failures = 0;
    // Bounds the lookup the runner works on: the first one asked.
    QTimer m_Timer;
    quint64 m_LastJob = 0;
    QHash<quint64, Waiting> m_Waiting;
    // The lookups the runner was given, in order: it answers them so.
    QList<quint64> m_Asked;
};

// The first "PROXY" item of a script's answer as a URL ("http://" put in
// front when missing); empty when the answer names none.
QString firstProxyOf(const QString& answer);

} // namespace platform
