/*
 * Sets up a temporary root holding bin, etc and work, fills the daemon's options with the bin
 * directory, the port, the scripted prompt and an error sink, lets the caller adjust them, and
 * then builds the daemon. start() must come before port() can ask the daemon for a chosen port.
 * The error callback may run on the daemon's threads, so a mutex guards the collected text.
 */
#include "tests/modules/rshlink/DaemonFixture.h"

#include <QDir>
#include <QFile>

#include "tests/support/FileContents.h"
#include "tests/support/FreePorts.h"

// Port 0 takes a free port from freePorts, while rshPort (-1) passes through and reaches the
// daemon as 0.
DaemonFixture::DaemonFixture(int port, const std::function<void(RshOptions&)>& adjust)
    : m_Port(port == 0 ? freePorts(1) : port)
{
    QDir(m_Root.path()).mkpath(QStringLiteral("bin"));
    QDir(m_Root.path()).mkpath(QStringLiteral("etc"));
    QDir(m_Root.path()).mkpath(QStringLiteral("work"));
    RshOptions options;
    options.clientDirectory = clientDirectory().toStdString();
    options.port = std::max(m_Port, 0);
    options.serveProgram = KESTREL_RSHLINK_SERVE;
    options.prompt = m_Prompt.function();
    // The callback captures this, so the fixture must outlive the daemon.
    options.errors = [this](const std::string& text) {
        const std::lock_guard lock(m_Mutex);
        m_Errors += QString::fromStdString(text);
    };
    // The pause only slows a refused client; the tests need not wait for it.
    options.refusalPauseMs = 50;
    // adjust sees the filled options; installInClientDirectory, for one, reads clientDirectory
    // from them.
    if (adjust)
        adjust(options);
    m_Daemon = std::make_unique<RshDaemon>(std::move(options));
}

DaemonFixture::~DaemonFixture()
{
    // Members are destroyed in reverse order, which would take m_Errors and m_Mutex before
    // m_Daemon. Resetting here stops the daemon while its error callback still has them.
    m_Daemon.reset();
}

void DaemonFixture::withoutHostNames(RshOptions& options)
{
    options.nameProgram = namesAnswering(QByteArray());
}

std::vector<std::string> DaemonFixture::namesAnswering(const QByteArray& name)
{
    const std::string answer = name.isEmpty() ? std::string() : " " + name.toStdString();
    return {"/bin/sh", "-c", "while IFS= read -r address; do echo \"$address" + answer + "\"; done"};
}

std::vector<std::string> DaemonFixture::namesNeverAnswering()
{
    // It reads nothing: what it is asked stays in its input.
    return {"/bin/sh", "-c", "exec sleep 100000"};
}

void DaemonFixture::installInClientDirectory(RshOptions& options)
{
    const QString copy = QString::fromStdString(options.clientDirectory) + QStringLiteral("/rshlink-serve");
    // qFatal ends the test run when the copy fails.
    if (!QFile::copy(QStringLiteral(KESTREL_RSHLINK_SERVE), copy))
        qFatal("cannot copy the serving program to %s", qPrintable(copy));
    options.serveProgram = copy.toStdString();
}

bool DaemonFixture::start()
{
    return m_Daemon->start();
}

QString DaemonFixture::clientDirectory() const
{
    return m_Root.filePath(QStringLiteral("bin"));
}

QString DaemonFixture::etcPath(const QString& name) const
{
    return m_Root.filePath(QStringLiteral("etc/") + name);
}

void DaemonFixture::writeTrustFile(const QByteArray& content)
{
    writeAll(trustFile(), content);
}

QByteArray DaemonFixture::trustFileContent() const
{
    return readAll(trustFile());
}

QString DaemonFixture::workPath(const QString& name) const
{
    return m_Root.filePath(QStringLiteral("work/") + name);
}

QString DaemonFixture::errors() const
{
    const std::lock_guard lock(m_Mutex);
    return m_Errors;
}

int threadCount()
{
    // One subdirectory of /proc/self/task exists per thread, on Linux.
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}
