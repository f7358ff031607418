#include "bench/TerminalBench.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench/BenchTiming.h"

namespace {

using namespace benchTiming;

constexpr qint64 megabyte = 1000 * 1000;
// A line of the output, its line feed included.
constexpr qint64 lineLength = 76;
// Milliseconds without a byte after which a run is taken as stuck.
constexpr int stallPatience = 60000;
// The server's stand-in: what rezivi runs as ssh prints the file it is given.
const QByteArray standIn = "#!/bin/sh\nexec cat \"$KESTREL_BENCH_OUTPUT\"\n";

enum Route { Hidden, Shown, BarePty, routeCount };

// A server's output: a file of lines, and its size on a terminal, where
// every line feed becomes a carriage return and a line feed.
struct Output
{
    QString path;
    qint64 size = 0;
    qint64 onTerminal = 0;
};

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "kestrel_bench: %s\n", what);
    std::exit(EXIT_FAILURE);
}

Output writeOutput(const QString& path, int megabytes)
{
    const qint64 lines = megabytes * megabyte / lineLength;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail("cannot write the output file");
    // Printable characters, each line starting one further on.
    QByteArray characters;
    for (char c = '!'; c <= '~'; ++c)
        characters += c;
    characters += characters;
    for (qint64 line = 0; line < lines; ++line) {
        const qsizetype start = qsizetype(line % 94);
        if (file.write(characters.mid(start, lineLength - 1) + '\n') != lineLength)
            fail("cannot write the output file");
    }
    return {path, lines * lineLength, lines * (lineLength + 1)};
}

// Nanoseconds from the first byte of the terminal's output to the last
// reaching rezivi's client, which reads as it comes. The directory holds
// the server's stand-in and rezivi's link.
double throughRezivi(const QString& directory, const Output& output, Route route)
{
    QProcess rezivi;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"),
                       directory + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), directory);
    environment.insert(QStringLiteral("KESTREL_BENCH_OUTPUT"), output.path);
    rezivi.setProcessEnvironment(environment);
    QStringList arguments{QStringLiteral("-P"), QStringLiteral("SSH"), QStringLiteral("-H"), QStringLiteral("bench")};
    if (route == Hidden)
        arguments << QStringLiteral("-m");
    rezivi.start(QStringLiteral(KESTREL_REZIVI), arguments);
    // The first line is the program's handle, not the terminal's output.
    while (!rezivi.canReadLine()) {
        if (!rezivi.waitForReadyRead(stallPatience))
            fail("rezivi printed no handle");
    }
    rezivi.readLine();
    qint64 received = 0;
    Clock::time_point first;
    while (received < output.onTerminal) {
        if (rezivi.bytesAvailable() == 0 && !rezivi.waitForReadyRead(stallPatience))
            fail("rezivi stopped before the output was through");
        if (received == 0)
            first = Clock::now();
        received += rezivi.readAll().size();
    }
    const double ns = elapsedNs(first);
    if (!rezivi.waitForFinished(stallPatience))
        fail("rezivi did not end with its server");
    return ns;
}

// Nanoseconds from the first byte that cat writes to the terminal to the
// last read from it.
double throughBarePty(const QString& cat, const Output& output)
{
    // Everything the child needs is made before the fork.
    const QByteArray program = QFile::encodeName(cat);
    const QByteArray file = QFile::encodeName(output.path);
    int master = -1;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (child < 0)
        fail("no pseudo-terminal");
    if (child == 0) {
        ::execl(program.constData(), "cat", file.constData(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    char buffer[64 * 1024];
    qint64 received = 0;
    Clock::time_point first;
    while (received < output.onTerminal) {
        const ssize_t count = ::read(master, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        // EIO: cat ended and closed the terminal.
        if (count <= 0)
            break;
        if (received == 0)
            first = Clock::now();
        received += count;
    }
    const double ns = elapsedNs(first);
    ::close(master);
    ::waitpid(child, nullptr, 0);
    if (received < output.onTerminal)
        fail("cat through the bare pseudo-terminal stopped short");
    return ns;
}

double megabytesPerSecond(const Output& output, double ns)
{
    return double(output.size) / megabyte / (ns / 1e9);
}

} // namespace

void runTerminalBench(Monitor&, const std::vector<int>& sizes, int repeats)
{
    std::printf("\nA server's output of N MB (lines of 76 bytes) through rezivi to its client, the window hidden\n"
                "(-m) and shown, from its first byte to its last; best of %d\n"
                "floor: cat of the same file through a bare pseudo-terminal\n\n"
                "       N  MB/s hidden  MB/s shown  MB/s bare pty  ratio hidden  ratio shown\n",
                repeats);
    const QString cat = QStandardPaths::findExecutable(QStringLiteral("cat"));
    if (cat.isEmpty())
        fail("cat was not found on the search path");
    QTemporaryDir directory;
    QFile ssh(directory.filePath(QStringLiteral("ssh")));
    if (!ssh.open(QIODevice::WriteOnly) || ssh.write(standIn) != standIn.size())
        fail("cannot write the server's stand-in");
    ssh.close();
    ssh.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    std::vector<Output> outputs;
    for (int size : sizes)
        outputs.push_back(writeOutput(directory.filePath(QStringLiteral("output%1").arg(size)), size));
    std::vector<std::array<double, routeCount>> best(sizes.size(), {0, 0, 0});
    // Every route of every size, taken in turns.
    interleave(int(sizes.size()) * routeCount, repeats, [&](int index, int) {
        const size_t at = size_t(index / routeCount);
        const Route route = Route(index % routeCount);
        const double ns = route == BarePty ? throughBarePty(cat, outputs.at(at))
                                           : throughRezivi(directory.path(), outputs.at(at), route);
        best.at(at)[route] = keepBest(best.at(at)[route], ns);
    });
    for (size_t i = 0; i < sizes.size(); ++i) {
        const std::array<double, routeCount>& ns = best.at(i);
        std::printf("%8d %12.1f %11.1f %14.1f %13.2f %12.2f\n", sizes.at(i),
                    megabytesPerSecond(outputs.at(i), ns[Hidden]), megabytesPerSecond(outputs.at(i), ns[Shown]),
                    megabytesPerSecond(outputs.at(i), ns[BarePty]), ns[Hidden] / ns[BarePty], ns[Shown] / ns[BarePty]);
    }
}
