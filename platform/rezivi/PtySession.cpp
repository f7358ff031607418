#include "platform/rezivi/PtySession.h"

#include <QFile>
#include <QStandardPaths>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "platform/NonBlockingIo.h"

namespace rezivi {
namespace {
// How often the program's end is looked for: its terminal may stay open
// after it ended (a process it left behind holds it).
constexpr int childPollInterval = 100;
// What is read of a program's last output once it has ended.
constexpr qsizetype lastOutputLimit = 1024 * 1024;
// A program hung up gets this long to end.
constexpr int hangUpPatience = 1000;
constexpr int hangUpStep = 10;

struct winsize windowSize(int rows, int columns)
{
    struct winsize size
    {};
    size.ws_row = ushort(rows);
    size.ws_col = ushort(columns);
    return size;
}
} // namespace

PtySession::PtySession(QObject* parent)
    : QObject(parent)
{
    connect(&m_ChildTimer, &QTimer::timeout, this, &PtySession::checkChild);
}

PtySession::~PtySession()
{
    m_ReadNotifier.reset();
    m_WriteNotifier.reset();
    if (m_Child > 0) {
        // Hung up as a closed terminal would be; killed when it does not go.
        ::kill(m_Child, SIGHUP);
        int waited = 0;
        while (::waitpid(m_Child, nullptr, WNOHANG) != m_Child) {
            if (waited >= hangUpPatience) {
                ::kill(m_Child, SIGKILL);
                ::waitpid(m_Child, nullptr, 0);
                break;
            }
            ::usleep(hangUpStep * 1000);
            waited += hangUpStep;
        }
    }
    if (m_Master >= 0)
        ::close(m_Master);
}

bool PtySession::start(const QString& program, const QStringList& arguments, const QString& term, QString* error)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty()) {
        *error = QStringLiteral("%1 was not found on the search path").arg(program);
        return false;
    }
    // Everything the child needs is made before the fork.
    const QByteArray file = QFile::encodeName(path);
    QList<QByteArray> argumentBytes{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        argumentBytes.append(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& argument : argumentBytes)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The environment with TERM replaced: the child may only exec after the fork.
    QList<QByteArray> environmentBytes{"TERM=" + term.toLocal8Bit()};
    for (char** entry = environ; *entry; ++entry)
        if (::strncmp(*entry, "TERM=", 5) != 0)
            environmentBytes.append(*entry);
    std::vector<char*> envp;
    for (QByteArray& entry : environmentBytes)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    struct winsize size = windowSize(m_Rows, m_Columns);
    const pid_t child = ::forkpty(&m_Master, nullptr, nullptr, &size);
    if (child < 0) {
        *error = QStringLiteral("no pseudo-terminal: %1").arg(QString::fromLocal8Bit(::strerror(errno)));
        return false;
    }
    if (child == 0) {
        ::execve(file.constData(), argv.data(), envp.data());
        ::_exit(127);
    }
    m_Child = child;
    ::fcntl(m_Master, F_SETFL, ::fcntl(m_Master, F_GETFL) | O_NONBLOCK);
    m_ReadNotifier = std::make_unique<QSocketNotifier>(m_Master, QSocketNotifier::Read);
    connect(m_ReadNotifier.get(), &QSocketNotifier::activated, this, &PtySession::readOutput);
    m_WriteNotifier = std::make_unique<QSocketNotifier>(m_Master, QSocketNotifier::Write);
    m_WriteNotifier->setEnabled(false);
    connect(m_WriteNotifier.get(), &QSocketNotifier::activated, this, &PtySession::writePending);
    m_ChildTimer.start(childPollInterval);
    return true;
}

void PtySession::setWindowSize(int rows, int columns)
{
    m_Rows = qBound(1, rows, int(USHRT_MAX));
    m_Columns = qBound(1, columns, int(USHRT_MAX));
    if (m_Master < 0)
        return;
    const struct winsize size = windowSize(m_Rows, m_Columns);
    // The kernel signals the terminal's foreground programs.
    ::ioctl(m_Master, TIOCSWINSZ, &size);
}

void PtySession::write(const QByteArray& bytes)
{
    m_Pending.append(bytes);
    writePending();
}

void PtySession::writePending()
{
    const bool wasFull = !hasRoom();
    while (m_Master >= 0 && !m_Pending.isEmpty()) {
        const ssize_t written = ::write(m_Master, m_Pending.constData(), size_t(m_Pending.size()));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        m_Pending.remove(0, written);
    }
    if (m_WriteNotifier)
        m_WriteNotifier->setEnabled(!m_Pending.isEmpty());
    if (wasFull && hasRoom())
        Q_EMIT roomMade();
}

bool PtySession::echoIsOff() const
{
    struct termios settings
    {};
    return m_Master >= 0 && ::tcgetattr(m_Master, &settings) == 0 && (settings.c_lflag & ECHO) == 0;
}

void PtySession::setReading(bool reading)
{
    if (m_ReadNotifier && !m_Closed)
        m_ReadNotifier->setEnabled(reading);
}

void PtySession::readOutput()
{
    readSlice();
}

qsizetype PtySession::readSlice()
{
    bool closed = false;
    const QByteArray bytes = platform::readAvailable(m_Master, sliceSize, &closed);
    if (closed) {
        m_Closed = true;
        m_ReadNotifier->setEnabled(false);
    }
    if (!bytes.isEmpty())
        Q_EMIT output(bytes);
    return bytes.size();
}

void PtySession::checkChild()
{
    int status = 0;
    if (m_Child <= 0 || ::waitpid(m_Child, &status, WNOHANG) != m_Child)
        return;
    m_Child = -1;
    m_ChildTimer.stop();
    // What the program wrote last is still in the terminal, read whether
    // or not the output is held; a process it left behind may go on
    // printing, so only up to a bound.
    qsizetype drained = 0;
    while (!m_Closed && drained < lastOutputLimit) {
        const qsizetype count = readSlice();
        if (count == 0)
            break;
        drained += count;
    }
    Q_EMIT finished(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

} // namespace rezivi
