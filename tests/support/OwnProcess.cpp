/*
 * Reruns the current test function and row as a child of this same test program, started directly
 * or behind a launcher, and hands back the child's merged output and whether it passed.
 */
#include "tests/support/OwnProcess.h"

#include <QCoreApplication>
#include <QProcess>

namespace {
constexpr int runTimeout = 120000;
} // namespace

namespace OwnProcess {

QString currentTest()
{
    // For a data-driven row the result is the function and tag joined by a colon, e.g.
    // "decodes:empty", the form the test program accepts as an argument.
    QByteArray selected = QTest::currentTestFunction();
    if (const char* tag = QTest::currentDataTag())
        selected += ':' + QByteArray(tag);
    return QString::fromLatin1(selected);
}

bool runCurrentTest(QString& output)
{
    return runCurrentTestThrough(QString(), {}, QProcessEnvironment::systemEnvironment(), output);
}

bool runCurrentTestThrough(const QString& launcher, const QStringList& launcherArguments,
                           const QProcessEnvironment& environment, QString& output)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.setProcessEnvironment(environment);
    const QStringList test{QCoreApplication::applicationFilePath(), currentTest()};
    if (launcher.isEmpty())
        child.start(test.first(), test.mid(1));
    else
        child.start(launcher, launcherArguments + test);
    // After the two-minute limit the child is killed and reaped, so the output it wrote so far is
    // still read, and the run counts as failed.
    const bool finished = child.waitForFinished(runTimeout);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    output = QString::fromLocal8Bit(child.readAll());
    return finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}

} // namespace OwnProcess
