// Remote copy of 64 MiB through the rshlink daemon with Debian's rcp, both
// ways, against a floor measured in the same run: the same bytes read from
// a file, sent over a bare loopback socket and written to a file.
// Needs root (the rsh port and rcp's reserved ports) and rsh-client.
// Usage: rshlink_bench [repeats] (default 3); prints the best of the repeats.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "modules/rshlink/daemon/RshDaemon.h"

namespace {
using Clock = std::chrono::steady_clock;

// 67108864 bytes: exactly 64 of writePattern's 1 MiB blocks, and the size sameContent demands of
// the source.
constexpr qint64 fileSize = qint64(64) << 20;
// Bytes per read and per write in the floor copy; copy keeps one such piece on its stack.
constexpr std::size_t floorPiece = 8192;
// The exit code of a run that could not take place here, which the tests show as skipped.
constexpr int skipped = 77;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool writePattern(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    // Byte i is (7i + i/251) mod 256, e.g. index 251 gives 1758 mod 256 = 222.
    for (int index = 0; index < block.size(); ++index)
        block[index] = char((index * 7 + index / 251) & 0xff);
    for (qint64 written = 0; written < fileSize; written += block.size()) {
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

// Reads the file and sends it, or receives and writes it, in pieces.
void copy(int from, int to, bool toSocket)
{
    char piece[floorPiece];
    for (;;) {
        // The file side uses read and the socket side recv; zero, meaning end of file or the peer
        // closed, or an error ends the copy.
        const ssize_t count = toSocket ? read(from, piece, sizeof piece) : recv(from, piece, sizeof piece, 0);
        if (count <= 0)
            return;
        // MSG_NOSIGNAL makes a send to a closed peer an error instead of SIGPIPE; any short
        // transfer stops the copy, and the content check then fails.
        const ssize_t done =
            toSocket ? send(to, piece, std::size_t(count), MSG_NOSIGNAL) : write(to, piece, std::size_t(count));
        if (done != count)
            return;
    }
}

// The floor: file to bare loopback socket to file; seconds.
double bareSocket(const QString& source, const QString& target)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The address is zeroed, so port 0 lets the kernel choose a free loopback port, which
    // getsockname writes back for connect; a failure returns 0, counted as a failed run.
    if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(listener, 1) != 0
        || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    // Started before the receiver thread, so the time covers accept, connect and the whole
    // transfer.
    const auto start = Clock::now();
    std::thread receiver([&] {
        const int connection = accept(listener, nullptr, nullptr);
        const int file = open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        copy(connection, file, false);
        close(file);
        close(connection);
    });
    const int sender = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(sender, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        const int file = open(QFile::encodeName(source).constData(), O_RDONLY);
        copy(file, sender, true);
        close(file);
    }
    // Closing the sender before join gives the receiver's recv its zero so the thread ends;
    // joining first would wait for ever.
    close(sender);
    receiver.join();
    const double seconds = secondsSince(start);
    close(listener);
    return seconds;
}

// One rcp run; seconds, or 0 when it failed.
double rcp(const QString& program, const QString& from, const QString& to)
{
    const auto start = Clock::now();
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, {from, to});
    // Two minutes at most; a timeout or a nonzero exit prints rcp's error output and yields 0.
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        std::fprintf(stderr, "rshlink_bench: rcp failed: %s\n", process.readAllStandardError().constData());
        return 0;
    }
    return secondsSince(start);
}

bool sameContent(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    // Both files are read whole into memory; the source must be exactly fileSize, and a file that
    // cannot be opened counts as different.
    return first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly) && first.size() == fileSize
           && first.readAll() == second.readAll();
}

double best(double current, double measured)
{
    // 0 means no time yet: the first result is taken as it is, later ones only when positive and
    // smaller, so 0.50 then 0.40 gives 0.40, while 0.50 then a failed 0 stays 0.50.
    return current == 0 || (measured > 0 && measured < current) ? measured : current;
}
} // namespace

int main(int argc, char** argv)
{
    // A non-numeric or nonpositive argument gives 1 repeat; no argument gives 3.
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QString program = QStandardPaths::findExecutable(QStringLiteral("netkit-rcp"));
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("rcp"));
    if (geteuid() != 0 || program.isEmpty()) {
        std::fprintf(stderr, "rshlink_bench: skipped: needs root (the rsh port) and rcp from rsh-client\n");
        return skipped;
    }
    // bin is the daemon's client directory, etc holds the trust file, and server and workstation
    // are the two ends of the copies.
    QTemporaryDir root;
    QDir(root.path()).mkpath(QStringLiteral("bin"));
    QDir(root.path()).mkpath(QStringLiteral("etc"));
    QDir(root.path()).mkpath(QStringLiteral("workstation"));
    QDir(root.path()).mkpath(QStringLiteral("server"));
    QFile trust(root.filePath(QStringLiteral("etc/.rhosts")));
    if (!trust.open(QIODevice::WriteOnly) || trust.write("127.0.0.1 root\n") < 0)
        return 1;
    trust.close();
    const QString source = root.filePath(QStringLiteral("server/source.bin"));
    if (!writePattern(source))
        return 1;

    RshOptions options;
    options.clientDirectory = root.filePath(QStringLiteral("bin")).toStdString();
    options.serveProgram = KESTREL_RSHLINK_SERVE;
    RshDaemon daemon(options);
    if (!daemon.start())
        return 1;

    // host:path, the form rcp takes for a remote side; the copy out lands as
    // workstation/source.bin, which the copy back fetches into server/fetched.bin.
    const QString remoteDirectory = QStringLiteral("127.0.0.1:") + root.filePath(QStringLiteral("workstation"));
    const QString received = root.filePath(QStringLiteral("workstation/source.bin"));
    const QString fetched = root.filePath(QStringLiteral("server/fetched.bin"));
    const QString floorCopy = root.filePath(QStringLiteral("server/floor.bin"));
    double floorSeconds = 0;
    double sinkSeconds = 0;
    double sourceSeconds = 0;
    // Each repeat runs the floor, the copy out and the copy back in turn, so all three share the
    // machine's load; the copy back reads what the copy out has just written.
    for (int repeat = 0; repeat < repeats; ++repeat) {
        floorSeconds = best(floorSeconds, bareSocket(source, floorCopy));
        sinkSeconds = best(sinkSeconds, rcp(program, source, remoteDirectory));
        sourceSeconds = best(sourceSeconds, rcp(program, QStringLiteral("127.0.0.1:") + received, fetched));
    }
    // Any kind with no successful run, or any copy that differs from the source, fails the whole
    // run with 1.
    if (floorSeconds <= 0 || sinkSeconds <= 0 || sourceSeconds <= 0 || !sameContent(source, received)
        || !sameContent(source, fetched) || !sameContent(source, floorCopy)) {
        std::fprintf(stderr, "rshlink_bench: a copy failed or differs\n");
        return 1;
    }
    // 64 MiB over the best seconds gives MiB/s, e.g. 0.5 s gives 128.0; x floor is seconds over
    // the floor's seconds, so 2.00 is half the floor's speed.
    const double mebibytes = double(fileSize) / (1 << 20);
    std::printf("64 MiB, best of %d      seconds     MiB/s   x floor\n", repeats);
    std::printf("bare loopback socket  %9.3f %9.1f %9.2f\n", floorSeconds, mebibytes / floorSeconds, 1.0);
    std::printf("rcp to workstation    %9.3f %9.1f %9.2f\n", sinkSeconds, mebibytes / sinkSeconds,
                sinkSeconds / floorSeconds);
    std::printf("rcp from workstation  %9.3f %9.1f %9.2f\n", sourceSeconds, mebibytes / sourceSeconds,
                sourceSeconds / floorSeconds);
    return 0;
}
