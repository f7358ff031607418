// A monkey on a real X server: random clicks with every button, double clicks, drags, wheel turns and
// keys in a window that holds every kind of field and widget and in a container's window with the windows
// of two child applications, while their runtimes change, remove and add nodes, change what their roots
// are and which container they join, switch between interactive and processing, raise boxes and close
// their connections. After every batch of steps the client must still run and answer a front call of each
// application; and a probe, another application on a thread of its own, times the client's answers all
// the while, so that a step that stalls the client for every application is found, whichever it was for.
//
// KESTREL_MONKEY_SEED replays a seed (a new one is drawn otherwise), KESTREL_MONKEY_SECONDS sets how long
// it runs (50 s by default), KESTREL_MONKEY_STEPS where the steps are written (monkey-<seed>.steps in the
// working directory by default, kept only when the test fails), KESTREL_MONKEY_SHOTS a folder that gets a
// screenshot after every step, KESTREL_MONKEY_DEBUGGER=gdb runs the client under gdb, so that a crash
// leaves its stacks in the report, and KESTREL_MONKEY_CLIENT names another build of the client to run (one
// with a mend taken out, to see that the monkey finds the fault). scripts/monkey runs it for as long as
// asked.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QScreen>
#include <QTest>

#include "tests/shell/monkey/ClientProcess.h"
#include "tests/shell/monkey/Monkey.h"
#include "tests/shell/monkey/MonkeyProbe.h"
#include "tests/shell/monkey/MonkeyRuntime.h"
#include "tests/support/OrdinaryUser.h"

namespace {
constexpr int defaultSeconds = 50;
constexpr int stepsPerBatch = 12;
// Batches whose input reached nothing (a dialog left open blocks every window) before the person closes
// what is open, as one does when nothing answers.
constexpr int quietBatches = 3;
// Generous for a loaded machine: the client answers in milliseconds when it is well.
constexpr int answerTimeoutMs = 30000;
constexpr int showTimeoutMs = 30000;
// The steps a failure repeats in its message (all of them are in the file).
constexpr int stepsShown = 40;

// The steps taken, written as they are taken: a failure shows the last of them and where all are.
class StepList
{
public:
    explicit StepList(const QString& path)
        : m_File(path)
    {
        m_File.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    }

    void add(const QString& step)
    {
        const QString line = QStringLiteral("%1 %2").arg(++m_Count, 5).arg(step);
        if (!m_Shots.isEmpty())
            QGuiApplication::primaryScreen()->grabWindow(0).save(
                QDir(m_Shots).filePath(QStringLiteral("step-%1.png").arg(m_Count, 5, 10, QLatin1Char('0'))));
        m_File.write(line.toUtf8() + '\n');
        m_File.flush();
        m_Last.append(line);
        if (m_Last.size() > stepsShown)
            m_Last.removeFirst();
    }

    QString path() const { return QFileInfo(m_File).absoluteFilePath(); }
    void remove() { m_File.remove(); }
    QString last() const { return m_Last.join(QLatin1Char('\n')); }
    int count() const { return m_Count; }

private:
    QFile m_File;
    QStringList m_Last;
    int m_Count = 0;
    const QString m_Shots = qEnvironmentVariable("KESTREL_MONKEY_SHOTS");
};

quint32 seedToUse()
{
    bool given = false;
    const quint32 seed = qEnvironmentVariable("KESTREL_MONKEY_SEED").toUInt(&given);
    return given ? seed : QRandomGenerator::global()->generate();
}

int secondsToRun()
{
    bool given = false;
    const int seconds = qEnvironmentVariable("KESTREL_MONKEY_SECONDS").toInt(&given);
    return given && seconds > 0 ? seconds : defaultSeconds;
}

// Whether a window of the client with the title is on the screen.
bool showsWindow(const QString& title)
{
    for (const XInput::TopLevel& window : XInput::topLevels())
        if (window.title == title && window.pid != QCoreApplication::applicationPid())
            return true;
    return false;
}
} // namespace

class TestMonkeyX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void clientLivesThroughRandomUse();
};

void TestMonkeyX11::initTestCase()
{
    // Random keys in a file dialog may delete or rename files: the client runs as "nobody", who owns
    // nothing of anyone's, and only root can make it so.
    if (!OrdinaryUser::isSuperuser())
        QSKIP("needs root (or sudo without a password) to run the client as \"nobody\", where random keys in a "
              "file dialog cannot delete your files");
}

void TestMonkeyX11::clientLivesThroughRandomUse()
{
    const quint32 seed = seedToUse();
    const int seconds = secondsToRun();
    const QString stepsPath = qEnvironmentVariable(
        "KESTREL_MONKEY_STEPS", QDir::current().filePath(QStringLiteral("monkey-%1.steps").arg(seed)));
    StepList steps(stepsPath);
    qInfo("monkey seed %u for %d s; its steps go to %s", seed, seconds, qPrintable(steps.path()));

    ClientProcess client(qEnvironmentVariable("KESTREL_MONKEY_CLIENT", QStringLiteral(KESTREL_BINARY)));
    // The whole report goes to the output: QtTest shortens a failure's message.
    const auto failure = [&](const QString& what) {
        qInfo("%s", qPrintable(QStringLiteral("%1 after step %2. The last steps:\n%3\n%4")
                                   .arg(what, QString::number(steps.count()), steps.last(), client.endReport())));
        return QStringLiteral("%1 (seed %2: KESTREL_MONKEY_SEED=%2, or scripts/monkey %3 %2, takes the same steps "
                              "again; they are in %4)")
            .arg(what, QString::number(seed), QString::number(seconds), steps.path());
    };
    const quint16 port = client.startListening();
    if (port == 0)
        QFAIL(qPrintable(failure(QStringLiteral("The client did not start"))));
    // The container connects before its children, which join it by name.
    MonkeyRuntime whole(port, MonkeyTree::Kind::Whole, QStringLiteral("Monkey"));
    MonkeyRuntime container(port, MonkeyTree::Kind::Container, QStringLiteral("Container"));
    MonkeyRuntime firstChild(port, MonkeyTree::Kind::Child, QStringLiteral("Child 1"));
    MonkeyRuntime secondChild(port, MonkeyTree::Kind::Child, QStringLiteral("Child 2"));
    const QList<MonkeyRuntime*> runtimes = {&whole, &container, &firstChild, &secondChild};
    const auto shown = [&runtimes] {
        for (MonkeyRuntime* runtime : runtimes)
            runtime->answer(0);
        return showsWindow(QStringLiteral("Monkey"));
    };
    for (MonkeyRuntime* runtime : runtimes)
        if (!runtime->connect({}))
            QFAIL(qPrintable(failure(QStringLiteral("The client takes no connection"))));
    if (!QTest::qWaitFor(shown, showTimeoutMs))
        QFAIL(qPrintable(failure(QStringLiteral("The client did not show the application"))));
    MonkeyProbe probe(port, client.attachableId());
    qint64 longestProbe = 0;
    int probes = 0;
    Monkey monkey(seed, runtimes, client.filesFolder());
    const auto closeWhatIsOpen = [&] { steps.add(monkey.closeWhatIsOpen()); };
    // An application that the client closed (it ends one whose tree it refuses, and a container's children
    // with it) starts again; the whole application is always there to answer.
    const auto connectAgain = [&](MonkeyRuntime& runtime) {
        steps.add(QStringLiteral("runtime %1: connects again, the client closed the connection").arg(runtime.title()));
        return runtime.connect({});
    };
    const auto userEvents = [&runtimes] {
        int events = 0;
        for (const MonkeyRuntime* runtime : runtimes)
            events += runtime->userEvents();
        return events;
    };
    // A round trip of the probe past the bound: what the client did meanwhile goes to the output.
    const auto showsStall = [](const MonkeyProbe::Report& report) {
        if (report.longestMs <= MonkeyProbe::stallMs)
            return false;
        qInfo("%s", qPrintable(QStringLiteral("What the client did while the probe waited:\n") + report.stacks));
        return true;
    };
    int quiet = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        const int firstStep = steps.count() + 1;
        const int eventsBefore = userEvents();
        for (int step = 0; step < stepsPerBatch; ++step)
            steps.add(monkey.step());
        quiet = userEvents() == eventsBefore ? quiet + 1 : 0;
        if (quiet == quietBatches) {
            closeWhatIsOpen();
            quiet = 0;
        }
        if (!client.isRunning())
            QFAIL(qPrintable(failure(QStringLiteral("The client ended"))));
        for (MonkeyRuntime* runtime : runtimes)
            if (!runtime->isConnected() && !connectAgain(*runtime))
                QFAIL(qPrintable(failure(client.isRunning() ? QStringLiteral("The client takes no connection")
                                                            : QStringLiteral("The client ended"))));
        // A modal box of one application holds back the front calls of all: every runtime takes its boxes away
        // before any of them is asked.
        for (MonkeyRuntime* runtime : runtimes)
            runtime->takeBoxesAway();
        for (MonkeyRuntime* runtime : runtimes) {
            bool answered = runtime->answersFrontCall(answerTimeoutMs, closeWhatIsOpen);
            if (!answered && runtime == &whole && client.isRunning() && !runtime->isConnected())
                answered = connectAgain(whole) && whole.answersFrontCall(answerTimeoutMs, closeWhatIsOpen);
            for (const QString& note : runtime->takeNotes())
                steps.add(QStringLiteral("runtime %1: %2").arg(runtime->title(), note));
            if (!client.isRunning())
                QFAIL(qPrintable(failure(QStringLiteral("The client ended"))));
            if (!answered && (runtime == &whole || runtime->isConnected())) {
                // Whether the client stalled for every application or held this one's call alone.
                const MonkeyProbe::Report report = probe.take();
                showsStall(report);
                QFAIL(qPrintable(failure(QStringLiteral("The client does not answer a front call of %1 (the probe's "
                                                        "longest round trip meanwhile %2 ms)")
                                             .arg(runtime->title())
                                             .arg(report.longestMs))));
            }
        }
        const MonkeyProbe::Report report = probe.take();
        if (report.lost)
            QFAIL(qPrintable(failure(QStringLiteral("The client closed the probe's connection"))));
        if (showsStall(report)) {
            QFAIL(qPrintable(failure(QStringLiteral("Another application waited %1 ms for the client's answer during "
                                                    "steps %2 to %3 and their front calls")
                                         .arg(report.longestMs)
                                         .arg(firstStep)
                                         .arg(steps.count()))));
        }
        longestProbe = std::max(longestProbe, report.longestMs);
        probes += report.trips;
    }
    // A monkey whose input reached nothing would prove nothing.
    if (userEvents() == 0)
        QFAIL(qPrintable(failure(QStringLiteral("The client reported nothing the user did"))));
    qInfo("monkey seed %u: %d steps in %lld s, %d events of the user's doing; the probe's longest of %d round trips "
          "%lld ms",
          seed, steps.count(), clock.elapsed() / 1000, userEvents(), probes, longestProbe);
    // Only a failure's steps are kept, and those asked for.
    if (!qEnvironmentVariableIsSet("KESTREL_MONKEY_STEPS"))
        steps.remove();
}

KESTREL_ROOT_TEST_MAIN(TestMonkeyX11, QApplication)
#include "tst_monkey_x11.moc"
